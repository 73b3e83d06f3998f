#include "generator.h"

#include "data/database.h"
#include "data/schemaddl.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>
#include <random>

namespace brasalis::bench {

namespace {

QString withCheckDigits(QString digits, const QList<int>& weights1, const QList<int>& weights2) {
    for (const QList<int>& weights : {weights1, weights2}) {
        int sum = 0;
        for (int i = 0; i < weights.size(); ++i)
            sum += digits[i].digitValue() * weights[i];
        const int r = sum % 11;
        digits += QString::number(r < 2 ? 0 : 11 - r);
    }
    return digits;
}

QString cpf(std::mt19937& rng) {
    std::uniform_int_distribution<int> digit(0, 9);
    QString base;
    for (int i = 0; i < 9; ++i)
        base += QChar('0' + digit(rng));
    return withCheckDigits(base, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

QString cnpj(std::mt19937& rng) {
    std::uniform_int_distribution<int> digit(0, 9);
    QString base;
    for (int i = 0; i < 8; ++i)
        base += QChar('0' + digit(rng));
    base += "0001";
    return withCheckDigits(base, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2},
                           {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}

struct Producer {
    QString cic, tipo, nome, uf, municipio;
};

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) throw data::DataError(sql);
    return q;
}

void run(QSqlQuery& q, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) throw data::DataError(q.lastQuery());
}

} // namespace

void generateCompany(QSqlDatabase db, int entries) {
    const data::Dialect dialect = data::dialectOf(db);
    std::mt19937 rng(20261212);
    data::Transaction tx(db);

    for (const char* classe : {"EUCALIPTO", "NATIVO", "PINUS"})
        data::exec(db, "INSERT INTO classe (DES_CLASSE, Vlr_taxa) VALUES (?, ?)", {classe, 1.35});
    for (const char* deposito : {"GERAL", "PATIO 2"})
        data::exec(db, "INSERT INTO deposito (DES_DEPOSITO) VALUES (?)", {deposito});
    for (int i = 1; i <= 20; ++i)
        data::exec(
            db,
            "INSERT INTO cotista (Nom_cotista, Nom_cotista_red, Per_comissao, Num_cota) VALUES (?, ?, ?, ?)",
            {QString("COTISTA %1").arg(i), QString("COT%1").arg(i), 2.5, double(i)});

    // Producers from the municipalities of Minas Gerais and the neighbouring states.
    QList<QPair<QString, QString>> places;
    QSqlQuery m =
        data::exec(db, "SELECT COD_UF, NOM_MUNICIPIO FROM municipio WHERE COD_UF IN ('MG','BA','GO','ES')");
    while (m.next())
        places.append(qMakePair(m.value(0).toString(), m.value(1).toString()));
    if (places.isEmpty()) places.append(qMakePair(QString("MG"), QString("Belo Horizonte")));
    std::vector<Producer> producers;
    for (int i = 0; i < 5000; ++i) {
        const auto& place = places[rng() % places.size()];
        const bool company = i % 10 == 0;
        producers.push_back({company ? cnpj(rng) : cpf(rng), company ? "J" : "F",
                             QString(company ? "CARVOARIA %1 LTDA" : "PRODUTOR RURAL %1").arg(i + 1),
                             place.first, place.second});
    }

    QSqlQuery entry = prepared(
        db,
        "INSERT INTO ent_carvao (NRO_ENTRADA, Fato, DAT_ENTRADA, DES_CLASSE, DES_DEPOSITO, Num_cota, "
        "Nom_cotista, "
        "NRO_PLACA, UF_PLACA, NOM_MOTORISTA, CGCCPF_MOTORISTA, TIPO_PESS_MOTORISTA, NUN_MOTORISTA, "
        "UF_MOTORISTA, "
        "CIC_PRODUTOR, TIPO_PESS_PRODUTOR, Nom_produtor, Cod_uf_produtor, Nom_munic_produtor, "
        "END_PAIS_PRODUTOR, END_PAIS_COD_PRODUTOR, NRO_NF_AVULSA, Dat_nf_avulsa, QTD_M3_AVULSA, "
        "VLR_NF_AVULSA, "
        "QTD_KG_BRUTO, QTD_KG_TARA, Moinha, QTD_KG_CARGA, QTD_M3, PER_UMIDADE, Qtd_kg_m3, VLR_M3, VLR_BONUS, "
        "Vlr_carga, Vlr_cota, Vlr_Ree_tx_florestal, VLR_Ree_ICMS, Cod_aut_desmate, cod_Produto) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QSqlQuery invoice = prepared(
        db,
        "INSERT INTO nfe (Nro_entrada, Fato, Nro_nfe, Serie, Dat_nfe, Nro_selo, Nro_guia, Qtd_m3, Vlr_m3, "
        "Vlr_tx_florestal, Vlr_icms, Vlr_inss, Vlr_total, Num_cota, CFOP) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

    const QDate start(2011, 12, 1);
    const int days = start.daysTo(QDate(2026, 11, 30));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* classes[] = {"EUCALIPTO", "EUCALIPTO", "EUCALIPTO", "NATIVO", "PINUS"};
    for (int n = 1; n <= entries; ++n) {
        const QDate day = start.addDays(qint64(n - 1) * days / entries);
        const Producer& p = producers[rng() % producers.size()];
        const double bruto = 22000 + std::floor(unit(rng) * 18000);
        const double tara = 12000 + std::floor(unit(rng) * 3000);
        const double moinha = std::floor(unit(rng) * 300);
        const double carga = bruto - tara - moinha;
        const double m3 = std::round((carga / (220 + unit(rng) * 60)) * 100) / 100;
        const double vlrM3 = 95 + std::floor(unit(rng) * 40);
        const int cota = 1 + int(rng() % 20);
        const QVariant date = data::toDbValue(day.startOfDay(), dialect);
        run(entry, {n,
                    "EF",
                    date,
                    classes[rng() % 5],
                    "GERAL",
                    double(cota),
                    QString("COT%1").arg(cota),
                    QString("HMG%1").arg(1000 + n % 9000),
                    "MG",
                    QString("MOTORISTA %1").arg(n % 700),
                    p.cic,
                    p.tipo,
                    p.municipio,
                    p.uf,
                    p.cic,
                    p.tipo,
                    p.nome,
                    p.uf,
                    p.municipio,
                    "BRASIL",
                    "1058",
                    QString::number(n % 100000),
                    date,
                    m3,
                    m3 * vlrM3,
                    bruto,
                    tara,
                    moinha,
                    carga,
                    m3,
                    std::floor(unit(rng) * 12),
                    std::round(carga / m3 * 10000) / 10000,
                    vlrM3,
                    0.0,
                    m3 * vlrM3,
                    0.0,
                    0.0,
                    0.0,
                    "0",
                    "CARVAO"});
        run(invoice, {n, "EF", n, "1", date, 100000 + n, 500000 + n, m3, vlrM3, m3 * 1.35, m3 * vlrM3 * 0.12,
                      m3 * vlrM3 * 0.023, m3 * vlrM3, double(cota), p.uf == "MG" ? "1101" : "2101"});
    }
    tx.commit();
    if (dialect == data::Dialect::SQLite) data::exec(db, "ANALYZE");
}

QString syntheticDatabase(int entries) {
    QString dir = qEnvironmentVariable("BRASALIS_BENCH_DATA");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    QDir().mkpath(dir);
    const QString path = QDir(dir).absoluteFilePath(QString("bench-company-%1.db").arg(entries));
    if (QFileInfo::exists(path)) return path;

    const QString partial = path + ".partial";
    QFile::remove(partial);
    {
        QSqlDatabase db = data::createSqliteDatabase(partial, "bench-generator");
        data::initDatabase(db);
        generateCompany(db, entries);
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-generator");
    QFile::remove(partial + "-wal");
    QFile::remove(partial + "-shm");
    QFile::rename(partial, path);
    return path;
}

double residentMegabytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace brasalis::bench
