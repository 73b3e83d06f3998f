#pragma once
// The rules of the charcoal entry window without its widgets: the ticket step, the producer taken from
// earlier entries, the person types, the country codes, the state lists and the quota holder.
#include "data/tdm.h"

#include <QString>
#include <QVariantList>
#include <vector>

namespace brasalis::receiving {

// The ticket typed: empty is 0; anything else must be an integer ("'%s' is not a valid integer value").
int ticketNumber(const QString& text);

// A taxpayer number is checked only when it sorts after "0" (neither empty nor "0").
bool needsTaxpayerCheck(const QString& number);

// "BRASIL" whatever its case and surrounding blanks.
bool isBrasil(const QString& country);
inline constexpr const char* kBrasilCode = "1058";

// An empty type shows as a company for the producer and as a person for the transporter.
QString shownProducerType(const QString& stored);
QString shownTransporterType(const QString& stored);

class CharcoalEntry {
  public:
    explicit CharcoalEntry(data::TDm& dm);

    data::TDm& dm() const { return m_dm; }
    data::Dataset& entries() const { return m_dm.Ent_carvao(); }

    // Fresh data for a new window: the entries, states, municipalities, quota holders, classes and
    // deposits are leased and reread. An entry another window is editing stays as it is.
    void openTables();
    // Gives the leases back; the objects stay open while another holder uses them.
    void closeTables();
    // Whether another window shows the entries too: an entry pending is then not this window's alone.
    bool entriesShared() const;

    // Ends the editing of the current entry (posting its changes, dropping an untouched new one), then makes
    // the ticket's entry current in edit, inserting it with its defaults when it does not exist.
    // Throws ConversionError, DataError or Abort; on failure the current entry is unchanged.
    void goToTicket(const QString& text);
    // Whether the current entry is a new one nobody changed since the ticket step.
    bool isUntouchedNew() const;

    // Copies name, address, municipality and clearing authorisation from the latest other entry with the
    // same taxpayer number, state and registration, when the current entry has no producer name.
    bool fillProducer();

    // Moves the state table, so the municipality lists offer that state's municipalities.
    void moveToState(const QString& codUf);
    // Nom_cotista from the quota holder of the entry's Num_cota.
    void takeQuotaHolderName();
    // The country code follows a country typed as Brazil (producer or transporter).
    void updateCountryCode(bool producer);

  private:
    QVariantList snapshot() const;
    data::TDm& m_dm;
    std::vector<data::TableLease> m_leases; // the entries first
    QVariantList m_newRow;                  // values right after the ticket step inserted the row
};

} // namespace brasalis::receiving
