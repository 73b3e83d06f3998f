// The registers a note needs in the back office, found or created: state, supplier or customer,
// municipality and driver.
#include "backoffice/tdtmcvprincipal.h"

#include "backoffice/postingsupport.h"
#include "data/database.h"
#include "platform/clock.h"

#include <QSqlQuery>

namespace brasalis::backoffice {

using data::exec;

// Reads the company's highest code, then asks ProximoCodigo for a following code. ProximoCodigo is
// given a probe that runs existsQuery with the company and a candidate. Both queries take
// empresa() as their first parameter.
QString TdtmCvPrincipal::nextCode(const QString& maxQuery, const QString& existsQuery) {
    QSqlQuery q = exec(m_bo, maxQuery, {empresa()});
    const QString highest = q.next() ? q.value(0).toString() : QString();
    // The maximum query is finished before the probe queries run.
    q.finish();
    const QString code = ProximoCodigo(highest, [&](const QString& candidate) {
        return hasRow(m_bo, existsQuery, {empresa(), candidate});
    });
    // An empty code means no free code was found. The error names the trimmed highest code.
    if (code.isEmpty())
        throw data::DataError(QString("Nenhum código livre depois de %1.").arg(highest.trimmed()));
    return code;
}

// Six values in the column order Estado to RegiaoFiscal, shared by the supplier and customer
// inserts. TerrVenda fills two of them. Holding is m_counterpart, so this must be called after
// m_counterpart holds the new code.
QVariantList TdtmCvPrincipal::producerRegion() const {
    // State, country, sales region, holding (the register itself), credit category and fiscal region.
    return {s("ENT_Cod_uf_produtor"),      "BRASIL",
            m_current.value("TerrVenda"),  m_counterpart,
            m_current.value("CatCredito"), m_current.value("TerrVenda")};
}

// Five values in the column order Compras to Pessoa: one purchase, no days late, the note date as
// last purchase, no interest on arrears.
QVariantList TdtmCvPrincipal::producerHistory() const {
    // Purchases, days late, last purchase, interest on arrears, and the kind of person.
    return {1, 0, ymd(m_datNfe), 0.0, s("ENT_Tipo_pess_produtor")};
}

// Inserts the producer's state for country "BRASIL" only when that state is not already there. The
// name is fitted to 20 characters.
void TdtmCvPrincipal::GravaEstado() {
    step("GravaEstado",
         " Erro Grav Estado (Nota): " + m_counterpart + "/" + m_noteKey + " - " + " (Não foi atualizado)",
         [&] {
             const QString sigla = s("ENT_Cod_uf_produtor");
             if (hasRow(m_bo,
                        "SELECT Empresa, Pais, Sigla, Nome FROM Estados WHERE Empresa = ? AND Sigla = ? AND "
                        "Pais = ?",
                        {empresa(), sigla, "BRASIL"}))
                 return;
             write(
                 "INSERT INTO Estados (Empresa, Pais, Sigla, Nome, Edicao, Operador) VALUES (?, ?, ?, ?, ?, "
                 "?)",
                 {empresa(), "BRASIL", sigla, fitText(s("UF_NOM_UF"), 20), edicao(), operador()});
         });
}

// step gets an empty body here. The statements run through run instead, so each failure message is
// built at the moment of failure and names the current m_counterpart.
void TdtmCvPrincipal::GravaFornecedor() {
    step("GravaFornecedor", {}, [] {});
    const QString e = empresa(), inscEst = s("ENT_Insc_est_produtor");
    // The message names the counterpart code current when the statement failed.
    auto run = [&](const char* head, const std::function<void()>& body,
                   const QString& tail = " (Não foi atualizado)") {
        // On a common::Error, run logs the head, the counterpart, the note key and the tail, then
        // rethrows as StepFailed with the error's message.
        try {
            body();
        } catch (const common::Error& err) {
            add(head + m_counterpart + "/" + m_noteKey + " - " + tail);
            throw StepFailed{err.message()};
        }
    };
    const char* failure = " Erro Grav Fornecedor(Nota): ";
    bool exempt = false, found = false;
    // A supplier matches first on CNPJ with the producer's exact state registration. Failing that,
    // it matches on CNPJ with registration "ISENTO", which marks it exempt.
    run(failure, [&] {
        QSqlQuery q =
            exec(m_bo, "SELECT Codigo FROM Fornecedores WHERE Empresa = ? AND CNPJ = ? AND InscEst = ?",
                 {e, m_cnpj, inscEst});
        if (q.next()) {
            found = true;
            m_counterpart = q.value(0).toString().trimmed();
            return;
        }
        q = exec(m_bo, "SELECT Codigo FROM Fornecedores WHERE Empresa = ? AND CNPJ = ? AND InscEst = ?",
                 {e, m_cnpj, "ISENTO"});
        if (q.next()) {
            found = exempt = true;
            m_counterpart = q.value(0).toString().trimmed();
        }
    });
    // With no match a new supplier is created. An exempt match is updated to the producer's
    // registration and address, so a later note matches it by the first query.
    if (!found) {
        run(failure, [&] {
            // The new code is stored before the insert, so producerRegion uses it as the holding
            // and a failed insert names it.
            m_counterpart = nextCode("SELECT MAX(Codigo) AS CodigoFornecedor FROM Fornecedores WHERE "
                                     "Fornecedores.Empresa = ?",
                                     "SELECT Codigo FROM Fornecedores WHERE Empresa = ? AND Codigo = ?");
            const QString today = ymd(m_clock.today());
            const QString nome = s("ENT_Nom_produtor");
            // The four value groups add up to the 31 columns in order. The tax group comes from
            // GrImpostoPF only for person type "F". Estatus is "I" only for model "Montelavra",
            // and XComissao is 1.0.
            write(
                "INSERT INTO Fornecedores (Empresa, Codigo, Nome, NomeReduzido, CNPJ, InscEst, Endereco, "
                "Bairro, Cidade, Estado, Pais, RegiaoVendas, Holding, CategCredito, RegiaoFiscal, "
                "GrupoImpostos, GrupoPrecos, Comprador, Compras, DiasAtraso, UltimaCompra, MorAtraso, "
                "Pessoa, Estatus, Tipo, Datta, DattaInclusao, XComissao, Edicao, CodigoMunicipio, Operador) "
                "VALUES (?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                QVariantList{e, m_counterpart, cleaned(nome, 40), cleaned(nome, 15),
                             fitText(s("ENT_CIC_PRODUTOR"), 14), inscEst, cleaned(s("ENT_End_produtor"), 30),
                             cleaned(s("ENT_End_produtor_bairro"), 15),
                             cleaned(s("ENT_Nom_munic_produtor"), 20)} +
                    producerRegion() +
                    QVariantList{s("ENT_Tipo_pess_produtor").trimmed() == "F"
                                     ? m_current.value("GrImpostoPF")
                                     : m_current.value("GrImpostoPJ"),
                                 "PC11", m_current.value("Comprador")} +
                    producerHistory() +
                    QVariantList{m_modeloNF == "Montelavra" ? "I" : "A", "1", today, today, 1.0, edicao(),
                                 s("COD_MUNICIPIO").trimmed(), operador()});
        });
    } else if (exempt) {
        // The producer's postal code, which the exempt register lacked.
        run(" Erro Atualizando Fornecedor(Nota): ", [&] {
            write("UPDATE Fornecedores SET InscEst = ?, Endereco = ?, Bairro = ?, Cidade = ?, CEP = ? WHERE "
                  "Codigo = ? AND Empresa = ?",
                  {inscEst, cleaned(s("ENT_End_produtor"), 30), cleaned(s("ENT_End_produtor_bairro"), 15),
                   cleaned(s("ENT_Nom_munic_produtor"), 20), s("ENT_CEP_produtor").trimmed(), m_counterpart,
                   e});
        });
    }
    // The account link is written only when FlagMetaConta is "S" and m_linkedAccounts is set, and
    // only if the supplier has none for that plan. A null m_seqContaFornec is written as a typed
    // null int.
    if (m_current.trimmed("FlagMetaConta") == "S" && m_linkedAccounts) {
        const QString plano = m_current.trimmed("PlanoContas");
        run(
            " Erro Meta Conta Fornecedor(Nota): ",
            [&] {
                if (hasRow(m_bo,
                           "SELECT Codigo, Plano, SeqConta FROM MetaFornec WHERE Empresa = ? AND Codigo = ? "
                           "AND Plano = ?",
                           {e, m_counterpart, plano}))
                    return;
                write(
                    "INSERT INTO MetaFornec (Empresa, Codigo, Plano, SeqConta, Edicao, Operador) VALUES (?, "
                    "?, ?, ?, ?, ?)",
                    {e, m_counterpart, plano,
                     m_seqContaFornec.isNull() ? QVariant(QMetaType(QMetaType::Int)) : m_seqContaFornec,
                     edicao(), operador()});
            },
            "Plano " + plano + " Conta: " + m_current.trimmed("ContaFornec") + " - (Não foi atualizado)");
    }
}

// Finds the customer by CNPJ alone, or creates one. An existing customer is not updated.
void TdtmCvPrincipal::GravaCliente() {
    step("GravaCliente", {}, [] {});
    const QString e = empresa();
    auto run = [&](const QString& message, const std::function<void()>& body) {
        try {
            body();
        } catch (const common::Error& err) {
            add(message);
            throw StepFailed{err.message()};
        }
    };
    // This message is built before the lookup runs, so it names m_counterpart as it was before
    // this method changed it.
    run(" Erro Grav Cliente(Nota): " + m_counterpart + "/" + m_noteKey + " - " + " (Não foi atualizado)",
        [&] {
            QSqlQuery q =
                exec(m_bo, "SELECT Codigo FROM Clientes WHERE Empresa = ? AND CNPJ = ?", {e, m_cnpj});
            if (q.next()) {
                m_counterpart = q.value(0).toString().trimmed();
                return;
            }
            q.finish();
            // The customer's new code is stored before the insert, so producerRegion uses it as
            // the holding.
            m_counterpart =
                nextCode("SELECT MAX(Codigo) AS CodigoCliente FROM Clientes WHERE Clientes.Empresa = ?",
                         "SELECT Codigo FROM Clientes WHERE Empresa = ? AND Codigo = ?");
            const QString today = ymd(m_clock.today());
            const QString nome = s("ENT_Nom_produtor");
            // The groups add up to the 31 columns in order. GrupoImpostos is fixed at "IM11",
            // XComissao is 0.0, and Nome is written without fitting while Cnpj is fitted to 40.
            write(
                "INSERT INTO Clientes (Empresa, Codigo, Nome, NomeReduzido, Cnpj, InscEst, Endereco, Bairro, "
                "Cidade, Estado, Pais, RegiaoVendas, Holding, CategCredito, RegiaoFiscal, GrupoImpostos, "
                "GrupoPrecos, Vendedor, Portador, Compras, DiasAtraso, UltimaCompra, MorAtraso, Pessoa, "
                "Estatus, Tipo, Datta, DattaInclusao, XComissao, Edicao, Operador) VALUES (?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                QVariantList{e, m_counterpart, nome, fitText(nome, 15), fitText(s("ENT_CIC_PRODUTOR"), 40),
                             s("ENT_Insc_est_produtor"), fitText(s("ENT_End_produtor"), 30),
                             fitText(s("ENT_End_produtor_bairro"), 15),
                             fitText(s("ENT_Nom_munic_produtor"), 20)} +
                    producerRegion() +
                    QVariantList{"IM11", "PC11", m_current.value("Vendedor"), m_current.value("Portador")} +
                    producerHistory() + QVariantList{"A", "1", today, today, 0.0, edicao(), operador()});
        });
    // Unlike the supplier path, only FlagMetaConta is checked. This message is built after the
    // lookup, so it names the code found or created.
    if (m_current.trimmed("FlagMetaConta") == "S") {
        const QString plano = m_current.trimmed("PlanoContas");
        run(" Erro Meta Conta Clientes(Nota): " + m_counterpart + "/" + m_noteKey + " - " + "Plano " + plano +
                " Conta: " + m_current.trimmed("ContaCliente") + " - (Não foi atualizado)",
            [&] {
                if (hasRow(m_bo,
                           "SELECT Codigo, Plano, SeqConta FROM MetaClientes WHERE Empresa = ? AND Codigo = "
                           "? AND Plano = ?",
                           {e, m_counterpart, plano}))
                    return;
                write("INSERT INTO MetaClientes (Empresa, Codigo, Plano, SeqConta, Edicao, Operador) VALUES "
                      "(?, ?, ?, ?, ?, ?)",
                      {e, m_counterpart, plano,
                       m_seqContaCliente.isNull() ? QVariant(QMetaType(QMetaType::Int)) : m_seqContaCliente,
                       edicao(), operador()});
            });
    }
}

// Inserts the municipality by its code only when it is absent. The name is cleaned to 40
// characters and the state comes from COD_UF.
void TdtmCvPrincipal::GravaMunicipio() {
    step("GravaMunicipio",
         " Erro Gravação Município (Nota): " + m_counterpart + "/" + m_noteKey + " - " +
             " (Não foi atualizado)",
         [&] {
             const QString codigo = s("COD_MUNICIPIO").trimmed();
             if (hasRow(m_bo, "SELECT CODIGO FROM MUNICIPIOS WHERE EMPRESA = ? AND CODIGO = ?",
                        {empresa(), codigo}))
                 return;
             write(
                 "INSERT INTO MUNICIPIOS (EMPRESA, CODIGO, NOME, ESTADO, EDICAO, OPERADOR) VALUES (?, ?, ?, "
                 "?, ?, ?)",
                 {empresa(), codigo, cleaned(s("ENT_Nom_munic_produtor"), 40), s("COD_UF").trimmed(),
                  edicao(), operador()});
         });
}

// Runs under the step name "GravaMotoristaVRC". It returns the driver's code, found by CPF or
// newly created.
QString TdtmCvPrincipal::GravaMotorista() {
    // The country falls back to "BRASIL" by the same rule as the transport row.
    const QString pais =
        s("ENT_END_PAIS_MOTORISTA").trimmed().isEmpty() ? QString("BRASIL") : s("ENT_END_PAIS_MOTORISTA");
    QString driver;
    // Looked up by the key as it is stored: a company's 14 digits are kept to the column's 11.
    const QString taxpayer = fitText(s("REC_CPF").trimmed(), 11);
    step("GravaMotoristaVRC",
         " Erro ao cadastrar Motorista. Nota : " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
             QSqlQuery q = exec(m_bo, "SELECT CODIGO FROM MOTORISTAS WHERE EMPRESA = ? AND CPF = ?",
                                {empresa(), taxpayer});
             if (q.next()) {
                 // A known driver keeps its code, and the unloading record still names it.
                 driver = q.value(0).toString().trimmed();
                 return;
             }
             q.finish();
             // The free code from nextCode is kept to its first six characters.
             driver = nextCode("SELECT MAX(CODIGO) AS CODIGO FROM MOTORISTAS WHERE EMPRESA = ?",
                               "SELECT CODIGO FROM MOTORISTAS WHERE EMPRESA = ? AND CODIGO = ?")
                          .left(6);
             const QString nome = fitText(s("REC_Nome").trimmed(), 40);
             // FORNECEDOR links the driver to m_counterpart. The driver's UF fills both ESTADO and
             // CARTEIRAUF, and APELIDO is the name fitted to 15 characters.
             write("INSERT INTO MOTORISTAS (EMPRESA, CODIGO, NOME, APELIDO, CPF, ENDERECO, CIDADE, ESTADO, "
                   "PAIS, "
                   "FORNECEDOR, ESTATUS, CARTEIRAUF, EDICAO, OPERADOR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?)",
                   {empresa(), driver, nome, fitText(nome, 15), taxpayer, fitText(s("REC_Endereco"), 40),
                    fitText(s("REC_Cidade"), 35), s("ENT_UF_MOTORISTA"), pais, m_counterpart, "A",
                    s("ENT_UF_MOTORISTA"), edicao(), operador()});
         });
    // Empty if the step body did not assign a code.
    return driver;
}

} // namespace brasalis::backoffice
