#pragma once
// The rules of the charcoal entry window without its widgets: the ticket step, the producer taken from
// earlier entries, the person types, the country codes, the state lists and the quota holder.
#include "receiving/movementsession.h"

#include <QString>
#include <QVariantList>
#include <vector>

namespace brasalis::receiving {

// The ticket typed: empty is 0; anything else must be an integer ("'%s' is not a valid integer value").
int ticketNumber(const QString& text);

// A taxpayer number is checked only when it sorts after "0" (neither empty nor "0").
bool needsTaxpayerCheck(const QString& number);

// An empty type shows as a company for the producer and as a person for the transporter.
QString shownProducerType(const QString& stored);
QString shownTransporterType(const QString& stored);

class CharcoalEntry : public MovementSession {
  public:
    explicit CharcoalEntry(data::TDm& dm);

    data::Dataset& entries() const { return dm().Ent_carvao(); }

    // Ends the editing of the current entry (posting its changes, dropping an untouched new one), then makes
    // the ticket's entry current in edit, inserting it with its defaults when it does not exist.
    // Throws ConversionError, DataError or Abort; on failure the current entry is unchanged.
    void goToTicket(const QString& text);

    // Copies name, address, municipality and clearing authorisation from the latest other entry with the
    // same taxpayer number, state and registration, when the current entry has no producer name.
    bool fillProducer();

    // Nom_cotista from the quota holder of the entry's Num_cota.
    void takeQuotaHolderName();
};

} // namespace brasalis::receiving
