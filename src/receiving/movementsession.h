#pragma once
// What the entry and the sale windows share about the movement they fill (an entry or an exit of
// ent_carvao): the leases on it and on the tables its lists show, the step to a movement by its number,
// a new movement nobody has touched since that step, the state lists and the country codes.
#include "data/tdm.h"

#include <QString>
#include <QVariantList>
#include <vector>

namespace brasalis::receiving {

// "BRASIL" whatever its case and surrounding blanks.
bool isBrasil(const QString& country);
inline constexpr const char* kBrasilCode = "1058";

class MovementSession {
  public:
    data::TDm& dm() const { return m_dm; }

    // Fresh data for a new window: the movements, states, municipalities, quota holders, classes and
    // deposits are leased and reread. A movement another window is editing stays as it is.
    void openTables();
    // Gives the leases back; the objects stay open while another holder uses them.
    void closeTables();
    // Whether another window shows the movements too: a movement pending is then not this window's alone.
    bool movementsShared() const;
    // Whether the current movement is a new one nobody changed since the number step.
    bool isUntouchedNew() const;

    // Moves the state table, so the municipality lists offer that state's municipalities.
    void moveToState(const QString& codUf);
    // The country code follows a country typed as Brazil (producer or buyer, else transporter).
    void updateCountryCode(bool producer);

  protected:
    MovementSession(data::TDm& dm, data::Dataset& movements);
    ~MovementSession() = default;

    // Ends the editing of the current movement (posting its changes, dropping an untouched new one), then
    // makes the movement of that number current in edit; when there is none, inserts it with the number
    // and Brazil as both countries and returns true (the caller adds its own defaults and then calls
    // rememberNewRow()).
    bool goToNumber(int number);
    // The values the number step left: a movement still holding them is untouched.
    void rememberNewRow();

  private:
    QVariantList snapshot() const;
    data::TDm& m_dm;
    data::Dataset& m_movements;
    std::vector<data::TableLease> m_leases; // the movements first
    QVariantList m_newRow;
};

} // namespace brasalis::receiving
