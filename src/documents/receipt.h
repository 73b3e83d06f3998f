#pragma once
// The payment receipt of an entry without its window: the payee copied from the entry, the voucher
// ("VRC") computations, the net amount, and the three printed layouts on the report engine.
#include "data/dataset.h"
#include "reports/engine/report.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace brasalis::documents {

enum class Payee { Producer, Driver };
// Copies the producer's or the driver's CPF, name, address, municipality and state of the entry into
// the receipt's Cpf, Nome, Endereco, Cidade and Uf.
void applyPayee(data::Dataset& receipt, data::Dataset& entry, Payee payee);

// The voucher group is open only for a receipt of type "VRC".
bool isVoucherType(const QString& tipoRecibo);

// Bagged plus bulk quantity, only when both were given.
std::optional<double> voucherVolume(const QVariant& bagged, const QVariant& bulk);

// "PAGTO DE 12,50 M3 DE CARVAO, VRC No. 7 - DENSIDADE: ... - UMIDADE: ... - PLACA : ...", trimmed, with
// a final full stop; density, humidity and plate only when given.
QString voucherReference(double volume, int voucher, double density, double humidity, const QString& plate);

double receiptNet(double gross, double deduction1, double deduction2);

// The month's name in upper case ("MARÇO").
QString monthName(int month);
// A taxpayer number through its mask: a CNPJ (more than 13 characters trimmed) as 00.000.000/0000-00,
// else as a CPF 000.000.000-00.
QString maskedTaxpayer(const QString& number);
QString maskedCnpj(const QString& number);

// The fill-in layouts of the pre-printed forms: the default one (A4, previewed, month in words) and
// "Montelavra"'s (Quarto positions, straight to the printer, month as a number).
enum class FillInForm { Default, Montelavra };
FillInForm fillInFormFor(const QString& modeloNf);
// One detail band per receipt row of the entry (printed also when there is none).
reports::ReportDefinition fillInReceipt(const QSqlDatabase& db, int nroEntrada, const QString& fato,
                                        FillInForm form);

// The plain-paper receipt of one receipt row (by its id), two identical copies on an A4 page.
reports::ReportDefinition plainPaperReceipt(const QSqlDatabase& db, qint64 receiptId);

// The text cut into at most maxLines lines that fit the width in that font, breaking between words.
QStringList wrapText(const QFont& font, const QString& text, double widthMm, int maxLines);

} // namespace brasalis::documents
