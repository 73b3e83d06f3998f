// brasalis-cli nfe-batch against hostile output targets, killed at each rename and run twice at once:
// nfe/Entrada never holds a database written over, a cut file, or a set of one run mixed with another.
#include "nfefixture.h"

#include "common/inifile.h"
#include "data/outputfile.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace brasalis::test {
namespace {

using FileSet = QMap<QString, QByteArray>;

// Common tail of every file name in the set a run writes; members are named with a prefix before
// it, such as "mv" and "mvitens".
const QString kKey = "CE011004521";
// Start of the stderr message of a run that finds another write in progress in nfe/Entrada; the
// concurrent test accepts exit status 1 only with this text.
const QString kMessageOfTheLock = "Outra gravação de arquivos em ";

// POSIX calls (stat, link, mkfifo, mount) need the path in the same local 8-bit encoding that Qt
// uses for file names.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The parameter names the database backend given to TestDatabase; each test gets a fresh database,
// the company, two truckloads and a Carvao.INI that lists two companies.
class InterchangeFiles : public ::testing::TestWithParam<std::string> {
  protected:
    InterchangeFiles() : t(GetParam(), Setup::TablesOnly) {
        insertCompany(t.db());
        // With two invoices, a run without a range writes the set of both, and "--number 4521
        // 4521" writes the set of one, under the same names.
        insertTruckload(t.db(), 1207, "EF", 4521);
        insertTruckload(t.db(), 1208, "EF", 4522);
        // A second company on a SQLite file, not opened by the runs: a target to protect on both databases.
        other = QDir(t.folder()).filePath("outra.db");
        {
            // The connection is used and closed inside the block so no handle lives when
            // removeDatabase runs; Qt warns that a connection is still in use otherwise.
            QSqlDatabase db = data::createSqliteDatabase(other, "interchange-other");
            data::exec(db, "CREATE TABLE t (n INTEGER)");
            db.close();
        }
        QSqlDatabase::removeDatabase("interchange-other");
        common::IniFile ini;
        ini.load(QDir(t.folder()).filePath("Carvao.INI"));
        ini.setValue("Empresa", "1", "CARVOARIA TESTE");
        ini.setValue("DsnEmpresa", "1", t.dataSourceText());
        ini.setValue("Empresa", "2", "OUTRA");
        // The path is relative, the file lying in the folder passed with --home; company 2's file
        // is never opened by the runs, so any change to it can only come through a link.
        ini.setValue("DsnEmpresa", "2", "sqlite:outra.db");
        ini.setValue("Login", "Usuario", t.user());
        ini.setValue("Login", "Senha", t.password());
        ini.setValue("CARVOARIA TESTE", "Serie", "1");
        ini.setValue("CARVOARIA TESTE", "Filial", "01");
        ini.setValue("CARVOARIA TESTE", "DsnNFe", "fonte_que_nao_existe");
        EXPECT_TRUE(ini.save());
        // Absolute, so the links and the mkpath, removal and comparisons made later all name the
        // same directory.
        entrada = QDir(t.folder()).absoluteFilePath("nfe/Entrada");
    }

    // With a wrapper such as strace and its options, takeFirst makes the wrapper the program and
    // the CLI one of its arguments; with none, the CLI itself. The caller owns the process and
    // must pass it to finish, which deletes it.
    QProcess* start(const QStringList& batchArguments, const QStringList& wrapper = {}) {
        const QString cli = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../brasalis-cli");
        auto* process = new QProcess;
        QStringList arguments = wrapper;
        arguments << cli << "--home" << t.folder() << "nfe-batch";
        arguments += batchArguments;
        process->start(arguments.takeFirst(), arguments);
        return process;
    }

    struct Run {
        // A process killed by a signal is not a normal exit, so status then means nothing.
        bool finished = false; // false: killed
        int status = -1;
        QString err;
    };
    static Run finish(QProcess* process) {
        // Waits up to 120 s, then takes exit kind, code and stderr before deleting the process.
        EXPECT_TRUE(process->waitForFinished(120000));
        Run run{process->exitStatus() == QProcess::NormalExit, process->exitCode(),
                QString::fromUtf8(process->readAllStandardError())};
        delete process;
        return run;
    }
    Run run(const QStringList& arguments, const QStringList& wrapper = {}) {
        return finish(start(arguments, wrapper));
    }

    // The files of nfe/Entrada as a reader sees them (the temporary ones start with a dot).
    FileSet visible() const {
        FileSet files;
        // QDir::System lists FIFOs and dangling links too; stat follows links, so a dangling link
        // fails it and is skipped, and only regular files are read. An unreadable file counts as
        // "?", so its name still takes part in comparisons.
        for (const QString& name : QDir(entrada).entryList(QDir::Files | QDir::System)) {
            struct stat st {};
            // A FIFO is not read here: it would wait for a writer.
            if (::stat(native(QDir(entrada).filePath(name)).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            QFile file(QDir(entrada).filePath(name));
            files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
        }
        return files;
    }
    // Writers use dot names while they work; after a run, killed or not and once recovered, none
    // may remain.
    QStringList hidden() const { return QDir(entrada).entryList({".*"}, QDir::Files | QDir::Hidden); }
    // restore({}) leaves an empty nfe/Entrada; any other set is written byte for byte under its
    // names.
    void restore(const FileSet& files) {
        QDir(entrada).removeRecursively();
        QDir().mkpath(entrada);
        for (auto it = files.begin(); it != files.end(); ++it) {
            QFile file(QDir(entrada).filePath(it.key()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
    }
    // The set of one invoice and the set of two, under the same key.
    std::pair<FileSet, FileSet> twoSets() {
        // Example: the one-invoice run writes six files; the run over all writes the same six
        // names with other content. These two sets are the only states a reader may meet.
        restore({});
        EXPECT_EQ(run({"--number", "4521", "4521"}).status, 0);
        const FileSet one = visible();
        restore({});
        EXPECT_EQ(run({}).status, 0);
        const FileSet two = visible();
        EXPECT_EQ(one.size(), 6);
        EXPECT_EQ(two.keys(), one.keys());
        EXPECT_NE(two, one);
        return {one, two};
    }

    TestDatabase t;
    QString other, entrada;
};

TEST_P(InterchangeFiles, HostileTargetsAreRefusedOrWrittenAsTheyAre) {
    // The set's item file; each case puts something hostile at this name before the run.
    const QString target = QDir(entrada).filePath("mvitens" + kKey);
    auto symLink = [&](const QString& to) { return [to, target] { EXPECT_TRUE(QFile::link(to, target)); }; };
    auto hardLink = [&](const QString& to) {
        return [to, target] { EXPECT_EQ(::link(native(to).constData(), native(target).constData()), 0); };
    };
    // Only a SQLite backend has the company's database as a file here; otherwise the link goes to
    // outra.db.
    const QString company = t.dialect() == data::Dialect::SQLite ? t.dataSource().path : other;
    const QString ini = QDir(t.folder()).filePath("Carvao.INI");
    QTemporaryDir small;
    // A 4 KiB tmpfs fills during the write. Mounting needs privilege; without it, mounted is false
    // and the full-disk case is skipped.
    const bool mounted = ::mount("tmpfs", native(small.path()).constData(), "tmpfs", 0, "size=4k") == 0;
    const struct {
        const char* name;
        std::function<void()> prepare;
        // A substring that stderr must hold with exit status 1; nullptr requires status 0 and a
        // written set.
        const char* refusal; // part of the message; none when the run writes its files
    } cases[] = {
        {"a symbolic link to the company's database", symLink(company), "é um banco de dados"},
        {"a hard link to the company's database", hardLink(company), "é um banco de dados"},
        {"a hard link to another company's database", hardLink(other), "é um banco de dados"},
        {"a link to another company's log, not there yet", symLink(other + "-wal"),
         "pertence ao banco de dados"},
        {"a hard link to Carvao.INI", hardLink(ini), "configuração da instalação (Carvao.INI)"},
        {"a dangling link", symLink(QDir(t.folder()).filePath("itens.txt")), nullptr},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(native(target).constData(), 0600), 0); }, nullptr},
        {"a full disk",
         [&] {
             // nfe/Entrada itself becomes a link to the small disk, so the whole set lands there.
             QDir(entrada).removeRecursively();
             EXPECT_TRUE(QFile::link(small.path(), entrada));
         },
         "sem espaço no disco"},
    };
    // Taken before any case, so the end checks show that no case wrote into these files through a
    // link.
    const auto otherSize = QFileInfo(other).size();
    const QByteArray iniBefore = [&] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (QString(c.name) == "a full disk" && !mounted) continue; // no small disk on this machine
        // Removes the link left by the full-disk case; on a real directory QFile::remove fails and
        // restore clears it.
        QFile::remove(entrada);
        restore({});
        c.prepare();
        QByteArray fromFifo;
        std::thread reader;
        struct stat st {};
        // lstat, so a link to a FIFO is not taken for one. The reader opens the FIFO while the run
        // writes, so the writer finds a reader, and it is joined after the run.
        if (::lstat(native(target).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            reader = std::thread([&] {
                QFile fifo(target);
                if (fifo.open(QIODevice::ReadOnly)) fromFifo = fifo.readAll();
            });
        const Run r = run({});
        if (reader.joinable()) reader.join();
        if (c.refusal) {
            EXPECT_EQ(r.status, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.refusal))) << r.err.toStdString();
            // Nothing of the run under the set's names, nothing of it left beside them.
            EXPECT_FALSE(visible().contains("mv" + kKey)) << c.name;
            EXPECT_TRUE(hidden().isEmpty()) << hidden().join(' ').toStdString();
        } else {
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_TRUE(visible().contains("mv" + kKey));
        }
        if (QString(c.name) == "a dangling link") {
            EXPECT_TRUE(QFileInfo(target).isSymLink());
            EXPECT_TRUE(QFileInfo(QDir(t.folder()).filePath("itens.txt")).size() > 0);
        }
        if (QString(c.name) == "a FIFO") {
            // The FIFO got the item content, two CR LF line ends, and is still a FIFO rather than
            // a regular file put in its place.
            EXPECT_EQ(fromFifo.count("\r\n"), 2);
            ASSERT_EQ(::lstat(native(target).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
    }
    // Unmounted before the link to it is removed.
    if (mounted) ::umount(native(small.path()).constData());
    QFile::remove(entrada);
    // The databases and the settings are as they were.
    EXPECT_EQ(QFileInfo(other).size(), otherSize);
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM nfe").toInt(), 2);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), iniBefore);
}

TEST_P(InterchangeFiles, AKillAtAnyRenameLeavesTheOldSetOrTheNew) {
    // strace sends SIGKILL at the Nth rename call of the run and its children (-f). N counts up
    // from 1 until a run outlives every rename, so each rename point is tried, up to 40.
    const QString strace = QStandardPaths::findExecutable("strace");
    // strace may be installed while tracing is forbidden; tracing true shows whether it works.
    if (strace.isEmpty() || QProcess::execute(strace, {"-qq", "-o", "/dev/null", "true"}) != 0)
        GTEST_SKIP() << "strace cannot trace on this machine";
    const auto [before, after] = twoSets();
    // Every attempt starts from the one-invoice set, which the run replaces with the set of both.
    restore(before);
    bool completed = false;
    for (int rename = 1; rename <= 40 && !completed; ++rename) {
        SCOPED_TRACE("killed at rename " + std::to_string(rename));
        const Run r = run({}, {strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename", "-e",
                               QString("inject=rename:signal=SIGKILL:when=%1").arg(rename)});
        // A run that ends normally with status 0 had fewer renames than N, so every point has been
        // tried.
        completed = r.finished && r.status == 0;
        // The emitter looks for the movement file: while it is there, its set is whole.
        const FileSet seen = visible();
        if (seen.contains("mv" + kKey)) EXPECT_TRUE(seen == before || seen == after);
        // The next writer completes the set, or leaves the old one, and removes what the kill left.
        { data::OutputFileSet next(entrada); }
        const FileSet recovered = visible();
        EXPECT_TRUE(recovered == before || recovered == after) << recovered.keys().join(' ').toStdString();
        EXPECT_TRUE(hidden().isEmpty()) << hidden().join(' ').toStdString();
        restore(before);
    }
    // Fails if 40 kills all landed on a rename before any run completed.
    EXPECT_TRUE(completed);
}

TEST_P(InterchangeFiles, TwoBatchesAtOnceNeverMixTheirFiles) {
    const auto [one, two] = twoSets();
    for (int pair = 0; pair < 8; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        restore({});
        // Both runs start at once, the one over all invoices and the one-invoice run; each either
        // writes its set or stops with the lock message. Eight pairs vary the timing.
        QProcess* first = start({});
        QProcess* second = start({"--number", "4521", "4521"});
        for (const Run& r : {finish(first), finish(second)}) {
            EXPECT_TRUE(r.status == 0 || (r.status == 1 && r.err.contains(kMessageOfTheLock)))
                << r.err.toStdString();
        }
        const FileSet seen = visible();
        // Whichever run wrote, the folder holds one set whole, never the files of one mixed with
        // the other.
        EXPECT_TRUE(seen == one || seen == two) << seen.keys().join(' ').toStdString();
        EXPECT_TRUE(hidden().isEmpty());
    }
}

BRASALIS_INSTANTIATE_BACKENDS(InterchangeFiles);

} // namespace
} // namespace brasalis::test
