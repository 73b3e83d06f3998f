/*
 * ExitSale applies the sale window's rules to the current row of the exits dataset, Sai_Carvao, on
 * which its MovementSession base also moves. The buyer and transporter are filled through one
 * private query that reads the latest other row of ent_carvao sharing the same taxpayer key. The
 * product choice is turned into codes from the company settings, and productChoice turns a code
 * back into a choice. The goods value and the contractor's freight are written straight into the
 * exit row.
 */
#include "dispatch/exitsale.h"

#include "data/database.h"
#include "receiving/charcoalentry.h"

#include <QSqlQuery>

namespace brasalis::dispatch {

using data::Dataset;

// The base session gets the same dataset that exits() returns.
ExitSale::ExitSale(data::TDm& dm) : MovementSession(dm, dm.Sai_Carvao()) {}

void ExitSale::defaultDate(const QDate& today) {
    Dataset& e = exits();
    // Returns early when there is no row or the date is already set, so a typed date is never
    // overwritten.
    if (!e.isOpen() || e.isEmpty() || !e.field("DAT_ENTRADA").isNull()) return;
    // This is read before the date is set, because setting it would make a new row look touched;
    // rememberNewRow then keeps the new exit counted as untouched.
    const bool untouched = isUntouchedNew();
    e.setValue("DAT_ENTRADA", today.startOfDay());
    if (untouched) rememberNewRow();
}

void ExitSale::goToExit(const QString& text) {
    // The text is parsed by receiving::ticketNumber, and rememberNewRow runs only when goToNumber
    // returns true.
    if (goToNumber(receiving::ticketNumber(text))) rememberNewRow();
}

// The movement itself never counts: it is the one being filled.
bool ExitSale::copyFrom(const QString& keyColumn, const QStringList& columns, const QString& order) {
    Dataset& e = exits();
    // The current movement is excluded by its NRO_ENTRADA and Fato, and LIMIT 1 keeps the first
    // row in the given order. For fillBuyer that is the highest entry number, with ties going to
    // the highest id.
    QSqlQuery q =
        data::exec(e.database(),
                   "SELECT " + columns.join(", ") + " FROM ent_carvao WHERE " + keyColumn +
                       " = ? AND NOT (NRO_ENTRADA = ? AND Fato = ?) ORDER BY " + order + " LIMIT 1",
                   {e.field(keyColumn).asString(), e.value("NRO_ENTRADA"), e.field("Fato").asString()});
    // When no other movement has that key, the exit is left unchanged.
    if (!q.next()) return false;
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant v = q.value(i);
        // Float columns turn a null or empty text into null, not 0, and anything else into a
        // double; all other columns are stored as text.
        if (e.field(columns[i]).def().type == data::ColumnType::Float)
            e.setValue(columns[i],
                       v.isNull() || v.toString().isEmpty() ? QVariant() : QVariant(v.toDouble()));
        else
            e.setValue(columns[i], v.isNull() ? QVariant() : QVariant(v.toString()));
    }
    return true;
}

bool ExitSale::fillBuyer() {
    Dataset& e = exits();
    // A typed buyer name, or a missing CIC, stops the copy.
    if (!e.field("Nom_produtor").isNull() || e.field("CIC_PRODUTOR").isNull()) return false;
    return copyFrom("CIC_PRODUTOR",
                    {"INSC_EST_PRODUTOR", "Nom_produtor", "CEP_produtor", "End_produtor",
                     "End_produtor_bairro", "Cod_uf_produtor", "Nom_munic_produtor", "Cod_aut_desmate"},
                    "NRO_ENTRADA DESC, id DESC");
}

bool ExitSale::fillTransporter() {
    Dataset& e = exits();
    if (!e.field("NOM_MOTORISTA").isNull() || e.field("CGCCPF_MOTORISTA").isNull()) return false;
    // The latest movement of the driver is the one most likely to show the vehicle he drives now.
    return copyFrom("CGCCPF_MOTORISTA",
                    {"INC_EST_MOTORISTA", "NOM_MOTORISTA", "END_MOTORISTA", "UF_MOTORISTA", "NUN_MOTORISTA",
                     "NRO_PLACA", "UF_PLACA"},
                    "id DESC");
}

bool ExitSale::natureExists(const QString& code) const {
    // The code is trimmed before comparing, and any matching row gives true.
    QSqlQuery q =
        data::exec(exits().database(), "SELECT 1 FROM Naturezas WHERE Codigo = ?", {code.trimmed()});
    return q.next();
}

bool ExitSale::applyProduct(const QString& choice) {
    const data::CompanySettings& s = dm().settings();
    QString code, name;
    // "Outros" leaves the name empty, so nom_Produto becomes null.
    if (choice == kProductChoices[0]) {
        code = s.produtosCodCarvao;
        name = QStringLiteral("CARVAO VEGETAL - PLANTADA");
    } else if (choice == kProductChoices[1]) {
        code = s.produtosCodMuda;
        name = QStringLiteral("MUDAS DE EUCALIPTO");
    } else if (choice == kProductChoices[2]) {
        code = s.produtosCodOutro;
    } else {
        return false;
    }
    Dataset& e = exits();
    e.setValue("cod_Produto", code.isEmpty() ? QVariant() : QVariant(code));
    e.setValue("nom_Produto", name.isEmpty() ? QVariant() : QVariant(name));
    return true;
}

QString ExitSale::productChoice() const {
    const data::CompanySettings& s = dm().settings();
    Dataset& e = exits();
    if (!e.isOpen() || e.isEmpty()) return kProductChoices[0];
    const QString code = e.field("cod_Produto").asString().trimmed();
    // Mudas is tested first, so a code shared by Mudas and Outros shows Mudas. Outros shows only
    // when its code differs from the Carvao code.
    if (!code.isEmpty() && code == s.produtosCodMuda.trimmed()) return kProductChoices[1];
    if (!code.isEmpty() && code == s.produtosCodOutro.trimmed() && code != s.produtosCodCarvao.trimmed())
        return kProductChoices[2];
    return kProductChoices[0];
}

void ExitSale::computeGoodsValue() {
    Dataset& e = exits();
    // For example, VLR_M3 50 plus VLR_BONUS 5, times QTD_M3 30, gives 1650.
    e.setValue("Vlr_carga",
               (e.field("VLR_M3").asFloat() + e.field("VLR_BONUS").asFloat()) * e.field("QTD_M3").asFloat());
}

void ExitSale::takeContractor() {
    Dataset& e = exits();
    Dataset& contractors = dm().TEmpreiteiros();
    Dataset& kilns = dm().TCarvoaria();
    // With no current contractor, nothing changes, not even the kiln or the freight.
    if (!contractors.isOpen() || contractors.isEmpty()) return;
    e.setValue("CodigoEmpreiteiro_Trans", contractors.value("Codigo"));
    e.setValue("Empreiteiro_Trans", contractors.value("Nome"));
    const bool kiln = kilns.isOpen() && !kilns.isEmpty();
    e.setValue("Nro_Carvoaria", kiln ? kilns.value("Carvoaria") : QVariant());
    // Without a current kiln, or when the kiln has no freight price, the freight is 0. It stays
    // per m3 here, and the packing list later multiplies it by the volume.
    e.setValue("Vlr_frete",
               kiln && !kilns.field("Vlr_Frete").isNull() ? kilns.field("Vlr_Frete").asFloat() : 0.0);
}

} // namespace brasalis::dispatch
