#pragma once
// The one rule for every file the program writes. A regular file (or a new one) is written to a temporary
// file beside it and renamed over it only once every byte reached the disk, so a full disk or a short write
// never leaves a cut file under the chosen name. A FIFO, a device, standard output ("-") or a descriptor of
// this process (/dev/stdout, /dev/fd/N) is written into as it is. The installation's own files (a
// SQLite database with its -wal, -shm and -journal files, Carvao.INI) are refused before anything is
// written, also through a symbolic or hard link. A dangling link's target is created and the link kept.
// Failures throw data::DataError with the system's reason in Portuguese.
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace brasalis::data {

class OutputFile : public QIODevice {
  public:
    // Opens the destination for writing; "-" is standard output.
    explicit OutputFile(const QString& path);
    // Same, the temporary file's name ending in tempSuffix (so that the set below finds its own).
    OutputFile(const QString& path, const char* tempSuffix);
    // Without a commit the temporary file goes and the chosen name keeps what it had.
    ~OutputFile() override;
    // Writes what is still buffered and puts the file in place.
    void commit();
    // Writes what is still buffered and puts it on the disk, leaving the temporary file unrenamed;
    // temporary() is then the file to rename over target() (both empty for a FIFO or device).
    void finish();
    const QString& temporary() const { return m_temporary; }
    const QString& target() const { return m_target; }
    // The temporary file is no longer this object's to remove.
    void release() { m_temporary.clear(); }
    // Throws when a write has already failed, so an export stops at the first page that could not
    // be written.
    void check() const;
    const QString& path() const { return m_path; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

  private:
    void open(const char* tempSuffix);
    bool writeBuffer();
    [[noreturn]] void fail(int error) const;

    QString m_path;      // as given
    QString m_target;    // the file renamed over (regular files only)
    QString m_temporary; // the file written first (regular files only)
    int m_fd = -1;
    bool m_ownsFd = false;
    int m_error = 0; // the first write error
    QByteArray m_buffer;
};

// Files that belong together (the interchange files of an invoice): written each beside its name,
// then all renamed, so a reader sees the old set or the new one. One set at a time is written into a
// folder: an exclusive lock on "<folder>.lock" beside it is held from the construction on, and a
// second writer stops with a message. A run killed while renaming leaves a list of what was still to
// be renamed; the next set written into the folder (or recoverFileSets) completes it first, and
// removes temporary files left by a run killed before that point.
class OutputFileSet {
  public:
    explicit OutputFileSet(const QString& folder);
    ~OutputFileSet();
    // Begins the file name (inside the folder); the reference lives as long as the set.
    OutputFile& add(const QString& name);
    // Puts every file in place; the names in trigger are renamed last and removed first, so a reader
    // that waits for them never takes a set while it is being replaced.
    QStringList commit(const QStringList& trigger = {});

  private:
    QString m_folder;
    int m_lock = -1;
    std::vector<std::unique_ptr<OutputFile>> m_files;
};

// Completes or cleans what a killed set writer left in folder (under the folder's lock).
void recoverFileSets(const QString& folder);

// Files that must never be written over (the databases Carvao.INI names, Carvao.INI itself): compared
// by device and inode at each write, with a database's -wal, -shm and -journal files.
void protectFile(const QString& path);

// Throws when path reaches, under any name, a database, its companions or Carvao.INI.
void refuseInstallationFiles(const QString& path);

// The system's reason for a failed file operation (an errno value), in Portuguese.
QString systemReason(int error);

} // namespace brasalis::data
