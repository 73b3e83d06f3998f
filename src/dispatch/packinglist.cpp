/*
 * PackingList works on the Romaneio row of the current exit (Sai_Carvao), using its invoice (NFS)
 * and the contractor and kiln pickers. openTables leases the four tables. prepare then either
 * edits the stored list or inserts a new one filled from the exit and the invoice. takeContractor,
 * appendNote and computeAmountToPay change that row, putting it into edit when needed. save posts
 * the invoice and the list in one unit of work, and printValues feeds packingListLines.
 * m_discountTaken remembers between calls the contractor's discount already subtracted; prepare
 * and takeContractor reset it.
 */
#include "dispatch/packinglist.h"

#include "common/funcoes.h"
#include "common/record.h"
#include "data/database.h"
#include "data/unitofwork.h"
#include "dispatch/exitinvoice.h"

#include <QSqlQuery>

namespace brasalis::dispatch {

using common::pattern;
using common::PrintedForm;
using common::raw;
using common::sp;
using common::text;
using data::Dataset;

namespace {

// This pattern formats the numbers in the notes and the volume on the form.
const QString kAmount = QStringLiteral("#,###,##0.00");
constexpr int kObsLength = 253;

QString dateText(const QDate& d) {
    // An invalid or null date prints as empty text.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString wholeNumber(double value) {
    // The value is rounded to no decimals, so 1234.6 prints as "1235".
    return QString::number(value, 'f', 0);
}

} // namespace

QString packingNoteText(PackingNote note, double value) {
    // Each note starts with a blank, which keeps it apart from the text already in obs.
    const QString number = common::FormataAlinhado(kAmount, value);
    switch (note) {
    case PackingNote::DriverDiscount:
        return QStringLiteral(" Desc. Seg. Social de ") + number + "%";
    case PackingNote::DriverBonus:
        return QStringLiteral(" Bônus de R$ ") + number;
    case PackingNote::ContractorDiscount:
        return QStringLiteral(" Desc. Empreiteiro de R$ ") + number;
    }
    // Reached only for a value outside the enum.
    return {};
}

QStringList packingListLines(const PackingListPrint& v) {
    const QString amount = QStringLiteral("###,###,##0.00");
    // Each line() call places its fields on the numbered line of a 40-line form.
    PrintedForm form(40);
    // The guide is printed as a number, so a list without an invoice prints 0.
    form.line(11, {sp(8), text(dateText(v.datTrans), 10), sp(15), text(QString::number(v.nroGuia), 20),
                   text(v.placa)});
    form.line(13, {sp(8), text(wholeNumber(v.nroSelo), 15), sp(10), text(v.nroNfe, 10), sp(5),
                   pattern(kAmount, v.qtdM3)});
    form.line(16, {sp(8), text(v.projeto, 15), sp(5), text(v.cidade + "/" + v.uf, 22), sp(1),
                   text(v.carvoaria, 10)});
    form.line(19, {sp(8), text(v.proprietario, 56)});
    form.line(22, {sp(8), text(v.transportador, 56)});
    form.line(24, {sp(8), text(v.empreiteiro, 56)});
    form.line(33, {sp(49), raw("Pg p/ Empreiteiro")});
    form.line(35, {sp(24), pattern(amount, v.vlrFrete), sp(2), pattern(amount, v.vlrEmpreiteiro)});
    // Four lines of 79 characters hold the whole observation: none of its characters is left out.
    for (int i = 0; i < kPackingListNoteLines; ++i)
        form.line(37 + i, {sp(3), text(v.obs.mid(i * 79, 79), 80)});
    return form.lines();
}

PackingList::PackingList(data::TDm& dm) : m_dm(dm) {}

void PackingList::openTables() {
    // Closing first means a second call does not stack a second set of leases.
    closeTables();
    for (Dataset* t : {&m_dm.Romaneio(), &m_dm.NFS(), &m_dm.TEmpreiteiros(), &m_dm.TCarvoaria()})
        m_leases.push_back(m_dm.lease(*t));
    // Only the first lease, the packing-list table, is refreshed.
    m_leases.front().refresh();
}

void PackingList::closeTables() {
    m_leases.clear();
}

bool PackingList::prepare() {
    Dataset& r = lists();
    Dataset& e = exit();
    if (r.isEditing()) r.cancel();
    // For a stored list, the discount already on it counts as taken, so computeAmountToPay does
    // not subtract it twice.
    if (!r.isEmpty()) {
        r.first();
        r.edit();
        m_discountTaken = r.field("Vlr_desconto_empreiteiro").asFloat();
        return true;
    }
    m_discountTaken = 0;
    r.insert();
    r.setValue("Fato", QStringLiteral("SC"));
    r.setValue("Nro_entrada", e.value("NRO_ENTRADA"));
    r.setValue("Proprietario_Trans", e.value("NOM_MOTORISTA"));
    // Both the owner and the transporter start as the exit's driver name.
    r.setValue("Transportador_Trans", e.value("NOM_MOTORISTA"));
    // The date comes from the data module's clock, not from the exit.
    r.setValue("Dat_Trans", m_dm.clock().today().startOfDay());
    const double volume = e.field("QTD_M3").asFloat();
    r.setValue("Qtd_m3_Trans", volume);
    r.setValue("Nro_projeto", QStringLiteral(" "));
    r.setValue("Cidade_Destino", e.value("Nom_munic_produtor"));
    r.setValue("Est_Destino", e.value("Cod_uf_produtor"));
    r.setValue("Unidade", QStringLiteral("M3"));
    r.setValue("Qtd_peso_receb", e.value("QTD_KG_CARGA"));
    for (const char* c : {"vlr_Bonus_motorista", "Per_desconto_motorista", "Vlr_desconto_empreiteiro"})
        r.setValue(c, 0.0);
    r.setValue("Placa_Trans", e.value("NRO_PLACA"));
    r.setValue("CodigoEmpreiteiro_Trans", e.value("CodigoEmpreiteiro_Trans"));
    r.setValue("Empreiteiro_Trans", e.value("Empreiteiro_Trans"));
    r.setValue("Nro_Carvoaria", e.value("Nro_Carvoaria"));
    // The freight is the volume times the per-m3 freight of the exit: 30 m3 at 12.5 gives 375,
    // passed through keepFourDecimals.
    r.setValue("Vlr_frete", keepFourDecimals(volume * e.field("Vlr_frete").asFloat()));
    QSqlQuery contractor = data::exec(r.database(), "SELECT Vlr_Carvao FROM empreteiros WHERE Codigo = ?",
                                      {e.field("CodigoEmpreiteiro_Trans").asString()});
    // When no contractor has that code, the amount to pay starts at 0.
    r.setValue("Vlr_empreiteiro", contractor.next() ? contractor.value(0).toDouble() : 0.0);
    Dataset& nf = invoice();
    // Without an invoice row, the seal, the invoice number and the invoice date stay unset.
    if (!nf.isEmpty()) {
        r.setValue("Nro_selo",
                   nf.field("Nro_selo").isNull() ? QVariant() : QVariant(nf.field("Nro_selo").asFloat()));
        r.setValue("Nro_Nfe", QString::number(nf.field("Nro_nfe").asInteger()));
        r.setValue("Dat_nfe", nf.value("Dat_nfe"));
    }
    // False means the list was just inserted and not yet stored.
    return false;
}

void PackingList::takeContractor() {
    Dataset& r = lists();
    Dataset& contractors = m_dm.TEmpreiteiros();
    Dataset& kilns = m_dm.TCarvoaria();
    if (!contractors.isOpen() || contractors.isEmpty()) return;
    if (!r.isEditing()) r.edit();
    // The code goes with the name, so the list never names one contractor under another's code.
    r.setValue("CodigoEmpreiteiro_Trans", contractors.value("Codigo"));
    r.setValue("Empreiteiro_Trans", contractors.value("Nome"));
    r.setValue("Vlr_empreiteiro", contractors.field("Vlr_Carvao").asFloat());
    // The contractor's new amount carries no discount yet, so nothing counts as taken.
    m_discountTaken = 0;
    // Without a current kiln, the kiln and the freight keep their previous values.
    if (kilns.isOpen() && !kilns.isEmpty()) {
        r.setValue("Nro_Carvoaria", kilns.value("Carvoaria"));
        // The kiln's price is per m3; the list's freight is that of the whole load, as on a new list.
        r.setValue("Vlr_frete",
                   keepFourDecimals(r.field("Qtd_m3_Trans").asFloat() * kilns.field("Vlr_Frete").asFloat()));
    }
}

void PackingList::appendNote(PackingNote note, double value) {
    // A zero or negative value appends nothing and leaves the row out of edit.
    if (value <= 0) return;
    Dataset& r = lists();
    if (!r.isEditing()) r.edit();
    // The note is appended and then cut to kObsLength, so an overflow loses the end of the new
    // note, never the earlier text.
    r.setValue("obs", (r.field("obs").asString() + packingNoteText(note, value)).left(kObsLength));
}

void PackingList::computeAmountToPay() {
    Dataset& r = lists();
    if (!r.isEditing()) r.edit();
    const double discount = r.field("Vlr_desconto_empreiteiro").asFloat();
    // Example: an amount of 1000 with nothing taken and a discount of 50 gives 950, with 50 taken.
    // Changing the discount to 80 then gives 950 + 50 − 80 = 920.
    r.setValue("Vlr_empreiteiro", r.field("Vlr_empreiteiro").asFloat() + m_discountTaken - discount);
    m_discountTaken = discount;
}

void PackingList::save() {
    Dataset& r = lists();
    Dataset& nf = invoice();
    // commit is reached only when both posts succeed.
    data::UnitOfWork unit(r.database());
    if (nf.isEditing()) nf.post();
    if (r.isEditing()) r.post();
    unit.commit();
}

void PackingList::cancelList() {
    Dataset& r = lists();
    if (r.isEditing()) r.cancel();
    if (invoice().isEditing()) invoice().cancel();
    // After the cancel, a row left in the dataset is the stored list, and it is deleted.
    if (!r.isEmpty()) r.remove();
}

PackingListPrint PackingList::printValues() const {
    Dataset& r = lists();
    Dataset& nf = invoice();
    PackingListPrint v;
    v.datTrans = r.field("Dat_Trans").asDateTime().date();
    // Without an invoice, the guide is 0.
    v.nroGuia = nf.isEmpty() ? 0 : nf.field("Nro_guia").asInteger();
    v.placa = r.field("Placa_Trans").asString();
    v.nroSelo = r.field("Nro_selo").asFloat();
    v.nroNfe = r.field("Nro_Nfe").asString();
    v.qtdM3 = r.field("Qtd_m3_Trans").asFloat();
    v.projeto = r.field("Nro_projeto").asString();
    v.cidade = r.field("Cidade_Destino").asString();
    v.uf = r.field("Est_Destino").asString();
    v.carvoaria = r.field("Nro_Carvoaria").asString();
    v.proprietario = r.field("Proprietario_Trans").asString();
    v.transportador = r.field("Transportador_Trans").asString();
    v.empreiteiro = r.field("Empreiteiro_Trans").asString();
    v.vlrFrete = r.field("Vlr_frete").asFloat();
    v.vlrEmpreiteiro = r.field("Vlr_empreiteiro").asFloat();
    v.obs = r.field("obs").asString();
    return v;
}

} // namespace brasalis::dispatch
