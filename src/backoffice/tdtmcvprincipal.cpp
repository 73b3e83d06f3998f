// The back-office connection, the module's shared steps, the settings checks and the undo. What a
// posting writes lives beside it: postingregisters.cpp, postingnote.cpp and postingrun.cpp.
#include "backoffice/tdtmcvprincipal.h"

#include "backoffice/amounts.h"
#include "backoffice/postingsupport.h"
#include "backoffice/schema.h"
#include "common/currency.h"
#include "data/database.h"
#include "platform/clock.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace brasalis::backoffice {

using common::Currency;
using data::exec;

namespace {

// The length of every text column of the back office, by lower-case table and column.
const QHash<QString, QHash<QString, int>>& columnLengths() {
    // Built once from backOfficeSchema() on first use. Only text columns are kept, so a table or
    // column missing here means write() knows no length for it.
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
    // Captures the table name and the parenthesised column list of an INSERT. The list ends at the
    // first ")".
    static const QRegularExpression insert("^\\s*INSERT\\s+INTO\\s+(\\w+)\\s*\\(([^)]*)\\)",
                                           QRegularExpression::CaseInsensitiveOption);
    // For an UPDATE, both the SET part and the WHERE part are captured. The lazy SET match stops
    // at the first " WHERE ", and DotMatchesEverythingOption lets a statement span lines.
    static const QRegularExpression update("^\\s*UPDATE\\s+(\\w+)\\s+SET\\s+(.*?)\\s+WHERE\\s+(.*)$",
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QStringList columns;
    if (const QRegularExpressionMatch m = insert.match(sql); m.hasMatch()) {
        // write() pairs the i-th bound value with the i-th name here, so any INSERT passed to it
        // must list one "?" per column, in the same order.
        for (const QString& c : m.captured(2).split(','))
            columns << c.trimmed();
        return {m.captured(1), columns};
    }
    if (const QRegularExpressionMatch m = update.match(sql); m.hasMatch()) {
        // Only "column = ?" assignments count, SET ones first and then WHERE ones, which is the
        // order their placeholders appear in. "SET Nome = ?, Edicao = ? WHERE Empresa = ? AND Seq
        // = ?" gives Nome, Edicao, Empresa, Seq, and a qualified "Contas.Empresa = ?" yields
        // Empresa.
        static const QRegularExpression assigned("(\\w+)\\s*=\\s*\\?");
        for (const QString& part : {m.captured(2), m.captured(3)})
            for (auto it = assigned.globalMatch(part); it.hasNext();)
                columns << it.next().captured(1);
        return {m.captured(1), columns};
    }
    // Any other statement gives no table and no columns, so write() finds no lengths and passes -1
    // for every text.
    return {};
}

} // namespace

// Splits an ODBC connection string into upper-cased keys and their values: "Driver={A;B};Database
// = f.db" gives DRIVER "A;B" and DATABASE "f.db". A later duplicate key replaces the earlier one,
// and text with no "=" left ends the scan.
QHash<QString, QString> odbcAttributes(const QString& connectionString) {
    QHash<QString, QString> attributes;
    const QString text = connectionString;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf('=', i);
        if (equals < 0) break;
        // Keys are trimmed and upper-cased, so "driver" and " DRIVER " are the same key.
        const QString key = text.mid(i, equals - i).trimmed().toUpper();
        QString value;
        i = equals + 1;
        // Spaces after the "=" are skipped so that a brace after "KEY= " still opens a braced
        // value.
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
            // Anything between the closing brace and the next ";" is dropped. A braced value with
            // no closing brace takes the rest of the text.
            const qsizetype semicolon = text.indexOf(';', i);
            i = semicolon < 0 ? text.size() : semicolon + 1;
        } else {
            const qsizetype semicolon = text.indexOf(';', i);
            const qsizetype end = semicolon < 0 ? text.size() : semicolon;
            // An unbraced value is trimmed and ends at the next ";" or at the end of the text. i
            // then lands past the ";", or one past the end, which stops the loop.
            value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        // A piece with an empty key, such as ";=x", is skipped.
        if (!key.isEmpty()) attributes.insert(key, value);
    }
    return attributes;
}

// Opens the named QODBC connection or throws DataError with a Portuguese message. On every failure
// after addDatabase, the handle is released and the connection name removed, so no half-open
// connection stays registered.
QSqlDatabase openBackOffice(const QString& dataSource, const QString& user, const QString& password,
                            const QString& connectionName) {
    QString source = dataSource.trimmed();
    if (source.isEmpty())
        throw data::DataError("A fonte de dados da retaguarda (DnsRetaguarda) não está configurada.");
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        throw data::DataError("O driver de banco de dados QODBC não está instalado.");
    const QHash<QString, QString> attributes = odbcAttributes(source);
    // The driver is recognised only by "sqlite" in its DRIVER attribute. A string naming just a
    // DSN skips the file check and the options below.
    if (attributes.value("DRIVER").contains("sqlite", Qt::CaseInsensitive)) {
        // The SQLite ODBC driver would create an empty file in its place.
        const QString file = attributes.value("DATABASE");
        // An empty DATABASE attribute is not checked here.
        if (!file.isEmpty() && !QFileInfo(file).isFile())
            throw data::DataError(
                QString("O arquivo da retaguarda não existe: %1. Verifique DnsRetaguarda na seção da empresa "
                        "do Carvao.INI.")
                    .arg(file));
        // The driver's own wait for another writer (100 s unless told) bounded like a server's.
        source += QString(";NoCreat=1;Timeout=%1").arg(kBackOfficeLockWaitSeconds * 1000);
    }
    // addDatabase would otherwise replace an existing connection of the same name with a
    // duplicate-connection warning.
    if (QSqlDatabase::contains(connectionName)) QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", connectionName);
    db.setDatabaseName(source);
    // Qt appends UID= and PWD= as they stand: braces keep a ';' inside the value.
    db.setUserName(data::odbcValue(user));
    db.setPassword(data::odbcValue(password));
    // Messages quote the masked form of the data source as it was given, without the options
    // appended above.
    const QString address = data::maskedDataSource(dataSource.trimmed());
    // hidden() replaces the password, in both its braced and raw forms, with "***" in any driver
    // text before that text reaches a message.
    auto hidden = [&](QString text) {
        for (const QString& secret : {data::odbcValue(password), password})
            if (!secret.isEmpty()) text.replace(secret, "***");
        return text;
    };
    if (!db.open()) {
        const QSqlError error = db.lastError();
        // The driver's own text is preferred to Qt's summary; both are trimmed.
        const QString text =
            hidden(error.databaseText().trimmed().isEmpty() ? error.text().trimmed()
                                                            : error.databaseText().trimmed());
        // The handle is released before removeDatabase, which otherwise warns that the connection
        // is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        static const QRegularExpression refused("authentication failed|password|senha|login failed|"
                                                "28P01|28000|not authorized|invalid authorization",
                                                QRegularExpression::CaseInsensitiveOption);
        // A refused login is told apart by matching the message or the native error code against
        // the listed words and codes. The message then points the user at the login keys instead
        // of quoting the driver text.
        if (refused.match(text).hasMatch() || refused.match(error.nativeErrorCode()).hasMatch())
            throw data::DataError(QString("A retaguarda %1 recusou o usuário ou a senha. Verifique "
                                          "UsuarioRetaguarda e SenhaRetaguarda na seção da empresa do "
                                          "Carvao.INI.")
                                      .arg(address));
        // Any other failure quotes the address and the driver text, or "sem resposta" when the
        // driver gave none.
        throw data::DataError(QString("Não foi possível conectar à retaguarda %1:\n%2")
                                  .arg(address, text.isEmpty() ? QString("sem resposta") : text));
    }
    try {
        // Another writer is waited for a bounded time, never for good.
        if (data::dialectOf(db) == data::Dialect::PostgreSQL)
            exec(db, QString("SET lock_timeout = '%1s'").arg(kBackOfficeLockWaitSeconds));
    } catch (const common::Error& e) {
        // If that statement fails, the connection is closed and unregistered as after a failed
        // open, and its message also goes through hidden().
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw data::DataError(hidden(e.message()));
    }
    return db;
}

// Double and single quotes become spaces and "&" becomes "E", one character for one, so the length
// is unchanged: A&B "X" gives AEB  X with a trailing space.
QString LimpaTexto(const QString& text) {
    QString result = text;
    result.replace('"', ' ').replace('\'', ' ').replace('&', 'E');
    return result;
}

// A blank highest code gives "000001". Otherwise characters change from the right: a digit,
// upper-case letter or lower-case letter is advanced (9 wraps to 0, Z to A, z to a), and any other
// character is kept and skipped. The scan moves left only while the code so far exists, so
// "000129" tries "000120" and then "000130". If every step is taken, the result is empty.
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
    // Adding 100000000 keeps leading zeros: 1234 gives 100001234, right(8) gives 00001234 and
    // mid(2, 6) gives 001234. A number of seven or more digits keeps only its last six, so 1234567
    // gives 234567.
    const QString digits = QString::number(nroNfe + 100000000).right(8).mid(2, 6);
    const QString s = serie.trimmed();
    // With fato "E", branch "01", series "1" and number 1234, the key is "CE011001234". A blank
    // series adds no character.
    return "C" + fato.left(1) + filial.trimmed() + (s.isEmpty() ? QString() : s.right(1)) + digits;
}

// ---------------------------------------------------------------------------------------------------------

TdtmCvPrincipal::TdtmCvPrincipal(QSqlDatabase company, QSqlDatabase backOffice, IntegrationSettings settings,
                                 QString installDir, const platform::Clock& clock)
    : m_company(std::move(company)), m_bo(std::move(backOffice)), m_current(std::move(settings)),
      m_installDir(std::move(installDir)), m_clock(clock) {
    // The company empresa() gives at construction starts as the accepted one, so Accepted checks
    // bind it until an empresa check passes.
    m_acceptedCompany = empresa();
    // Only the first parametro row is read; if there is none, m_modeloNF is not set here.
    QSqlQuery q = exec(m_company, "SELECT Modelo_NF FROM parametro");
    if (q.next()) m_modeloNF = q.value(0).toString().trimmed();
}

void TdtmCvPrincipal::add(const QString& message) {
    // Every message is kept in m_messages and, when a sink is set, passed to it at once.
    m_messages << message;
    if (m_sink) m_sink(message);
}

QVariant TdtmCvPrincipal::v(const QString& column) const {
    // Row columns are found by lower-case name, so v("NFE_Qtd_m3") reads "nfe_qtd_m3". A column
    // absent from the row gives an invalid QVariant.
    return m_row.value(column.toLower());
}

QString TdtmCvPrincipal::edicao() const {
    // The edit stamp is the injected clock's time as 14 digits with no separators, year first.
    return m_clock.now().toString("yyyyMMddHHmmss");
}

Currency TdtmCvPrincipal::operationValue() const {
    const Currency q = exact(v("NFE_Qtd_m3")), vm = exact(v("NFE_Vlr_m3"));
    // With a positive quantity, the value is the quantity times the unit value. With zero or no
    // quantity, the unit-value column alone, through cents(), gives the amount.
    return q > Currency() ? product(q, vm) : cents(vm);
}

// Before running on the back office, every non-null text value is fitted to the length of the
// column it binds. The columns come from boundColumns() and the lengths from the schema, both
// matched by lower-case name; an unknown table or column passes -1 to fitText.
QSqlQuery TdtmCvPrincipal::write(const QString& sql, QVariantList values) {
    const auto [table, columns] = boundColumns(sql);
    const QHash<QString, int> lengths = columnLengths().value(table.toLower());
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Numbers, dates and null texts are bound as given.
        if (values[i].typeId() != QMetaType::QString || values[i].isNull()) continue;
        const int length = lengths.value(columns.value(i).toLower(), -1);
        values[i] = fitText(values[i].toString(), length);
    }
    return exec(m_bo, sql, values);
}

// The before-step hook, if set, sees the step name first. A common::Error from the hook or the
// body adds the failure message and is rethrown as StepFailed carrying the error's own message;
// other exceptions pass through unchanged.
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

// The checks are keyed by lower-case setting name, and a key with no entry here, such as
// DnsRetaguarda, is stored unchecked. Each query binds the company if any, then the plan when
// byPlan is set, then the code.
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

// Returns the error text, or an empty text when the value passes. A passing or unchecked value is
// stored in m_current as typed; a failing one leaves the earlier value in place.
QString TdtmCvPrincipal::checkSetting(const QString& key, const QString& text, const QString& companyText) {
    const QString code = text.trimmed();
    const QString k = key.toLower();
    const auto& checks = settingChecks();
    const auto check =
        std::find_if(checks.begin(), checks.end(), [&](const SettingCheck& c) { return k == c.key; });
    bool applies = check != checks.end();
    // WhenFilled lets a blank code pass. WithLinkedAccounts checks only when FlagMetaConta is "S",
    // linked-account mode is on (see determineLinkedAccountMode) and a code is typed.
    if (applies && check->applies == Applies::WhenFilled) applies = !code.isEmpty();
    if (applies && check->applies == Applies::WithLinkedAccounts)
        applies = m_current.trimmed("FlagMetaConta") == "S" && m_linkedAccounts && !code.isEmpty();
    if (!applies) {
        m_current.setValue(key, text);
        return {};
    }
    QVariantList values;
    // Typed binds the company field as it stands in the window, and Accepted binds the last
    // company whose own check passed.
    if (check->company == CompanyField::Typed) values << companyText.trimmed();
    if (check->company == CompanyField::Accepted) values << m_acceptedCompany;
    if (check->byPlan) values << m_current.trimmed("PlanoContas");
    values << code;
    // The code is bound trimmed, so " 01 " is looked up as "01".
    QSqlQuery q = exec(m_bo, check->query, values);
    if (!q.next()) {
        const QString message = check->message;
        // A message ending in ": " gets the code appended, so an unknown filial "99" ends in ":
        // 99". The serie message is returned as it is.
        return message.endsWith(": ") ? message + code : message;
    }
    // The text as typed: the pre-check and the linked-account look-up find an account by the same key.
    m_current.setValue(key, text);
    // A passing empresa check changes the company that later Accepted checks bind; Typed checks
    // keep reading the field.
    if (k == "empresa") m_acceptedCompany = code;
    // The account checks keep the Seq, the fourth selected column, of the account found.
    if (k == "contafornec") m_seqContaFornec = q.value(3);
    if (k == "contacliente") m_seqContaCliente = q.value(3);
    return {};
}

QString TdtmCvPrincipal::checkCompanyAndBranch() {
    // The company is checked first, so an unknown company is reported without the branch being
    // looked up.
    if (!hasRow(m_bo, "SELECT Empresa, PercComissao FROM Empresas WHERE Empresa = ?", {empresa()}))
        return "Código Empresa não cadastrado na retaguarda.";
    if (!hasRow(m_bo, "SELECT Codigo, XComissao FROM Filiais WHERE Empresa = ? AND Codigo = ?",
                {empresa(), filial()}))
        return "Código Filial não cadastrado na retaguarda.";
    return {};
}

void TdtmCvPrincipal::determineLinkedAccountMode() {
    // The mode and both account Seqs are reset on every call, so a cleared flag or a failed
    // look-up leaves no earlier Seq behind.
    m_linkedAccounts = false;
    m_seqContaFornec = m_seqContaCliente = QVariant();
    if (m_current.trimmed("FlagMetaConta") != "S") return;
    // The same parameter code is read from both parameter tables in one cross join. If either row
    // is missing the join is empty and the mode stays off.
    QSqlQuery q = exec(m_bo,
                       "SELECT Parametros.ValorAlfa AS par_valor, Paramemp.ValorAlfa AS paremp_valor "
                       "FROM Parametros, Paramemp WHERE Parametros.Codigo = ? AND Paramemp.Codigo = ?",
                       {"001100", "001100"});
    if (q.next())
        m_linkedAccounts =
            q.value(0).toString().left(1).toUpper() == "S" || q.value(1).toString().left(1) == "I";
    // The first result is finished before the account look-ups run on the same connection.
    q.finish();
    if (!m_linkedAccounts) return;
    auto seqOf = [&](const QString& account) {
        QSqlQuery c = exec(m_bo, "SELECT Seq FROM Contas WHERE Empresa = ? AND Plano = ? AND Tradutor = ?",
                           {empresa(), m_current.trimmed("PlanoContas"), account});
        // An account that is not found leaves its Seq invalid rather than raising an error.
        return c.next() ? c.value(0) : QVariant();
    };
    m_seqContaFornec = seqOf(m_current.trimmed("ContaFornec"));
    m_seqContaCliente = seqOf(m_current.trimmed("ContaCliente"));
}

// ---------------------------------------------------------------------------------------------------------
// Undo

std::optional<FoundInvoice> TdtmCvPrincipal::findInvoice(const QString& fato, const QString& number) {
    bool ok = false;
    // A number that is not an integer, blank included, finds nothing and runs no query.
    const qint64 n = number.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    // With several notes of the same number and fato, the one with the latest Dat_nfe is taken.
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
    // The raw series value is kept beside its text so clearExportMark can bind it exactly, null
    // included.
    f.serieValue = q.value(4);
    f.serie = q.value(4).toString();
    f.vlrTotal = q.value(5).toDouble();
    return f;
}

bool TdtmCvPrincipal::clearExportMark(const FoundInvoice& invoice) {
    try {
        // A null series and an empty series match each other through COALESCE. Any error gives
        // false, while an update that matches no row still gives true.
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
