// The posting run: the selection of invoices not yet exported, the pre-checks of each note, one
// back-office transaction per note, the export mark and the failure files.
#include "backoffice/tdtmcvprincipal.h"

#include "backoffice/postingsupport.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "data/outputfile.h"
#include "platform/clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brasalis::backoffice {

using data::exec;

namespace {

// Where one selected value comes from: its table and column, and the alias the row map keys it by.
struct Source {
    QString table, column, alias;
};

// The selection's columns, each under the name the steps read it by.
const QList<Source>& selectionColumns() {
    // Built once, on the first call, and shared by every later readPage. The prefix keeps columns
    // of the same name apart, so nfe.Num_cota is read as NFE_Num_cota and ent_carvao.Num_cota as
    // ENT_Num_cota.
    static const QList<Source> list = [] {
        QList<Source> l;
        // The prefix is put before each column to make its alias: add("nfe", "NFE_", {"Nro_nfe"})
        // yields nfe.Nro_nfe AS NFE_Nro_nfe, and an empty prefix keeps the column's own name.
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

// One posting run per company at a time: an exclusive flock on a file of the installation folder, held
// while the run lasts. The lock belongs to its open file, so it does not depend on other descriptors of
// the process and goes with the process whatever way it ends.
class RunLock {
  public:
    // Opens or creates the lock file and tries the lock without waiting. On any failure the reason
    // is left in problem() and the constructor returns normally, so callers must check it.
    // O_CLOEXEC keeps the descriptor, and so the lock, out of programs this process starts.
    explicit RunLock(const QString& path) {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            m_problem =
                QString("Não foi possível criar %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        // LOCK_NB makes a lock that is already held fail at once instead of blocking, so another
        // run is reported rather than waited for.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) m_problem = kAnotherRun;
    }
    // Closing the descriptor releases the flock; the file itself stays in the folder for the next
    // run.
    ~RunLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Copying is refused so that two objects never close the same descriptor.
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
    // Only SQLite is begun by hand, because BEGIN IMMEDIATE takes the write lock at once rather
    // than at the first write; other engines go through QSqlDatabase::transaction(). m_manual then
    // decides how commit and the destructor end the transaction.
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
                // The advisory lock is keyed by the company, so runs for other companies are not
                // held up. PostgreSQL releases it by itself when the transaction ends, by commit
                // or by rollback.
                exec(m_db, "SELECT pg_advisory_xact_lock(hashtext(?))", {"brasalis-posting-" + company});
            } catch (...) {
                // A constructor that throws gets no destructor call, so the open transaction is
                // rolled back here before the error is passed on.
                m_db.rollback();
                throw;
            }
        }
    }
    // Any exit without commit(), including an exception from a posting step, rolls the note back.
    // The SQLite path uses a bare QSqlQuery, whose failure is not thrown, so the destructor cannot
    // throw while another exception is unwinding.
    ~NoteTransaction() {
        if (m_done) return;
        if (m_manual)
            QSqlQuery(m_db).exec("ROLLBACK");
        else
            m_db.rollback();
    }
    NoteTransaction(const NoteTransaction&) = delete;
    NoteTransaction& operator=(const NoteTransaction&) = delete;
    // m_done is set only after the commit succeeds. A COMMIT that throws leaves it false, and the
    // destructor then issues the rollback.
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

// The single ? is the receipt kind and must be bound first. The INNER JOINs leave out any invoice
// without a matching entry, state or municipality. An invoice without a receipt still appears,
// with its REC_ columns null. Only rows with no export date are chosen, so an invoice leaves the
// selection once it is marked.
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
    // DISTINCT counts invoices, not joined rows, in line with the duplicate skip in readPage; this
    // is the total that progress is reported against. No row gives 0.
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
    // nfe.id is read as nfe_row, so each row carries its key for skipping duplicates and for
    // starting the next page.
    QString sql = "SELECT nfe.id AS nfe_row, " + columns.join(", ") + selectionFrom();
    QVariantList values{"VRC"};
    // Keyset paging: the next page starts strictly after the (Nro_nfe, id) of the last row read.
    // After a page ending at number 150, id 7, a row 150/9 or 151/2 follows, but 150/7 does not.
    // An OFFSET would skip rows here, because invoices marked exported in between drop out of the
    // selection.
    if (!first) {
        sql += " AND (nfe.Nro_nfe > ? OR (nfe.Nro_nfe = ? AND nfe.id > ?))";
        values << afterNumber << afterNumber << afterId;
    }
    // The order must match the keyset condition exactly, with id breaking ties between equal
    // numbers.
    sql += QString(" ORDER BY nfe.Nro_nfe, nfe.id LIMIT %1").arg(kPage);
    rows.clear();
    QSqlQuery q = exec(m_company, sql, values, true);
    // Starting from afterId means a duplicate of the previous page's last row is not read again.
    qint64 lastId = first ? -1 : afterId;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QVariantMap row;
        // Keys are lowercased so the map is the same whatever case the engine returns aliases in;
        // PostgreSQL folds unquoted aliases to lowercase.
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toLower(), r.value(i));
        const qint64 id = row.value("nfe_row").toLongLong();
        // Joined duplicates of one invoice are adjacent in this order, and only the first is kept.
        // They still count toward the LIMIT, so a page may hold fewer than 200 invoices.
        if (id == lastId) continue;
        lastId = id;
        rows << row;
    }
    // An empty page ends the caller's loop.
    return !rows.isEmpty();
}

QString TdtmCvPrincipal::readOnlyCompany() const {
    // Asked of the connection, never by writing: another program may hold the invoices meanwhile.
    bool readOnly = false;
    // The result is a refusal text, empty when the company's database can be written. SQLite
    // reports its query_only setting. Any other driver is asked as PostgreSQL, where either a
    // read-only transaction or the lack of UPDATE rights on nfe leads to a refusal.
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
    // Values are taken anew for each invoice. m_cfopNome and m_counterpart are reset here so
    // nothing from the previous note carries over before ValidaNota and the steps fill them.
    m_fato = s("NFE_Fato").trimmed();
    m_nroNfe = v("NFE_Nro_nfe").toLongLong();
    m_datNfe = data::fromDbDateTime(v("NFE_Dat_nfe")).date();
    // The note key is built from the configured series, not the invoice's.
    m_noteKey = noteKeyOf(m_fato, filial(), m_current.value("Serie"), m_nroNfe);
    m_natureza = m_current.value("Natureza").trimmed();
    // For a sale ("SC"), the entry's Natureza replaces the configured one when it is not blank.
    if (m_fato == "SC" && !s("Natureza").trimmed().isEmpty()) m_natureza = s("Natureza").trimmed();
    // Trailing blanks are cut before the series is limited to three characters.
    m_serieNF = trimRight(s("NFE_Serie")).left(3);
    m_cfop = withoutFirstDot(s("NFE_CFOP"));
    m_cfopNome = " ";
    m_cnpj = withoutFirstDot(s("ENT_CIC_PRODUTOR"));
    m_counterpart.clear();
}

bool TdtmCvPrincipal::alreadyPosted(QString* foundSeq) {
    // A posted note is found through its link table, MVClientes for a sale and MVFornec otherwise,
    // matched by emission date, series and number within this company and branch. foundSeq is
    // written only when a row is found; the caller decides whether that Seq is this note's key.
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
    // The key is the statement plus each value after a 0x1f separator, so the values ("ab","c")
    // and ("a","bc") give different keys.
    for (const QVariant& v : values)
        key += QChar(0x1f) + v.toString();
    const auto cached = m_known.constFind(key);
    if (cached != m_known.constEnd()) return *cached;
    QSqlQuery q = exec(m_bo, sql, values);
    // A miss is not cached, so an unknown code is asked again for each note that uses it; for a
    // hit, only the first row is kept.
    if (!q.next()) return std::nullopt;
    QVariantMap row;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i).toLower(), r.value(i));
    m_known.insert(key, row);
    return row;
}

// Every check runs even after one fails, so all missing codes of a note are added as messages in
// one pass, and the result is false if any check failed. Most look-ups go through knownRow and are
// cached for the run.
bool TdtmCvPrincipal::ValidaNota() {
    bool ok = true;
    auto require = [&](const QString& sql, const QVariantList& values, const QString& message) {
        if (!knownRow(sql, values)) {
            add(message);
            ok = false;
        }
    };
    const QString e = empresa();
    // This check is not cached, since each posted note adds a row to MV.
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
        // The CFOP's name is needed, not just its existence: it is read into m_cfopNome, and a
        // blank name is kept as a single space.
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
    // Accounts are checked only when FlagMetaConta is "S" and linked accounts are on. The supplier
    // and client account codes are both looked up within the plan.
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
    // Stores the tax's row in m_pis or m_cofins, or an empty map when the code is unknown, so a
    // later step never reads the previous note's row.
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

bool TdtmCvPrincipal::MarcaExportada() {
    // Only the posted invoice: its number, kind and series.
    try {
        // COALESCE lets a null series match a null or empty one. The IS NULL condition leaves an
        // invoice that is already marked with its first date. The date stored is today at midnight
        // from m_clock, and a database error becomes a message and false rather than an exception.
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

// Two files in the installation folder are updated: a list of failed note keys, each listed once,
// and a log with one timestamped line per failure. Both are written as CP1252 with CRLF line ends.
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
        // A file that does not exist counts as empty.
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
            // A file that cannot be read is left unwritten, so its old content is not replaced by
            // a single line.
            return false;
        }
        *lines = common::decodeText(file.readAll(), common::TextEncoding::Cp1252).split("\r\n");
        return true;
    };
    QStringList old;
    if (readLines(kFailedNotesFile, &old)) {
        QStringList keys;
        // The current key is dropped from the old list and appended below, so it appears once and
        // last: old "A\r\nB\r\n" with key A gives "B\r\nA\r\n". The empty piece after the last
        // CRLF is skipped.
        for (const QString& line : old)
            if (!line.trimmed().isEmpty() && line != m_noteKey) keys << line;
        keys << m_noteKey;
        writeSafely(kFailedNotesFile, keys.join("\r\n") + "\r\n");
    }
    QStringList log;
    if (readLines(kFailureLogFile, &log)) {
        // The empty pieces left by the final CRLF are removed before appending, so no blank lines
        // build up between entries.
        while (!log.isEmpty() && log.last().isEmpty())
            log.removeLast();
        // The line is the timestamp, the key and the message, with only the format's trailing
        // space between the timestamp and the key.
        log << m_clock.now().toString("dd/MM/yyyy HH:mm:ss ") + m_noteKey + message;
        writeSafely(kFailureLogFile, log.join("\r\n") + "\r\n");
    }
}

// Any common::Error from a plain query on the back office is taken as a lost connection.
bool TdtmCvPrincipal::connectionAlive() {
    try {
        exec(m_bo, "SELECT COUNT(*) FROM Empresas");
        return true;
    } catch (const common::Error&) {
        return false;
    }
}

PostingResult TdtmCvPrincipal::ExportaNotas() {
    PostingResult result;
    // The lock names the company by its database, so a window and a command line of one installation
    // meet on it.
    const QByteArray identity =
        QCryptographicHash::hash(data::databaseAddress(m_company).toUtf8(), QCryptographicHash::Sha1).toHex();
    // The lock is held until this function returns, by any path. Its name uses the first 12 hex
    // digits of the SHA-1 of the database address.
    const RunLock lock(QDir(m_installDir).filePath(QString("ComCarvaoKorda-%1.lock").arg(identity.left(12))));
    result.refusal = lock.problem();
    // The read-only check runs only after the lock is won; either refusal stops the run before any
    // invoice is read.
    if (result.refusal.isEmpty()) result.refusal = readOnlyCompany();
    if (!result.refusal.isEmpty()) {
        add(result.refusal);
        result.stopped = true;
        return result;
    }
    // The look-up cache is emptied for each run, so codes added to the back office since the last
    // run are seen.
    m_known.clear();
    result.selected = countSelection();
    if (m_progress) m_progress(0, result.selected);
    int done = 0;
    QList<QVariantMap> page;
    qint64 lastNumber = 0, lastId = 0;
    // first is true only for the first call, which ignores lastNumber and lastId; each later page
    // starts after the last row handled.
    for (bool first = true; readPage(page, first, lastNumber, lastId); first = false) {
        for (const QVariantMap& row : std::as_const(page)) {
            m_row = row;
            // The paging position is taken before the note is handled, so the next page passes
            // over a failed or skipped note rather than reading it again.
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
                // A failed check stops the whole run: the last message added goes to the failure
                // files, and later invoices are not processed in this run.
                RegistraFalha(m_messages.isEmpty() ? QString() : m_messages.last());
                add(" Erro Notas: " + m_noteKey + " - " + " (Não foi atualizado)");
                result.stopped = true;
                return result;
            } else {
                QString failure;
                try {
                    // The steps run in this order inside one transaction. Any StepFailed leaves
                    // failure set, so the commit is skipped and the destructor rolls the whole
                    // note back.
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
                    // The commit sits inside the outer try, so a failed COMMIT lands in the catch
                    // below.
                    if (failure.isEmpty()) transaction.commit();
                } catch (const common::Error& e) {
                    // The transaction would not begin or commit: nothing of the note stays.
                    failure = e.message();
                }
                // A failed note is recorded and counted, and the run goes on to the next invoice
                // unless the back office no longer answers.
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
            // Progress counts handled invoices against the selection total; the early returns
            // above skip it.
            if (m_progress) m_progress(++done, result.selected);
        }
    }
    // The end marker is added only when every page has been read.
    add(kEndOfRun);
    return result;
}

} // namespace brasalis::backoffice
