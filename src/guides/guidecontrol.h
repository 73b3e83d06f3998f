#pragma once
// The rules of the guide control window without its widgets: finding a guide by state and number and
// marking a guide that an invoice carries as used.
#include "data/tdm.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace brasalis::guides {

inline const QString kNotUsed = QStringLiteral("Não utilizada");

// The invoice number of the invoice (entry or exit) carrying guide `number` of state `uf`: its Nro_guia
// is the number and its movement's state (the producer's, or the buyer's for an exit) is the guide's.
// The first registered wins when several carry it.
std::optional<int> invoiceCarrying(const QSqlDatabase& db, const QString& uf, int number);

// "Utilizada - NFE:" and the invoice number, cut to the 20 characters of the status.
QString usedStatus(int nroNfe);

class GuideControl {
  public:
    explicit GuideControl(data::TDm& dm);

    data::Dataset& guides() const { return m_dm.Guia(); }

    // Leases and rereads the guides and the states; the window shows no guide until one is found.
    void openTables();
    // Drops the pending changes of the guide shown and gives the leases back.
    void closeTables();

    // No guide found yet: an empty row stands in the fields, never saved.
    bool showsNone() const;
    void showNone();
    // Drops the empty row, so a move starts from a stored guide.
    void leaveNone();

    // Makes the guide of that state and number current; false when there is none. A number that is not
    // an integer throws ConversionError.
    bool find(const QString& uf, const QString& numberText);

    // After a move: a guide an invoice carries gets the used status; the guide is then saved when it is
    // being edited, and put in edit again. Returns whether the status should be shown as not used (blank
    // and carried by no invoice; the stored value stays blank).
    bool markUsage();

  private:
    data::TDm& m_dm;
    std::vector<data::TableLease> m_leases; // the guides first
    bool m_none = false;
};

} // namespace brasalis::guides
