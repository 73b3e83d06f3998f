#pragma once
// What the document windows of an entry share: the fields laid out in captioned grids, bound to one
// table object, the rules wired to entering and leaving them, and the leases on the tables they show.
#include "data/tdm.h"
#include "forms/fieldtable.h"
#include "forms/guard.h"
#include "shell/appcontext.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <vector>

class QGridLayout;
class QLineEdit;

namespace brasalis::forms {
class Binding;
class FieldEdit;
} // namespace brasalis::forms

namespace brasalis::documents {

class DocumentWindow : public QWidget {
    Q_OBJECT
  public:
    DocumentWindow(shell::AppContext& context, data::Dataset& table, QWidget* parent);

    data::Dataset& table() const { return m_table; }
    forms::Binding* binding(const QString& column) const { return m_fieldTable.binding(column); }

  protected:
    void onEntered(const QString& column, std::function<void()> rule);
    void onLeft(const QString& column, std::function<void()> rule);
    // Leases a table object of the module and rereads it.
    void leaseFresh(data::Dataset& table);
    void releaseTables();
    bool guard(const std::function<void()>& action) { return forms::guard(m_dialogs, action); }
    // The company's document model (parametro.Modelo_NF), trimmed.
    QString modeloNf() const;
    void setTabOrderOf(const QList<QWidget*>& widgets);

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    data::Dataset& m_table;
    forms::FieldTable m_fieldTable;
    std::vector<data::TableLease> m_leases;
};

} // namespace brasalis::documents
