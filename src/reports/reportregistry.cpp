/*
 * Keeps the report entries in one function-local map keyed by selection window class name. add
 * replaces an entry with the same name, find returns null for an unknown name, and classNames
 * lists the keys in sorted order. companyName reads the first parametro row, trimmed.
 */
#include "data/database.h"
#include "reports/reportframe.h"

#include <QMap>

namespace brasalis::reports {

namespace {

QMap<QString, ReportEntry>& entries() {
    static QMap<QString, ReportEntry> map;
    return map;
}

} // namespace

void ReportRegistry::add(ReportEntry entry) {
    const QString key = entry.className;
    entries().insert(key, std::move(entry));
}

const ReportEntry* ReportRegistry::find(const QString& className) {
    const auto it = entries().constFind(className);
    return it == entries().constEnd() ? nullptr : &*it;
}

QStringList ReportRegistry::classNames() {
    return entries().keys();
}

QString companyName(const QSqlDatabase& db) {
    QSqlQuery q = data::exec(db, "SELECT NOM_EMPRESA FROM parametro");
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

} // namespace brasalis::reports
