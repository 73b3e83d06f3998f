// The one output rule of every file the program writes: the installation's own files refused under any
// name, links and FIFOs kept, a failed write leaving the chosen name as it was; and a set of files
// that appears together.
#include "data/database.h"
#include "data/outputfile.h"
#include "support/databasehold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace brasalis;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile's WriteOnly mode truncates an existing file, so the bytes given replace whatever was
// there.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Converts to the local 8-bit file name encoding that the POSIX calls below (link, mount, mkfifo,
// lstat) expect.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Files of a folder whose names start with a dot (the temporary ones).
QStringList hidden(const QString& folder) {
    // The tests require this list to be empty after refused, failed and abandoned writes.
    // QDir::System is included so that entries which are not regular files are listed too.
    return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Writes the whole content in one call and commits. A refusal or a failed write reaches the caller
// as a data::DataError thrown from this helper.
void writeWhole(const QString& path, const QByteArray& bytes) {
    data::OutputFile file(path);
    file.write(bytes);
    file.commit();
}

// A folder on a small file system of its own, so that a write runs out of space; empty when the
// machine does not allow mounting one.
struct SmallDisk {
    QTemporaryDir dir;
    bool mounted = false;
    // Mounting needs privilege. When it fails, mounted stays false and the full-disk test limits
    // the file size instead. A 64 KiB tmpfs cannot take the 256 KiB that test writes.
    SmallDisk() { mounted = ::mount("tmpfs", native(dir.path()).constData(), "tmpfs", 0, "size=64k") == 0; }
    ~SmallDisk() {
        // Only a mount made by the constructor is undone. The unmount runs before QTemporaryDir
        // removes the folder, because members are destroyed after the destructor body.
        if (mounted) ::umount(native(dir.path()).constData());
    }
};

// Each case reaches a protected or held file through a new .txt name in the same folder. The table
// gives part of the refusal message expected, and after every attempt this process must still hold
// the lock on empresa1.db.
TEST(OutputFile, TheInstallationsFilesAreRefusedUnderAnyName) {
    QTemporaryDir dir;
    const QString held = dir.filePath("empresa1.db");
    const QString other = dir.filePath("empresa2.db");
    const QString ini = dir.filePath("Carvao.INI");
    // future is protected but never created. The dangling-link case therefore checks that a name
    // protected before its file exists is refused, and the test ends by checking the file still
    // does not exist.
    const QString future = dir.filePath("empresa3.db"); // named by Carvao.INI, not created yet
    put(ini, "[Empresa]\r\n1=TESTE\r\n");
    for (const QString& path : {held, other}) {
        // Both databases get a table and a row. empresa1's connection stays open until the end, so
        // this process holds it. empresa2 is closed and its connection removed, which leaves only
        // the file and the companion files written next.
        QSqlDatabase db = data::createSqliteDatabase(path, "outputfile-" + QFileInfo(path).baseName());
        data::exec(db, "CREATE TABLE t (n INTEGER)");
        data::exec(db, "INSERT INTO t VALUES (1)");
        if (path == other) db.close();
    }
    QSqlDatabase::removeDatabase("outputfile-empresa2");
    // The other company's companions, as a program that has it open leaves them.
    put(other + "-shm", QByteArray(32, '\0'));
    put(other + "-journal", QByteArray(32, '\0'));
    // held is not passed to protectFile, yet its cases are refused too. The INI, the closed
    // database and the not yet created one are protected explicitly.
    for (const QString& path : {ini, other, future})
        data::protectFile(path);

    auto hardLink = [&](const QString& to, const QString& name) {
        const QString path = dir.filePath(name);
        // A hard link is a second name for the same file, so comparing paths alone cannot
        // recognise it. The case name is printed if link fails.
        EXPECT_EQ(::link(native(to).constData(), native(path).constData()), 0) << name.toStdString();
        return path;
    };
    auto symLink = [&](const QString& to, const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::link(to, path)) << name.toStdString();
        return path;
    };
    const struct {
        const char* name;
        QString path;
        const char* refusal;
    } cases[] = {
        {"the database this process holds, by a symbolic link", symLink(held, "a.txt"),
         "é um banco de dados"},
        {"the database this process holds, by a hard link", hardLink(held, "b.txt"), "é um banco de dados"},
        {"the log of the database this process holds, by a hard link", hardLink(held + "-wal", "c.txt"),
         "pertence ao banco de dados"},
        {"another company's database, by a hard link", hardLink(other, "d.txt"), "é um banco de dados"},
        {"another company's shared memory, by a hard link", hardLink(other + "-shm", "e.txt"),
         "pertence ao banco de dados"},
        {"another company's journal, by a hard link", hardLink(other + "-journal", "f.txt"),
         "pertence ao banco de dados"},
        {"Carvao.INI by a symbolic link", symLink(ini, "g.txt"), "configuração da instalação (Carvao.INI)"},
        {"Carvao.INI by a hard link", hardLink(ini, "h.txt"), "configuração da instalação (Carvao.INI)"},
        {"a dangling link to a database Carvao.INI names", symLink(future, "i.txt"), "é um banco de dados"},
        {"a dangling link to the journal of the database this process holds",
         symLink(held + "-journal", "j.txt"), "pertence ao banco de dados"},
    };
    // The INI's bytes are kept so the test can prove that no case changed them, including the
    // cases that link straight to it.
    const QByteArray iniBefore = contents(ini);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with a null refusal would expect the write to succeed. Every row of the table has
        // a refusal, so each write must throw, and the message must contain that row's text.
        try {
            writeWhole(c.path, "relatorio\r\n");
            EXPECT_EQ(c.refusal, nullptr) << "not refused";
        } catch (const data::DataError& e) {
            ASSERT_NE(c.refusal, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
        }
        // Checked after every case, so that no refused write releases the lock this process holds
        // on the open database.
        EXPECT_TRUE(test::holdsLock(held));
    }
    EXPECT_EQ(contents(ini), iniBefore);
    EXPECT_FALSE(QFileInfo::exists(future));
    // No temporary dot file may be left by any of the refused writes.
    EXPECT_TRUE(hidden(dir.path()).isEmpty()) << hidden(dir.path()).join(' ').toStdString();
    // The held connection is closed only here, so every lock check above runs while it is open.
    QSqlDatabase::database("outputfile-empresa1").close();
    QSqlDatabase::removeDatabase("outputfile-empresa1");
}

TEST(OutputFile, LinksAndFifosStayWhatTheyAre) {
    QTemporaryDir dir;
    // A dangling link: the file it names is created, the link stays a link.
    const QString dangling = dir.filePath("saida.txt");
    // The link's target is relative, so it resolves inside dir. destino.txt does not exist yet.
    ASSERT_TRUE(QFile::link("destino.txt", dangling));
    // The bytes must land in destino.txt through the link, and the link itself must not be
    // replaced by a regular file.
    writeWhole(dangling, "novo\r\n");
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(contents(dir.filePath("destino.txt")), "novo\r\n");

    // A FIFO is written into, and stays a FIFO.
    const QString fifo = dir.filePath("fila");
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    QByteArray read;
    // Opening a FIFO for writing blocks until a reader opens it. The reader therefore starts on
    // its own thread before the write and is joined after it.
    std::thread reader([&] { read = contents(fifo); });
    writeWhole(fifo, "pela fila\r\n");
    reader.join();
    EXPECT_EQ(read, "pela fila\r\n");
    struct stat st {};
    // lstat is used instead of stat, so a FIFO that had been replaced by a link would show up as a
    // link.
    ASSERT_EQ(::lstat(native(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A 256 KiB write must fail against a 64 KiB limit, either the small tmpfs or RLIMIT_FSIZE. The
// message must name the path, and its ending tells which limit stopped the write.
TEST(OutputFile, AFullDiskIsReportedAndTheOldFileStays) {
    SmallDisk disk;
    QTemporaryDir fallback;
    const QString folder = disk.mounted ? disk.dir.path() : fallback.path();
    const QString path = QDir(folder).filePath("saida.txt");
    put(path, "antigo\r\n");
    const QByteArray big(256 * 1024, 'x');
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Growing a file past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process.
    // Ignoring the signal turns it into a failed write that OutputFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!disk.mounted) {
        // Without a small disk, the file size limit stops the write the same way.
        rlimit small = before;
        // Only the soft limit is lowered, so the later setrlimit can raise it back to the saved
        // value.
        small.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    QString message;
    try {
        writeWhole(path, big);
    } catch (const data::DataError& e) {
        message = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(message.startsWith("Não foi possível gravar o arquivo " + path + ": "))
        << message.toStdString();
    EXPECT_TRUE(
        message.endsWith(disk.mounted ? "sem espaço no disco" : "o arquivo passou do tamanho permitido"))
        << message.toStdString();
    // The failed write must leave the old content under the chosen name.
    EXPECT_EQ(contents(path), "antigo\r\n");
    // The partial temporary file must be gone as well.
    EXPECT_TRUE(hidden(folder).isEmpty()) << hidden(folder).join(' ').toStdString();
}

TEST(OutputFileSet, OneWriterAtATimeAndNothingLeftBehind) {
    QTemporaryDir dir;
    // Entrada is not created by the test, yet the committed files are read from it afterwards.
    const QString folder = dir.filePath("Entrada");
    {
        data::OutputFileSet first(folder);
        first.add("mvA").write("1\r\n");
        first.add("mvitensA").write("1\r\n");
        try {
            // While the first set is alive, a second set on the same folder must throw from its
            // constructor with exactly this message.
            data::OutputFileSet second(folder);
            ADD_FAILURE() << "a second writer was let in";
        } catch (const data::DataError& e) {
            EXPECT_EQ(e.message(),
                      "Outra gravação de arquivos em " + QDir::toNativeSeparators(folder) +
                          " está em andamento nesta instalação; tente de novo quando ela terminar.");
        }
        // Only mvA is passed to commit, yet both added files come back as full paths in the
        // folder, in the order they were added.
        EXPECT_EQ(first.commit({"mvA"}),
                  (QStringList{QDir(folder).filePath("mvA"), QDir(folder).filePath("mvitensA")}));
    }
    // A set given up before its commit leaves the old files and no temporary one.
    {
        // This constructor succeeds only because the first set's destruction released the folder.
        // The set is then destroyed without a commit.
        data::OutputFileSet abandoned(folder);
        abandoned.add("mvA").write("2\r\n");
        abandoned.add("mvitensA").write("2\r\n");
    }
    // Both files keep the "1" written by the committed set, not the "2" of the abandoned one.
    EXPECT_EQ(contents(QDir(folder).filePath("mvA")), "1\r\n");
    EXPECT_EQ(contents(QDir(folder).filePath("mvitensA")), "1\r\n");
    EXPECT_TRUE(hidden(folder).isEmpty()) << hidden(folder).join(' ').toStdString();
}

} // namespace

// A .conjunto.pendente file in the folder holds tab-separated rename lines, and a new set acts on
// it during construction. The two forged lines try to move one file over Carvao.INI and another
// out of the folder, and neither move may happen.
TEST(OutputFileSet, AForgedListOfRenamesNeverReachesTheInstallationsFiles) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Entrada");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ini = dir.filePath("Carvao.INI");
    put(ini, "[Empresa]\r\n");
    data::protectFile(ini);
    // Both names start with a dot like the temporary files: one sits beside the folder, the other
    // inside it.
    const QString beside = dir.filePath(".Carvao.INI.AAAAAA.parcial");
    const QString inside = QDir(folder).filePath(".mvX.AAAAAA.parcial");
    put(beside, "forjado\r\n");
    put(inside, "forjado\r\n");
    // Over Carvao.INI from beside it; out of the folder from inside it.
    put(QDir(folder).filePath(".conjunto.pendente"), "-\t" + native(beside) + "\t" + native(ini) + "\n-\t" +
                                                         native(inside) + "\t" +
                                                         native(dir.filePath("fora")) + "\n");
    { data::OutputFileSet next(folder); }
    // The INI keeps its bytes and nothing named fora appears. The forged file and the pending list
    // are also gone from the folder.
    EXPECT_EQ(contents(ini), "[Empresa]\r\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fora")));
    EXPECT_TRUE(hidden(folder).isEmpty()) << hidden(folder).join(' ').toStdString();
}
