#pragma once
// The complementary invoice of an entry without its window: its number in the series, the
// social-security withholding, the total and the ICMS by the company's model, the preparation for
// issuing (forest tax, CFOP and ICMS by the producer's state) and the printed forms.
#include "data/dataset.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace brasalis::documents {

inline const QString kSeriesMissing = QStringLiteral(
    " Falta Cadastrar a Serie da Nota Fiscal  no modulo integração Korda. Erro - Série inválida");
inline const QString kMgIcmsZeroed =
    QStringLiteral("Valor do ICMS será zerado, UF do produtor de MG, nao gera complemento de ICMS");
inline const QString kConfirmCancel = QStringLiteral("Confirma cancelamento da nota");
inline const QString kEntryWithoutInvoice =
    QStringLiteral("Esta entrada ainda não tem nota fiscal. Emita a nota da entrada antes de incluir uma "
                   "nota complementar.");
inline const QString kOnlyValueComplementsElectronic =
    QStringLiteral("Somente complementos de valor são emitidos como NFe. Nenhuma nota foi emitida.");

// 1 + the highest invoice number of the series (every invoice of it counts); 1 for an empty series.
int nextInvoiceNumber(const QSqlDatabase& db, const QString& series);
// per_seg_social_fis of the first income-tax row; 0 without one.
double personSocialSecurityRate(const QSqlDatabase& db);

// A new invoice for an entry that has none: the series, the entry's number and date, no quantity,
// amounts, guide or seal yet.
void startEntryInvoice(data::Dataset& invoice, data::Dataset& entry, const QString& series);
// A new value complement of the entry's invoice, numbered next in the series (counting a row the insert
// stored) and dated today; it carries no guide and no seal (without them it could not be stored).
void startComplement(data::Dataset& invoice, data::Dataset& entry, const QString& series, const QDate& today);
// The producer is a person: the invoice withholds social security.
bool withholdsSocialSecurity(data::Dataset& entry);
// Entering the withholding of a complement: no guide, seal or quantity; a person's withholding computed.
void enterComplementWithholding(data::Dataset& invoice, data::Dataset& entry, double rate);
// The complement carries ICMS: the stand-alone invoice carried it and the producer is not from "MG".
bool complementCarriesIcms(data::Dataset& entry);

// Vlr_m3 × rate ÷ 100 (the withholding of every invoice) and Vlr_m3 − withholding, rounded to cents.
double complementWithholding(double amount, double rate);
double complementTotal(double amount, double withholding);

// The ICMS of a complement when the stand-alone invoice carried ICMS and the producer is not from
// "MG": "Quintaro" taxes 12 % of the total (kept to four decimals), "Montelavra" zeroes base and tax,
// other models compute nothing (nullopt).
struct IcmsValues {
    double base = 0;
    double icms = 0;
};
std::optional<IcmsValues> complementIcms(const QString& modeloNf, double total);

// Issuing a complement: its withholding (persons), total and ICMS (by the model) again from the fields as
// they are now, whichever fields were visited; the entry's own invoice shown here keeps its values. Returns
// the refusal of an invoice whose total is empty or zero (a tax complement, kind "I", may have none).
QString computeComplementForIssue(data::Dataset& invoice, data::Dataset& entry, double socialSecurityRate,
                                  const QString& modeloNf);

// Forest tax, CFOP and ICMS set on the invoice row before it is issued; true when an ICMS typed for an
// "MG" producer was zeroed (the caller shows kMgIcmsZeroed).
bool prepareComplementForIssue(data::Dataset& invoice, data::Dataset& entry, double forestTaxPerM3);
double classForestTax(const QSqlDatabase& db, const QString& desClasse);

// The printed road's adjustment: an ICMS without base gets the total as base; no amount, no total.
void adjustForPrinting(data::Dataset& invoice);

// What the printed complementary forms read.
struct ComplementPrint {
    QVariantMap entry;   // ent_carvao columns by name
    QVariantMap invoice; // nfe columns by name
    double socialSecurityRate = 0;
    std::optional<double> statePerIcms; // PER_ICMS of the producer's state; nullopt when not in uf
    QDate today;
    static ComplementPrint from(data::Dataset& invoice, data::Dataset& entry, const QSqlDatabase& db,
                                double socialSecurityRate, const QDate& today);
};

// The invoice number as printed: its last six digits, right-aligned in 8 characters.
QString invoiceNumberText(int number);
// Layout CA ("Quintaro"), CB ("Montelavra"), CC ("N.Varzena -Qui"); no lines for any other model.
QStringList complementLines(const QString& modeloNf, const ComplementPrint& print);
inline constexpr int kComplementPointSize = 10;

} // namespace brasalis::documents
