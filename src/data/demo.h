#pragma once
// The demo installation: Carvao.INI with two fictitious companies, each with its SQLite database
// holding reference data and six weeks of entries, invoices, guides and sales. Deterministic.
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace brasalis::data {

struct DemoCompanySummary {
    QString name;         // the [Empresa] value
    QString databasePath; // absolute path of its SQLite file
    int entries = 0;      // "EF" rows
    int sales = 0;        // "SC" rows
    int invoices = 0;     // nfe rows of both kinds
};

struct DemoSummary {
    QString iniPath;
    QList<DemoCompanySummary> companies;
};

// The first day of the demo's movements (a Monday).
inline const QDate kDemoStart{2026, 10, 5};

// Writes Carvao.INI and the company databases into dir (created when missing). Refuses a folder
// that already holds a Carvao.INI. Throws DataError with a Portuguese message.
DemoSummary writeDemoInstallation(const QString& dir);

// Fills an initialised, empty company database with demo company 0 or 1 (one transaction).
DemoCompanySummary fillDemoCompany(QSqlDatabase db, int company);

// The demo's company names, in the order of [Empresa].
QStringList demoCompanyNames();

} // namespace brasalis::data
