/*
 * Works the exit invoice on the module's shared NFS and Sai_Carvao objects. openTables leases the
 * tables, prepare finds or inserts the exit's invoice and leaves it in edit, and the compute
 * methods then fill taxes and total on that same row. computeForIssue reruns them in an order that
 * matters, since computeTotal reads the Vlr_inss that computeWithholding writes. The free
 * functions hold the CFOP rules, rounding and the duplicate-number message apart from any table.
 */
#include "dispatch/exitinvoice.h"

#include "common/conversion.h"
#include "common/currency.h"
#include "common/error.h"
#include "common/funcoes.h"
#include "common/invoicerules.h"
#include "data/database.h"

#include <QSqlQuery>

namespace brasalis::dispatch {

using data::Dataset;

namespace {
const QString kMinas = QStringLiteral("MG");
}

// Any state other than MG, an empty one included, gets 6.101.
QString defaultExitCfop(const QString& buyerState) {
    return buyerState == kMinas ? QStringLiteral("5.101") : QStringLiteral("6.101");
}

// A CFOP outside these three is always refused; 6.151 needs both a TO buyer and the trimmed model
// name to match.
bool exitCfopAllowed(const QString& cfop, const QString& buyerState, const QString& modeloNf) {
    if (cfop == QLatin1String("5.101")) return buyerState == kMinas;
    if (cfop == QLatin1String("6.101")) return buyerState != kMinas;
    if (cfop == QLatin1String("6.151"))
        return buyerState == QLatin1String("TO") && modeloNf.trimmed() == QLatin1String("Quintaro");
    return false;
}

double roundToCents(double value) {
    return common::toFloat(common::FormataAlinhado(QStringLiteral("0.00"), value).trimmed());
}

double keepFourDecimals(double value) {
    return common::Currency::fromDouble(value, common::Rounding::HalfEven).toDouble();
}

QString invoiceNumberTaken(int number, const QString& serie) {
    return QStringLiteral("Já existe a nota fiscal %1 na série %2").arg(number).arg(serie.trimmed());
}

ExitInvoice::ExitInvoice(data::TDm& dm) : m_dm(dm) {}

QString ExitInvoice::buyerState() const {
    return exit().field("Cod_uf_produtor").asString().trimmed();
}

void ExitInvoice::openTables() {
    // Clearing first keeps repeated calls from stacking leases; each refresh rereads an object
    // while staying on its current row.
    closeTables();
    for (Dataset* t : {&m_dm.NFS(), &m_dm.Parametro(), &m_dm.Guia(), &m_dm.Classe(), &m_dm.UF()}) {
        m_leases.push_back(m_dm.lease(*t));
        m_leases.back().refresh();
    }
}

// Destroying the leases releases them; an object closes only when its last lease is gone.
void ExitInvoice::closeTables() {
    m_leases.clear();
}

bool ExitInvoice::prepare() {
    Dataset& e = exit();
    Dataset& nf = invoices();
    // A pending edit is dropped before the search, so the invoice found is a stored row.
    if (nf.isEditing()) nf.cancel();
    if (!nf.isEmpty()) {
        nf.first();
        nf.edit();
        if (nf.field("CFOP").isNull()) nf.setValue("CFOP", defaultExitCfop(buyerState()));
        return true;
    }
    // The invoice takes the exit number as its own: with series 1 and exit 250, any nfe row
    // already holding Serie 1 and Nro_nfe 250 stops the insert.
    const int number = e.field("NRO_ENTRADA").asInteger();
    const QString serie = m_dm.settings().serie;
    // Two invoices never share a number in a series: the clerk changes the exit number instead.
    QSqlQuery taken =
        data::exec(nf.database(), "SELECT 1 FROM nfe WHERE COALESCE(Serie,'') = ? AND Nro_nfe = ?",
                   {serie.trimmed(), number});
    if (taken.next()) throw common::Error(invoiceNumberTaken(number, serie));

    // Quantity and price are cut to four decimals before the total uses them, so 10.5 m3 at 20
    // gives a Vlr_total of 210.00.
    const double qtd = keepFourDecimals(e.field("QTD_M3").asFloat());
    const double vlr = keepFourDecimals(e.field("VLR_M3").asFloat());
    nf.insert();
    nf.setValue("Fato", QStringLiteral("SC"));
    nf.setValue("Nro_entrada", number);
    nf.setValue("Nro_nfe", number);
    const QVariant date = e.value("DAT_ENTRADA");
    nf.setValue("Dat_nfe", date);
    nf.setValue("Dat_saida", date);
    nf.setValue("Data_Vencto", date);
    nf.setValue("Hora_saida", e.value("Hora_Entrada"));
    nf.setValue("Qtd_m3", qtd);
    nf.setValue("Vlr_m3", vlr);
    nf.setValue("Nro_selo", 0);
    nf.setValue("Nro_guia", 0);
    nf.setValue("Obs1", QStringLiteral("No. ONU 1361 - CLASSE E SUBCLASSE DE RISCO 4.2."));
    nf.setValue("Vlr_total", roundToCents(qtd * vlr));
    nf.setValue("Vlr_icms", 0.0);
    nf.setValue("Vlr_frete", roundToCents(e.field("Vlr_frete").asFloat() * e.field("QTD_M3").asFloat()));
    nf.setValue("CFOP", defaultExitCfop(buyerState()));
    // An empty series is stored as null; the COALESCE in the check above treats null and empty
    // alike, so such invoices still collide by number.
    nf.setValue("Serie", serie.isEmpty() ? QVariant() : QVariant(serie));
    return false;
}

QString ExitInvoice::guideRefusal(int guide) const {
    const QSqlDatabase db = invoices().database();
    QSqlQuery registered =
        data::exec(db, "SELECT NRO_GUIA FROM guia WHERE COD_UF = ? AND NRO_GUIA = ?", {buyerState(), guide});
    // The guide must be registered under the buyer's state; an unregistered guide is reported
    // before a used one.
    if (!registered.next()) return QStringLiteral("Guia nao cadastrada");
    // The invoice's own stored guide does not count against it.
    QSqlQuery used = data::exec(db, "SELECT 1 FROM nfe WHERE Nro_guia = ? AND id <> ? LIMIT 1",
                                {guide, invoices().currentId()});
    if (used.next()) return QStringLiteral("Guia já utilizada");
    return {};
}

void ExitInvoice::computeWithholding() {
    Dataset& nf = invoices();
    if (!nf.isEditing()) return;
    // The rate in force is that of the latest income-tax table.
    QSqlQuery rate = data::exec(nf.database(), "SELECT Per_seg_social_jur, Per_seg_social_fis FROM irenda"
                                               " ORDER BY Dat_referencia DESC LIMIT 1");
    // Only a person buyer, type F, is withheld; for any other buyer Vlr_inss keeps what it held.
    if (exit().field("TIPO_PESS_PRODUTOR").asString() != QLatin1String("F")) return;
    // With no income-tax row the rate is 0.
    const double fis = rate.next() ? rate.value(1).toDouble() : 0.0;
    using common::Currency;
    using common::Rounding;
    const Currency goods =
        Currency::fromDouble(nf.field("Qtd_m3").asFloat(), Rounding::HalfEven)
            .multipliedBy(Currency::fromDouble(nf.field("Vlr_m3").asFloat(), Rounding::HalfEven),
                          Rounding::HalfEven);
    nf.setValue("Vlr_inss", common::socialSecurityWithholding(goods, fis).toDouble());
}

void ExitInvoice::computeTotal() {
    Dataset& nf = invoices();
    // Uses whatever Vlr_inss is on the row, so computeWithholding must run first for a current
    // figure: 10 m3 at 50 less 15 gives 485.
    nf.setValue("Vlr_total",
                nf.field("Qtd_m3").asFloat() * nf.field("Vlr_m3").asFloat() - nf.field("Vlr_inss").asFloat());
}

void ExitInvoice::computeIcms() {
    Dataset& e = exit();
    // Nothing is computed for an MG buyer or when the buyer's own invoice carries no ICMS; the
    // row's values stay as they were.
    if (e.field("VLR_ICMS_AVULSA").asFloat() <= 0 || buyerState() == kMinas) return;
    Dataset& nf = invoices();
    if (!nf.isEditing()) nf.edit();
    const double goods = nf.field("Qtd_m3").asFloat() * nf.field("Vlr_m3").asFloat();
    const double ownInvoice = e.field("VLR_NF_AVULSA").asFloat();
    // The base is the smaller of goods and own invoice: 10 × 50 = 500 against an own invoice of
    // 400 gives base 400 and ICMS 48.
    const double base = goods >= ownInvoice ? ownInvoice : goods;
    nf.setValue("Vr_base_iocms", base);
    nf.setValue("Vlr_icms", base * 0.12);
}

void ExitInvoice::computeForestTax() {
    Dataset& nf = invoices();
    if (!nf.isEditing()) nf.edit();
    QSqlQuery rate = data::exec(nf.database(), "SELECT Vlr_taxa FROM classe WHERE DES_CLASSE = ?",
                                {exit().field("DES_CLASSE").asString()});
    // An unknown class gives rate 0 and so a zero forest tax; 12 m3 at 1.5 gives 18.
    const double taxa = rate.next() ? rate.value(0).toDouble() : 0.0;
    nf.setValue("Vlr_tx_florestal", keepFourDecimals(nf.field("Qtd_m3").asFloat() * taxa));
}

QString ExitInvoice::computeForIssue() {
    Dataset& nf = invoices();
    if (!nf.isEditing()) nf.edit();
    computeForestTax();
    computeWithholding();
    computeTotal();
    computeIcms();
    // A total at or below zero, as when the withholding exceeds the goods value, refuses the
    // issue.
    if (nf.field("Vlr_total").isNull() || nf.field("Vlr_total").asFloat() <= 0)
        return common::kEmptyTotal.arg(QStringLiteral("Total"));
    return {};
}

bool ExitInvoice::cfopAllowed(const QString& cfop) const {
    Dataset& p = m_dm.Parametro();
    // Without a parameter row the model is empty, so 6.151 is refused.
    const QString modelo = p.isOpen() && !p.isEmpty() ? p.field("Modelo_NF").asString() : QString();
    return exitCfopAllowed(cfop.trimmed(), buyerState(), modelo);
}

void ExitInvoice::cancelInvoice() {
    Dataset& nf = invoices();
    // A new invoice is only abandoned; no stored row is removed.
    if (nf.state() == data::DatasetState::Insert) {
        nf.cancel();
        return;
    }
    // The pending edit is cancelled first so the remove acts on the stored row.
    if (nf.isEditing()) nf.cancel();
    if (nf.isEmpty()) return;
    nf.remove();
    // The detail shows only this exit's invoices: the one now current belongs to it too.
    if (!nf.isEmpty()) nf.remove();
}

} // namespace brasalis::dispatch
