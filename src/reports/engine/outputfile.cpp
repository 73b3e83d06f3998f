#include "reports/engine/outputfile.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brasalis::reports {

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
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// A report written over the installation's own files would destroy the company's data or settings
// (a -journal or -wal file is even replayed into the database when it next opens).
void refuseInstallationFiles(const QString& path) {
    // A database of ours, or one of its companions, under any name (a hard link included).
    if (const std::optional<QString> database = data::openedDatabaseOf(path)) {
        struct stat a {}, b {};
        if (::stat(native(path).constData(), &a) == 0 && ::stat(native(*database).constData(), &b) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            throw data::DataError(
                QString("O arquivo %1 é um banco de dados e não pode ser substituído pelo relatório")
                    .arg(path));
        throw data::DataError(
            QString("O arquivo %1 pertence ao banco de dados %2 e não pode ser substituído pelo relatório")
                .arg(path, *database));
    }
    QStringList names{QFileInfo(path).absoluteFilePath()};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != names.first()) names << canonical;
    for (const QString& name : names) {
        if (QFileInfo(name).fileName().compare("Carvao.INI", Qt::CaseInsensitive) == 0)
            throw data::DataError(
                QString("O arquivo %1 é a configuração da instalação (Carvao.INI) e não pode ser "
                        "substituído pelo relatório")
                    .arg(path));
        if (isSqliteDatabase(name))
            throw data::DataError(
                QString("O arquivo %1 é um banco de dados e não pode ser substituído pelo relatório")
                    .arg(path));
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const QString database = name.chopped(std::min(name.size(), qsizetype(std::strlen(suffix))));
            if (name.endsWith(QLatin1String(suffix)) && isSqliteDatabase(database))
                throw data::DataError(QString("O arquivo %1 pertence ao banco de dados %2 e não pode ser "
                                              "substituído pelo relatório")
                                          .arg(path, database));
        }
    }
}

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
        return "não há espaço no disco (disco cheio)";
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
            // Through a symbolic link the file it points at is replaced, the link stays.
            const QFileInfo info(path);
            m_target = exists ? info.canonicalFilePath() : info.absoluteFilePath();
            const QFileInfo target(m_target);
            QByteArray temporary = native(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
            m_fd = ::mkostemp(temporary.data(), O_CLOEXEC);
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

} // namespace brasalis::reports
