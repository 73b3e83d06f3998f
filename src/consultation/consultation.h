#pragma once
// The consultation: truckloads (entries and exits alike) found by one of eight keys, read-only, with the
// invoices of the row shown. The rows found are read by keyset, so a name prefix shared by a hundred
// thousand entries shows at once. Every text typed is a bound value: a name with an apostrophe or a
// ticket that is not a number finds nothing instead of failing.
#include "data/dataset.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace brasalis::consultation {

enum class SearchKey { Ticket = 1, ProducerCic, ProducerName, Seal, Guide, Invoice, ProducerInvoice, Plate };

struct SearchKeyInfo {
    SearchKey key;
    QString button;     // the choice's caption
    QString prompt;     // shown over the box
    QString objectName; // of the choice's button
};

// The eight keys in their order.
const QList<SearchKeyInfo>& searchKeys();
const SearchKeyInfo& searchKeyInfo(SearchKey key);

inline const QString kNotFoundMessage = QStringLiteral("Nota não encontrada");

// The text as the search uses it, which the box then shows: the producer's name with "%" after it
// (a prefix), the plate without the hyphen typed as its fourth character. Other keys keep it as typed.
QString searchText(SearchKey key, const QString& typed);

// The rows found by one search, and the invoices of the current one.
class SearchResult : public QObject {
    Q_OBJECT
  public:
    // `text` as searchText() gave it. Nothing is read until open().
    SearchResult(QSqlDatabase db, SearchKey key, const QString& text, QObject* parent = nullptr);
    ~SearchResult() override;

    SearchKey key() const { return m_key; }
    // The rows found, entries then exits, each by ticket: an entry once per matching invoice for the
    // seal, guide and invoice keys, else once. The columns of ent_carvao shown by the consultation.
    data::Dataset& rows() { return *m_rows; }
    // The invoices of the current row.
    data::Dataset& invoices() { return *m_invoices; }

    // Reads the first rows; false when nothing was found (a number key given a text that is no number
    // finds nothing without reading).
    bool open();
    void close();

  private:
    SearchKey m_key;
    bool m_searchable = true;
    std::unique_ptr<data::Dataset> m_rows;
    std::unique_ptr<data::Dataset> m_invoices;
};

// The columns of ent_carvao the consultation shows.
const QStringList& entryColumns();

} // namespace brasalis::consultation
