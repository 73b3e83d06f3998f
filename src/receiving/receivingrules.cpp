/*
 * Attaches the data rules of the charcoal movements to the tables of the data module. Hooks that
 * run after an insert fill in defaults, and a hook that runs before a delete refuses a movement
 * that has an invoice. Two lookup fields derive municipality codes from a state and a name.
 * attachMovementRules serves any view of the movement table, given its Fato code and refusal text.
 * attachRules applies it to the entries and makes new receipts and freight payments copy from the
 * current entry. registerRules hands attachRules to the module-rules registry so it runs where the
 * module is composed.
 */
#include "receiving/receivingrules.h"

#include "shell/modulerules.h"
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace brasalis::receiving {

using data::Abort;
using data::Dataset;

namespace {

// The deleteRefusal that attachRules passes for the entries, shown when an entry being deleted has
// an invoice.
const QString kEntryGuard =
    QStringLiteral("Entrada não pode ser excluida") + "\n" + "Exite nota fiscal para entrada";

// COD_MUNICIPIO of the municipality of that state and name: a movement shows the codes of its own
// municipalities whatever state the state table stands on. The codes are read for every movement shown
// and every grid row, so the statement is prepared once per table object: preparing it anew costs
// PostgreSQL three round trips each time.
class MunicipalityCodes {
  public:
    // Returns a null QVariant when the state or the name is null, or when no municipality matches.
    // The prepared query is reused while the database's connection name stays the same, and it is
    // prepared anew when the name differs.
    QVariant code(const QSqlDatabase& db, const QVariant& state, const QVariant& name) {
        if (state.isNull() || name.isNull()) return {};
        if (!m_query || m_connection != db.connectionName()) {
            m_query.reset();
            auto query = std::make_unique<QSqlQuery>(db);
            query->setForwardOnly(true);
            if (!query->prepare("SELECT COD_MUNICIPIO FROM municipio WHERE COD_UF = ? AND NOM_MUNICIPIO = ?"))
                throw data::DataError(data::describeDatabaseError(db, query->lastError()));
            m_query = std::move(query);
            m_connection = db.connectionName();
        }
        m_query->bindValue(0, state.toString());
        m_query->bindValue(1, name.toString());
        if (!m_query->exec()) {
            const QSqlError error = m_query->lastError();
            // A failed statement is dropped, so the next call prepares a fresh query instead of
            // reusing one in an error state.
            m_query.reset();
            throw data::DataError(data::describeDatabaseError(db, error));
        }
        // Only the first row is taken: if a state held two municipalities of the same name, the
        // code would be whichever row the database returns first.
        const QVariant code = m_query->next() ? m_query->value(0) : QVariant();
        m_query->finish(); // no read left open on SQLite
        return code;
    }

  private:
    // Null before the first lookup with both keys set, and again after any failed execution.
    std::unique_ptr<QSqlQuery> m_query;
    QString m_connection;
};

} // namespace

// dm is captured by reference, so the data module must outlive these hooks. fato and deleteRefusal
// are captured by value.
void attachMovementRules(data::TDm& dm, Dataset& movements, const QString& fato,
                         const QString& deleteRefusal) {
    // Each new movement gets its kind, zeros in every quantity and value, the default class and
    // deposit, and BRASIL with code 1058 (the header's kBrasilCode) for both the producer and the
    // transporter.
    movements.afterInsert = [&dm, fato](Dataset& t) {
        t.setValue("Fato", fato);
        // The date of the rural note starts at midnight of the clock's today, not at the current
        // moment.
        t.setValue("Dat_nf_avulsa", dm.clock().today().startOfDay());
        t.setValue("QTD_M3_AVULSA", 0.0);
        t.setValue("Cod_aut_desmate", "0");
        t.setValue("Nom_cotista", " ");
        for (const char* c : {"Vlr_Ree_tx_florestal", "VLR_Ree_ICMS", "Vlr_carga", "QTD_KG_CARGA",
                              "Qtd_kg_m3", "VLR_M3", "Vlr_cota"})
            t.setValue(c, 0.0);
        t.setValue("DES_CLASSE", "EUCALIPTO");
        t.setValue("NRO_PLACA", "   -");
        t.setValue("NRO_NF_AVULSA", "0");
        for (const char* c : {"VLR_NF_AVULSA", "VLR_ICMS_AVULSA", "QTD_KG_BRUTO", "QTD_M3", "PER_UMIDADE",
                              "QTD_KG_TARA", "VLR_BONUS"})
            t.setValue(c, 0.0);
        t.setValue("DES_DEPOSITO", "GERAL");
        t.setValue("END_PAIS_MOTORISTA", "BRASIL");
        t.setValue("END_PAIS_COD_MOTORISTA", "1058");
        t.setValue("END_PAIS_PRODUTOR", "BRASIL");
        t.setValue("END_PAIS_COD_PRODUTOR", "1058");
    };

    // Looks for any invoice with this movement's number and kind. Entries and exits share the
    // table, so the number alone would not identify the movement. With no invoice the hook returns
    // and the delete goes on; otherwise the warning is shown and Abort stops the delete.
    movements.beforeDelete = [&dm, deleteRefusal](Dataset& t) {
        QSqlQuery q = data::exec(t.database(), "SELECT 1 FROM nfe WHERE Nro_entrada = ? AND Fato = ? LIMIT 1",
                                 {t.value("NRO_ENTRADA"), t.value("Fato")});
        if (!q.next()) return;
        dm.dialogs().warning(deleteRefusal);
        throw Abort();
    };

    // One statement cache serves both lookup fields of this table; the shared_ptr keeps it alive
    // as long as either lambda exists.
    auto codes = std::make_shared<MunicipalityCodes>();
    // The producer's municipality code, recomputed from the producer's state and municipality name
    // each time the field is read.
    movements.addLookupField("CodMunProd", 7, [codes](Dataset& t) {
        return codes->code(t.database(), t.value("Cod_uf_produtor"), t.value("Nom_munic_produtor"));
    });
    // The transporter's municipality code, from the transporter's state and the municipality name
    // held in NUN_MOTORISTA.
    movements.addLookupField("CodMunMot", 7, [codes](Dataset& t) {
        return codes->code(t.database(), t.value("UF_MOTORISTA"), t.value("NUN_MOTORISTA"));
    });
}

// Only the entries ("EF") get movement rules here.
void attachRules(data::TDm& dm) {
    attachMovementRules(dm, dm.Ent_carvao(), QStringLiteral("EF"), kEntryGuard);

    // A new receipt is made out to the transporter of whatever entry is current in the movement
    // table, so that entry must be current when the receipt is inserted. Its date is the clock's
    // current moment.
    dm.Recibo().afterInsert = [&dm](Dataset& t) {
        Dataset& entry = dm.Ent_carvao();
        t.setValue("Nro_entrada", entry.value("NRO_ENTRADA"));
        t.setValue("Data", dm.clock().now());
        t.setValue("Cpf", entry.value("CGCCPF_MOTORISTA"));
        t.setValue("Nome", entry.value("NOM_MOTORISTA"));
        t.setValue("Endereco", entry.value("END_MOTORISTA"));
        t.setValue("Cidade", entry.value("NUN_MOTORISTA"));
        t.setValue("Uf", entry.value("UF_MOTORISTA"));
    };

    // A new freight payment copies the current entry's number, transporter, quota and cubic
    // metres, and every amount and rate starts at zero.
    dm.RPA().afterInsert = [&dm](Dataset& t) {
        Dataset& entry = dm.Ent_carvao();
        t.setValue("Nro_entrada", entry.value("NRO_ENTRADA"));
        t.setValue("Dat_rpa", dm.clock().now());
        t.setValue("Cpf_rpa", entry.value("CGCCPF_MOTORISTA"));
        t.setValue("Nom_rpa", entry.value("NOM_MOTORISTA"));
        t.setValue("End_rpa", entry.value("END_MOTORISTA"));
        t.setValue("Cidade_rpa", entry.value("NUN_MOTORISTA"));
        t.setValue("Est_rpa", entry.value("UF_MOTORISTA"));
        t.setValue("Num_cota", entry.value("Num_cota"));
        t.setValue("Qtd_dependentes", 0);
        t.setValue("Vlr_rpa", 0.0);
        t.setValue("Vlr_ir", 0.0);
        t.setValue("Qtd_m3", entry.value("QTD_M3"));
        t.setValue("Unidade", "M3");
        t.setValue("Vlr_unit", 0.0);
        t.setValue("Descricao", "FRETE DE CARVAO VEGETAL ");
        t.setValue("Perc_ir", 0.0);
        t.setValue("Abastecimento", 0.0);
        t.setValue("Adiantamento", 0.0);
        t.setValue("Vlr_outros", 0.0);
    };
}

// The registry receives attachRules itself, so the rules are attached only when a module is
// composed, not at this call.
void registerRules() {
    shell::ModuleRules::registerRules(QStringLiteral("receiving"), attachRules);
}

} // namespace brasalis::receiving
