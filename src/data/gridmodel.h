#pragma once
// What a grid shows of a table object, whether the table object holds its rows (DatasetModel) or
// reads them by keyset (KeysetModel): the columns by field name with their titles, and the row of the
// table object's current row, followed both ways.
#include "data/dataset.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace brasalis::data {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridModel(Dataset& dataset, QObject* parent = nullptr);

    Dataset& dataset() const { return *m_dataset; }
    // The columns shown, by field name, with their titles (default: the captions, else the names).
    virtual void setColumns(const QStringList& names, const QStringList& titles = {});
    QStringList columns() const { return m_columns; }
    void setTitle(const QString& column, const QString& title);
    int columnOf(const QString& name) const; // -1 when not shown
    // Cells that cannot be changed (besides look-ups and read-only table objects).
    void setReadOnlyColumns(const QStringList& names) { m_readOnly = names; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The model row of the table object's current row, -1 when it shows none.
    virtual int currentRow() const = 0;

  public slots:
    // Moves the table object (ending the current row's editing first); a refusal is reported.
    virtual void setCurrentRow(int row) = 0;

  signals:
    void currentRowChanged(int row);
    void errorOccurred(const QString& message);

  protected:
    bool isReadOnlyColumn(const QString& name) const {
        return m_readOnly.contains(name, Qt::CaseInsensitive);
    }
    // Numbers to the right, texts and dates to the left.
    static int alignment(const ColumnDef& column);

  private:
    Dataset* m_dataset;
    QStringList m_columns;
    QStringList m_titles;
    QStringList m_readOnly;
};

} // namespace brasalis::data
