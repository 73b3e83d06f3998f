/*
 * Builds the demonstration installation: a folder with an INI file and one SQLite company database
 * per profile. Each database gets reference data and six weeks of charcoal entries, sales,
 * invoices, freight payments, receipts, packing lists and transport guides. writeDemoInstallation
 * refuses a folder that already holds an installation, creates each database and calls
 * fillDemoCompany, which runs a DemoBuilder inside one transaction. The builder writes reference
 * tables at once, collects the movements in Rows buffers and inserts them at the end. Every random
 * value comes from one Rng seeded by the profile, so a profile always gives the same data as long
 * as the order of draws is kept.
 */
#include "data/demo.h"

#include "common/inifile.h"
#include "data/database.h"
#include "data/municipios.h"
#include "data/schemaddl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <array>
#include <cmath>
#include <utility>

namespace brasalis::data {

namespace {

// Our own generator: the standard distributions give different numbers on different libraries.
class Rng {
  public:
    // The state starts as the seed and changes only by a fixed addition on each next(), so equal
    // seeds replay the same sequence.
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next() {
        // A copy of the advanced state is mixed with xor-shifts and multiplications. The mixing
        // changes only the returned number, never the stored state.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(0, 9) takes next() modulo 10. It requires hi >= lo.
    int range(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }
    // The top 53 bits of next() become a fraction in [0, 1), so hi itself is never returned.
    double real(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53); }
    // True with probability p. Each call uses exactly one draw.
    bool chance(double p) { return real(0, 1) < p; }
    // One draw per digit. Leading zeros are kept, so the text always has count characters.
    QString digits(int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar('0' + range(0, 9));
        return text;
    }
    // The list must not be empty. The index covers every position with equal weight.
    template <class T> const T& pick(const QList<T>& list) { return list[range(0, int(list.size()) - 1)]; }

  private:
    quint64 m_state;
};

// Two decimals for money and four (round4) for rates and densities, with halves going away from
// zero as std::round does.
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}
double round4(double v) {
    return std::round(v * 10000.0) / 10000.0;
}

// Modulo 11 with weights 2, 3, ... from the right, starting again after maxWeight (CPF 11, CNPJ 9).
int checkDigit(const QString& digits, int maxWeight) {
    // Example for "12" with maxWeight 11: 2×2 + 1×3 = 7, the rest is 7 and the digit is 11 − 7 =
    // 4. A rest of 0 or 1 gives 0.
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits[i].digitValue() * weight;
        if (++weight > maxWeight) weight = 2;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

// The second check digit is computed over the base plus the first check digit, so the two appends
// must stay in this order.
QString withCheckDigits(QString digits, int maxWeight) {
    digits += QString::number(checkDigit(digits, maxWeight));
    digits += QString::number(checkDigit(digits, maxWeight));
    return digits;
}

QString cpf(Rng& rng) {
    QString base;
    // Draws again when the base is a single digit repeated nine times.
    do
        base = rng.digits(9);
    while (base.count(base[0]) == base.size());
    return withCheckDigits(base, 11);
}

QString cnpj(Rng& rng) {
    // Eight random digits, the fixed four-digit suffix, then two check digits weighted 2 to 9:
    // fourteen digits in all.
    return withCheckDigits(rng.digits(8) + "0001", 9);
}

// The 44-digit access key of an authorised electronic invoice.
QString accessKey(const QString& emitterCnpj, const QDate& date, int series, int number, Rng& rng) {
    // With a 14-digit CNPJ the parts add up to 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits, and the
    // check digit makes 44. Series and number are zero-padded to 3 and 9 places.
    const QString key = "31" + date.toString("yyMM") + emitterCnpj + "55" +
                        QString("%1").arg(series, 3, 10, QChar('0')) +
                        QString("%1").arg(number, 9, 10, QChar('0')) + "1" + rng.digits(8);
    return key + QString::number(checkDigit(key, 9));
}

const Municipality& town(const QString& uf, const QString& name) {
    // Needs an exact match on state and accented name. A profile, seed, contractor or buyer naming
    // a town that is not in municipalities() stops the whole build with DataError.
    for (const Municipality& m : municipalities())
        if (m.uf == uf && m.name == name) return m;
    throw DataError(QString("Município da demonstração ausente da lista oficial: %1/%2").arg(name, uf));
}

// Rows of one table collected by column name, inserted together.
class Rows {
  public:
    // Columns are learned from the rows: a column first named by a later row is appended, and
    // every earlier row gets a null in it. Example: add({A:1}) then add({B:2}) gives the columns
    // A, B and the rows (1, null), (null, 2).
    explicit Rows(QString table) : m_table(std::move(table)) {}
    void add(const QList<std::pair<QString, QVariant>>& values) {
        // The row starts with a null for each known column, so a column that this row leaves out
        // stays null.
        QVariantList row(m_columns.size());
        for (const auto& [column, value] : values) {
            qsizetype i = m_columns.indexOf(column);
            if (i < 0) {
                m_columns << column;
                for (QVariantList& r : m_rows)
                    r << QVariant();
                row << QVariant();
                i = m_columns.size() - 1;
            }
            row[i] = value;
        }
        m_rows << row;
    }
    // All rows go in one insertRows call, with the column list gathered so far.
    void insert(const QSqlDatabase& db) const { insertRows(db, m_table, m_columns, m_rows); }
    int size() const { return int(m_rows.size()); }

  private:
    QString m_table;
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

// seed drives all generated data. loadsMin and loadsMax bound the entries per weekday. firstTicket
// and firstInvoice start the ticket and invoice numbering.
struct Profile {
    QString name, shortName, street, bairro, town, cep, phone, ie;
    double number;
    quint64 seed;
    int loadsMin, loadsMax;
    int firstTicket, firstInvoice;
    // The pre-printed forms the company uses: the second prints its freight payments and receipts on
    // the "Quintaro" forms, so the demo shows those printed documents too.
    QString model;
};

const QList<Profile>& profiles() {
    static const QList<Profile> list{
        {"SIDERURGICA DEMONSTRACAO LTDA", "SID DEMONSTRACAO", "AV. PREFEITO ALBERTO MOURA",
         "DISTRITO INDUSTRIAL", "Sete Lagoas", "35702383", "3137790000", "6720148930071", 1500, 20261005, 8,
         12, 48201, 3001, "NFe"},
        {"GUSA EXEMPLO S.A.", "GUSA EXEMPLO", "RODOVIA MG-050 KM 112", "DISTRITO INDUSTRIAL", "Divinópolis",
         "35501970", "3732220000", "2230581440032", 2100, 19640412, 5, 8, 9301, 1201, "Quintaro"},
    };
    return list;
}

struct Party {
    QString cic, tipo, ie, name, street;
    double number;
    QString bairro, cep, uf, town;
};

// Every producer starts as a eucalyptus grower with no clearing authorisation, and makeProducers
// changes a few afterwards. nextOwnInvoice numbers the producer's own invoices, one per entry.
struct Producer : Party {
    QString classe = "EUCALIPTO";
    QString desmate = "0";
    int cota = 1;
    int nextOwnInvoice = 1;
};

struct Driver : Party {
    QString plate;
};

// cota links producers to a cotista. commission is a percentage of the load value and is stored as
// Vlr_cota.
struct Cotista {
    QString name, shortName;
    double commission;
    int cota;
};

const QList<Cotista> kCotistas{
    {"ASSOCIACAO DOS CARVOEIROS DE CURVELO", "ASSOC CURVELO", 2.0, 1},
    {"COOPERATIVA FLORESTAL DO NORTE DE MINAS", "COOP NORTE", 1.5, 2},
    {"JOAQUIM HENRIQUE BRAGA", "J HENRIQUE", 3.0, 3},
    {"INTERMEDIADORA VALE VERDE LTDA", "VALE VERDE", 2.5, 4},
    {"COTA PROPRIA", "PROPRIA", 0.0, 5},
};

// Class, forest tax per m3.
const QList<std::pair<QString, double>> kClasses{
    {"EUCALIPTO", 6.35}, {"NATIVO", 12.70}, {"PINUS", 6.35}, {"RESIDUO FLORESTAL", 3.10}};

// A period applies from its start until the next period starts. Bands must ascend by limit: the
// first band whose limit is not below the load's kg per m3 gives the price.
struct PricePeriod {
    QDateTime start;
    double humidityTolerance;
    QList<std::pair<int, double>> bands; // density limit (kg/m3), price per m3
};

const QList<PricePeriod>& pricePeriods() {
    static const QList<PricePeriod> list{
        {QDateTime(QDate(2026, 1, 5), QTime(7, 30, 12)),
         10.0,
         {{180, 228.0}, {210, 251.0}, {240, 270.0}, {999, 284.0}}},
        {QDateTime(QDate(2026, 9, 1), QTime(8, 15, 40)),
         8.0,
         {{180, 236.0}, {210, 259.0}, {240, 279.0}, {999, 293.0}}},
        // 10.5 % is applied as 10 %: the tolerance is rounded half to even.
        {QDateTime(QDate(2026, 11, 2), QTime(7, 45, 3)),
         10.5,
         {{180, 241.0}, {210, 265.0}, {240, 286.0}, {999, 301.0}}},
    };
    return list;
}

const PricePeriod& periodOn(const QDate& date) {
    // A date before every start falls back to the first period. The list must ascend by start,
    // because the last match wins.
    const PricePeriod* found = &pricePeriods().front();
    for (const PricePeriod& p : pricePeriods())
        if (p.start.date() <= date) found = &p;
    return *found;
}

// Brackets ascend by upper limit. The tax is base × rate / 100 − deduction, taken from the first
// bracket whose limit reaches the base.
struct TaxTable {
    QDate reference;
    double perDependant;
    QList<std::array<double, 3>> brackets; // upper limit, deduction, rate
};

const QList<TaxTable> kTaxTables{
    {QDate(2024, 2, 1),
     189.59,
     {{{2259.20, 0, 0}},
      {{2826.65, 169.44, 7.5}},
      {{3751.05, 381.44, 15}},
      {{4664.68, 662.77, 22.5}},
      {{999999999.0, 896.00, 27.5}}}},
    {QDate(2025, 5, 1),
     189.59,
     {{{2428.80, 0, 0}},
      {{2826.65, 182.16, 7.5}},
      {{3751.05, 394.16, 15}},
      {{4664.68, 675.49, 22.5}},
      {{999999999.0, 908.73, 27.5}}}},
};
// Percentages: the taxable share of a freight payment and the social security rates written to the
// tax table. The person rate is also withheld on invoices to individual producers.
constexpr double kFreightTaxableShare = 10.0;
constexpr double kSocialSecurityPerson = 1.5;
constexpr double kSocialSecurityCompany = 2.05;

// kilns pairs a kiln number with a freight per m3. bonus, discount and price go to the contractor
// row, and discount also splits a sale's freight.
struct Contractor {
    QString code, name, shortName, street, bairro, uf, townName, cep;
    double bonus, discount, price;
    QList<std::pair<QString, double>> kilns; // kiln number, freight per m3
};

const QList<Contractor> kContractors{
    {"000001",
     "EMPREITEIRA SERRA AZUL LTDA",
     "SERRA AZUL",
     "RUA DAS ACACIAS 120",
     "CENTRO",
     "MG",
     "Curvelo",
     "35790000",
     2.0,
     1.5,
     285.0,
     {{"CV-101", 36.5}, {"CV-102", 41.0}}},
    {"000002",
     "CARVOEJAMENTO VEREDAS LTDA",
     "VEREDAS",
     "AV. JK 2300",
     "VILA NOVA",
     "MG",
     "João Pinheiro",
     "38770000",
     0.0,
     2.0,
     279.0,
     {{"VR-01", 52.0}}},
    {"000003",
     "SERVICOS FLORESTAIS CERRADO LTDA",
     "SERV CERRADO",
     "RUA BAHIA 45",
     "CENTRO",
     "MG",
     "Três Marias",
     "39205000",
     1.5,
     0.0,
     290.0,
     {{"SC-07", 44.0}, {"SC-08", 47.5}}},
};

struct Buyer {
    QString name, street, uf, townName, cep;
};

const QList<Buyer> kBuyers{
    {"METALURGICA ALFA MINAS LTDA", "RUA DOS FUNDIDORES 800", "MG", "Pará de Minas", "35661000"},
    {"FUNDICAO BETA CAPIXABA LTDA", "RODOVIA BR-101 KM 262", "ES", "Serra", "29160000"},
    {"CIMENTEIRA GAMA LTDA", "AV. DAS INDUSTRIAS 1200", "MG", "Contagem", "32210000"},
};

// One producer per seed, in seed order. Each draws from rng, in turn, a document (a CPF for tipo
// F, a CNPJ otherwise), a state registration, a postal code prefix, a cota and a first own invoice
// number.
QList<Producer> makeProducers(Rng& rng) {
    struct Seed {
        const char* name;
        const char* tipo;
        const char* uf;
        const char* town;
        const char* farm;
    };
    static const Seed seeds[] = {
        {"JOSE CARLOS DE OLIVEIRA", "F", "MG", "Curvelo", "FAZENDA BOA ESPERANCA"},
        {"MARIA APARECIDA SOUZA", "F", "MG", "Felixlândia", "FAZENDA SANTA RITA"},
        {"ANTONIO PEREIRA DA SILVA", "F", "MG", "João Pinheiro", "FAZENDA VEREDA GRANDE"},
        {"JOAO BATISTA FERREIRA", "F", "MG", "Três Marias", "SITIO BOM JARDIM"},
        {"SEBASTIAO ALVES COSTA", "F", "MG", "Bocaiúva", "FAZENDA CAPAO ALTO"},
        {"GERALDO MAGELA RODRIGUES", "F", "MG", "Itamarandiba", "FAZENDA CHAPADA"},
        {"FRANCISCO DE ASSIS LIMA", "F", "MG", "Turmalina", "SITIO AGUA LIMPA"},
        {"ANA LUCIA MARTINS", "F", "MG", "Pompéu", "FAZENDA TRES BARRAS"},
        {"RAIMUNDO NONATO GOMES", "F", "MG", "Carbonita", "FAZENDA SAO DOMINGOS"},
        {"LUIZ FERNANDO CARDOSO", "F", "MG", "Buritizeiro", "FAZENDA RIACHO FUNDO"},
        {"VICENTE PAULO MENDES", "F", "BA", "Correntina", "FAZENDA ARROJADO"},
        {"ROSANGELA DIAS BARBOSA", "F", "MG", "Paraopeba", "SITIO CAMPO ALEGRE"},
        {"CARVOARIA SAO JOSE LTDA", "J", "MG", "Corinto", "FAZENDA SAO JOSE"},
        {"FLORESTAL JEQUITINHONHA LTDA", "J", "MG", "Minas Novas", "FAZENDA CHAPADAO"},
        {"AGROPECUARIA BOA VISTA LTDA", "J", "MG", "Capelinha", "FAZENDA BOA VISTA"},
        {"REFLORESTADORA CERRADO VERDE LTDA", "J", "MG", "Grão Mogol", "FAZENDA CERRADO VERDE"},
        {"CARVAO VEGETAL TRES MARIAS LTDA", "J", "MG", "Três Marias", "FAZENDA DO LAGO"},
        {"EUCALIPTOS DO NORTE DE MINAS S.A.", "J", "MG", "Montes Claros", "FAZENDA PLANALTO"},
        {"FAZENDAS REUNIDAS SANTA FE LTDA", "J", "MG", "Morada Nova de Minas", "FAZENDA SANTA FE"},
        {"AGROFLORESTAL OESTE BAIANO LTDA", "J", "BA", "Jaborandi", "FAZENDA RIO FORMOSO"},
        {"CARVOEIRA PLANALTO GOIANO LTDA", "J", "GO", "Cristalina", "FAZENDA PLANALTO"},
        {"SILVICULTURA VEREDAS LTDA", "J", "MG", "Lassance", "FAZENDA VEREDAS"},
    };
    QList<Producer> producers;
    for (const Seed& s : seeds) {
        const Municipality& m = town(s.uf, QString::fromUtf8(s.town));
        Producer p;
        p.tipo = s.tipo;
        p.cic = p.tipo == "F" ? cpf(rng) : cnpj(rng);
        p.ie = rng.digits(13);
        p.name = s.name;
        p.street = s.farm;
        p.number = 0;
        p.bairro = "ZONA RURAL";
        // Five random digits followed by three zeros, e.g. 12345000.
        p.cep = rng.digits(5) + "000";
        p.uf = m.uf;
        p.town = m.name;
        p.cota = rng.pick(kCotistas).cota;
        p.nextOwnInvoice = rng.range(100, 2000);
        producers << p;
    }
    // Native wood only with a clearing authorisation; one pine grower.
    producers[5].classe = "NATIVO";
    // These are positions in seeds: adding or removing a seed above them moves these changes to
    // another producer. The assignments draw nothing, so the random stream is unaffected.
    producers[5].desmate = "APEF 004512/2026";
    producers[19].classe = "NATIVO";
    producers[19].desmate = "ASV 1187/2026";
    producers[21].classe = "PINUS";
    return producers;
}

QList<Driver> makeDrivers(Rng& rng) {
    static const std::pair<const char*, const char*> seeds[] = {
        {"ADEMIR JOSE DOS SANTOS", "Curvelo"},      {"CLAUDIO ROBERTO NUNES", "Sete Lagoas"},
        {"EDSON LUIZ PEREIRA", "Montes Claros"},    {"FABIO JUNIOR MOREIRA", "Corinto"},
        {"GILMAR APARECIDO ROCHA", "Bocaiúva"},     {"HELIO CESAR TEIXEIRA", "Várzea da Palma"},
        {"IVANILDO SOUZA LIMA", "João Pinheiro"},   {"JAIR MESSIAS CORREA", "Três Marias"},
        {"LEANDRO FARIA CAMPOS", "Paraopeba"},      {"MARCOS ANTONIO RIBEIRO", "Divinópolis"},
        {"NILTON CESAR ARAUJO", "Felixlândia"},     {"PAULO SERGIO FREITAS", "Capelinha"},
        {"REINALDO BORGES VIEIRA", "Itamarandiba"}, {"VALDIR DONIZETE PINTO", "Pompéu"},
    };
    static const char* streets[] = {"RUA SAO PAULO", "RUA DOS TROPEIROS",  "AV. GETULIO VARGAS",
                                    "RUA PARAIBA",   "RUA BELO HORIZONTE", "RUA DO ROSARIO",
                                    "AV. BRASIL"};
    QList<Driver> drivers;
    for (const auto& [name, townName] : seeds) {
        // Every driver's town is looked up in MG, so a seed town outside that state stops the
        // build.
        const Municipality& m = town("MG", QString::fromUtf8(townName));
        Driver d;
        d.tipo = "F";
        d.cic = cpf(rng);
        d.name = name;
        // streets has seven entries, hence range(0, 6).
        d.street = streets[rng.range(0, 6)];
        d.number = rng.range(10, 1999);
        d.bairro = "CENTRO";
        d.cep = rng.digits(5) + "000";
        d.uf = m.uf;
        d.town = m.name;
        // The plate is three letters A to Z followed by four digits.
        for (int i = 0; i < 3; ++i)
            d.plate += QChar('A' + rng.range(0, 25));
        d.plate += rng.digits(4);
        drivers << d;
    }
    return drivers;
}

// Guides of one state, received in one lot; handed out in number order.
struct GuideLot {
    QString uf;
    int lot;
    int first, last;
    // first and last bound the lot inclusively. next starts at first and is advanced by takeGuide,
    // and next > last means the lot is used up.
    int next;
    QString authorisation, document, agency, municipality;
};

class DemoBuilder {
  public:
    DemoBuilder(const QSqlDatabase& db, const Profile& profile)
        : m_db(db), m_profile(profile), m_rng(profile.seed) {
        // The company CNPJ comes from a separate generator seeded from the profile seed. It draws
        // nothing from m_rng and stays the same whatever the other draws are.
        m_cnpj = withCheckDigits(Rng(profile.seed * 7 + 1).digits(8) + "0001", 9);
    }

    DemoCompanySummary build() {
        // The order matters: each step draws from m_rng in turn, and writeGuides needs the guides
        // handed out by writeMovements. writeReference inserts its own rows, while the movement
        // buffers are inserted only below.
        writeReference();
        m_producers = makeProducers(m_rng);
        m_drivers = makeDrivers(m_rng);
        for (qsizetype i = 0; i < kBuyers.size(); ++i)
            m_buyerIds.append({cnpj(m_rng), m_rng.digits(13)});
        // Each lot gives the state, lot number, first and last guide, the next guide to hand out
        // (the first), then the authorisation, document type, agency and municipality.
        m_lots = {{"MG", 1, 700001, 700600, 700001, "APEF", "", "", "Sete Lagoas"},
                  {"BA", 2, 15001, 15080, 15001, "", "DOF", "IBAMA", "Correntina"},
                  {"GO", 3, 8001, 8060, 8001, "", "DOF", "IBAMA", "Cristalina"}};
        writeMovements();
        writeGuides();
        for (const Rows* rows :
             {&m_entries, &m_invoices, &m_rpas, &m_receipts, &m_packingLists, &m_guides, &m_lotRows})
            rows->insert(m_db);
        // Counts of entry rows, sale rows and invoice rows, complements included.
        return {m_profile.name, m_db.databaseName(), m_entryCount, m_saleCount, m_invoices.size()};
    }

  private:
    void writeReference() {
        const Municipality& home = town("MG", m_profile.town);
        // Updates the existing parametro rows in place. The two registration numbers are the first
        // draws of m_rng, because the braced list is evaluated left to right.
        exec(m_db,
             "UPDATE parametro SET CIC_EMPRESA = ?, INS_ESTADUAL = ?, NOM_EMPRESA = ?, NOM_EMPRESA_RED = ?, "
             "END_EMPRESA_RUA = ?, END_EMPRESA_BAIRRO = ?, END_EMPRESA_UF = ?, END_CEP = ?, Ins_ibama = ?, "
             "Ins_ief = ?, END_EMPRESA_nom_MUNIC = ?, Modelo_NF = ?, END_EMPRESA_NUMERO = ?, "
             "END_EMPRESA_COMPLEMENTO = ?, END_EMPRESA_PAIS = ?, END_EMPRESA_PAIS_COD = ?, "
             "END_EMPRESA_TELEFONE = ?, NFE = ?",
             {m_cnpj, m_profile.ie, m_profile.name, m_profile.shortName, m_profile.street, m_profile.bairro,
              "MG", m_profile.cep, m_rng.digits(7), "IEF-" + m_rng.digits(6), home.name, m_profile.model,
              m_profile.number, "", "BRASIL", "1058", m_profile.phone, "Sim"});

        // ICMS rate per state: 18 for MG, 12 for every other state.
        exec(m_db, "UPDATE uf SET PER_ICMS = CASE WHEN COD_UF = 'MG' THEN 18 ELSE 12 END");

        Rows classes("classe");
        for (const auto& [name, tax] : kClasses)
            classes.add({{"DES_CLASSE", name}, {"Vlr_taxa", tax}});
        classes.insert(m_db);

        Rows deposits("deposito");
        for (const char* name : {"GERAL", "PATIO 01", "PATIO 02", "SILO 01"})
            deposits.add({{"DES_DEPOSITO", name}});
        deposits.insert(m_db);

        Rows cotistas("cotista");
        for (const Cotista& c : kCotistas)
            cotistas.add({{"Nom_cotista", c.name},
                          {"Nom_cotista_red", c.shortName},
                          {"Per_comissao", c.commission},
                          {"Num_cota", double(c.cota)}});
        cotistas.insert(m_db);

        Rows periods("vigencia_preco");
        Rows bands("preco");
        for (const PricePeriod& p : pricePeriods()) {
            // Bands are tied to their period by the start timestamp, so both tables store the same
            // QDateTime.
            periods.add({{"DAT_INICIO_VIG", p.start}, {"PER_UMIDADE", p.humidityTolerance}});
            for (const auto& [limit, price] : p.bands)
                bands.add({{"MAX_FAIXA", limit}, {"VLR_M3", price}, {"DAT_INICIO_VIG", p.start}});
        }
        periods.insert(m_db);
        bands.insert(m_db);

        Rows tables("irenda");
        Rows brackets("irenda_faixa");
        for (const TaxTable& t : kTaxTables) {
            // Tax tables and their brackets are linked by the reference date at midnight.
            const QDateTime reference = t.reference.startOfDay();
            tables.add({{"Vlr_desc_dep", t.perDependant},
                        {"Per_base_frete", kFreightTaxableShare},
                        {"Per_seg_social_fis", kSocialSecurityPerson},
                        {"Per_seg_social_jur", kSocialSecurityCompany},
                        {"Dat_referencia", reference}});
            for (const auto& b : t.brackets)
                brackets.add({{"Vlr_max_faixa", b[0]},
                              {"Vlr_desconto", b[1]},
                              {"Per_faixa", b[2]},
                              {"Dat_referencia", reference}});
        }
        tables.insert(m_db);
        brackets.insert(m_db);

        Rows natures("Naturezas");
        for (const auto& [code, name] : QList<std::pair<QString, QString>>{{"1101", "COMPRA P/ INDUSTRIAL."},
                                                                           {"2101", "COMPRA IND. OUTRA UF"},
                                                                           {"5101", "VENDA PRODUCAO"},
                                                                           {"6101", "VENDA PROD. OUTRA UF"},
                                                                           {"5102", "VENDA MERCADORIA"},
                                                                           {"5949", "OUTRA SAIDA"}})
            natures.add({{"Codigo", code}, {"Nome", name.left(20)}});
        natures.insert(m_db);

        Rows products("produto");
        products.add({{"Codigo", "CARVAO"},
                      {"Nome", "CARVAO VEGETAL - PLANTADA"},
                      {"Gtin", "SEM GTIN"},
                      {"Unidade", "M3"},
                      {"NBM", "4402.90.00"},
                      {"NBMReduzida", "44029000"},
                      {"CST", "051"}});
        products.add({{"Codigo", "MUDA"},
                      {"Nome", "MUDAS DE EUCALIPTO"},
                      {"Gtin", "SEM GTIN"},
                      {"Unidade", "UN"},
                      {"NBM", "0602.90.89"},
                      {"NBMReduzida", "06029089"},
                      {"CST", "040"}});
        products.add({{"Codigo", "OUTRO"},
                      {"Nome", "OUTROS PRODUTOS"},
                      {"Gtin", "SEM GTIN"},
                      {"Unidade", "UN"},
                      {"CST", "000"}});
        products.insert(m_db);

        Rows contractors("empreteiros");
        Rows kilns("carvoarias");
        for (const Contractor& c : kContractors) {
            contractors.add({{"Codigo", c.code},
                             {"Nome", c.name},
                             {"NomeReduzido", c.shortName},
                             {"CNPJ", cnpj(m_rng)},
                             {"InscEst", m_rng.digits(13)},
                             {"Endereco", c.street},
                             {"Bairro", c.bairro},
                             {"Cidade", town(c.uf, c.townName).name},
                             {"CEP", c.cep},
                             {"Estado", c.uf},
                             {"Pessoa", "J"},
                             {"Datta", QDateTime(QDate(2025, 3, 10), {})},
                             {"Vlr_Bonus", c.bonus},
                             {"Per_desconto", c.discount},
                             {"Vlr_Carvao", c.price}});
            // Batteries are numbered from 1 within each contractor, so a contractor's second kiln
            // is named "<short name> - BATERIA 2".
            int battery = 1;
            for (const auto& [kiln, freight] : c.kilns)
                kilns.add({{"Empreteiro", c.code},
                           {"Carvoaria", kiln},
                           {"Vlr_Frete", freight},
                           {"Cidade_destino", m_profile.town},
                           {"NomeCarvoaria", QString("%1 - BATERIA %2").arg(c.shortName).arg(battery++)}});
        }
        contractors.insert(m_db);
        kilns.insert(m_db);
    }

    // A class that is not in kClasses gives 0, so no forest tax.
    double classTax(const QString& name) const {
        for (const auto& [c, tax] : kClasses)
            if (c == name) return tax;
        return 0;
    }

    QString cotistaShortName(int cota) const {
        for (const Cotista& c : kCotistas)
            if (c.cota == cota) return c.shortName;
        return {};
    }

    // Driver columns shared by the entry rows and the sale rows of ent_carvao.
    QList<std::pair<QString, QVariant>> driverColumns(const Driver& d) const {
        return {{"NRO_PLACA", d.plate},
                {"UF_PLACA", d.uf},
                {"NOM_MOTORISTA", d.name},
                {"END_MOTORISTA", d.street},
                {"END_NUM_MOTORISTA", d.number},
                {"END_COMPLEMENTO_MOTORISTA", ""},
                {"END_BAIRRO_MOTORISTA", d.bairro},
                {"END_CEP_MOTORISTA", d.cep},
                {"NUN_MOTORISTA", d.town},
                {"UF_MOTORISTA", d.uf},
                {"END_PAIS_MOTORISTA", "BRASIL"},
                {"END_PAIS_COD_MOTORISTA", "1058"},
                {"CGCCPF_MOTORISTA", d.cic},
                {"INC_EST_MOTORISTA", ""},
                {"TIPO_PESS_MOTORISTA", d.tipo}};
    }

    // Takes the next number of the first lot of that state that has numbers left, and records the
    // driver, date and invoice for writeGuides. Returns 0 when no lot of the state has a number
    // left.
    int takeGuide(const QString& uf, const QString& driver, const QDate& handedOn, int invoice) {
        for (GuideLot& lot : m_lots) {
            if (lot.uf != uf || lot.next > lot.last) continue;
            const int number = lot.next++;
            m_usedGuides.insert({uf, number}, {driver, handedOn, invoice});
            return number;
        }
        return 0;
    }

    // Electronic invoice columns of an authorised invoice, and the posting mark of an older one.
    QList<std::pair<QString, QVariant>> emissionColumns(const QDate& date, int number) {
        // Series 1 goes into the access key. Each call draws eight digits.
        QList<std::pair<QString, QVariant>> columns{{"PROTOCOLO", accessKey(m_cnpj, date, 1, number, m_rng)},
                                                    {"AutorizacaoNFe", 0.0}};
        // Only invoices dated more than six days before m_lastDay get an export mark on the
        // evening after. writeMovements sets m_lastDay before any invoice is made.
        if (date < m_lastDay.addDays(-6))
            columns.append({"Dat_exportacao", QDateTime(date.addDays(1), QTime(18, 5, 0))});
        return columns;
    }

    void writeMovements() {
        int ticket = m_profile.firstTicket;
        int invoice = m_profile.firstInvoice;
        int packingList = 1;
        // m_lastDay is 39 days after kDemoStart. It bounds the loop and is read by emissionColumns
        // and writeGuides.
        m_lastDay = kDemoStart.addDays(6 * 7 - 3); // the sixth Friday
        for (QDate day = kDemoStart; day <= m_lastDay; day = day.addDays(1)) {
            // Saturdays and Sundays have no movement.
            if (day.dayOfWeek() > 5) continue;
            const int loads = m_rng.range(m_profile.loadsMin, m_profile.loadsMax);
            for (int i = 0; i < loads; ++i)
                addEntry(day, ticket++, invoice, day < m_lastDay || i < loads / 2);
            // Sales happen on Tuesdays and Thursdays, after the day's entries. Each takes the next
            // invoice number, which also serves as the sale's ticket.
            if (day.dayOfWeek() == 2 || day.dayOfWeek() == 4) addSale(day, invoice++, packingList++);
        }
    }

    void addEntry(const QDate& day, int ticket, int& invoice, bool invoiced) {
        // The producer is taken by index and by reference, because nextOwnInvoice is advanced in
        // place.
        Producer& p = m_producers[m_rng.range(0, int(m_producers.size()) - 1)];
        const Driver& d = m_rng.pick(m_drivers);
        const PricePeriod& period = periodOn(day);

        const double m3 = round2(m_rng.real(55.0, 105.0));
        const double targetDensity = m_rng.real(195.0, 265.0);
        const int tare = m_rng.range(11800, 17500);
        const int fines = m_rng.range(40, 350);
        // Gross is volume × target density plus tare and fines, so net = gross − tare − fines
        // equals the rounded m3 × targetDensity.
        const int gross = int(std::lround(m3 * targetDensity)) + tare + fines;
        const int net = gross - tare - fines;
        const double humidity = std::round(m_rng.real(3.5, 13.5) * 10.0) / 10.0;
        // Example: a 10.5 tolerance becomes 10, so a humidity of 12.3 on 16000 kg net gives water
        // 2.3 × 16000 / 100 = 368 kg.
        const double tolerance = std::nearbyint(period.humidityTolerance); // half to even
        double water = round4(humidity - tolerance) * net / 100.0;
        // Below 1 kg, which includes a humidity under the tolerance (negative water), no water is
        // deducted.
        if (water < 1) water = 0;
        // Density is the dry kg per m3, after the water is taken off.
        const double density = round4((net - water) / m3);

        // The price uses net kg per m3 before the water deduction. Example: 16000 kg over 80 m3 is
        // 200, which falls in the second band. The last band's price is the fallback.
        double price = period.bands.back().second;
        for (const auto& [limit, bandPrice] : period.bands) {
            if (net / m3 <= limit) {
                price = bandPrice;
                break;
            }
        }
        // About 10 % of loads get +5 per m3, and about 5 % of the rest get −4. The second chance
        // is drawn only when the first fails, so the number of draws varies.
        const double bonus = m_rng.chance(0.1) ? 5.0 : m_rng.chance(0.05) ? -4.0 : 0.0;
        // The load value includes the bonus: (price + bonus) × m3.
        const double value = (price + bonus) * m3;
        const bool inState = p.uf == "MG";
        // The producer's own invoice declares whole m3, and outside MG it carries 12 % ICMS.
        const double ownM3 = std::round(m3);
        const double ownValue = round2(ownM3 * price);
        const double ownIcms = inState ? 0.0 : round2(ownValue * 0.12);
        // The cotista of the producer's cota, or the first cotista when none matches.
        const Cotista& cotista = [&]() -> const Cotista& {
            for (const Cotista& c : kCotistas)
                if (c.cota == p.cota) return c;
            return kCotistas.front();
        }();

        QList<std::pair<QString, QVariant>> row{
            {"NRO_ENTRADA", ticket},
            {"Fato", "EF"},
            {"DAT_ENTRADA", day.startOfDay()},
            {"DES_CLASSE", p.classe},
            {"DES_DEPOSITO", m_rng.chance(0.8) ? "GERAL" : "PATIO 01"},
            {"Num_cota", double(p.cota)},
            {"Nom_cotista", cotista.shortName},
            {"CIC_PRODUTOR", p.cic},
            {"TIPO_PESS_PRODUTOR", p.tipo},
            {"INSC_EST_PRODUTOR", p.ie},
            {"Nom_produtor", p.name},
            {"End_produtor", p.street},
            {"END_NUM_PRODUTOR", p.number},
            {"END_COMPLEMENTO_PRODUTOR", ""},
            {"End_produtor_bairro", p.bairro},
            {"CEP_produtor", p.cep},
            {"Cod_uf_produtor", p.uf},
            {"Nom_munic_produtor", p.town},
            {"END_PAIS_PRODUTOR", "BRASIL"},
            {"END_PAIS_COD_PRODUTOR", "1058"},
            {"Cod_aut_desmate", p.desmate},
            {"NRO_NF_AVULSA", QString::number(p.nextOwnInvoice++)},
            {"Dat_nf_avulsa", day.addDays(-m_rng.range(0, 2)).startOfDay()},
            {"QTD_M3_AVULSA", ownM3},
            {"VLR_NF_AVULSA", ownValue},
            {"VLR_ICMS_AVULSA", ownIcms},
            {"Vrl_outros", 0.0},
            {"QTD_KG_BRUTO", double(gross)},
            {"QTD_KG_TARA", double(tare)},
            {"Moinha", double(fines)},
            {"QTD_KG_CARGA", double(net)},
            {"QTD_M3", m3},
            {"PER_UMIDADE", humidity},
            {"Qtd_kg_m3", density},
            {"VLR_M3", price},
            {"VLR_BONUS", bonus},
            {"Vlr_carga", value},
            {"Vlr_cota", round2(value * cotista.commission / 100.0)},
            {"Vlr_Ree_tx_florestal", 0.0},
            {"VLR_Ree_ICMS", 0.0},
            {"cod_Produto", "CARVAO"},
            {"nom_Produto", "CARVAO VEGETAL - PLANTADA"},
            {"FRETE_C_F", "C"},
        };
        row += driverColumns(d);
        m_entries.add(row);
        ++m_entryCount;

        // Each entry may add a freight payment (about 15 %) and a receipt (about 10 %). Both are
        // drawn before the invoiced check, so uninvoiced entries consume the same draws.
        if (m_rng.chance(0.15)) addFreightPayment(ticket, day, d, p.cota, m3);
        if (m_rng.chance(0.1)) addReceipt(ticket, day, p, d, m3, price, density, humidity, value);
        if (!invoiced) return;

        const int number = invoice++;
        const double amount = round2(m3 * price);
        const bool person = p.tipo == "F";
        // Individual producers have the person rate withheld: an amount of 20000 gives inss 300
        // and a total of 19700. Companies get a null Vlr_inss and no deduction.
        const double inss = person ? round2(amount * kSocialSecurityPerson / 100.0) : 0.0;
        QList<std::pair<QString, QVariant>> nfe{
            {"Nro_entrada", ticket},
            {"Fato", "EF"},
            {"Nro_nfe", number},
            {"Serie", "1"},
            {"Dat_nfe", day.startOfDay()},
            {"Nro_selo", m_rng.range(100000, 999999)},
            {"Nro_guia", takeGuide(p.uf, d.name, day.addDays(-1), number)},
            {"Qtd_m3", m3},
            {"Vlr_m3", price},
            {"Vlr_tx_florestal", round4(m3 * classTax(p.classe))},
            {"Vlr_inss", person ? QVariant(inss) : QVariant()},
            {"Vlr_total", round2(amount - inss)},
            {"Num_cota", double(p.cota)},
            {"CFOP", inState ? "1.101" : "2.101"},
            {"Data_Vencto", day.startOfDay()},
            {"TIPO_NFE", "N"},
            {"TIPO_COMPLEMENTO_NFE", "N"},
        };
        // ICMS is filled only for out-of-state producers. The base is the own invoice value,
        // unless the load's m3 × price is below it, in which case the invoice amount is used.
        if (!inState && ownIcms > 0) {
            const double base = m3 * price >= ownValue ? ownValue : amount;
            nfe += {{"Vr_base_iocms", base}, {"Vlr_icms", round4(base * 0.12)}};
        }
        nfe += emissionColumns(day, number);
        m_invoices.add(nfe);

        // Now and then a complement by value for a price difference, numbered right after.
        if (m_rng.chance(0.02)) {
            // The complement takes the next invoice number and carries 3 per m3 as its value, with
            // zero volume, seal and guide.
            const int complement = invoice++;
            const double extra = round2(m3 * 3.0);
            const double extraInss = person ? round2(extra * kSocialSecurityPerson / 100.0) : 0.0;
            QList<std::pair<QString, QVariant>> nfc{
                {"Nro_entrada", ticket},
                {"Fato", "EF"},
                {"Nro_nfe", complement},
                {"Serie", "1"},
                {"Dat_nfe", day.startOfDay()},
                {"Nro_selo", 0},
                {"Nro_guia", 0},
                {"Qtd_m3", 0.0},
                {"Vlr_m3", extra},
                {"Vlr_tx_florestal", 0.0},
                {"Vlr_inss", person ? QVariant(extraInss) : QVariant()},
                {"Vlr_total", round2(extra - extraInss)},
                {"Obs5", "Cotista: " + cotista.shortName},
                {"Num_cota", double(p.cota)},
                {"CFOP", inState ? "1.101" : "2.101"},
                {"Data_Vencto", day.startOfDay()},
                {"TIPO_NFE", "N"},
                {"TIPO_COMPLEMENTO_NFE", "V"},
            };
            nfc += emissionColumns(day, complement);
            m_invoices.add(nfc);
        }
    }

    void addFreightPayment(int ticket, const QDate& day, const Driver& d, int cota, double m3) {
        // Always uses the latest tax table.
        const TaxTable& table = kTaxTables.back();
        const double unit = m_rng.chance(0.5) ? 38.5 : 42.0;
        const double gross = round2(m3 * unit);
        const int dependants = m_rng.range(0, 3);
        // Example: 80 m3 at 42 gives a gross of 3360. Its 10 % is 336, and one dependant at 189.59
        // leaves 146.41, inside the first bracket, so rate and tax are 0.
        const double base = gross * kFreightTaxableShare / 100.0 - dependants * table.perDependant;
        double rate = 0, tax = 0;
        for (const auto& b : table.brackets) {
            if (base <= b[0]) {
                rate = b[2];
                // Negative results are clamped to 0, and a base above every limit leaves both rate
                // and tax at 0.
                tax = std::max(0.0, round2(base * rate / 100.0 - b[1]));
                break;
            }
        }
        // About 40 % of payments deduct a fixed fuel advance from the net.
        const double fuel = m_rng.chance(0.4) ? 350.0 : 0.0;
        m_rpas.add({{"Nro_entrada", ticket},
                    {"Fato", "EF"},
                    {"Dat_rpa", QDateTime(day, QTime(16, 20, 0))},
                    {"Nom_rpa", d.name},
                    {"End_rpa", d.street},
                    {"Cidade_rpa", d.town},
                    {"Est_rpa", d.uf},
                    {"Cpf_rpa", d.cic},
                    {"Num_cota", double(cota)},
                    {"Qtd_dependentes", dependants},
                    {"Qtd_m3", m3},
                    {"Unidade", "M3"},
                    {"Vlr_unit", unit},
                    {"Descricao", "FRETE DE CARVAO VEGETAL "},
                    {"Vlr_rpa", gross},
                    {"Perc_ir", rate},
                    {"Vlr_ir", tax},
                    {"Abastecimento", fuel},
                    {"Adiantamento", 0.0},
                    {"Vlr_outros", 0.0},
                    {"Vlr_liq", round2(gross - tax - fuel)}});
    }

    void addReceipt(int ticket, const QDate& day, const Producer& p, const Driver& d, double m3, double price,
                    double density, double humidity, double value) {
        // Street and town are cut to 30 characters. Gross and net are both the rounded load value.
        m_receipts.add({{"Nro_entrada", ticket},
                        {"Fato", "EF"},
                        {"Tipo", "P"},
                        {"Cpf", p.cic},
                        {"Nome", p.name},
                        {"Endereco", p.street.left(30)},
                        {"Cidade", p.town.left(30)},
                        {"Uf", p.uf},
                        {"Vlr_bruto", round2(value)},
                        {"Vlr_outros1", 0.0},
                        {"Vrl_outros2", 0.0},
                        {"Referencia", QString("CARVAO VEGETAL - ENTRADA %1").arg(ticket)},
                        {"Vlr_Liq", round2(value)},
                        {"Data", QDateTime(day, QTime(17, 0, 0))},
                        {"Volume", m3},
                        {"VlrUnit", price},
                        {"Densidade", density},
                        {"Umidade", humidity},
                        {"Placa", d.plate},
                        {"TipoRecibo", "Padrão"}});
    }

    void addSale(const QDate& day, int number, int packingList) {
        // The buyer is taken by index so that its generated CNPJ and registration in m_buyerIds
        // can be found.
        const int buyer = m_rng.range(0, int(kBuyers.size()) - 1);
        const Buyer& b = kBuyers[buyer];
        const Municipality& m = town(b.uf, b.townName);
        const Driver& d = m_rng.pick(m_drivers);
        const Contractor& c = m_rng.pick(kContractors);
        // A random kiln of the contractor. Its freight per m3 prices the sale's freight.
        const auto& [kiln, freight] = c.kilns[m_rng.range(0, int(c.kilns.size()) - 1)];
        const double m3 = round2(m_rng.real(60.0, 95.0));
        // The price is 340 to 360 in steps of 5.
        const double price = 340.0 + 5.0 * m_rng.range(0, 4);
        const bool inState = b.uf == "MG";
        // The hour falls between 07:00 and 16:50 in ten-minute steps, zero-padded.
        const QString hour = QString("%1:%2")
                                 .arg(m_rng.range(7, 16), 2, 10, QChar('0'))
                                 .arg(m_rng.range(0, 5) * 10, 2, 10, QChar('0'));

        // The sale row uses the entries' table with Fato SC and is numbered with the invoice
        // number. Weights, humidity and density are zero.
        QList<std::pair<QString, QVariant>> row{
            {"NRO_ENTRADA", number},
            {"Fato", "SC"},
            {"DAT_ENTRADA", day.startOfDay()},
            {"Hora_Entrada", hour},
            {"DES_CLASSE", "EUCALIPTO"},
            {"DES_DEPOSITO", "GERAL"},
            {"Nom_cotista", " "},
            {"CIC_PRODUTOR", m_buyerIds[buyer].first},
            {"TIPO_PESS_PRODUTOR", "J"},
            {"INSC_EST_PRODUTOR", m_buyerIds[buyer].second},
            {"Nom_produtor", b.name},
            {"End_produtor", b.street},
            {"END_NUM_PRODUTOR", 0.0},
            {"End_produtor_bairro", "DISTRITO INDUSTRIAL"},
            {"CEP_produtor", b.cep},
            {"Cod_uf_produtor", m.uf},
            {"Nom_munic_produtor", m.name},
            {"END_PAIS_PRODUTOR", "BRASIL"},
            {"END_PAIS_COD_PRODUTOR", "1058"},
            {"Cod_aut_desmate", "0"},
            {"NRO_NF_AVULSA", "0"},
            {"Dat_nf_avulsa", day.startOfDay()},
            {"QTD_M3_AVULSA", 0.0},
            {"VLR_NF_AVULSA", 0.0},
            {"VLR_ICMS_AVULSA", 0.0},
            {"QTD_KG_BRUTO", 0.0},
            {"QTD_KG_TARA", 0.0},
            {"QTD_KG_CARGA", 0.0},
            {"QTD_M3", m3},
            {"PER_UMIDADE", 0.0},
            {"Qtd_kg_m3", 0.0},
            {"VLR_M3", price},
            {"VLR_BONUS", 0.0},
            {"Vlr_carga", price * m3},
            {"Vlr_cota", 0.0},
            {"Vlr_Ree_tx_florestal", 0.0},
            {"VLR_Ree_ICMS", 0.0},
            {"cod_Produto", "CARVAO"},
            {"nom_Produto", "CARVAO VEGETAL - PLANTADA"},
            {"FRETE_C_F", "C"},
            {"Natureza", inState ? "5101" : "6101"},
            {"CodigoEmpreiteiro_Trans", c.code},
            {"Empreiteiro_Trans", c.name},
            {"Nro_Carvoaria", kiln},
            {"Vlr_frete", freight},
        };
        row += driverColumns(d);
        m_entries.add(row);
        ++m_saleCount;

        QList<std::pair<QString, QVariant>> nfe{
            {"Nro_entrada", number},
            {"Fato", "SC"},
            {"Nro_nfe", number},
            {"Serie", "1"},
            {"Dat_nfe", day.startOfDay()},
            {"Dat_saida", day.startOfDay()},
            {"Hora_saida", hour},
            {"Nro_selo", 0},
            {"Nro_guia", 0},
            {"Qtd_m3", m3},
            {"Vlr_m3", price},
            {"Vlr_tx_florestal", round4(m3 * classTax("EUCALIPTO"))},
            {"Vlr_icms", 0.0},
            {"Vlr_frete", round2(freight * m3)},
            {"Vlr_total", round2(m3 * price)},
            {"Obs1", "No. ONU 1361 - CLASSE E SUBCLASSE DE RISCO 4.2."},
            {"CFOP", inState ? "5.101" : "6.101"},
            {"Data_Vencto", day.startOfDay()},
            {"TIPO_NFE", "N"},
            {"TIPO_COMPLEMENTO_NFE", "N"},
        };
        nfe += emissionColumns(day, number);
        m_invoices.add(nfe);

        // The freight is split by the contractor discount. Example: 41 per m3 on 80 m3 is 3280,
        // and 1.5 % gives a discount of 49.20 and 3230.80 to the contractor.
        m_packingLists.add({{"Nro_entrada", number},
                            {"Fato", "SC"},
                            {"Nro_romaneio", packingList},
                            {"Proprietario_Trans", d.name},
                            {"Transportador_Trans", d.name},
                            {"Empreiteiro_Trans", c.name},
                            {"CodigoEmpreiteiro_Trans", c.code},
                            {"Dat_Trans", day.startOfDay()},
                            {"Placa_Trans", d.plate},
                            {"Qtd_m3_Trans", m3},
                            {"Cidade_Destino", m.name},
                            {"Est_Destino", m.uf},
                            {"Nro_Carvoaria", kiln},
                            {"Nro_Nfe", QString::number(number)},
                            {"Dat_nfe", day.startOfDay()},
                            {"Unidade", "M3"},
                            {"Vlr_frete", round2(freight * m3)},
                            {"vlr_Bonus_motorista", 0.0},
                            {"Per_desconto_motorista", c.discount},
                            {"Vlr_desconto_empreiteiro", round2(freight * m3 * c.discount / 100.0)},
                            {"Vlr_empreiteiro", round2(freight * m3 * (1 - c.discount / 100.0))}});
    }

    void writeGuides() {
        // Registered guides carry the zero date (1 January 1900) for handover and cancellation.
        const QDateTime zero(QDate(1900, 1, 1), QTime(0, 0));
        for (const GuideLot& lot : m_lots) {
            // Every lot is received 15 days before kDemoStart and expires on one fixed date.
            const QDate received = kDemoStart.addDays(-15);
            const QDate expires = QDate(2027, 3, 31);
            // MG lots carry the authorisation type and a GCA number. Lots of other states carry a
            // DOF number and the transport document number instead.
            const bool mg = lot.uf == "MG";
            m_lotRows.add({{"Num_ini", lot.first},
                           {"Num_fim", lot.last},
                           {"Estado", lot.uf},
                           {"Entrega", received.startOfDay()},
                           {"Vencto", expires.startOfDay()},
                           {"Lote", lot.lot},
                           {"Tipo_Autorizacao", mg ? lot.authorisation : " "},
                           {"Nom_Municipio", lot.municipality},
                           {"Nro_GCA_GC", mg ? QString::number(lot.first) : ""},
                           {"Tipo_Doc_Transporte", lot.document},
                           {"Orgao_Expedidor", lot.agency},
                           {"Nro_Autorizacao", mg ? "0045127-A" : "DOF-" + QString::number(lot.first)},
                           {"Serie_GCA_GC", "C"},
                           {"Essencia_GCA_GC", "EUCALIPTO"}});
            // A few guides beyond the last used are with drivers, not yet on an invoice.
            const int inTransitUntil = lot.next + 3;
            // One guide row per number in the lot. Used guides take the driver, handover date and
            // invoice recorded by takeGuide. The three numbers after the last used one are in
            // transit; with next at 700121 these are 700121 to 700123. The rest stay blank with
            // the zero date.
            for (int number = lot.first; number <= lot.last; ++number) {
                QString driver = " ";
                QVariant handed = zero;
                QString status = " ";
                // The lookup is keyed by state and number, so equal numbers in different states
                // stay apart.
                const auto used = m_usedGuides.constFind({lot.uf, number});
                if (used != m_usedGuides.constEnd()) {
                    driver = used->driver;
                    handed = used->handedOn.startOfDay();
                    // The status text is cut to 20 characters.
                    status = QString("Utilizada - NFE:%1").arg(used->invoice).left(20);
                } else if (number < inTransitUntil) {
                    driver = m_rng.pick(m_drivers).name;
                    handed = m_lastDay.startOfDay();
                    status = "Em Trânsito";
                }
                m_guides.add({{"COD_UF", lot.uf},
                              {"NRO_GUIA", number},
                              {"LOTE", double(lot.lot)},
                              {"STATUS", status},
                              {"NOM_MOTORISTA", driver},
                              {"DAT_ENT_MOTORISTA", handed},
                              {"DAT_DEVOLUCAO_IEF", expires.startOfDay()},
                              {"DAT_CANCEL", zero},
                              {"Tipo_Autorizacao", mg ? lot.authorisation : " "},
                              {"Nro_Autorizacao", mg ? "0045127-A" : "DOF-" + QString::number(lot.first)},
                              {"Nom_Municipio", lot.municipality},
                              {"Nro_GCA_GC", mg ? QString::number(number) : ""},
                              {"Serie_GCA_GC", "C"},
                              {"Essencia_GCA_GC", "EUCALIPTO"},
                              {"Tipo_Doc_Transporte", mg ? "" : QString::number(number)},
                              {"Orgao_Expedidor", lot.agency}});
            }
        }
    }

    struct UsedGuide {
        QString driver;
        QDate handedOn;
        int invoice;
    };

    QSqlDatabase m_db;
    const Profile& m_profile;
    Rng m_rng;
    QString m_cnpj;
    QDate m_lastDay;
    QList<Producer> m_producers;
    QList<Driver> m_drivers;
    QList<GuideLot> m_lots;
    QList<std::pair<QString, QString>> m_buyerIds; // CNPJ, state registration
    // Keyed by state and guide number. takeGuide fills it and writeGuides reads it.
    QHash<std::pair<QString, int>, UsedGuide> m_usedGuides;
    // Movement buffers, each named after its table. build() inserts them in the order it lists
    // them.
    Rows m_entries{"ent_carvao"}, m_invoices{"nfe"}, m_rpas{"rpa"}, m_receipts{"recibo"},
        m_packingLists{"romaneio"}, m_guides{"guia"}, m_lotRows{"gca"};
    int m_entryCount = 0, m_saleCount = 0;
};

} // namespace

// Names come in profile order, so index i matches fillDemoCompany(db, i).
QStringList demoCompanyNames() {
    QStringList names;
    for (const Profile& p : profiles())
        names << p.name;
    return names;
}

DemoCompanySummary fillDemoCompany(QSqlDatabase db, int company) {
    // company is an index into profiles(), with 0 for the first.
    if (company < 0 || company >= profiles().size())
        throw DataError(QString("Empresa de demonstração inexistente: %1").arg(company));
    // Everything the builder writes, reference updates included, goes through this transaction. An
    // exception from build() skips commit().
    Transaction transaction(db);
    DemoCompanySummary summary = DemoBuilder(db, profiles()[company]).build();
    transaction.commit();
    return summary;
}

DemoSummary writeDemoInstallation(const QString& dir) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) throw DataError(QString("Não foi possível criar a pasta %1").arg(dir));
    const QDir home(QFileInfo(dir).absoluteFilePath());
    // The INI name is searched case-insensitively, so an existing file with other capitalisation
    // also counts.
    const QString iniPath = common::findFileCaseInsensitive(home.path(), "Carvao.INI");
    if (QFileInfo::exists(iniPath))
        throw DataError(
            QString("A pasta %1 já contém o Carvao.INI; escolha uma pasta sem instalação.").arg(home.path()));

    // A database left in the folder (another installation's, a copy) is never replaced.
    for (int i = 0; i < profiles().size(); ++i) {
        const QString path = home.filePath(QString("empresa%1.db").arg(i + 1));
        // SQLite side files of a database also count as an installation.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            if (QFileInfo::exists(path + suffix))
                throw DataError(QString("A pasta %1 já contém o banco de dados %2; escolha uma pasta sem "
                                        "instalação.")
                                    .arg(home.path(), QFileInfo(path + suffix).fileName()));
    }

    DemoSummary summary;
    summary.iniPath = home.filePath("Carvao.INI");
    common::IniFile ini;
    ini.load(summary.iniPath);
    for (int i = 0; i < profiles().size(); ++i) {
        const Profile& profile = profiles()[i];
        const QString key = QString::number(i + 1);
        const QString file = QString("empresa%1.db").arg(i + 1);
        const QString path = home.filePath(file);
        // A separate connection name per company, so each database gets its own Qt connection.
        const QString connection = QString("brasalis_demo_%1").arg(i + 1);
        {
            QSqlDatabase db = createSqliteDatabase(path, connection);
            initDatabase(db, companySchema());
            summary.companies << fillDemoCompany(db, i);
            // Records the file path on the summary that was just added.
            summary.companies.back().databasePath = path;
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);

        // Companies are numbered from 1 in the Empresa section. Per-company settings go in a
        // section named after the company.
        ini.setValue("Empresa", key, profile.name);
        // The DSN holds only the file name, not the full path.
        ini.setValue("DsnEmpresa", key, "sqlite:" + file);
        ini.setValue(profile.name, "Serie", "1");
        ini.setValue(profile.name, "Parcela", "1");
        ini.setValue(profile.name, "ProdutosCodCarvao", "CARVAO");
        ini.setValue(profile.name, "ProdutosCodMuda", "MUDA");
        ini.setValue(profile.name, "ProdutosCodOutro", "OUTRO");
        ini.setValue(profile.name, "GrImpostoPJ", "PJ0001");
        ini.setValue(profile.name, "GrImpostoPF", "PF0001");
    }
    // The INI is written once, after every database. A failed save throws but leaves the databases
    // already created.
    if (!ini.save()) throw DataError(QString("Não foi possível gravar %1").arg(summary.iniPath));
    return summary;
}

} // namespace brasalis::data
