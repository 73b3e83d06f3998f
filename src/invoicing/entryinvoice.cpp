/*
 * Computes and stores the entry invoice's values on the data module's NFe dataset, working on its
 * current row and on the current charcoal entry row. openTables leases the tables first; prepare
 * then makes the entry's invoice current and in edit, the compute methods write derived fields
 * from the fields as they stand, and post, cancelInvoice or close end the edit. Money goes through
 * Currency at four decimals with half-even rounding, and values are taken to cents only where a
 * step says so.
 */
#include "invoicing/entryinvoice.h"

#include "common/invoicerules.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/unitofwork.h"

#include <QSqlQuery>

namespace brasalis::invoicing {

using common::Currency;
using common::Rounding;
using data::Dataset;

namespace {

// Producers in this state get the in-state CFOP, no stand-alone ICMS and no price-difference note;
// comparisons are exact, so callers pass trimmed text.
const QString kMG = QStringLiteral("MG");

// Every double enters the money arithmetic here, so each product below multiplies values already
// rounded half-even to four decimals.
Currency fourDecimals(double value) {
    return Currency::fromDouble(value, Rounding::HalfEven);
}

} // namespace

QString defaultCfop(const QString& producerState) {
    return producerState == kMG ? QStringLiteral("1.101") : QStringLiteral("2.101");
}

// Each known code allows one case and any other text is refused: "1.101" only inside MG, "2.101"
// only outside, "2.151" only for a TO producer when the invoice model is Quintaro.
bool cfopAllowed(const QString& cfop, const QString& producerState, const QString& invoiceModel) {
    const bool mg = producerState == kMG;
    if (cfop == QLatin1String("1.101")) return mg;
    if (cfop == QLatin1String("2.101")) return !mg;
    if (cfop == QLatin1String("2.151"))
        return !mg && invoiceModel == QLatin1String("Quintaro") && producerState == QLatin1String("TO");
    return false;
}

// Example: 2.5 m3 at 3.333 gives 8.3325 at four decimals, then 8.33 at cents.
Currency invoiceAmount(double quantity, double pricePerM3) {
    return fourDecimals(quantity)
        .multipliedBy(fourDecimals(pricePerM3), Rounding::HalfEven)
        .roundTo(2, Rounding::HalfEven);
}

// The base is the stand-alone value when the goods value, not rounded to cents, reaches it, else
// the amount. Example: 10 m3 at 50.50 is 505.0000; with a stand-alone value of 400 the base is 400
// and the tax 48.00, with 600 the base is 505.00 and the tax 60.60.
Icms icmsOf(Currency amount, double quantity, double pricePerM3, double standAloneValue) {
    const Currency standAlone = fourDecimals(standAloneValue);
    const Currency goods = fourDecimals(quantity).multipliedBy(fourDecimals(pricePerM3), Rounding::HalfEven);
    const Currency base = goods >= standAlone ? standAlone : amount;
    return {base, base.multipliedBy(Currency::fromRaw(1200), Rounding::HalfEven)};
}

EntryInvoice::EntryInvoice(data::TDm& dm) : m_dm(dm) {}

// Clearing first keeps a second call from holding two leases per table.
void EntryInvoice::openTables() {
    m_leases.clear();
    for (Dataset* table : {&m_dm.Ent_carvao(), &m_dm.NFE(), &m_dm.Parametro(), &m_dm.Guia(), &m_dm.Classe(),
                           &m_dm.UF(), &m_dm.Irenda()})
        m_leases.push_back(m_dm.lease(*table));
}

void EntryInvoice::closeTables() {
    m_leases.clear();
}

QString EntryInvoice::series() const {
    return m_dm.settings().serie.trimmed();
}

QString EntryInvoice::producerState() {
    return entries().field("Cod_uf_produtor").asString().trimmed();
}

QString EntryInvoice::producerType() {
    return entries().field("TIPO_PESS_PRODUTOR").asString().trimmed();
}

QString EntryInvoice::invoiceModel() {
    Dataset& p = m_dm.Parametro();
    return p.isEmpty() ? QString() : p.field("Modelo_NF").asString().trimmed();
}

QString EntryInvoice::usesNfe() {
    Dataset& p = m_dm.Parametro();
    return p.isEmpty() ? QString() : p.field("NFE").asString().trimmed();
}

EntryInvoice::Prepared EntryInvoice::prepare() {
    // Without a series nothing is located or inserted, so the dataset stays as it was.
    if (series().isEmpty()) return Prepared::NoSeries;
    Dataset& nfe = invoices();
    Dataset& e = entries();
    // Another workstation may have numbered an invoice or registered a guide meanwhile.
    for (data::TableLease& lease : m_leases)
        if (&lease.table() == &nfe || &lease.table() == &m_dm.Parametro() || &lease.table() == &m_dm.Guia())
            lease.refresh();

    // The invoice is found by the entry's ticket and its Fato; a new one is filled from the entry
    // and starts with the CFOP of the producer's state, the settings' series and both kinds "N".
    const QVariant ticket = e.value("NRO_ENTRADA");
    const QVariant fato = e.value("Fato");
    if (nfe.locate({"Nro_entrada", "Fato"}, {ticket, fato})) {
        // A stored invoice is put in edit so the window's fields write into it; its other fields
        // keep their stored values.
        if (!nfe.isEditing()) nfe.edit();
        if (nfe.field("CFOP").isNull()) nfe.setValue("CFOP", defaultCfop(producerState()));
        return Prepared::Stored;
    }
    nfe.insert();
    nfe.setValue("Fato", QStringLiteral("EF"));
    nfe.setValue("Nro_entrada", ticket);
    nfe.setValue("Dat_nfe", e.value("DAT_ENTRADA"));
    nfe.setValue("Data_Vencto", e.value("DAT_ENTRADA"));
    nfe.setValue("Qtd_m3", e.value("QTD_M3"));
    nfe.setValue("Vlr_m3", e.value("VLR_M3"));
    nfe.setValue("CFOP", defaultCfop(producerState()));
    nfe.setValue("Serie", series());
    nfe.setValue("TIPO_NFE", QStringLiteral("N"));
    nfe.setValue("TIPO_COMPLEMENTO_NFE", QStringLiteral("N"));
    return Prepared::New;
}

bool EntryInvoice::isNew() const {
    return invoices().state() == data::DatasetState::Insert;
}

bool EntryInvoice::numberLeft(const QString& typed) {
    Dataset& nfe = invoices();
    bool replaced = false;
    // Only the exact text "0", spaces trimmed, asks for a number; any other text keeps what the
    // field holds.
    if (typed.trimmed() == QLatin1String("0")) {
        nfe.setValue("Nro_nfe", nextNumber());
        replaced = true;
    }
    // A stored invoice without a kind gets "N" for both kind fields, as a new one does in prepare.
    if (nfe.field("TIPO_NFE").isNull()) {
        nfe.setValue("TIPO_NFE", QStringLiteral("N"));
        nfe.setValue("TIPO_COMPLEMENTO_NFE", QStringLiteral("N"));
    }
    return replaced;
}

qint64 EntryInvoice::nextNumber() const {
    // The invoice's own series wins and the settings' series is the fallback. Example: a highest
    // stored number of 57 gives 58; a series with no invoice gives 1.
    const QString serie = invoices().field("Serie").asString().trimmed();
    QSqlQuery q = data::exec(m_dm.database(), "SELECT MAX(Nro_nfe) FROM nfe WHERE Serie = ?",
                             {serie.isEmpty() ? series() : serie});
    return (q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() : 0) + 1;
}

Currency EntryInvoice::amount() {
    Dataset& nfe = invoices();
    return invoiceAmount(nfe.field("Qtd_m3").asFloat(), nfe.field("Vlr_m3").asFloat());
}

double EntryInvoice::socialSecurityRate() const {
    // Only the first row counts, and only its second column, the natural-person rate.
    QSqlQuery q = data::exec(m_dm.database(), "SELECT per_seg_social_jur, per_seg_social_fis FROM irenda");
    return q.next() ? q.value(1).toDouble() : 0.0;
}

void EntryInvoice::computeWithholding() {
    Dataset& nfe = invoices();
    // Legal persons keep whatever Vlr_inss holds, and nothing is written outside edit.
    if (!nfe.isEditing() || producerType() != QLatin1String("F")) return;
    nfe.setValue("Vlr_inss", common::socialSecurityWithholding(amount(), socialSecurityRate()).toDouble());
}

void EntryInvoice::computeTotal() {
    Dataset& nfe = invoices();
    // Example: an amount of 1000.00 less a withholding of 23.00 stores 977.00, so the withholding
    // must be computed first.
    const Currency inss = fourDecimals(nfe.field("Vlr_inss").asFloat());
    nfe.setValue("Vlr_total", (amount() - inss).roundTo(2, Rounding::HalfEven).toDouble());
}

void EntryInvoice::notePriceDifference() {
    Dataset& nfe = invoices();
    Dataset& e = entries();
    const Currency entryValue =
        fourDecimals(e.field("QTD_M3").asFloat())
            .multipliedBy(fourDecimals(e.field("VLR_M3").asFloat()), Rounding::HalfEven);
    const Currency invoiceValue =
        fourDecimals(nfe.field("Qtd_m3").asFloat())
            .multipliedBy(fourDecimals(nfe.field("Vlr_m3").asFloat()), Rounding::HalfEven);
    // The note only replaces Obs5 and is never cleared here, so a later equal or lower price
    // leaves an earlier note in place.
    if (entryValue < invoiceValue && producerState() != kMG) nfe.setValue("Obs5", kPriceDifferenceNote);
}

void EntryInvoice::computeIcms() {
    Dataset& nfe = invoices();
    Dataset& e = entries();
    // With no stand-alone ICMS, or an MG producer, the base and tax fields keep their previous
    // values.
    if (e.field("VLR_ICMS_AVULSA").asFloat() <= 0 || producerState() == kMG) return;
    const Icms icms = icmsOf(amount(), nfe.field("Qtd_m3").asFloat(), nfe.field("Vlr_m3").asFloat(),
                             e.field("VLR_NF_AVULSA").asFloat());
    nfe.setValue("Vr_base_iocms", icms.base.toDouble());
    nfe.setValue("Vlr_icms", icms.tax.toDouble());
}

std::optional<Guide> EntryInvoice::findGuide(qint64 number) {
    QSqlQuery q = data::exec(m_dm.database(),
                             "SELECT guia.NRO_GUIA, guia.COD_UF, guia.Tipo_Autorizacao, guia.Nom_Municipio, "
                             "guia.Nro_GCA_GC, guia.Tipo_Doc_Transporte, guia.Orgao_Expedidor "
                             "FROM guia WHERE guia.COD_UF = ? AND guia.NRO_GUIA = ?",
                             {producerState(), number});
    // No guide of the producer's state with this number gives nullopt; the guide number itself,
    // column 0, is not copied into Guide.
    if (!q.next()) return std::nullopt;
    return Guide{q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                 q.value(3).toString().trimmed(), q.value(4).toString().trimmed(),
                 q.value(5).toString().trimmed(), q.value(6).toString().trimmed()};
}

bool EntryInvoice::guideUsedElsewhere(qint64 number) {
    // Rows are compared by row id, so the current invoice's own use of the guide does not count.
    const qint64 own = invoices().currentId();
    QSqlQuery q = data::exec(
        m_dm.database(),
        QStringLiteral("SELECT Nro_guia FROM nfe WHERE Nro_guia = ? AND %1 <> ?").arg(data::kRowId),
        {number, own});
    return q.next();
}

bool EntryInvoice::cfopAllowed(const QString& cfop) {
    return invoicing::cfopAllowed(cfop.trimmed(), producerState(), invoiceModel());
}

void EntryInvoice::computeForestTax() {
    Dataset& nfe = invoices();
    Dataset& classes = m_dm.Classe();
    // A class not found in Classe leaves the rate at 0, which stores a tax of 0.
    double rate = 0;
    if (classes.locate({"DES_CLASSE"}, {entries().value("DES_CLASSE")}))
        rate = classes.field("Vlr_taxa").asFloat();
    // Quantity times rate at four decimals, not rounded to cents. Example: 10 m3 at 1.2345 gives
    // 12.3450.
    nfe.setValue("Vlr_tx_florestal", fourDecimals(nfe.field("Qtd_m3").asFloat())
                                         .multipliedBy(fourDecimals(rate), Rounding::HalfEven)
                                         .toDouble());
}

QString EntryInvoice::computeForIssue() {
    Dataset& nfe = invoices();
    // The order matters: the total subtracts the withholding just computed, and both the
    // withholding and the ICMS read the amount from the current quantity and price.
    if (!nfe.isEditing()) nfe.edit();
    computeForestTax();
    computeWithholding();
    computeTotal();
    computeIcms();
    // The refusal is returned, not thrown, and the invoice stays in edit with the recomputed
    // values.
    if (nfe.field("Vlr_total").isNull() || nfe.field("Vlr_total").asFloat() <= 0)
        return common::kEmptyTotal.arg(QStringLiteral("Total"));
    return {};
}

void EntryInvoice::post() {
    Dataset& nfe = invoices();
    if (nfe.isEditing()) nfe.post();
}

void EntryInvoice::cancelInvoice() {
    Dataset& nfe = invoices();
    // A row never posted is only abandoned: nothing is deleted and no unit of work is opened.
    if (nfe.state() == data::DatasetState::Insert) {
        nfe.cancel();
        return;
    }
    if (nfe.isEditing()) nfe.cancel();
    if (nfe.isEmpty()) return;
    // The key is read before the removal because the row after it becomes current, and that row is
    // removed only when it belongs to the same entry and Fato.
    const QVariant ticket = nfe.value("Nro_entrada");
    const QVariant fato = nfe.value("Fato");
    data::UnitOfWork unit(m_dm.database());
    nfe.remove();
    // The entry's complementary invoice goes with it.
    if (!nfe.isEmpty() && nfe.value("Nro_entrada") == ticket && nfe.value("Fato") == fato) nfe.remove();
    // Both removals commit together.
    unit.commit();
}

void EntryInvoice::close(const QString& typedNumber) {
    Dataset& nfe = invoices();
    if (!nfe.isOpen() || !nfe.isEditing()) return;
    if (typedNumber.trimmed().isEmpty()) {
        nfe.cancel();
        return;
    }
    nfe.post();
    nfe.refresh();
}

} // namespace brasalis::invoicing
