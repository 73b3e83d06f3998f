/*
 * Holds the receipt window's rules apart from its widgets. The free functions work from the state
 * code alone: they choose a lot's labels and type list, replace a type that belongs to the other
 * layout, pick the authorisation mask and derive the guide number. GuideReceipt works on the data
 * module's lots dataset. openTables must come first, and closeTables last so that unsaved lot
 * changes are cancelled and the leases returned. In between, registerGuide saves the lot and adds
 * its guide row in one unit of work.
 */
#include "guides/guidereceipt.h"

#include "common/conversion.h"
#include "data/sql.h"
#include "data/unitofwork.h"

namespace brasalis::guides {

using data::Dataset;

namespace {

const QStringList kMgTypes{"APEF", "DCC", "IBAMA", "PROMOTORIA"};
const QStringList kOtherTypes{"CE", "DOF", "GF", "GF3"};

// The comparison is exact, so "mg" or " MG" takes the other layout.
bool isMg(const QString& uf) {
    return uf == QLatin1String("MG");
}

} // namespace

StateLayout layoutFor(const QString& uf) {
    if (isMg(uf)) return {true, QStringLiteral("Tipo Autorização"), kMgTypes};
    return {false, QStringLiteral("Tipo Docto Transporte"), kOtherTypes};
}

// Example: in MG a "GF" becomes "IBAMA", and in SP an "APEF" becomes "CE". A blank type, or one
// already in the state's own list, comes back unchanged.
QString typeForState(const QString& uf, const QString& type) {
    if (isMg(uf)) return kOtherTypes.contains(type) ? QStringLiteral("IBAMA") : type;
    return kMgTypes.contains(type) ? QStringLiteral("CE") : type;
}

QString documentMask(const QString& uf, const QString& typeText) {
    if (!isMg(uf)) return {};
    const QString type = typeText.trimmed();
    if (type == QLatin1String("APEF")) return QStringLiteral("9999999\\-\\A");
    if (type == QLatin1String("DCC")) return QStringLiteral("999999\\-\\B");
    return {};
}

// This is a text comparison, not a numeric one. "25" and "10" sort after "1" and are used, while
// "1", "" and "05" do not, so the transport document's text is converted instead.
int guideNumber(const QString& gcaGc, const QString& transportDocument) {
    return common::toInteger(QString::compare(gcaGc, QStringLiteral("1")) > 0 ? gcaGc : transportDocument);
}

GuideReceipt::GuideReceipt(data::TDm& dm) : m_dm(dm) {}

// Closing first keeps a reopen from piling up leases. The lots are leased first because
// closeTables takes the front lease as theirs.
void GuideReceipt::openTables() {
    closeTables();
    for (Dataset* t : {&m_dm.GCA(), &m_dm.Guia(), &m_dm.UF()}) {
        m_leases.push_back(m_dm.lease(*t));
        m_leases.back().refresh();
    }
    startNewLot();
}

void GuideReceipt::closeTables() {
    // Unsaved lot changes are cancelled only when this lease is not shared, so another window
    // showing the lots keeps its edit. With no leases, nothing is touched.
    if (!m_leases.empty() && !m_leases.front().isShared()) {
        Dataset& gca = lots();
        if (gca.isOpen()) gca.cancel();
    }
    m_leases.clear();
}

void GuideReceipt::startNewLot() {
    lots().insert();
}

void GuideReceipt::editCurrent() {
    Dataset& gca = lots();
    if (gca.isOpen() && !gca.isEditing()) gca.edit();
}

void GuideReceipt::stateChosen() {
    Dataset& gca = lots();
    const QString uf = gca.field("Estado").asString();
    gca.setValue("Serie_GCA_GC", QStringLiteral("C"));
    gca.setValue("Nro_GCA_GC", QVariant());
    const QString type = gca.field("Tipo_Autorizacao").asString();
    const QString shown = typeForState(uf, type);
    if (shown != type) gca.setValue("Tipo_Autorizacao", shown);
}

std::optional<Registration> GuideReceipt::registerGuide() {
    Dataset& gca = lots();
    if (!gca.isOpen() || !gca.isEditing()) return std::nullopt;

    // Everything that can refuse the registration is checked before the lot is written.
    const int number =
        guideNumber(gca.field("Nro_GCA_GC").asString(), gca.field("Tipo_Doc_Transporte").asString());
    // The number is recorded before the remaining checks; an invoice window that opened the
    // receipt reads it back through nroUltimaGuia.
    m_dm.setNroUltimaGuia(number);
    const QString uf = gca.field("Estado").asString();
    if (uf.trimmed().isEmpty()) throw data::DataError(QStringLiteral("Field 'Estado' must have a value"));
    if (gca.field("Vencto").isNull()) common::toDate(QString());

    // What was typed survives a failed write: the write's rollback drops the row it touched.
    const bool wasNew = gca.state() == data::DatasetState::Insert;
    // The values follow the order of fields(), and the restore loop below matches them up by that
    // index.
    QVariantList typed;
    for (data::Field* f : gca.fields())
        typed << f->value();

    QSqlDatabase db = m_dm.database();
    Registration result{number, false};
    try {
        // The unit spans the lot's post, the existence check and the guide insert, so a throw
        // before commit undoes all three together.
        data::UnitOfWork unit(db);
        // Posting runs the lots' beforePost rule, which numbers a new lot inside this same write.
        gca.post();
        QSqlQuery existing = data::exec(db,
                                        "SELECT NRO_GUIA, COD_UF FROM guia"
                                        " WHERE (COD_UF = ?) AND (NRO_GUIA = ?)",
                                        {uf, number});
        // A guide already present for this state and number is left as it is, and inserted stays
        // false.
        if (!existing.next()) {
            const auto text = [&gca](const char* column) { return gca.field(column).asString(); };
            const data::Statement insert = data::InsertBuilder(data::SqlDialect::of(db), "guia")
                                               .value("COD_UF", uf)
                                               .value("NRO_GUIA", number)
                                               .value("DAT_DEVOLUCAO_IEF", gca.value("Vencto"))
                                               .value("NOM_MOTORISTA", QStringLiteral(" "))
                                               .value("DAT_ENT_MOTORISTA", kZeroDate)
                                               .value("STATUS", QStringLiteral(" "))
                                               .value("DAT_CANCEL", kZeroDate)
                                               .value("LOTE", gca.field("Lote").asFloat())
                                               .value("Tipo_Autorizacao", text("Tipo_Autorizacao"))
                                               .value("Nom_Municipio", text("Nom_Municipio"))
                                               .value("Nro_GCA_GC", text("Nro_GCA_GC"))
                                               .value("Tipo_Doc_Transporte", text("Tipo_Doc_Transporte"))
                                               .value("Orgao_Expedidor", text("Orgao_Expedidor"))
                                               .value("Nro_Autorizacao", text("Nro_Autorizacao"))
                                               .value("Serie_GCA_GC", text("Serie_GCA_GC"))
                                               .value("Essencia_GCA_GC", text("Essencia_GCA_GC"))
                                               .build()
                                               .statement;
            data::exec(db, insert.text, insert.values);
            result.inserted = true;
        }
        unit.commit();
    } catch (...) {
        // Only a lot that the failed write took out of insert or edit is put back. A lot still
        // editing already holds what was typed.
        if (gca.isOpen() && !gca.isEditing()) {
            wasNew ? gca.insert() : gca.edit();
            const QList<data::Field*> fields = gca.fields();
            for (int i = 0; i < fields.size(); ++i)
                if (!fields[i]->isLookup() && fields[i]->value() != typed[i]) fields[i]->setValue(typed[i]);
        }
        throw;
    }
    // The lot goes back into edit so that the next guide of the same lot can be registered.
    gca.edit();
    return result;
}

} // namespace brasalis::guides
