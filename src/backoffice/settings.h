#pragma once
// The integration keys of the company's own section of Carvao.INI: the back office's codes with which
// invoices are posted, and the back-office login.
#include <QMap>
#include <QString>
#include <QStringList>

namespace brasalis::common {
class IniFile;
}

namespace brasalis::backoffice {

class IntegrationSettings {
  public:
    // Every key of the section this window keeps, in the order of the window's fields.
    static const QStringList& keys();

    // A missing key reads as an empty text; the series reads blank as two spaces.
    static IntegrationSettings read(const common::IniFile& ini, const QString& companyName);
    static IntegrationSettings load(const QString& installDir, const QString& companyName);
    // Writes every key back into the section, keeping the rest of the file.
    void write(common::IniFile& ini, const QString& companyName) const;

    QString value(const QString& key) const { return m_values.value(key); }
    void setValue(const QString& key, const QString& value) { m_values.insert(key, value); }
    // A value trimmed, as the statements use it.
    QString trimmed(const QString& key) const { return value(key).trimmed(); }
    bool isChecked(const QString& key) const; // "1", "S" or "-1"

    // The back-office login (UsuarioRetaguarda / SenhaRetaguarda, with the documented defaults), read
    // as the interchange files read it; never written back, never shown.
    QString user, password;

  private:
    QMap<QString, QString> m_values;
};

} // namespace brasalis::backoffice
