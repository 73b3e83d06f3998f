#pragma once
// The one base of the failures that carry a message for the user (database, conversion, printing,
// command line): a window shows message(), the command line prints it.
#include <QString>
#include <stdexcept>

namespace brasalis::common {

class Error : public std::runtime_error {
  public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

  private:
    QString m_message;
};

} // namespace brasalis::common
