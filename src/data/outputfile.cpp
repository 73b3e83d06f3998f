#include "data/outputfile.h"

#include "data/database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brasalis::data {

namespace {

// Writes go to the disk in blocks of this size.
constexpr qsizetype kBlock = 1 << 16;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The descriptor of this process that a path reaches through /proc (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1): that open file is the caller's, to be written into; -1 for any other path.
int ownDescriptor(QString path) {
    const QString ownDescriptors = QString("/proc/%1/fd").arg(::getpid());
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(path);
        const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (dir.isEmpty()) return -1;
        if (dir == ownDescriptors) {
            bool number = false;
            const int fd = info.fileName().toInt(&number);
            return number ? fd : -1;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(native(path).constData(), target, sizeof target - 1);
        if (length < 0) return -1;
        path = QFile::decodeName(QByteArray(target, length));
        if (QDir::isRelativePath(path)) path = QDir(dir).filePath(path);
    }
    return -1;
}

// A file this process holds open through SQLite is known without reading it (closing a descriptor of
// our own on it would drop SQLite's locks); any other is known by its header.
bool isSqliteDatabase(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    if (data::openedDatabaseOf(path)) return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(16);
    // A database, or a write-ahead log under another name (its magic number, either byte order).
    return head == QByteArray("SQLite format 3\0", 16) ||
           head.startsWith(QByteArray("\x37\x7f\x06\x82", 4)) ||
           head.startsWith(QByteArray("\x37\x7f\x06\x83", 4));
}

std::mutex protectedMutex;
QStringList& protectedFiles() {
    static QStringList files;
    return files;
}

std::optional<std::pair<dev_t, ino_t>> identity(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

// The file a chain of symbolic links ends at, existing or not (the path itself when it is no link).
QString linkTarget(QString path) {
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(path);
        if (!info.isSymLink()) return info.absoluteFilePath();
        char target[PATH_MAX];
        const ssize_t length = ::readlink(native(path).constData(), target, sizeof target - 1);
        if (length < 0) return info.absoluteFilePath();
        QString next = QFile::decodeName(QByteArray(target, length));
        if (QDir::isRelativePath(next)) next = QDir(info.absolutePath()).filePath(next);
        path = QDir::cleanPath(next);
    }
    return QFileInfo(path).absoluteFilePath();
}

// A report written over the installation's own files would destroy the company's data or settings
// (a -journal or -wal file is even replayed into the database when it next opens).
QString refusedMessage(const QString& path, const QString& database) {
    return QString("O arquivo %1 pertence ao banco de dados %2 e não pode ser substituído")
        .arg(path, database);
}

} // namespace

void protectFile(const QString& path) {
    std::lock_guard lock(protectedMutex);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!protectedFiles().contains(absolute)) protectedFiles() << absolute;
}

void refuseInstallationFiles(const QString& path) {
    // A file Carvao.INI names, or a companion of one, under any name (a hard link included), or by
    // its name when it does not exist yet.
    {
        const auto id = identity(path);
        const QString target = linkTarget(path);
        std::lock_guard lock(protectedMutex);
        for (const QString& file : protectedFiles())
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
                const QString name = file + QLatin1String(suffix);
                if (!(id && identity(name) == id) && target != name) continue;
                if (*suffix) throw data::DataError(refusedMessage(path, file));
                if (QFileInfo(file).fileName().compare("Carvao.INI", Qt::CaseInsensitive) == 0)
                    throw data::DataError(
                        QString("O arquivo %1 é a configuração da instalação (Carvao.INI) e "
                                "não pode ser substituída")
                            .arg(path));
                throw data::DataError(
                    QString("O arquivo %1 é um banco de dados e não pode ser substituído").arg(path));
            }
    }
    // A database of ours, or one of its companions, under any name (a hard link included).
    if (const std::optional<QString> database = data::openedDatabaseOf(path)) {
        struct stat a {
        }, b{};
        if (::stat(native(path).constData(), &a) == 0 && ::stat(native(*database).constData(), &b) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            throw data::DataError(
                QString("O arquivo %1 é um banco de dados e não pode ser substituído").arg(path));
        throw data::DataError(refusedMessage(path, *database));
    }
    QStringList names{QFileInfo(path).absoluteFilePath()};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != names.first()) names << canonical;
    // A dangling link names the file it would create.
    const QString target = linkTarget(path);
    if (!names.contains(target)) names << target;
    for (const QString& name : names) {
        if (QFileInfo(name).fileName().compare("Carvao.INI", Qt::CaseInsensitive) == 0)
            throw data::DataError(
                QString("O arquivo %1 é a configuração da instalação (Carvao.INI) e não pode ser "
                        "substituída")
                    .arg(path));
        if (isSqliteDatabase(name))
            throw data::DataError(
                QString("O arquivo %1 é um banco de dados e não pode ser substituído").arg(path));
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const QString database = name.chopped(std::min(name.size(), qsizetype(std::strlen(suffix))));
            if (name.endsWith(QLatin1String(suffix)) && isSqliteDatabase(database))
                throw data::DataError(refusedMessage(path, database));
        }
    }
}

namespace {

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

QString systemReason(int error) {
    switch (error) {
    case ENOENT:
        return "a pasta não existe";
    case ENOTDIR:
        return "uma parte do caminho não é uma pasta";
    case EACCES:
    case EPERM:
        return "permissão negada";
    case ENOSPC:
        return "sem espaço no disco";
    case EDQUOT:
        return "a cota de disco foi excedida";
    case EFBIG:
        return "o arquivo passou do tamanho permitido";
    case EROFS:
        return "o disco é somente leitura";
    case EISDIR:
        return "o nome é de uma pasta";
    case ENAMETOOLONG:
        return "o nome é longo demais";
    case EIO:
        return "erro de entrada e saída no disco";
    case EPIPE:
        return "a saída foi fechada";
    case EEXIST:
        return "o arquivo já existe";
    default:
        return QString("erro do sistema %1 (%2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

OutputFile::OutputFile(const QString& path) : m_path(path) {
    open(".XXXXXX");
}

OutputFile::OutputFile(const QString& path, const char* tempSuffix) : m_path(path) {
    open(tempSuffix);
}

void OutputFile::open(const char* tempSuffix) {
    const QString& path = m_path;
    if (path.isEmpty()) fail(ENOENT);
    if (path == "-") {
        m_fd = STDOUT_FILENO;
    } else if (const int own = ownDescriptor(path); own >= 0) {
        m_fd = own;
    } else {
        refuseInstallationFiles(path);
        const QByteArray name = native(path);
        struct stat status {};
        const bool exists = ::stat(name.constData(), &status) == 0;
        if (exists && S_ISDIR(status.st_mode)) fail(EISDIR);
        if (exists && !S_ISREG(status.st_mode)) {
            m_fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            if (m_fd < 0) fail(errno);
            m_ownsFd = true;
        } else {
            // Through a symbolic link (even a dangling one) the file it points at is written, the
            // link stays.
            const QFileInfo info(path);
            m_target = exists ? info.canonicalFilePath() : linkTarget(path);
            const QFileInfo target(m_target);
            const QString suffix = QString::fromLatin1(tempSuffix);
            const int after = int(suffix.size() - suffix.indexOf("XXXXXX") - 6);
            QByteArray temporary = native(target.absolutePath() + "/." + target.fileName() + suffix);
            m_fd = ::mkostemps(temporary.data(), after, O_CLOEXEC);
            if (m_fd < 0) fail(errno);
            m_ownsFd = true;
            m_temporary = QFile::decodeName(temporary);
            ::fchmod(m_fd, exists ? (status.st_mode & 07777) : newFileMode());
        }
    }
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

OutputFile::~OutputFile() {
    if (m_ownsFd && m_fd >= 0) ::close(m_fd);
    if (!m_temporary.isEmpty()) ::unlink(native(m_temporary).constData());
}

qint64 OutputFile::writeData(const char* data, qint64 length) {
    if (m_error) return -1;
    m_buffer.append(data, length);
    if (m_buffer.size() >= kBlock && !writeBuffer()) return -1;
    return length;
}

bool OutputFile::writeBuffer() {
    const char* data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        // A short write is continued; the next call then reports why it stopped.
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            m_error = written < 0 ? errno : EIO;
            setErrorString(systemReason(m_error));
            return false;
        }
        data += written;
        left -= written;
    }
    m_buffer.clear();
    return true;
}

void OutputFile::check() const {
    if (m_error) fail(m_error);
}

void OutputFile::finish() {
    if (m_error || !writeBuffer()) fail(m_error);
    if (::fsync(m_fd) != 0 && !m_temporary.isEmpty()) fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (m_ownsFd && ::close(fd) != 0) fail(errno);
    QIODevice::close();
}

void OutputFile::commit() {
    if (m_error || !writeBuffer()) fail(m_error);
    if (!m_temporary.isEmpty()) {
        // Only a file whose every block is on the disk takes the chosen name.
        if (::fsync(m_fd) != 0) fail(errno);
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) fail(errno);
        if (::rename(native(m_temporary).constData(), native(m_target).constData()) != 0) fail(errno);
        m_temporary.clear();
    } else if (m_ownsFd) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) fail(errno);
    }
    QIODevice::close();
}

void OutputFile::fail(int error) const {
    throw data::DataError(QString("Não foi possível gravar o arquivo %1: %2")
                              .arg(m_path == "-" ? "(saída padrão)" : m_path, systemReason(error)));
}

namespace {

constexpr const char* kSetSuffix = ".XXXXXX.parcial";
const QString kJournal = QStringLiteral(".conjunto.pendente");

void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

[[noreturn]] void failRename(const QString& target) {
    throw data::DataError(
        QString("Não foi possível gravar o arquivo %1: %2").arg(target, systemReason(errno)));
}

// Renames what a journal lists, in its order, skipping what is already done.
void rollForward(const QString& folder) {
    const QString journal = QDir(folder).filePath(kJournal);
    if (!QFileInfo::exists(journal)) return;
    try {
        refuseInstallationFiles(journal); // never opened when it is a database under another name
    } catch (const data::DataError&) {
        return;
    }
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly)) return;
    QList<QPair<QString, QString>> renames;
    QStringList triggers;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 3) continue;
        const QString temporary = QFile::decodeName(parts[1]), target = QFile::decodeName(parts[2]);
        // Only a temporary file of ours, renamed beside itself, and never over the installation's files.
        if (!temporary.endsWith(".parcial") ||
            QFileInfo(temporary).absolutePath() != QFileInfo(target).absolutePath())
            continue;
        try {
            refuseInstallationFiles(target);
        } catch (const data::DataError&) {
            continue;
        }
        renames.append({temporary, target});
        if (parts[0] == "!") triggers << renames.last().second;
    }
    file.close();
    for (const auto& [temporary, target] : renames)
        if (triggers.contains(target) && QFileInfo::exists(temporary)) ::unlink(native(target).constData());
    for (const auto& [temporary, target] : renames)
        if (QFileInfo::exists(temporary) &&
            ::rename(native(temporary).constData(), native(target).constData()) != 0)
            failRename(target);
    syncFolder(folder);
    ::unlink(native(journal).constData());
    syncFolder(folder);
}

} // namespace

void recoverFileSets(const QString& folder) {
    rollForward(folder);
    // Without a journal, a temporary file is from a run killed before its set was complete.
    QDirIterator it(folder, {QStringLiteral(".*.parcial")}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext())
        ::unlink(native(it.next()).constData());
}

OutputFileSet::OutputFileSet(const QString& folder) : m_folder(QFileInfo(folder).absoluteFilePath()) {
    if (!QDir().mkpath(m_folder))
        throw data::DataError(
            QString("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(m_folder)));
    const QString lockPath = QDir::cleanPath(m_folder) + ".lock";
    refuseInstallationFiles(lockPath);
    m_lock = ::open(native(lockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_lock < 0)
        throw data::DataError(
            QString("Não foi possível criar o arquivo %1: %2").arg(lockPath, systemReason(errno)));
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        throw data::DataError(QString("Outra gravação de arquivos em %1 está em andamento nesta instalação; "
                                      "tente de novo quando ela terminar.")
                                  .arg(QDir::toNativeSeparators(m_folder)));
    }
    recoverFileSets(m_folder);
}

OutputFileSet::~OutputFileSet() {
    m_files.clear();
    if (m_lock >= 0) ::close(m_lock);
}

OutputFile& OutputFileSet::add(const QString& name) {
    return *m_files.emplace_back(std::make_unique<OutputFile>(QDir(m_folder).filePath(name), kSetSuffix));
}

QStringList OutputFileSet::commit(const QStringList& trigger) {
    for (const auto& file : m_files)
        file->finish();
    // What is renamed, in order: the trigger files last.
    std::vector<OutputFile*> order;
    for (const auto& file : m_files)
        if (!trigger.contains(QFileInfo(file->path()).fileName())) order.push_back(file.get());
    for (const auto& file : m_files)
        if (trigger.contains(QFileInfo(file->path()).fileName())) order.push_back(file.get());
    // Once the journal is on the disk the set is complete: a kill from here on is finished by the next
    // run, before it there is nothing but temporary files.
    {
        OutputFile journal(QDir(m_folder).filePath(kJournal), kSetSuffix);
        QByteArray text;
        for (OutputFile* file : order) {
            if (file->temporary().isEmpty()) continue; // a FIFO or device was written into
            text += (trigger.contains(QFileInfo(file->path()).fileName()) ? "!" : "-");
            text += '\t' + native(file->temporary()) + '\t' + native(file->target()) + '\n';
        }
        journal.write(text);
        journal.commit();
        syncFolder(m_folder);
    }
    for (OutputFile* file : order)
        file->release();
    rollForward(m_folder);
    QStringList paths;
    for (const auto& file : m_files)
        paths << file->path();
    return paths;
}

} // namespace brasalis::data
