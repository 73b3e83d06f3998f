#include "backoffice/tdtmcvprincipal.h"

#include "backoffice/amounts.h"
#include "backoffice/icms.h"
#include "backoffice/schema.h"
#include "common/currency.h"
#include "common/decimal.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "data/outputfile.h"
#include "platform/clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brasalis::backoffice {

using data::exec;

using common::Currency;
using common::Rounding;

namespace {

// Control characters become blanks and the text is cut to `length` characters (code points, as the
// columns count them) at a character boundary, so no accent or symbol is split.
QString fitText(const QString& text, qsizetype length) {
    const QString result = common::blankControls(text);
    if (length < 0) return result;
    if (result.toUcs4().size() <= length) return result;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, result);
    qsizetype end = 0;
    for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        if (QStringView(result).left(next).toUcs4().size() > length) break;
        end = next;
    }
    return result.left(end);
}

QString ymd(const QDate& date) {
    return date.isValid() ? date.toString("yyyy/MM/dd") : QString();
}

// The first "." of a text removed, trailing blanks cut ("2.101" gives "2101").
QString withoutFirstDot(QString text) {
    const qsizetype dot = text.indexOf('.');
    if (dot >= 0) text.remove(dot, 1);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QString trimRight(QString text) {
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QString cleaned(const QString& text, int length) {
    return LimpaTexto(fitText(text, length));
}

// The length of every text column of the back office, by lower-case table and column.
const QHash<QString, QHash<QString, int>>& columnLengths() {
    static const QHash<QString, QHash<QString, int>> lengths = [] {
        QHash<QString, QHash<QString, int>> map;
        for (const data::TableDef& t : backOfficeSchema().tables)
            for (const data::ColumnDef& c : t.columns)
                if (c.type == data::ColumnType::String) map[t.name.toLower()][c.name.toLower()] = c.length;
        return map;
    }();
    return lengths;
}

// The table and the columns, in order, that an INSERT or UPDATE of ours binds.
std::pair<QString, QStringList> boundColumns(const QString& sql) {
    static const QRegularExpression insert("^\\s*INSERT\\s+INTO\\s+(\\w+)\\s*\\(([^)]*)\\)",
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update("^\\s*UPDATE\\s+(\\w+)\\s+SET\\s+(.*?)\\s+WHERE\\s+(.*)$",
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QStringList columns;
    if (const QRegularExpressionMatch m = insert.match(sql); m.hasMatch()) {
        for (const QString& c : m.captured(2).split(','))
            columns << c.trimmed();
        return {m.captured(1), columns};
    }
    if (const QRegularExpressionMatch m = update.match(sql); m.hasMatch()) {
        static const QRegularExpression assigned("(\\w+)\\s*=\\s*\\?");
        for (const QString& part : {m.captured(2), m.captured(3)})
            for (auto it = assigned.globalMatch(part); it.hasNext();)
                columns << it.next().captured(1);
        return {m.captured(1), columns};
    }
    return {};
}

QVariant nullIfBlank(const QString& text) {
    return text.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text.trimmed());
}

bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q = exec(db, sql, values);
    return q.next();
}

// A unique key violated, in the words of the back office's engine or of the stand-ins.
bool isKeyViolation(const QString& message) {
    for (const char* sign : {"violation of PRIMARY or UNIQUE KEY", "duplicate key", "UNIQUE constraint",
                             "23505", "unique", "not unique"})
        if (message.contains(QLatin1String(sign), Qt::CaseInsensitive)) return true;
    return false;
}

struct Source {
    QString table, column, alias;
};

// The selection's columns, each under the name the steps read it by.
const QList<Source>& selectionColumns() {
    static const QList<Source> list = [] {
        QList<Source> l;
        auto add = [&](const char* table, const QString& prefix, const QStringList& columns) {
            for (const QString& c : columns)
                l << Source{table, c, prefix + c};
        };
        add("nfe", "NFE_", {"Nro_entrada", "Fato",          "Nro_nfe",     "Dat_nfe",      "Nro_selo",
                            "Nro_guia",    "Qtd_m3",        "Vlr_m3",      "Fgl_impressa", "Vlr_tx_florestal",
                            "Vlr_icms",    "Vlr_inss",      "Obs1",        "Obs2",         "Obs3",
                            "Obs4",        "Obs5",          "Obs6",        "Obs7",         "Num_cota",
                            "Tipo_nf",     "Vr_base_iocms", "Data_Vencto", "Vlr_Total",    "CFOP"});
        l << Source{"nfe", "Serie", "NFE_Serie"} << Source{"nfe", "PROTOCOLO", "NFE_PROTOCOLO"};
        add("nfe", "", {"Vlr_frete", "AutorizacaoNFe", "TIPO_NFE", "TIPO_COMPLEMENTO_NFE"});
        add("ent_carvao", "ENT_",
            {"DES_CLASSE",
             "DES_DEPOSITO",
             "DAT_ENTRADA",
             "NRO_PLACA",
             "UF_PLACA",
             "NOM_MOTORISTA",
             "END_MOTORISTA",
             "NUN_MOTORISTA",
             "END_COMPLEMENTO_MOTORISTA",
             "END_BAIRRO_MOTORISTA",
             "END_CEP_MOTORISTA",
             "END_PAIS_MOTORISTA",
             "END_PAIS_COD_MOTORISTA",
             "UF_MOTORISTA",
             "CGCCPF_MOTORISTA",
             "INC_EST_MOTORISTA",
             "Tipo_pess_motorista",
             "NRO_NF_AVULSA",
             "Dat_nf_avulsa",
             "QTD_M3_AVULSA",
             "VLR_NF_AVULSA",
             "VLR_ICMS_AVULSA",
             "QTD_KG_BRUTO",
             "QTD_M3",
             "PER_UMIDADE",
             "Qtd_kg_m3",
             "QTD_KG_TARA",
             "CIC_PRODUTOR",
             "Nom_produtor",
             "End_produtor",
             "End_produtor_bairro",
             "Cod_uf_produtor",
             "Nom_munic_produtor",
             "Tipo_pess_produtor",
             "Insc_est_produtor",
             "Cod_aut_desmate",
             "VLR_M3",
             "VLR_BONUS",
             "Nom_cotista",
             "Vlr_Ree_tx_florestal",
             "VLR_Ree_ICMS",
             "Vlr_cota",
             "Moinha",
             "Num_cota",
             "Vrl_outros",
             "Vlr_Carga",
             "Qtd_Kg_Carga",
             "Cod_Produto",
             "CEP_produtor"});
        add("ent_carvao", "", {"Natureza"});
        l << Source{"uf", "NOM_UF", "UF_NOM_UF"};
        add("uf", "", {"COD_UF"});
        add("municipio", "", {"COD_MUNICIPIO"});
        add("recibo", "REC_",
            {"NumVRC", "Volume", "Umidade", "Densidade", "CPF", "Nome", "Endereco", "Cidade", "UF",
             "QuantidadeSacaria", "QuantidadeGranel", "Forno", "Silo", "Fazenda", "CodEncarregado",
             "CodMetreiro", "HoraChegada", "HoraSaida", "HoraInicioDescarga"});
        return l;
    }();
    return list;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

QHash<QString, QString> odbcAttributes(const QString& connectionString) {
    QHash<QString, QString> attributes;
    const QString text = connectionString;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf('=', i);
        if (equals < 0) break;
        const QString key = text.mid(i, equals - i).trimmed().toUpper();
        QString value;
        i = equals + 1;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i < text.size() && text[i] == '{') {
            // Up to the brace that closes it; "}}" stands for one brace.
            for (++i; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value += '}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            const qsizetype semicolon = text.indexOf(';', i);
            i = semicolon < 0 ? text.size() : semicolon + 1;
        } else {
            const qsizetype semicolon = text.indexOf(';', i);
            const qsizetype end = semicolon < 0 ? text.size() : semicolon;
            value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        if (!key.isEmpty()) attributes.insert(key, value);
    }
    return attributes;
}

QSqlDatabase openBackOffice(const QString& dataSource, const QString& user, const QString& password,
                            const QString& connectionName) {
    QString source = dataSource.trimmed();
    if (source.isEmpty())
        throw data::DataError("A fonte de dados da retaguarda (DnsRetaguarda) não está configurada.");
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        throw data::DataError("O driver de banco de dados QODBC não está instalado.");
    const QHash<QString, QString> attributes = odbcAttributes(source);
    if (attributes.value("DRIVER").contains("sqlite", Qt::CaseInsensitive)) {
        // The SQLite ODBC driver would create an empty file in its place.
        const QString file = attributes.value("DATABASE");
        if (!file.isEmpty() && !QFileInfo(file).isFile())
            throw data::DataError(
                QString("O arquivo da retaguarda não existe: %1. Verifique DnsRetaguarda na seção da empresa "
                        "do Carvao.INI.")
                    .arg(file));
        // The driver's own wait for another writer (100 s unless told) bounded like a server's.
        source += QString(";NoCreat=1;Timeout=%1").arg(kBackOfficeLockWaitSeconds * 1000);
    }
    if (QSqlDatabase::contains(connectionName)) QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", connectionName);
    db.setDatabaseName(source);
    // Qt appends UID= and PWD= as they stand: braces keep a ';' inside the value.
    db.setUserName(data::odbcValue(user));
    db.setPassword(data::odbcValue(password));
    const QString address = data::maskedDataSource(dataSource.trimmed());
    auto hidden = [&](QString text) {
        for (const QString& secret : {data::odbcValue(password), password})
            if (!secret.isEmpty()) text.replace(secret, "***");
        return text;
    };
    if (!db.open()) {
        const QSqlError error = db.lastError();
        const QString text =
            hidden(error.databaseText().trimmed().isEmpty() ? error.text().trimmed()
                                                            : error.databaseText().trimmed());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        static const QRegularExpression refused("authentication failed|password|senha|login failed|"
                                                "28P01|28000|not authorized|invalid authorization",
                                                QRegularExpression::CaseInsensitiveOption);
        if (refused.match(text).hasMatch() || refused.match(error.nativeErrorCode()).hasMatch())
            throw data::DataError(QString("A retaguarda %1 recusou o usuário ou a senha. Verifique "
                                          "UsuarioRetaguarda e SenhaRetaguarda na seção da empresa do "
                                          "Carvao.INI.")
                                      .arg(address));
        throw data::DataError(QString("Não foi possível conectar à retaguarda %1:\n%2")
                                  .arg(address, text.isEmpty() ? QString("sem resposta") : text));
    }
    try {
        // Another writer is waited for a bounded time, never for good.
        if (data::dialectOf(db) == data::Dialect::PostgreSQL)
            exec(db, QString("SET lock_timeout = '%1s'").arg(kBackOfficeLockWaitSeconds));
    } catch (const common::Error& e) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw data::DataError(hidden(e.message()));
    }
    return db;
}

QString LimpaTexto(const QString& text) {
    QString result = text;
    result.replace('"', ' ').replace('\'', ' ').replace('&', 'E');
    return result;
}

QString ProximoCodigo(const QString& highest, const std::function<bool(const QString&)>& exists) {
    if (highest.trimmed().isEmpty()) return "000001";
    QString code = highest;
    for (qsizetype i = code.size() - 1; i >= 0; --i) {
        const QChar c = code[i];
        const ushort u = c.unicode();
        QChar next;
        if (u >= '0' && u <= '9')
            next = u == '9' ? QChar('0') : QChar(u + 1);
        else if (u >= 'A' && u <= 'Z')
            next = u == 'Z' ? QChar('A') : QChar(u + 1);
        else if (u >= 'a' && u <= 'z')
            next = u == 'z' ? QChar('a') : QChar(u + 1);
        else
            continue;
        code[i] = next;
        if (!exists(code)) return code;
    }
    return {};
}

QString noteKeyOf(const QString& fato, const QString& filial, const QString& serie, qint64 nroNfe) {
    const QString digits = QString::number(nroNfe + 100000000).right(8).mid(2, 6);
    const QString s = serie.trimmed();
    return "C" + fato.left(1) + filial.trimmed() + (s.isEmpty() ? QString() : s.right(1)) + digits;
}

// ---------------------------------------------------------------------------------------------------------

TdtmCvPrincipal::TdtmCvPrincipal(QSqlDatabase company, QSqlDatabase backOffice, IntegrationSettings settings,
                                 QString installDir, const platform::Clock& clock)
    : m_company(std::move(company)), m_bo(std::move(backOffice)), m_current(std::move(settings)),
      m_installDir(std::move(installDir)), m_clock(clock) {
    m_acceptedCompany = empresa();
    QSqlQuery q = exec(m_company, "SELECT Modelo_NF FROM parametro");
    if (q.next()) m_modeloNF = q.value(0).toString().trimmed();
}

void TdtmCvPrincipal::add(const QString& message) {
    m_messages << message;
    if (m_sink) m_sink(message);
}

QVariant TdtmCvPrincipal::v(const QString& column) const {
    return m_row.value(column.toLower());
}

QString TdtmCvPrincipal::edicao() const {
    return m_clock.now().toString("yyyyMMddHHmmss");
}

Currency TdtmCvPrincipal::operationValue() const {
    const Currency q = exact(v("NFE_Qtd_m3")), vm = exact(v("NFE_Vlr_m3"));
    return q > Currency() ? product(q, vm) : cents(vm);
}

QSqlQuery TdtmCvPrincipal::write(const QString& sql, QVariantList values) {
    const auto [table, columns] = boundColumns(sql);
    const QHash<QString, int> lengths = columnLengths().value(table.toLower());
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i].typeId() != QMetaType::QString || values[i].isNull()) continue;
        const int length = lengths.value(columns.value(i).toLower(), -1);
        values[i] = fitText(values[i].toString(), length);
    }
    return exec(m_bo, sql, values);
}

// ---------------------------------------------------------------------------------------------------------
// Settings checks

namespace {

// The company a check's query binds before the code: none, the text of the "Empresa" field, or the
// company last accepted by its own check.
enum class CompanyField { None, Typed, Accepted };
// When a key is checked at all; otherwise any text passes.
enum class Applies { Always, WhenFilled, WithLinkedAccounts };

struct SettingCheck {
    const char* key; // lower case
    const char* query;
    const char* message; // one that ends in ": " names the code it did not find
    CompanyField company;
    Applies applies = Applies::Always;
    bool byPlan = false; // the plan of accounts bound between the company and the code
};

const QList<SettingCheck>& settingChecks() {
    using enum CompanyField;
    static const QList<SettingCheck> checks{
        {"empresa", "SELECT Empresa FROM Empresas WHERE Empresa = ?",
         " Erro - Código da Empresa não cadastrado na retaguarda: ", None},
        {"filial", "SELECT Codigo FROM Filiais WHERE Empresa = ? AND Codigo = ?",
         " Erro - Código da Filial não cadastrado na  Empresa da retaguarda: ", Typed},
        {"serie", "SELECT Serie FROM Series WHERE Empresa = ? AND Serie = ?",
         " Falta Cadastrar a Serie da Nota Fiscal . Erro - Série inválida", Typed},
        {"formaneg", "SELECT Codigo FROM FormasNeg WHERE Empresa = ? AND Codigo = ?",
         " Erro - Forma de Negociação não cadastrada na  retaguarda: ", Typed},
        {"natureza", "SELECT Codigo FROM Naturezas WHERE Empresa = ? AND Codigo = ?",
         " Erro - Natureza não cadastrada na  retaguarda: ", Typed},
        {"comprador", "SELECT Codigo FROM Compradores WHERE Empresa = ? AND Codigo = ?",
         " Erro - Comprador não cadastrado na retaguarda: ", Accepted},
        {"vendedor", "SELECT Codigo FROM Vendedores WHERE Empresa = ? AND Codigo = ?",
         " Erro - Vendedor não cadastrado na retaguarda: ", Accepted},
        {"terrvenda", "SELECT Codigo FROM Regioes WHERE Codigo = ?",
         " Erro - Código do Territorio de Vendas não cadastrado na  Empresa da retaguarda: ", None},
        {"operador", "SELECT Codigo FROM Operadores WHERE Codigo = ?",
         " Erro - Código do Operador cadastrado na  Empresa da retaguarda: ", None},
        {"catcredito", "SELECT Codigo FROM CatCredito WHERE Codigo = ?",
         " Erro - Código da Categoria de Credito não cadastrado na  Empresa da retaguarda: ", None},
        {"portador", "SELECT Codigo FROM Portadores WHERE Empresa = ? AND Codigo = ?",
         " Erro - Portador não cadastrado na  retaguarda: ", Typed},
        {"condpagto", "SELECT Codigo FROM CPG WHERE Empresa = ? AND Codigo = ?",
         " Erro - Cond. Pagto não cadastrada na  retaguarda: ", Typed},
        {"produtoscodcarvao", "SELECT Codigo FROM Produtos WHERE Empresa = ? AND Codigo = ?",
         " Erro - Codigo produto não cadastrado na  retaguarda: ", Typed},
        {"produtoscodmuda", "SELECT Codigo FROM Produtos WHERE Empresa = ? AND Codigo = ?",
         " Erro - Codigo produto não cadastrado na  retaguarda: ", Typed, Applies::WhenFilled},
        {"produtoscodoutro", "SELECT Codigo FROM Produtos WHERE Empresa = ? AND Codigo = ?",
         " Erro - Codigo produto não cadastrado na  retaguarda: ", Typed, Applies::WhenFilled},
        {"codimpostopis", "SELECT Codigo FROM impostos WHERE TipoImposto = 'PIS' AND Codigo = ?",
         " Erro - Código de imposto de PIS não cadastrado na retaguarda: ", None},
        {"codimpostocofins", "SELECT Codigo FROM impostos WHERE TipoImposto = 'COF' AND Codigo = ?",
         " Erro - Código de imposto de COFINS não cadastrado na retaguarda: ", None},
        {"planocontas", "SELECT Nome FROM Planos WHERE Planos.Empresa = ? AND Planos.Codigo = ?",
         " Erro - Código do Plano de Contas não cadastrado na retaguarda: ", Typed,
         Applies::WithLinkedAccounts},
        {"contafornec",
         "SELECT Codigo, Nome, Tipo, Seq FROM Contas WHERE Contas.Empresa = ? AND Contas.Plano = ? AND "
         "Contas.Tradutor = ?",
         " Erro - Código da Conta do fornecedor não cadastrado na retaguarda: ", Typed,
         Applies::WithLinkedAccounts, true},
        {"contacliente",
         "SELECT Codigo, Nome, Tipo, Seq FROM Contas WHERE Contas.Empresa = ? AND Contas.Plano = ? AND "
         "Contas.Tradutor = ?",
         " Erro - Código da Conta de Cliente não cadastrado na retaguarda: ", Typed,
         Applies::WithLinkedAccounts, true},
    };
    return checks;
}

} // namespace

QString TdtmCvPrincipal::checkSetting(const QString& key, const QString& text, const QString& companyText) {
    const QString code = text.trimmed();
    const QString k = key.toLower();
    const auto& checks = settingChecks();
    const auto check =
        std::find_if(checks.begin(), checks.end(), [&](const SettingCheck& c) { return k == c.key; });
    bool applies = check != checks.end();
    if (applies && check->applies == Applies::WhenFilled) applies = !code.isEmpty();
    if (applies && check->applies == Applies::WithLinkedAccounts)
        applies = m_current.trimmed("FlagMetaConta") == "S" && m_linkedAccounts && !code.isEmpty();
    if (!applies) {
        m_current.setValue(key, text);
        return {};
    }
    QVariantList values;
    if (check->company == CompanyField::Typed) values << companyText.trimmed();
    if (check->company == CompanyField::Accepted) values << m_acceptedCompany;
    if (check->byPlan) values << m_current.trimmed("PlanoContas");
    values << code;
    QSqlQuery q = exec(m_bo, check->query, values);
    if (!q.next()) {
        const QString message = check->message;
        return message.endsWith(": ") ? message + code : message;
    }
    // The text as typed: the pre-check and the linked-account look-up find an account by the same key.
    m_current.setValue(key, text);
    if (k == "empresa") m_acceptedCompany = code;
    if (k == "contafornec") m_seqContaFornec = q.value(3);
    if (k == "contacliente") m_seqContaCliente = q.value(3);
    return {};
}

QString TdtmCvPrincipal::checkCompanyAndBranch() {
    if (!hasRow(m_bo, "SELECT Empresa, PercComissao FROM Empresas WHERE Empresa = ?", {empresa()}))
        return "Código Empresa não cadastrado na retaguarda.";
    if (!hasRow(m_bo, "SELECT Codigo, XComissao FROM Filiais WHERE Empresa = ? AND Codigo = ?",
                {empresa(), filial()}))
        return "Código Filial não cadastrado na retaguarda.";
    return {};
}

void TdtmCvPrincipal::determineLinkedAccountMode() {
    m_linkedAccounts = false;
    m_seqContaFornec = m_seqContaCliente = QVariant();
    if (m_current.trimmed("FlagMetaConta") != "S") return;
    QSqlQuery q = exec(m_bo,
                       "SELECT Parametros.ValorAlfa AS par_valor, Paramemp.ValorAlfa AS paremp_valor "
                       "FROM Parametros, Paramemp WHERE Parametros.Codigo = ? AND Paramemp.Codigo = ?",
                       {"001100", "001100"});
    if (q.next())
        m_linkedAccounts =
            q.value(0).toString().left(1).toUpper() == "S" || q.value(1).toString().left(1) == "I";
    q.finish();
    if (!m_linkedAccounts) return;
    auto seqOf = [&](const QString& account) {
        QSqlQuery c = exec(m_bo, "SELECT Seq FROM Contas WHERE Empresa = ? AND Plano = ? AND Tradutor = ?",
                           {empresa(), m_current.trimmed("PlanoContas"), account});
        return c.next() ? c.value(0) : QVariant();
    };
    m_seqContaFornec = seqOf(m_current.trimmed("ContaFornec"));
    m_seqContaCliente = seqOf(m_current.trimmed("ContaCliente"));
}

// ---------------------------------------------------------------------------------------------------------
// The run

QString TdtmCvPrincipal::selectionFrom() const {
    // An entry is joined by its ticket and kind, the municipality within the producer's state and the
    // first unloading receipt only: one row per invoice.
    return " FROM nfe INNER JOIN ent_carvao ON (nfe.Nro_entrada = ent_carvao.NRO_ENTRADA AND nfe.Fato = "
           "ent_carvao.Fato)"
           " INNER JOIN uf ON (ent_carvao.Cod_uf_produtor = uf.COD_UF)"
           " INNER JOIN municipio ON (ent_carvao.Nom_munic_produtor = municipio.NOM_MUNICIPIO AND "
           "municipio.COD_UF = ent_carvao.Cod_uf_produtor)"
           " LEFT JOIN recibo ON (recibo.id = (SELECT MIN(r.id) FROM recibo r WHERE r.Nro_entrada = "
           "nfe.Nro_entrada AND r.Fato = nfe.Fato AND r.TipoRecibo = ?))"
           " WHERE nfe.Dat_exportacao IS NULL";
}

int TdtmCvPrincipal::countSelection() {
    QSqlQuery q = exec(m_company, "SELECT COUNT(DISTINCT nfe.id)" + selectionFrom(), {"VRC"});
    return q.next() ? q.value(0).toInt() : 0;
}

// The selection is read a page at a time, in number order, after the last invoice read: memory stays
// flat whatever the number of invoices, and the connection is free between pages for the marks.
bool TdtmCvPrincipal::readPage(QList<QVariantMap>& rows, bool first, qint64 afterNumber, qint64 afterId) {
    static constexpr int kPage = 200;
    QStringList columns;
    for (const Source& c : selectionColumns())
        columns << QString("%1.%2 AS %3").arg(c.table, c.column, c.alias);
    QString sql = "SELECT nfe.id AS nfe_row, " + columns.join(", ") + selectionFrom();
    QVariantList values{"VRC"};
    if (!first) {
        sql += " AND (nfe.Nro_nfe > ? OR (nfe.Nro_nfe = ? AND nfe.id > ?))";
        values << afterNumber << afterNumber << afterId;
    }
    sql += QString(" ORDER BY nfe.Nro_nfe, nfe.id LIMIT %1").arg(kPage);
    rows.clear();
    QSqlQuery q = exec(m_company, sql, values, true);
    qint64 lastId = first ? -1 : afterId;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QVariantMap row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toLower(), r.value(i));
        const qint64 id = row.value("nfe_row").toLongLong();
        if (id == lastId) continue;
        lastId = id;
        rows << row;
    }
    return !rows.isEmpty();
}

QString TdtmCvPrincipal::readOnlyCompany() const {
    // Asked of the connection, never by writing: another program may hold the invoices meanwhile.
    bool readOnly = false;
    if (m_company.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery q = exec(m_company, "PRAGMA query_only");
        readOnly = q.next() && q.value(0).toInt() != 0;
    } else {
        QSqlQuery q = exec(m_company, "SELECT current_setting('transaction_read_only'), "
                                      "has_table_privilege('nfe', 'UPDATE')");
        readOnly = q.next() && (q.value(0).toString() == "on" || !q.value(1).toBool());
    }
    if (!readOnly) return {};
    return QString("O banco de dados %1 só pode ser lido; nenhuma nota foi exportada.")
        .arg(data::databaseAddress(m_company));
}

void TdtmCvPrincipal::keepInvoiceValues() {
    m_fato = s("NFE_Fato").trimmed();
    m_nroNfe = v("NFE_Nro_nfe").toLongLong();
    m_datNfe = data::fromDbDateTime(v("NFE_Dat_nfe")).date();
    m_noteKey = noteKeyOf(m_fato, filial(), m_current.value("Serie"), m_nroNfe);
    m_natureza = m_current.value("Natureza").trimmed();
    if (m_fato == "SC" && !s("Natureza").trimmed().isEmpty()) m_natureza = s("Natureza").trimmed();
    m_serieNF = trimRight(s("NFE_Serie")).left(3);
    m_cfop = withoutFirstDot(s("NFE_CFOP"));
    m_cfopNome = " ";
    m_cnpj = withoutFirstDot(s("ENT_CIC_PRODUTOR"));
    m_counterpart.clear();
}

bool TdtmCvPrincipal::alreadyPosted(QString* foundSeq) {
    const bool sale = m_fato == "SC";
    const QString link = sale ? "MVClientes" : "MVFornec";
    QSqlQuery q = exec(
        m_bo,
        QString("SELECT MV.Seq FROM MV, %1 WHERE MV.Fato = ? AND MV.Seq = %1.SeqNota AND "
                "MV.Empresa = %1.Empresa AND MV.Empresa = ? AND MV.Filial = ? AND "
                "MV.DattaEmissao = ? AND MV.Serie = ? AND MV.Numero = ?")
            .arg(link),
        // The series the note is written with (the setting), not the invoice's.
        {m_fato, empresa(), filial(), ymd(m_datNfe), m_current.trimmed("Serie"), QString::number(m_nroNfe)});
    if (!q.next()) return false;
    *foundSeq = q.value(0).toString().trimmed();
    return true;
}

std::optional<QVariantMap> TdtmCvPrincipal::knownRow(const QString& sql, const QVariantList& values) {
    // The codes of the settings and of the invoices are few: each is asked once per run.
    QString key = sql;
    for (const QVariant& v : values)
        key += QChar(0x1f) + v.toString();
    const auto cached = m_known.constFind(key);
    if (cached != m_known.constEnd()) return *cached;
    QSqlQuery q = exec(m_bo, sql, values);
    if (!q.next()) return std::nullopt;
    QVariantMap row;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i).toLower(), r.value(i));
    m_known.insert(key, row);
    return row;
}

bool TdtmCvPrincipal::ValidaNota() {
    bool ok = true;
    auto require = [&](const QString& sql, const QVariantList& values, const QString& message) {
        if (!knownRow(sql, values)) {
            add(message);
            ok = false;
        }
    };
    const QString e = empresa();
    if (hasRow(m_bo, "SELECT Seq FROM MV WHERE Empresa = ? AND Filial = ? AND Seq = ?",
               {e, filial(), m_noteKey})) {
        add(" Nota fiscal já existe na retaguarda: " + m_noteKey);
        ok = false;
    }
    require("SELECT Serie FROM Series WHERE Empresa = ? AND Filial = ? AND Serie = ?",
            {e, filial(), m_serieNF}, " Erro - Serie da NF não cadastrado na retaguarda: " + m_serieNF);
    const QString cpg = m_current.trimmed("CondPagto");
    require("SELECT Codigo FROM CPG WHERE Empresa = ? AND Codigo = ?", {e, cpg},
            " Erro - Código Cond. Pagamento não cadastrado na retaguarda: " + cpg);
    {
        QSqlQuery q =
            exec(m_bo, "SELECT Codigo, Nome FROM CFOP WHERE Empresa = ? AND Codigo = ?", {e, m_cfop});
        if (q.next()) {
            m_cfopNome = q.value(1).toString();
            if (m_cfopNome.isEmpty()) m_cfopNome = " ";
        } else {
            add(" Erro - Código CFOP não cadastrado na retaguarda: " + m_cfop);
            ok = false;
        }
    }
    require("SELECT Codigo FROM Naturezas WHERE Empresa = ? AND Codigo = ?", {e, m_natureza},
            " Erro - Natureza não cadastrada na retaguarda: " + m_natureza);
    const QString comprador = m_current.trimmed("Comprador"), vendedor = m_current.trimmed("Vendedor");
    require("SELECT Codigo FROM Compradores WHERE Empresa = ? AND Codigo = ?", {e, comprador},
            " Erro - Comprador não cadastrado na retaguarda: " + comprador);
    require("SELECT Codigo FROM Vendedores WHERE Empresa = ? AND Codigo = ?", {e, vendedor},
            " Erro - Vendedor não cadastrado na retaguarda: " + vendedor);
    if (m_current.trimmed("FlagMetaConta") == "S" && m_linkedAccounts) {
        const QString plano = m_current.trimmed("PlanoContas");
        require("SELECT Nome FROM Planos WHERE Planos.Empresa = ? AND Planos.Codigo = ?", {e, plano},
                " Erro - Código do Plano de Contas não cadastrado na retaguarda: " + plano);
        const QString fornec = m_current.trimmed("ContaFornec"), cliente = m_current.trimmed("ContaCliente");
        const QString contas = "SELECT Codigo, Nome, Tipo, Seq FROM Contas WHERE Contas.Empresa = ? AND "
                               "Contas.Plano = ? AND Contas.Tradutor = ?";
        require(contas, {e, plano, fornec},
                " Erro - Código da Conta do fornecedor não cadastrado na retaguarda: " + fornec);
        require(contas, {e, plano, cliente},
                " Erro - Código da Conta do Cliente não cadastrado na retaguarda: " + cliente);
    }
    const QString cat = m_current.trimmed("CatCredito"), terr = m_current.trimmed("TerrVenda");
    require("SELECT Codigo FROM CatCredito WHERE Codigo = ?", {cat},
            " Erro - Código da Categoria de Credito não cadastrado na  Empresa da retaguarda:  " + cat);
    require("SELECT Codigo FROM Regioes WHERE Codigo = ?", {terr},
            " Erro - Código do Territorio de Vendas não cadastrado na  Empresa da retaguarda:  " + terr);
    auto tax = [&](const char* kind, const QString& code, QVariantMap& row, const QString& message) {
        const auto found =
            knownRow("SELECT Codigo, TipoImposto, Aliquota, PerCredbase, PercAgregado, TotalECF, "
                     "QuadroNF, FlagSomaNota, FlagCredDeb, FlagSomaRed, PercAproveitamento, "
                     "Esquemalf FROM impostos WHERE TipoImposto = ? AND Codigo = ?",
                     {QString(kind), code});
        row = found.value_or(QVariantMap());
        if (!found) {
            add(message + code);
            ok = false;
        }
    };
    tax("PIS", m_current.trimmed("CodImpostoPis"), m_pis,
        " Erro - Código do Imposto PIS não cadastrado na  Empresa da retaguarda:  ");
    tax("COF", m_current.trimmed("CodImpostoCofins"), m_cofins,
        " Erro - Código do Imposto COFINS não cadastrado na  Empresa da retaguarda:  ");
    return ok;
}

void TdtmCvPrincipal::step(const QString& name, const QString& failureMessage,
                           const std::function<void()>& body) {
    try {
        if (m_beforeStep) m_beforeStep(name);
        body();
    } catch (const common::Error& e) {
        add(failureMessage);
        throw StepFailed{e.message()};
    }
}

QString TdtmCvPrincipal::nextCode(const QString& maxQuery, const QString& existsQuery) {
    QSqlQuery q = exec(m_bo, maxQuery, {empresa()});
    const QString highest = q.next() ? q.value(0).toString() : QString();
    q.finish();
    const QString code = ProximoCodigo(highest, [&](const QString& candidate) {
        return hasRow(m_bo, existsQuery, {empresa(), candidate});
    });
    if (code.isEmpty())
        throw data::DataError(QString("Nenhum código livre depois de %1.").arg(highest.trimmed()));
    return code;
}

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

void TdtmCvPrincipal::GravaFornecedor() {
    step("GravaFornecedor", {}, [] {});
    const QString e = empresa(), inscEst = s("ENT_Insc_est_produtor");
    // The message names the counterpart code current when the statement failed.
    auto run = [&](const char* head, const std::function<void()>& body,
                   const QString& tail = " (Não foi atualizado)") {
        try {
            body();
        } catch (const common::Error& err) {
            add(head + m_counterpart + "/" + m_noteKey + " - " + tail);
            throw StepFailed{err.message()};
        }
    };
    const char* failure = " Erro Grav Fornecedor(Nota): ";
    bool exempt = false, found = false;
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
    if (!found) {
        run(failure, [&] {
            m_counterpart = nextCode("SELECT MAX(Codigo) AS CodigoFornecedor FROM Fornecedores WHERE "
                                     "Fornecedores.Empresa = ?",
                                     "SELECT Codigo FROM Fornecedores WHERE Empresa = ? AND Codigo = ?");
            const QString today = ymd(m_clock.today());
            const QString nome = s("ENT_Nom_produtor");
            write(
                "INSERT INTO Fornecedores (Empresa, Codigo, Nome, NomeReduzido, CNPJ, InscEst, Endereco, "
                "Bairro, "
                "Cidade, Estado, Pais, RegiaoVendas, Holding, CategCredito, RegiaoFiscal, GrupoImpostos, "
                "GrupoPrecos, Comprador, Compras, DiasAtraso, UltimaCompra, MorAtraso, Pessoa, Estatus, "
                "Tipo, "
                "Datta, DattaInclusao, XComissao, Edicao, CodigoMunicipio, Operador) VALUES (?, ?, ?, ?, ?, "
                "?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {e,
                 m_counterpart,
                 cleaned(nome, 40),
                 cleaned(nome, 15),
                 fitText(s("ENT_CIC_PRODUTOR"), 14),
                 inscEst,
                 cleaned(s("ENT_End_produtor"), 30),
                 cleaned(s("ENT_End_produtor_bairro"), 15),
                 cleaned(s("ENT_Nom_munic_produtor"), 20),
                 s("ENT_Cod_uf_produtor"),
                 "BRASIL",
                 m_current.value("TerrVenda"),
                 m_counterpart,
                 m_current.value("CatCredito"),
                 m_current.value("TerrVenda"),
                 s("ENT_Tipo_pess_produtor").trimmed() == "F" ? m_current.value("GrImpostoPF")
                                                              : m_current.value("GrImpostoPJ"),
                 "PC11",
                 m_current.value("Comprador"),
                 1,
                 0,
                 ymd(m_datNfe),
                 0.0,
                 s("ENT_Tipo_pess_produtor"),
                 m_modeloNF == "Montelavra" ? "I" : "A",
                 "1",
                 today,
                 today,
                 1.0,
                 edicao(),
                 s("COD_MUNICIPIO").trimmed(),
                 operador()});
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
    run(" Erro Grav Cliente(Nota): " + m_counterpart + "/" + m_noteKey + " - " + " (Não foi atualizado)",
        [&] {
            QSqlQuery q =
                exec(m_bo, "SELECT Codigo FROM Clientes WHERE Empresa = ? AND CNPJ = ?", {e, m_cnpj});
            if (q.next()) {
                m_counterpart = q.value(0).toString().trimmed();
                return;
            }
            q.finish();
            m_counterpart =
                nextCode("SELECT MAX(Codigo) AS CodigoCliente FROM Clientes WHERE Clientes.Empresa = ?",
                         "SELECT Codigo FROM Clientes WHERE Empresa = ? AND Codigo = ?");
            const QString today = ymd(m_clock.today());
            const QString nome = s("ENT_Nom_produtor");
            write(
                "INSERT INTO Clientes (Empresa, Codigo, Nome, NomeReduzido, Cnpj, InscEst, Endereco, "
                "Bairro, Cidade, "
                "Estado, Pais, RegiaoVendas, Holding, CategCredito, RegiaoFiscal, GrupoImpostos, "
                "GrupoPrecos, "
                "Vendedor, Portador, Compras, DiasAtraso, UltimaCompra, MorAtraso, Pessoa, Estatus, Tipo, "
                "Datta, "
                "DattaInclusao, XComissao, Edicao, Operador) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {e,
                 m_counterpart,
                 nome,
                 fitText(nome, 15),
                 fitText(s("ENT_CIC_PRODUTOR"), 40),
                 s("ENT_Insc_est_produtor"),
                 fitText(s("ENT_End_produtor"), 30),
                 fitText(s("ENT_End_produtor_bairro"), 15),
                 fitText(s("ENT_Nom_munic_produtor"), 20),
                 s("ENT_Cod_uf_produtor"),
                 "BRASIL",
                 m_current.value("TerrVenda"),
                 m_counterpart,
                 m_current.value("CatCredito"),
                 m_current.value("TerrVenda"),
                 "IM11",
                 "PC11",
                 m_current.value("Vendedor"),
                 m_current.value("Portador"),
                 1,
                 0,
                 ymd(m_datNfe),
                 0.0,
                 s("ENT_Tipo_pess_produtor"),
                 "A",
                 "1",
                 today,
                 today,
                 0.0,
                 edicao(),
                 operador()});
        });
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

void TdtmCvPrincipal::GravaNota() {
    step("GravaNota", m_noteKey + " Erro Nota - MV - Não foi atualizado", [&] {
        const Currency vlrTotal = cents(v("NFE_Vlr_Total"));
        const Currency inss = exact(v("NFE_Vlr_inss"));
        QStringList obs;
        for (int i = 1; i <= 5; ++i)
            obs << s(QString("NFE_Obs%1").arg(i)).trimmed();
        // The metering difference of the models that post ICMS on the metering value.
        const Currency q = exact(v("NFE_Qtd_m3")), base = exact(v("NFE_Vr_base_iocms"));
        const Currency metering =
            q > Currency() ? product(q, exact(v("NFE_Vlr_m3"))) : (base > Currency() ? base : Currency());
        const bool difference = (m_modeloNF == "Quintaro" || m_modeloNF == "N.Varzena -Qui") &&
                                exact(v("NFE_Vlr_icms")) > Currency() && base < metering &&
                                s("NFE_CFOP").trimmed() == "2.101";
        const QString own = m_fato == "EF" ? s("ENT_NRO_NF_AVULSA").trimmed() : QString::number(m_nroNfe);
        const QString date = ymd(m_datNfe);
        const QString serie = m_current.value("Serie").trimmed();
        write("INSERT INTO MV (Seq, Empresa, Fato, Filial, Serie, Numero, FormaNegociacao, DattaEmissao, "
              "DattaSaida, "
              "DattaChegada, DattaDigitacao, Estatus, CPG, Valor, VrMercadoria, CFOP, CFOPDescricao, "
              "Destinacao, "
              "TipoNota, LocalFat, DescontoValor, DescontoCalc, Natureza, CIFOB, Razao, RazaoPositiva, "
              "RazaoNegativa, FlagEmissao, Padrao, Transacao, Texto, VrServico, Comissaovr, Comissaoperc, "
              "Deducoes, Descontoperc, despesadentro, despesafora, tic, textoobserv, textofiscal, Edicao, "
              "Operador, SUBSERIE, ESPECIENOTA, CodMunicPrestServ, SubstitutoTributario, ProtocoloNFe, "
              "NfeFinalidade, AutorizacaoNFe) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {m_noteKey,
               empresa(),
               m_fato,
               filial(),
               serie,
               trimRight(QString::number(m_nroNfe)),
               m_current.value("FormaNeg"),
               date,
               date,
               date,
               date,
               "N",
               m_current.value("CondPagto"),
               amount(vlrTotal),
               amount(vlrTotal),
               m_cfop,
               m_cfopNome,
               "I",
               m_fato == "SC" ? "S" : "N",
               filial(),
               0.0,
               0.0,
               m_natureza,
               "F",
               1,
               1,
               1,
               "P",
               "X",
               m_noteKey,
               "111111",
               0.0,
               0.0,
               0.0,
               0.0,
               0.0,
               0.0,
               amount(inss > Currency() ? cents(inss) : Currency()),
               m_current.value("Tic"),
               LimpaTexto(obs.join(' ')),
               LimpaTexto(difference ? "DIFERENCA DE PRECO DE METRAGEM " : " "),
               m_clock.today().toString("yyyyMMdd") + "@@" + fitText(own, 6).rightJustified(6, '0'),
               operador(),
               "   ",
               "NFE",
               s("COD_MUNICIPIO").trimmed().rightJustified(7, '0'),
               " ",
               s("NFE_PROTOCOLO").trimmed(),
               s("TIPO_COMPLEMENTO_NFE").trimmed() == "N" ? "1" : "2",
               v("AutorizacaoNFe").toLongLong()});
    });
    add("NF: " + m_serieNF + "/" + QString::number(m_nroNfe) + " (Nota enviada com Sucesso)");
}

void TdtmCvPrincipal::GravaItem() {
    step("GravaItem", " Erro Item Nota : " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
        const QString code = s("ENT_Cod_Produto").trimmed();
        QSqlQuery p = exec(
            m_bo, "SELECT Seq, CSTEntrada, Peso, Volume, Grupo, Nome, Unidade FROM Produtos WHERE Codigo = ?",
            {code});
        QVariantList product;
        if (!p.next()) {
            p = exec(
                m_bo,
                "SELECT P.Seq, P.CSTEntrada, P.Peso, P.Volume, P.Grupo, P.Nome, P.Unidade FROM Produtos P, "
                "Alternativos A WHERE A.Codigo = ? AND A.SeqProduto = P.Seq",
                {code});
            if (!p.next()) p = QSqlQuery();
        }
        if (p.isActive() && p.isValid())
            for (int i = 0; i < 7; ++i)
                product << p.value(i);
        else
            product = QVariantList(7);
        p.finish();
        QString nome = product[5].toString();
        nome.replace('\'', ' ').replace('"', ' ').replace('`', ' ');
        const Currency q = exact(v("NFE_Qtd_m3")), vm = cents(v("NFE_Vlr_m3"));
        write(
            "INSERT INTO MVItens (Seq, SeqNota, Item, SeqProduto, Alternativo, Nome, Unidade, Proporcao, "
            "Quantidade, PrecoUnit, Valor, Bonificacao, CST, Grupo, CFOP, Destinacao, Propriedade, "
            "DescontoValor, "
            "DescontoCalc, PrecoUnitTabela, Empresa, Filial, Peso, Volume, Descontoperc, customedioanterior, "
            "customedioatual, Custo, CustoVenda, Edicao, Operador, NomeExtra, Texto) VALUES (?, ?, ?, ?, ?, "
            "?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {m_noteKey,
             m_noteKey,
             1,
             product[0],
             s("ENT_Cod_Produto"),
             trimRight(nome),
             product[6].toString(),
             1.0,
             amount(q != Currency() ? cents(q) : Currency::fromUnits(1)),
             amount(vm),
             amount(cents(v("NFE_Vlr_Total"))),
             "N",
             product[1].toString(),
             product[4].toString(),
             m_cfop,
             "I",
             "P",
             0.0,
             0.0,
             amount(vm),
             empresa(),
             filial(),
             amount(cents(v("ENT_Qtd_Kg_Carga"))),
             amount(cents(q)),
             0.0,
             amount(vm),
             amount(vm),
             amount(vm),
             amount(vm),
             edicao(),
             operador(),
             " ",
             " "});
    });
}

void TdtmCvPrincipal::GravaImpostos() {
    const Currency V = operationValue();
    const Currency I = exact(v("NFE_Vlr_icms")), B = exact(v("NFE_Vr_base_iocms")),
                   A = exact(v("ENT_VLR_NF_AVULSA")), T = exact(v("NFE_Vlr_Total")),
                   Q = exact(v("NFE_Qtd_m3"));
    const Currency zero;
    const QString cfop = s("NFE_CFOP").trimmed();
    const QString quadro = m_current.value("QuadroLF");
    struct Tax {
        QString seq, imposto;
        Currency vrBase, valor, aliquota, percRedBase, vrRedBase, percAgregado;
        QString quadroNF, somaNota = "N", credDeb, somaRed = "N", esquema = "LF32", cst = "001";
    };
    auto writeTax = [&](const Tax& t, const QString& message) {
        step("GravaImpostos", message + m_noteKey + " - " + " (Não foi atualizado)", [&] {
            write(
                "INSERT INTO MVImpostos (Seq, SeqItem, Imposto, CFOP, VrBase, Valor, Aliquota, PercRedBase, "
                "PercAgregado, TotalECF, QuadroNF, FlagSomaNota, FlagCredDeb, FlagSomaRed, VrRedBase, "
                "VrAgregado, "
                "VrRedImposto, Empresa, EsquemaLF, PercAproveitamento, Edicao, Operador, Filtro, "
                "ModalidadeBC, CST, "
                "STFlagDevido) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?)",
                {t.seq,
                 m_noteKey,
                 t.imposto,
                 m_cfop,
                 amount(cents(t.vrBase)),
                 amount(cents(t.valor)),
                 amount(cents(t.aliquota)),
                 amount(cents(t.percRedBase)),
                 amount(cents(t.percAgregado)),
                 0.0,
                 t.quadroNF,
                 t.somaNota,
                 t.credDeb,
                 t.somaRed,
                 amount(cents(t.vrRedBase)),
                 0.0,
                 0.0,
                 empresa(),
                 t.esquema,
                 100.0,
                 edicao(),
                 operador(),
                 " ",
                 "3",
                 t.cst,
                 "N"});
        });
    };
    Tax ipi;
    ipi.seq = m_noteKey + "1";
    ipi.imposto = "IPI";
    ipi.vrBase = V;
    ipi.quadroNF = quadro;
    ipi.credDeb = "D";
    ipi.esquema = "LF32";
    ipi.cst = "002";
    writeTax(ipi, " Erro Impostos  IPI Nota : ");

    QString icmsSeq = m_noteKey + "2";
    if (s("ENT_Tipo_pess_produtor").trimmed() == "J") {
        auto contribution = [&](const QVariantMap& row, const char* name, const QString& seq) {
            Tax t;
            t.seq = seq;
            t.imposto = name;
            t.vrBase = V;
            t.aliquota = exact(row.value("aliquota"));
            t.valor = percentOf(t.aliquota, V);
            t.percAgregado = exact(row.value("percagregado"));
            t.quadroNF = row.value("quadronf").toString();
            t.somaNota = row.value("flagsomanota").toString();
            t.credDeb = row.value("flagcreddeb").toString();
            t.somaRed = row.value("flagsomared").toString();
            t.esquema = row.value("esquemalf").toString();
            t.cst = "001";
            return t;
        };
        writeTax(contribution(m_pis, "PIS", m_noteKey + "2"), " Erro Impostos  PIS Nota : ");
        writeTax(contribution(m_cofins, "COF", m_noteKey + "3"), " Erro Impostos  COFINS Nota : ");
        icmsSeq = m_noteKey + "4";
    }

    const IcmsEntry entry = icmsEntryOf({m_modeloNF, cfop, V, I, B, A, T, Q});
    Tax icms;
    icms.cst = entry.cst;
    icms.vrBase = entry.base;
    icms.valor = entry.value;
    icms.aliquota = entry.rate;
    icms.vrRedBase = entry.reducedBase;
    icms.percRedBase = entry.reducedPercent;
    icms.esquema = entry.scheme;
    icms.credDeb = entry.creditDebit;
    icms.seq = icmsSeq;
    icms.imposto = "ICMS";
    icms.quadroNF = quadro;
    icms.somaNota = "N";
    icms.somaRed = "N";
    writeTax(icms, " Erro Impostos (LF01 com icms )  : ");

    const Currency inss = exact(v("NFE_Vlr_inss"));
    if (inss > zero)
        step("GravaImpostos", " Erro Deduções PREV Nota : " + m_noteKey + " - " + " (Não foi atualizado)",
             [&] {
                 write("INSERT INTO MVDeducoes (Seqnota, Tipo, Valor, Operacao, Edicao, Operador) VALUES (?, "
                       "?, ?, ?, ?, ?)",
                       {m_noteKey, "PREV", amount(cents(inss)), "-", edicao(), operador()});
             });
}

void TdtmCvPrincipal::GravaMVClientes() {
    step("GravaMVClientes", " Erro MVClientes (Nota): " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
        write("INSERT INTO MVClientes (SeqNota, Cliente, Vendedor, Empresa, Edicao, Operador) VALUES (?, ?, "
              "?, ?, ?, ?)",
              {m_noteKey, m_counterpart, m_current.value("Vendedor"), empresa(), edicao(), operador()});
    });
}

void TdtmCvPrincipal::GravaMVFornec() {
    step("GravaMVFornec", " Erro MVFornec (Nota): " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
        write(
            "INSERT INTO MVFornec (SeqNota, Fornecedor, Comprador, Empresa, Edicao, Operador) VALUES (?, ?, "
            "?, ?, ?, ?)",
            {m_noteKey, m_counterpart, m_current.value("Comprador"), empresa(), edicao(), operador()});
    });
}

void TdtmCvPrincipal::GravaContaPagar() {
    step("GravaContaPagar", " Erro CPagar Nota : " + m_noteKey + " - " + "(Não foi atualizado)", [&] {
        qint64 numero = m_nroNfe;
        if (m_current.trimmed("NumIitIgualNF") != "1") {
            QSqlQuery q = exec(m_bo, "SELECT MAX(Numero) AS Numero FROM CPagar");
            numero = (q.next() ? q.value(0).toLongLong() : 0) + 1;
        }
        const QDate due = data::fromDbDateTime(v("NFE_Data_Vencto")).date();
        const QString venc = ymd(due.isValid() ? due : m_datNfe);
        const QVariant valor = amount(cents(v("NFE_Vlr_Total")));
        write(
            "INSERT INTO CPagar (Seq, Empresa, Filial, Numero, Parcela, Fornecedor, Portador, Comprador, "
            "Especie, "
            "Natureza, SeqNota, Situacao, Motivo, Posicao, DattaVenc, Valor, VrPago, VrCancelado, "
            "VrDesconto, "
            "VrAcrescimo, VrVariacao, Comissao, NumExterno, Documento, DescIncond, TaxaPermanencia, "
            "DiasPermanencia, TaxaAdminist, FlagEmitido, Tic, Bordero, Transacao, TransacaoReneg, Padrao, "
            "Texto, "
            "Liberacao, LiberacaoOperador, Edicao, Operador, DattaEmissao, FORMAREAJUSTE, DATTAPROPOSTA, "
            "VRPROPOSTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {m_noteKey,
             empresa(),
             filial(),
             numero,
             fitText(m_current.value("Parcela").trimmed(), 3),
             m_counterpart,
             m_current.value("Portador"),
             m_current.value("Comprador"),
             "P",
             m_natureza,
             m_noteKey,
             "A",
             "A",
             "P",
             venc,
             valor,
             0.0,
             0.0,
             0.0,
             0.0,
             0.0,
             0.0,
             " ",
             " ",
             0.0,
             0.0,
             0,
             0.0,
             "S",
             m_current.value("Tic"),
             " ",
             m_noteKey,
             " ",
             "X",
             "CONTA A PAGAR GERADA PELO CARVAO",
             "S",
             operador(),
             edicao(),
             operador(),
             ymd(m_datNfe),
             "NN",
             venc,
             valor});
    });
}

void TdtmCvPrincipal::GravaTransporte() {
    step("GravaTransporte", " Erro Transportador Nota : " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
        const QString pais = s("ENT_END_PAIS_MOTORISTA").trimmed();
        write("INSERT INTO MVTRANSP (SEQNOTA, CODIGO, NOME, PLACA, ENDERECO, MUNICIPIO, ESTADO, PAIS, VIA, "
              "TIPO, "
              "FRETE, PESOLIQUIDO, PESOBRUTO, EMPRESA, EDICAO, OPERADOR, CONHECIMENTO, CNPJ, INSCRICAO) "
              "VALUES (?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {m_noteKey, m_current.value("Transportador"), fitText(s("ENT_NOM_MOTORISTA").trimmed(), 27),
               s("ENT_NRO_PLACA").trimmed(), fitText(s("ENT_END_MOTORISTA"), 27),
               fitText(s("ENT_NUN_MOTORISTA"), 15), s("ENT_UF_MOTORISTA"),
               pais.isEmpty() ? QString("BRASIL") : s("ENT_END_PAIS_MOTORISTA"), "R",
               m_fato == "SC" ? "P" : "T", amount(cents(v("Vlr_frete"))),
               amount(cents(v("ENT_Qtd_Kg_Carga"))), amount(cents(v("ENT_QTD_KG_BRUTO"))), empresa(),
               edicao(), operador(), QString(""), s("ENT_CGCCPF_MOTORISTA").trimmed(),
               s("ENT_INC_EST_MOTORISTA").trimmed()});
    });
}

void TdtmCvPrincipal::GravaMotoristaVRC() {
    if (v("REC_NumVRC").isNull() || v("REC_NumVRC").toLongLong() < 1) return;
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
             driver = nextCode("SELECT MAX(CODIGO) AS CODIGO FROM MOTORISTAS WHERE EMPRESA = ?",
                               "SELECT CODIGO FROM MOTORISTAS WHERE EMPRESA = ? AND CODIGO = ?")
                          .left(6);
             const QString nome = fitText(s("REC_Nome").trimmed(), 40);
             write("INSERT INTO MOTORISTAS (EMPRESA, CODIGO, NOME, APELIDO, CPF, ENDERECO, CIDADE, ESTADO, "
                   "PAIS, "
                   "FORNECEDOR, ESTATUS, CARTEIRAUF, EDICAO, OPERADOR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?)",
                   {empresa(), driver, nome, fitText(nome, 15), taxpayer, fitText(s("REC_Endereco"), 40),
                    fitText(s("REC_Cidade"), 35), s("ENT_UF_MOTORISTA"), pais, m_counterpart, "A",
                    s("ENT_UF_MOTORISTA"), edicao(), operador()});
         });
    step(
        "GravaMotoristaVRC", " Erro lançamento VRC. Nota : " + m_noteKey + " - " + " (Não foi atualizado)",
        [&] {
            write(
                "INSERT INTO GusaCustoVRC (EmpresaVRC, FilialVRC, NumVRC, SEQNOTA, Empresa, Siderurgica, "
                "QuantidadeSacaria, QuantidadeGranel, QuantidadeTotal, Forno, Umidade, Densidade, Essencia, "
                "Silo, "
                "Processo, Fazenda, CodEncarregado, CodMetreiro, HoraChegada, HoraSaida, HoraInicioDescarga, "
                "Motorista, Edicao, Operador) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, "
                "?, ?)",
                {empresa(),
                 filial(),
                 v("REC_NumVRC").toLongLong(),
                 m_noteKey,
                 empresa(),
                 filial(),
                 amount(cents(v("REC_QuantidadeSacaria"))),
                 amount(cents(v("REC_QuantidadeGranel"))),
                 amount(cents(v("REC_Volume"))),
                 nullIfBlank(s("REC_Forno")),
                 amount(cents(v("REC_Umidade"))),
                 amount(cents(v("REC_Densidade"))),
                 s("ENT_DES_CLASSE").trimmed(),
                 s("REC_Silo").trimmed(),
                 QVariant(QMetaType(QMetaType::QString)),
                 s("REC_Fazenda").trimmed(),
                 nullIfBlank(s("REC_CodEncarregado")),
                 nullIfBlank(s("REC_CodMetreiro")),
                 s("REC_HoraChegada").trimmed(),
                 s("REC_HoraSaida").trimmed(),
                 s("REC_HoraInicioDescarga").trimmed(),
                 driver,
                 edicao(),
                 operador()});
        });
}

void TdtmCvPrincipal::GravaDiario(const QString& operacao, const QString& chave,
                                  const QString& operadorText) {
    if (m_beforeStep) m_beforeStep("GravaDiario");
    // A savepoint keeps the invoice's transaction usable after a key violation (PostgreSQL aborts it).
    const bool savepoints = data::dialectOf(m_bo) != data::Dialect::Odbc;
    for (int attempt = 0;; ++attempt) {
        QString seq;
        try {
            QSqlQuery q = exec(m_bo, "SELECT MAX(Seq) AS maiorseq FROM Diario WHERE Empresa = ? AND Seq < ?",
                               {empresa(), "A"});
            const QString highest = q.next() ? q.value(0).toString().left(12).trimmed() : QString();
            q.finish();
            seq = QString::number(highest.isEmpty() ? 1 : highest.toLongLong() + 1).rightJustified(12, '0');
            const QDateTime now = m_clock.now();
            if (savepoints) exec(m_bo, "SAVEPOINT diario");
            write("INSERT INTO Diario (Seq, Empresa, Tela, Operacao, Registro, Edicao, Operador) VALUES (?, "
                  "?, ?, ?, "
                  "?, ?, ?)",
                  {seq, empresa(), "fmcv", operacao, chave,
                   now.toString("yyyyMMddHHmmss") +
                       QString::number(now.time().msec() / 10).rightJustified(2, '0'),
                   operadorText});
            if (savepoints) exec(m_bo, "RELEASE SAVEPOINT diario");
            return;
        } catch (const common::Error& e) {
            if (savepoints) {
                try {
                    exec(m_bo, "ROLLBACK TO SAVEPOINT diario");
                } catch (const common::Error&) {
                }
            }
            // Another writer took the number: read the highest again.
            if (isKeyViolation(e.message()) && attempt < 1000) continue;
            add(" Erro (Log): " + seq + " - " + " (Não foi atualizado)");
            throw StepFailed{e.message()};
        }
    }
}

bool TdtmCvPrincipal::MarcaExportada() {
    // Only the posted invoice: its number, kind and series.
    try {
        exec(m_company,
             "UPDATE nfe SET Dat_exportacao = ? WHERE Nro_nfe = ? AND Fato = ? AND COALESCE(Serie, '') = "
             "COALESCE(?, '') AND Dat_exportacao IS NULL",
             {m_clock.today().startOfDay(), m_nroNfe, v("NFE_Fato"), v("NFE_Serie")});
        return true;
    } catch (const common::Error&) {
        add(" Erro (Log): " + QString::number(m_nroNfe) + " - " +
            " (Não foi possível atualizar data de exportação ");
        return false;
    }
}

void TdtmCvPrincipal::RegistraFalha(const QString& message) {
    const QDir dir(m_installDir);
    // Each file is replaced whole or not at all: a full disk keeps the history it had.
    auto writeSafely = [&](const QString& name, const QString& text) {
        try {
            data::OutputFile file(dir.filePath(name));
            file.write(common::encodeText(text, common::TextEncoding::Cp1252));
            file.commit();
        } catch (const data::DataError& e) {
            add(e.message());
        }
    };
    auto readLines = [&](const QString& name, QStringList* lines) {
        QFile file(dir.filePath(name));
        if (!file.exists()) return true;
        // Never opened when it is a database under another name: closing it would drop SQLite's locks.
        try {
            data::refuseInstallationFiles(file.fileName());
        } catch (const data::DataError& e) {
            add(e.message());
            return false;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            add(QString("Não foi possível ler %1: %2").arg(file.fileName(), file.errorString()));
            return false;
        }
        *lines = common::decodeText(file.readAll(), common::TextEncoding::Cp1252).split("\r\n");
        return true;
    };
    QStringList old;
    if (readLines(kFailedNotesFile, &old)) {
        QStringList keys;
        for (const QString& line : old)
            if (!line.trimmed().isEmpty() && line != m_noteKey) keys << line;
        keys << m_noteKey;
        writeSafely(kFailedNotesFile, keys.join("\r\n") + "\r\n");
    }
    QStringList log;
    if (readLines(kFailureLogFile, &log)) {
        while (!log.isEmpty() && log.last().isEmpty())
            log.removeLast();
        log << m_clock.now().toString("dd/MM/yyyy HH:mm:ss ") + m_noteKey + message;
        writeSafely(kFailureLogFile, log.join("\r\n") + "\r\n");
    }
}

bool TdtmCvPrincipal::connectionAlive() {
    try {
        exec(m_bo, "SELECT COUNT(*) FROM Empresas");
        return true;
    } catch (const common::Error&) {
        return false;
    }
}

namespace {

// One posting run per company at a time: an exclusive flock on a file of the installation folder, held
// while the run lasts. The lock belongs to its open file, so it does not depend on other descriptors of
// the process and goes with the process whatever way it ends.
class RunLock {
  public:
    explicit RunLock(const QString& path) {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            m_problem =
                QString("Não foi possível criar %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) m_problem = kAnotherRun;
    }
    ~RunLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    const QString& problem() const { return m_problem; }

  private:
    int m_fd = -1;
    QString m_problem;
};

// A note's transaction on the back office, with its locks taken at the start: a SQLite file's write lock
// (BEGIN IMMEDIATE), on PostgreSQL a lock of the company's postings. Two posting programs then take
// turns note by note, each waiting at most the connection's bounded lock wait.
class NoteTransaction {
  public:
    NoteTransaction(QSqlDatabase db, const QString& company) : m_db(std::move(db)) {
        const data::Dialect dialect = data::dialectOf(m_db);
        m_manual = dialect == data::Dialect::SQLite;
        if (m_manual) {
            exec(m_db, "BEGIN IMMEDIATE");
            return;
        }
        if (!m_db.transaction()) throw data::DataError(data::describeDatabaseError(m_db, m_db.lastError()));
        if (dialect == data::Dialect::PostgreSQL) {
            try {
                exec(m_db, "SELECT pg_advisory_xact_lock(hashtext(?))", {"brasalis-posting-" + company});
            } catch (...) {
                m_db.rollback();
                throw;
            }
        }
    }
    ~NoteTransaction() {
        if (m_done) return;
        if (m_manual)
            QSqlQuery(m_db).exec("ROLLBACK");
        else
            m_db.rollback();
    }
    NoteTransaction(const NoteTransaction&) = delete;
    NoteTransaction& operator=(const NoteTransaction&) = delete;
    void commit() {
        if (m_manual)
            exec(m_db, "COMMIT");
        else if (!m_db.commit())
            throw data::DataError(data::describeDatabaseError(m_db, m_db.lastError()));
        m_done = true;
    }

  private:
    QSqlDatabase m_db;
    bool m_manual = false, m_done = false;
};

} // namespace

PostingResult TdtmCvPrincipal::ExportaNotas() {
    PostingResult result;
    // The lock names the company by its database, so a window and a command line of one installation
    // meet on it.
    const QByteArray identity =
        QCryptographicHash::hash(data::databaseAddress(m_company).toUtf8(), QCryptographicHash::Sha1).toHex();
    const RunLock lock(QDir(m_installDir).filePath(QString("ComCarvaoKorda-%1.lock").arg(identity.left(12))));
    result.refusal = lock.problem();
    if (result.refusal.isEmpty()) result.refusal = readOnlyCompany();
    if (!result.refusal.isEmpty()) {
        add(result.refusal);
        result.stopped = true;
        return result;
    }
    m_known.clear();
    result.selected = countSelection();
    if (m_progress) m_progress(0, result.selected);
    int done = 0;
    QList<QVariantMap> page;
    qint64 lastNumber = 0, lastId = 0;
    for (bool first = true; readPage(page, first, lastNumber, lastId); first = false) {
        for (const QVariantMap& row : std::as_const(page)) {
            m_row = row;
            lastNumber = v("NFE_Nro_nfe").toLongLong();
            lastId = v("nfe_row").toLongLong();
            keepInvoiceValues();
            QString found;
            if (alreadyPosted(&found)) {
                // Our own note whose export mark was lost after the commit: mark it now; any other is left.
                if (found == m_noteKey && MarcaExportada())
                    ++result.posted;
                else
                    ++result.skipped;
            } else if (!ValidaNota()) {
                RegistraFalha(m_messages.isEmpty() ? QString() : m_messages.last());
                add(" Erro Notas: " + m_noteKey + " - " + " (Não foi atualizado)");
                result.stopped = true;
                return result;
            } else {
                QString failure;
                try {
                    NoteTransaction transaction(m_bo, empresa());
                    try {
                        GravaEstado();
                        if (m_fato == "SC")
                            GravaCliente();
                        else
                            GravaFornecedor();
                        GravaMunicipio();
                        GravaNota();
                        GravaItem();
                        GravaImpostos();
                        if (m_fato == "SC") {
                            GravaMVClientes();
                        } else {
                            GravaMVFornec();
                            GravaContaPagar();
                        }
                        GravaTransporte();
                        GravaMotoristaVRC();
                        GravaDiario("INCL", m_noteKey, operador());
                    } catch (const StepFailed& e) {
                        failure = e.databaseMessage;
                    }
                    if (failure.isEmpty()) transaction.commit();
                } catch (const common::Error& e) {
                    // The transaction would not begin or commit: nothing of the note stays.
                    failure = e.message();
                }
                if (!failure.isEmpty()) {
                    const QString line = m_noteKey + "Erro Nota - Não foi atualizada" + failure;
                    add(line);
                    RegistraFalha(line);
                    ++result.failed;
                    if (!connectionAlive()) {
                        add("Conexão com a retaguarda perdida; processamento interrompido.");
                        result.stopped = true;
                        return result;
                    }
                } else if (MarcaExportada()) {
                    ++result.posted;
                } else {
                    // Posted but not marked: the next run finds the note and marks it.
                    RegistraFalha(" Erro (Log): " + QString::number(m_nroNfe));
                    ++result.failed;
                }
            }
            if (m_progress) m_progress(++done, result.selected);
        }
    }
    add(kEndOfRun);
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Undo

std::optional<FoundInvoice> TdtmCvPrincipal::findInvoice(const QString& fato, const QString& number) {
    bool ok = false;
    const qint64 n = number.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    QSqlQuery q =
        exec(m_company,
             "SELECT Fato, Nro_nfe, Dat_nfe, Dat_exportacao, Serie, Vlr_Total FROM nfe WHERE Nro_nfe = ? "
             "AND Fato = ? ORDER BY Dat_nfe DESC",
             {n, fato});
    if (!q.next()) return std::nullopt;
    FoundInvoice f;
    f.fato = q.value(0).toString().trimmed();
    f.nroNfe = q.value(1).toLongLong();
    f.datNfe = data::fromDbDateTime(q.value(2)).date();
    f.datExportacao = data::fromDbDateTime(q.value(3)).date();
    f.serieValue = q.value(4);
    f.serie = q.value(4).toString();
    f.vlrTotal = q.value(5).toDouble();
    return f;
}

bool TdtmCvPrincipal::clearExportMark(const FoundInvoice& invoice) {
    try {
        exec(m_company,
             "UPDATE nfe SET Dat_exportacao = NULL WHERE Nro_nfe = ? AND Fato = ? AND COALESCE(Serie, '') = "
             "COALESCE(?, '')",
             {invoice.nroNfe, invoice.fato, invoice.serieValue});
        return true;
    } catch (const common::Error&) {
        return false;
    }
}

} // namespace brasalis::backoffice
