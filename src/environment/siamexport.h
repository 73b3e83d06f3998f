#pragma once
// The account of the forest guides for the state environmental system (SIAM): the entry invoices of a
// period that carry a registered guide, written as its XML file. No widgets: the export window and
// `brasalis-cli siam` share it.
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace brasalis::environment {

enum class SiamOrder { Nfe, Guia };

struct SiamSelection {
    QDate from, to;
    QString uf; // empty: every state
    SiamOrder order = SiamOrder::Nfe;
    QString classe;        // empty: every class
    QString authorization; // guide's authorization type; empty: every type
};

// One selected entry invoice: the selected columns by name (case as in the statement).
using SiamRow = QVariantMap;

// The columns the export window's grid shows, in order, with their titles.
struct SiamColumn {
    QString name, title;
};
const QList<SiamColumn>& siamGridColumns();

// The rows of the selection, in its order. Every filter is a bound value. Throws data::DataError.
QList<SiamRow> selectSiamRows(const QSqlDatabase& db, const SiamSelection& selection);

// The company as the file names it: parametro's NOM_EMPRESA and CIC_EMPRESA.
struct SiamCompany {
    QString name, taxpayer;
};
SiamCompany siamCompany(const QSqlDatabase& db);

// A taxpayer number by the length of its trimmed value: 11 digits as "000.000.000-00", 14 digits as
// "00.000.000/0000-00", anything else as it is.
QString formatTaxpayer(const QString& number);

// The lines of the file (without line ends): header, one account per row, trailer.
QStringList siamLines(const QList<SiamRow>& rows, const SiamCompany& company);

// The file's bytes: ISO-8859-1, each line ended by CR LF.
QByteArray siamFileBytes(const QStringList& lines);

// Writes the file safely (a temporary file renamed over the name only when whole); throws
// data::DataError with the reason in Portuguese.
void writeSiamFile(const QString& path, const QStringList& lines);

// The message when the selection is empty.
inline const QString kSiamNoData = QStringLiteral("Não existe entrada para esta selecão");

} // namespace brasalis::environment
