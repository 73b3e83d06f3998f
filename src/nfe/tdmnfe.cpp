/*
 * Writes the six fixed-width interchange files for a selection of invoices. Tdmnfe::writeFiles
 * first reads the issuer, the social-security rate and the product table. It then streams the
 * joined nfe and ent_carvao rows, turning each accepted row into a PreparedRow whose RowContext
 * holds its key, computed texts, product and back-office counterpart code. Each file is then
 * written in full through a FileSet before the next one begins. The records come from the declared
 * layouts, and the set is committed at the end. writeInvoiceFiles runs this for one invoice number
 * and series and turns an empty run into an error.
 */
#include "nfe/tdmnfe.h"

#include "common/displaymask.h"
#include "common/error.h"
#include "common/record.h"
#include "data/database.h"
#include "data/outputfile.h"
#include "nfe/backoffice.h"
#include "nfe/layouts.h"

#include <QDir>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>
#include <optional>
#include <vector>

namespace brasalis::nfe {

namespace {

// A complement adds value to an entry already invoiced: it reaches the files as entry number 0 with its
// amount as the load value, and without the load's weights, loose invoice, ICMS base, class and driver,
// which belong to the entry's own invoice.
void presentAsComplement(InvoiceRow& row) {
    // Entry number 0 is what RowContext::complementary() tests, so every layout writes the row as
    // a complement; the load value takes the VLR_M3 column.
    row.values[size_t(Col::NRO_ENTRADA)] = 0;
    row.values[size_t(Col::VLR_CARGA)] = row.value(Col::VLR_M3);
    // Numeric columns become 0, and the text columns below become a null QVariant, which reads as
    // an empty text when written.
    for (Col c : {Col::VR_BASE_IOCMS, Col::QTD_M3_AVULSA, Col::VLR_NF_AVULSA, Col::QTD_KG_BRUTO,
                  Col::PER_UMIDADE, Col::QTD_KG_M3, Col::QTD_KG_CARGA})
        row.values[size_t(c)] = 0;
    for (Col c : {Col::DES_CLASSE, Col::NRO_PLACA, Col::NOM_MOTORISTA, Col::END_MOTORISTA, Col::NUN_MOTORISTA,
                  Col::UF_MOTORISTA, Col::CGCCPF_MOTORISTA, Col::INC_EST_MOTORISTA, Col::NRO_NF_AVULSA,
                  Col::COD_AUT_DESMATE})
        row.values[size_t(c)] = QVariant();
}

// The six files in the order they are written.
const std::array<QString, 6> kPrefixes = {
    QStringLiteral("mv"),         QStringLiteral("mvitens"), QStringLiteral("mvimpostos"),
    QStringLiteral("mvdeducoes"), QStringLiteral("mvfin"),   QStringLiteral("mvlote"),
};

// Indexed like kPrefixes and passed to the progress callback; the financial and lot files share
// one text.
const std::array<QString, 6> kStatusTexts = {
    QStringLiteral("Gerando arquivo de movimentação!"), QStringLiteral("Gerando arquivo de itens!"),
    QStringLiteral("Gerando arquivo de impostos!"),     QStringLiteral("Gerando arquivo de deduções!"),
    QStringLiteral("Gerando arquivo financeiros!"),     QStringLiteral("Gerando arquivo financeiros!"),
};

// Only trailing whitespace is cut and leading spaces are kept; a null column gives an empty text.
QString text(const QSqlQuery& q, const char* name) {
    QString t = q.value(QString::fromLatin1(name)).toString();
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

// Only the first parametro row by id is read, and with no row every field stays empty. The
// subquery matches the municipality by name and state; MIN picks one code when several match, and
// none gives a null, so the code is empty.
Issuer readIssuer(const QSqlDatabase& db) {
    Issuer issuer;
    QSqlQuery q = data::exec(
        db,
        QStringLiteral(
            "SELECT P.NOM_EMPRESA, P.CIC_EMPRESA, P.INS_ESTADUAL, P.END_EMPRESA_RUA, P.END_EMPRESA_NUMERO, "
            "P.END_EMPRESA_COMPLEMENTO, P.END_EMPRESA_BAIRRO, P.END_EMPRESA_nom_MUNIC, P.END_CEP, "
            "P.END_EMPRESA_UF, P.END_EMPRESA_PAIS, P.END_EMPRESA_PAIS_COD, P.END_EMPRESA_TELEFONE, "
            "P.Modelo_NF, (SELECT MIN(M.COD_MUNICIPIO) FROM municipio M "
            "WHERE M.NOM_MUNICIPIO = P.END_EMPRESA_nom_MUNIC AND M.COD_UF = P.END_EMPRESA_UF) AS COD_MUN "
            "FROM parametro P ORDER BY P.id"));
    if (!q.next()) return issuer;
    issuer.nome = text(q, "NOM_EMPRESA");
    issuer.cic = text(q, "CIC_EMPRESA");
    issuer.inscEstadual = text(q, "INS_ESTADUAL");
    issuer.rua = text(q, "END_EMPRESA_RUA");
    // A null street number stays empty instead of being formatted as 0.
    const QVariant number = q.value(QStringLiteral("END_EMPRESA_NUMERO"));
    issuer.numero = number.isNull() ? QString() : common::formatFloat(number.toDouble());
    issuer.complemento = text(q, "END_EMPRESA_COMPLEMENTO");
    issuer.bairro = text(q, "END_EMPRESA_BAIRRO");
    issuer.municipio = text(q, "END_EMPRESA_nom_MUNIC");
    issuer.cep = text(q, "END_CEP");
    issuer.uf = text(q, "END_EMPRESA_UF");
    issuer.pais = text(q, "END_EMPRESA_PAIS");
    issuer.paisCod = text(q, "END_EMPRESA_PAIS_COD");
    issuer.telefone = text(q, "END_EMPRESA_TELEFONE");
    issuer.modeloNf = text(q, "Modelo_NF");
    issuer.codMunicipio = text(q, "COD_MUN");
    return issuer;
}

double readSocialSecurityRate(const QSqlDatabase& db) {
    // The first row of the income-tax table, as the invoice window reads it.
    QSqlQuery q = data::exec(db, QStringLiteral("SELECT Per_seg_social_fis FROM irenda ORDER BY id"));
    // With an empty table the rate is 0.
    return q.next() ? q.value(0).toDouble() : 0.0;
}

QHash<QString, Product> readProducts(const QSqlDatabase& db) {
    QHash<QString, Product> products;
    QSqlQuery q = data::exec(
        db, QStringLiteral("SELECT Codigo, Nome, Gtin, Unidade, NBM, NBMReduzida FROM produto ORDER BY id"));
    while (q.next()) {
        Product p{text(q, "Codigo"),  text(q, "Nome"), text(q, "Gtin"),
                  text(q, "Unidade"), text(q, "NBM"),  text(q, "NBMReduzida")};
        const QString code = p.codigo.trimmed();
        // Keys are trimmed codes, and a repeated code keeps its first row by id because later
        // duplicates are skipped.
        if (!products.contains(code)) products.insert(code, p);
    }
    return products;
}

// The six files of a run, each written beside its final name and renamed only when all are complete,
// the movement file (the one the emitter looks for) last. Each is begun when its step comes, so the
// step's status text is up while that file is written.
class FileSet {
  public:
    FileSet(const QString& folder, const QString& key)
        : m_set(folder), m_folder(folder), m_key(key.trimmed()) {}

    // A file must be begun before write is called for it; m_files starts as null pointers.
    void begin(size_t file) { m_files[file] = &m_set.add(kPrefixes[file] + m_key); }

    void write(size_t file, const QString& record) {
        // Each record is encoded as Windows-1252 and checked as soon as it is written, not once at
        // the end.
        m_files[file]->write(common::recordBytes({record}, common::TextEncoding::Cp1252));
        m_files[file]->check();
    }

    // Only the movement file's name is passed, as the one to rename last; the returned names
    // become RunResult::files.
    QStringList commit() { return m_set.commit({kPrefixes[0] + m_key}); }

  private:
    data::OutputFileSet m_set;
    QString m_folder, m_key;
    std::array<data::OutputFile*, 6> m_files{};
};

// A selected row with the texts and codes computed for it once, for every file.
struct PreparedRow {
    InvoiceRow row;
    RowContext rc;
    // row is declared before rc, so it is built first, and rc refers to this copy. That is why
    // PreparedRow is kept behind unique_ptr in the row vector, whose growth must not move it.
    PreparedRow(InvoiceRow r, const RunState& run) : row(std::move(r)), rc{row, run} {}
};

} // namespace

struct Tdmnfe::Private {
    QSqlDatabase db;
    NfeSettings settings;
    // Stays "PR" until setOperationCode replaces it.
    QString operationCode = QStringLiteral("PR");
    BackOfficeConnection backOffice;

    // settings is declared before backOffice, so it is already set when backOffice is built from
    // it.
    Private(QSqlDatabase database, NfeSettings s)
        : db(std::move(database)), settings(std::move(s)), backOffice(settings) {}
};

Tdmnfe::Tdmnfe(QSqlDatabase db, NfeSettings settings)
    : d(std::make_unique<Private>(std::move(db), std::move(settings))) {}

Tdmnfe::~Tdmnfe() = default;

void Tdmnfe::setOperationCode(const QString& code) {
    d->operationCode = code;
}

QString Tdmnfe::operationCode() const {
    return d->operationCode;
}

QString Tdmnfe::backOfficeOnline() const {
    // "0" means the back-office connection is open, "1" that it is not.
    return d->backOffice.isOpen() ? QStringLiteral("0") : QStringLiteral("1");
}

RunResult Tdmnfe::writeFiles(const RowSelection& selection, const QString& folder,
                             const StepProgress& progress) {
    RunState run;
    run.settings = d->settings;
    run.operationCode = d->operationCode;
    // Read before the row set streams: a streaming query must be read to its end before the next one.
    run.issuer = readIssuer(d->db);
    run.socialSecurityRate = readSocialSecurityRate(d->db);
    const QHash<QString, Product> products = readProducts(d->db);

    // The conditions follow WHERE 1 = 1, so each must begin with AND, and their placeholders are
    // bound from selection.values in order.
    const QString sql =
        QStringLiteral("SELECT ") + invoiceRowColumns() +
        QStringLiteral(" FROM nfe NFE JOIN ent_carvao ENT_CARVAO"
                       " ON ENT_CARVAO.NRO_ENTRADA = NFE.Nro_entrada AND ENT_CARVAO.Fato = NFE.Fato"
                       " WHERE 1 = 1 ") +
        selection.conditions + QStringLiteral(" ORDER BY NFE.Nro_nfe, NFE.Serie");
    QSqlQuery q = data::exec(d->db, sql, selection.values, true);

    RunResult result;
    std::vector<std::unique_ptr<PreparedRow>> rows;
    // One buffer is reused for every row; each accepted row is copied into its PreparedRow.
    InvoiceRow row;
    while (q.next()) {
        for (size_t i = 0; i < row.values.size(); ++i)
            row.values[i] = q.value(int(i));
        // Dates read once per row (SQLite gives them as text), not at every field that writes one.
        for (Col c : {Col::DAT_NFE, Col::DATA_VENCTO, Col::DAT_NF_AVULSA})
            row.values[size_t(c)] = row.date(c);
        // A complement is rewritten before the accept filter runs, so the filter sees it with
        // entry number 0.
        if (selection.complementary) presentAsComplement(row);
        if (selection.accept && !selection.accept(row)) continue;
        // The first accepted row fixes the run's Fato and the key that names all six files; later
        // rows keep that Fato even if theirs differs.
        if (rows.empty()) {
            run.runFato = row.text(Col::FATO).trimmed();
            result.key = MakeInvoiceKey(run.runFato, run.settings.filial, run.settings.serie,
                                        row.integer(Col::NRO_NFE));
        }
        auto& p = *rows.emplace_back(std::make_unique<PreparedRow>(row, run));
        RowContext& rc = p.rc;
        const bool sale = run.runFato == QLatin1String("SC");
        // Each row's own key uses its invoice number with the run's Fato, branch and series.
        rc.key =
            MakeInvoiceKey(run.runFato, run.settings.filial, run.settings.serie, p.row.integer(Col::NRO_NFE));
        computeRowTexts(rc);
        // An unknown product code gives a Product with empty texts.
        rc.product = products.value(p.row.text(Col::COD_PRODUTO).trimmed());
        rc.counterpart = d->backOffice.counterpartCode(sale, withoutFirstDot(p.row.text(Col::CIC_PRODUTOR)),
                                                       p.row.text(Col::INSC_EST_PRODUTOR));
    }
    // Releases the result set before any file is created.
    q.finish();
    // With no accepted row the result has an empty key and no invoices, and no file is made.
    if (rows.empty()) return result;
    // Called with the key before any file is begun.
    if (selection.beforeFiles) selection.beforeFiles(result.key);

    // One file after the other, as the emitter's files have always been written.
    FileSet files(folder, result.key);
    for (size_t file = 0; file < kPrefixes.size(); ++file) {
        // Steps are numbered 1 to 6 and reported before the file's first record.
        if (progress) progress(int(file) + 1, kStatusTexts[file]);
        files.begin(file);
        for (const auto& p : rows) {
            const RowContext& rc = p->rc;
            switch (file) {
            case 0:
                files.write(0, writeRecord(movementLayout(), rc));
                break;
            case 1:
                files.write(1, writeRecord(itemsLayout(), rc));
                break;
            case 2: {
                // Every row gets an ICMS and an IPI record, the IPI one with the operation value
                // as its base, its other amounts 0 and situation "002". PIS and COFINS are added
                // only for a producer of person type "J", so a row gives 2 or 4 tax records.
                files.write(2, writeRecord(taxesLayout(), icmsLine(rc)));
                TaxLine ipi{rc, QStringLiteral("IPI")};
                ipi.base = rc.operationValue;
                ipi.situation = QStringLiteral("002");
                files.write(2, writeRecord(taxesLayout(), ipi));
                if (p->row.text(Col::TIPO_PESS_PRODUTOR).trimmed() == QLatin1String("J")) {
                    files.write(2, writeRecord(taxesLayout(), pisCofinsLine(rc, QStringLiteral("PIS"),
                                                                            run.settings.aliquotaPis)));
                    files.write(2, writeRecord(taxesLayout(), pisCofinsLine(rc, QStringLiteral("COF"),
                                                                            run.settings.aliquotaCofins)));
                }
                break;
            }
            case 3:
                // Only rows with an INSS amount above 0 get a deduction record.
                if (p->row.number(Col::VLR_INSS) > 0) files.write(3, writeRecord(deductionsLayout(), rc));
                break;
            case 4:
                // Financial records depend on the run's Fato, so an "SC" run leaves this file
                // empty.
                if (run.runFato == QLatin1String("EF")) files.write(4, writeRecord(financialLayout(), rc));
                break;
            default:
                // The lot file is still begun and committed, empty.
                break; // the lot file has no records of its own
            }
        }
    }
    result.invoices = qint64(rows.size());
    result.files = files.commit();
    return result;
}

QString writeInvoiceFiles(const QSqlDatabase& db, const NfeSettings& settings, const InvoiceRef& invoice,
                          const QString& folder, const QString& operationCode, const StepProgress& progress,
                          const std::function<void(const QString& key)>& beforeFiles) {
    // A fresh module is built per call, so each call makes its own back-office connection.
    Tdmnfe module(db, settings);
    module.setOperationCode(operationCode);
    RowSelection selection;
    // COALESCE lets an empty series parameter match a null Serie.
    selection.conditions = QStringLiteral("AND NFE.Nro_nfe = ? AND COALESCE(NFE.Serie, '') = ?");
    selection.values = {invoice.nroNfe, invoice.serie};
    selection.complementary = invoice.complementary;
    selection.beforeFiles = beforeFiles;
    const RunResult result = module.writeFiles(selection, folder, progress);
    // Nothing found is an error here, instead of the empty result writeFiles gives.
    if (result.invoices == 0)
        throw common::Error(
            QStringLiteral("A nota fiscal %1 da série %2 não foi encontrada; os arquivos da NFe não "
                           "foram gerados.")
                .arg(invoice.nroNfe)
                .arg(invoice.serie.trimmed()));
    return result.key;
}

} // namespace brasalis::nfe
