/*
 * Runs one consultation search. One of eight keys turns the typed text into a single bound
 * condition on a read-only dataset that pages by keyset. For the seal, guide and invoice keys that
 * dataset reads entries joined with their invoices; for the other keys it reads ent_carvao alone.
 * A second dataset is linked to the first as its detail and follows the invoices of the current
 * row. Both datasets use a schema built once from the company schema, with the joined source added
 * as a table. Call open() before reading the rows and close() when done.
 */
#include "consultation/consultation.h"

#include "common/conversion.h"
#include "data/schema.h"

namespace brasalis::consultation {

namespace {

// The invoice keys find an entry once per matching invoice: the rows are the entries joined with their
// invoices, each row named by its invoice's id. The table objects read any row source named in FROM;
// this one is our own constant text, the values searched are bound.
const QString kEntriesByInvoice = QStringLiteral("consulta_nfe");

// Selects nfe.id as the row's id, then every entry column qualified by ent_carvao, then the three
// invoice numbers renamed with an _nfe suffix so they cannot clash with entry columns. The whole
// text, alias included, is used as the table name both by the schema's joined table and by the
// dataset options, so the two strings must stay identical.
QString joinedSource() {
    QStringList columns{QStringLiteral("nfe.id AS id")};
    for (const QString& c : entryColumns())
        columns << "ent_carvao." + c;
    columns << QStringLiteral("nfe.Nro_selo AS Nro_selo_nfe")
            << QStringLiteral("nfe.Nro_guia AS Nro_guia_nfe") << QStringLiteral("nfe.Nro_nfe AS Nro_nfe_nfe");
    return "(SELECT " + columns.join(", ") +
           " FROM ent_carvao JOIN nfe ON ent_carvao.NRO_ENTRADA = nfe.Nro_entrada AND ent_carvao.Fato = "
           "nfe.Fato) " +
           kEntriesByInvoice;
}

// The entries as the consultation shows them (the density with two decimals), and the entries joined
// with their invoices.
const data::Schema& consultationSchema() {
    // Built on first call. The entry table is copied by value, so changing the density column's
    // mask and edit format leaves the company schema untouched.
    static const data::Schema schema = [] {
        data::TableDef entries = *data::companySchema().table(QStringLiteral("ent_carvao"));
        for (data::ColumnDef& c : entries.columns)
            if (c.name == QLatin1String("Qtd_kg_m3")) c.displayMask = c.editFormat = QStringLiteral("0.00");
        data::TableDef joined;
        joined.name = joinedSource();
        // The joined table takes its entry columns from the adjusted copy, in entryColumns()
        // order, so the density also shows two decimals there.
        for (const QString& name : entryColumns())
            joined.columns << *entries.column(name);
        const data::TableDef& nfe = *data::companySchema().table(QStringLiteral("nfe"));
        for (const QString& name :
             {QStringLiteral("Nro_selo"), QStringLiteral("Nro_guia"), QStringLiteral("Nro_nfe")}) {
            // Each invoice column is copied and renamed to match its alias in joinedSource(); for
            // example, Nro_selo becomes Nro_selo_nfe.
            data::ColumnDef c = *nfe.column(name);
            c.name += QStringLiteral("_nfe");
            joined.columns << c;
        }
        data::Schema s;
        s.name = QStringLiteral("consulta");
        s.tables = {entries, joined, nfe};
        return s;
    }();
    return schema;
}

bool joinsInvoices(SearchKey key) {
    // These three numbers are stored on nfe, so only these keys read the joined source.
    return key == SearchKey::Seal || key == SearchKey::Guide || key == SearchKey::Invoice;
}

bool isNumberKey(SearchKey key) {
    // Ticket and the three invoice numbers are compared as integers; the other keys compare the
    // typed text.
    return key == SearchKey::Ticket || joinsInvoices(key);
}

// The column searched and how.
data::Condition condition(SearchKey key, const QVariant& value) {
    // The invoice keys search the renamed columns of the joined source, and the other keys search
    // ent_carvao's own columns. Only the producer's name uses like, with the trailing % that
    // searchText() appends.
    switch (key) {
    case SearchKey::Ticket:
        return {QStringLiteral("NRO_ENTRADA"), QStringLiteral("="), value};
    case SearchKey::ProducerCic:
        return {QStringLiteral("CIC_PRODUTOR"), QStringLiteral("="), value};
    case SearchKey::ProducerName:
        return {QStringLiteral("Nom_produtor"), QStringLiteral("like"), value};
    case SearchKey::Seal:
        return {QStringLiteral("Nro_selo_nfe"), QStringLiteral("="), value};
    case SearchKey::Guide:
        return {QStringLiteral("Nro_guia_nfe"), QStringLiteral("="), value};
    case SearchKey::Invoice:
        return {QStringLiteral("Nro_nfe_nfe"), QStringLiteral("="), value};
    case SearchKey::ProducerInvoice:
        return {QStringLiteral("NRO_NF_AVULSA"), QStringLiteral("="), value};
    case SearchKey::Plate:
        break;
    }
    // Plate is handled after the switch so that every path returns a condition.
    return {QStringLiteral("NRO_PLACA"), QStringLiteral("="), value};
}

} // namespace

const QStringList& entryColumns() {
    static const QStringList columns{"NRO_ENTRADA",   "Fato",          "DAT_ENTRADA",   "NRO_PLACA",
                                     "QTD_M3",        "PER_UMIDADE",   "Qtd_kg_m3",     "VLR_M3",
                                     "Vlr_carga",     "CIC_PRODUTOR",  "Nom_produtor",  "NRO_NF_AVULSA",
                                     "Dat_nf_avulsa", "QTD_M3_AVULSA", "VLR_NF_AVULSA", "VLR_ICMS_AVULSA"};
    return columns;
}

const QList<SearchKeyInfo>& searchKeys() {
    static const QList<SearchKeyInfo> keys{
        {SearchKey::Ticket, "Numero do ticket", "Entre com o número do ticket: ", "Ticket"},
        {SearchKey::ProducerCic, "CIC do produtor", "Entre com o número do CIC do produtor: ", "CicProdutor"},
        {SearchKey::ProducerName, "Nome do produtor",
         "Entre com o nome/rasão social do produtor: ", "NomeProdutor"},
        {SearchKey::Seal, "Sêlo", "Entre com o número do Sêlo: ", "Selo"},
        {SearchKey::Guide, "Guia", "Entre com o número da guia: ", "Guia"},
        {SearchKey::Invoice, "NFE", "Entre com o número da NFE: ", "Nfe"},
        {SearchKey::ProducerInvoice, "NF Produtor", "Entre com o número da NF do Produtor: ", "NfProdutor"},
        {SearchKey::Plate, "PLACA", "Entre com o número da Placa do veículo: ", "Placa"},
    };
    return keys;
}

const SearchKeyInfo& searchKeyInfo(SearchKey key) {
    // Relies on SearchKey starting at 1 and on searchKeys() listing the keys in enum order: Ticket
    // (1) is at index 0 and Plate (8) at index 7.
    return searchKeys().at(int(key) - 1);
}

QString searchText(SearchKey key, const QString& typed) {
    // For example, "SILVA" becomes "SILVA%". For a plate, "ABC-1234" becomes "ABC" + "1234" =
    // "ABC1234"; mid(4, 4) keeps at most four characters, so "ABC-12345" also gives "ABC1234".
    if (key == SearchKey::ProducerName) return typed + QLatin1Char('%');
    if (key == SearchKey::Plate && typed.size() >= 4 && typed.at(3) == QLatin1Char('-'))
        return typed.left(3) + typed.mid(4, 4);
    return typed;
}

SearchResult::SearchResult(QSqlDatabase db, SearchKey key, const QString& text, QObject* parent)
    : QObject(parent), m_key(key) {
    data::DatasetOptions rows;
    rows.name = QStringLiteral("Consulta");
    // The same text that names the schema's joined table, so the dataset finds that table's column
    // definitions.
    rows.table = joinsInvoices(key) ? joinedSource() : QStringLiteral("ent_carvao");
    // The joined source also exposes these same names, so both sources read the same columns.
    rows.columns = entryColumns();
    // Entries, then exits, each by ticket: the unique key's own order, which every database walks
    // by its index, so a page of a long list reads only its rows.
    rows.order = {QStringLiteral("Fato"), QStringLiteral("NRO_ENTRADA")};
    rows.keyset = true;
    rows.readOnly = true;
    rows.schema = &consultationSchema();
    m_rows = std::make_unique<data::Dataset>(db, rows);

    QVariant value = text;
    // A text that toInteger() rejects sets no condition at all. open() then returns false before
    // any read.
    if (isNumberKey(key)) {
        try {
            value = common::toInteger(text);
        } catch (const common::ConversionError&) {
            m_searchable = false; // no number: no row can match
        }
    }
    if (m_searchable) m_rows->setConditions({condition(key, value)});

    data::DatasetOptions invoices;
    invoices.name = QStringLiteral("NFE_consulta");
    invoices.table = QStringLiteral("nfe");
    invoices.order = {QStringLiteral("Nro_nfe")};
    invoices.readOnly = true;
    invoices.schema = &consultationSchema();
    m_invoices = std::make_unique<data::Dataset>(db, invoices);
    // The current row's NRO_ENTRADA and Fato select the invoices with the same Nro_entrada and
    // Fato, the same pair the join uses.
    m_invoices->setMaster(m_rows.get(), {QStringLiteral("NRO_ENTRADA"), QStringLiteral("Fato")},
                          {QStringLiteral("Nro_entrada"), QStringLiteral("Fato")});
}

SearchResult::~SearchResult() {
    m_invoices.reset(); // before its master
}

bool SearchResult::open() {
    if (!m_searchable) return false;
    m_rows->open();
    m_invoices->open();
    // An empty result counts as not found, and so does a first row whose NRO_ENTRADA reads as 0.
    return !m_rows->isEmpty() && m_rows->field(QStringLiteral("NRO_ENTRADA")).asInteger() != 0;
}

void SearchResult::close() {
    // Closes the detail before its master, the reverse of the order in open().
    m_invoices->close();
    m_rows->close();
}

} // namespace brasalis::consultation
