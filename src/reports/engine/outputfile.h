#pragma once
// Where an export is written. A regular file (or a new one) is written to a temporary file beside it
// and renamed over it only once every byte reached the disk, so a full disk or a short write never
// leaves a cut file under the chosen name. A FIFO, a device, standard output ("-") or a descriptor of
// this process (/dev/stdout, /dev/fd/N) is written into as it is. The installation's own files (a
// SQLite database with its -wal, -shm and -journal files, Carvao.INI) are refused before anything is
// written. Failures throw data::DataError with the system's reason in Portuguese.
#include <QIODevice>
#include <QString>

namespace brasalis::reports {

class OutputFile : public QIODevice {
  public:
    // Opens the destination for writing; "-" is standard output.
    explicit OutputFile(const QString& path);
    // Without a commit the temporary file goes and the chosen name keeps what it had.
    ~OutputFile() override;
    // Writes what is still buffered and puts the file in place.
    void commit();
    // Throws when a write has already failed, so an export stops at the first page that could not
    // be written.
    void check() const;
    const QString& path() const { return m_path; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

  private:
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

// The system's reason for a failed file operation (an errno value), in Portuguese.
QString systemReason(int error);

} // namespace brasalis::reports
