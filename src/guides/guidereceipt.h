#pragma once
// The rules of the guide receipt window without its widgets: the layout of a lot by its state, the
// mask of the authorisation number, and the registration of one guide of the current lot.
#include "data/tdm.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace brasalis::guides {

// Registered guides carry this date for the handover and the cancellation not yet made.
inline const QDateTime kZeroDate{QDate(1900, 1, 1), QTime(0, 0)};

// Minas Gerais identifies a lot by its authorisation and GCA-GC number; other states by the transport
// document and its issuing body.
struct StateLayout {
    bool mg = false;
    QString typeCaption;   // "Tipo Autorização" / "Tipo Docto Transporte"
    QStringList typeItems; // the document types offered
};
StateLayout layoutFor(const QString& uf);

// The document type once the state is chosen: a type of the other layout gives way to this layout's
// own ("CE" outside Minas Gerais, "IBAMA" in it); any other text stays.
QString typeForState(const QString& uf, const QString& type);

// The edit mask of the authorisation number: seven digits and "-A" for an APEF of Minas Gerais, six
// digits and "-B" for a DCC; none otherwise. The literals are stored with the digits.
QString documentMask(const QString& uf, const QString& type);

// The guide's number: the GCA-GC text when it sorts after "1", else the transport document's text.
// Throws ConversionError ("'%s' is not a valid integer value").
int guideNumber(const QString& gcaGc, const QString& transportDocument);

// What the registration did.
struct Registration {
    int number = 0;
    bool inserted = false; // false: the state already had that guide, left as it was
};

class GuideReceipt {
  public:
    explicit GuideReceipt(data::TDm& dm);

    data::Dataset& lots() const { return m_dm.GCA(); }

    // Leases and rereads the lots, the guides and the states, and starts a new lot.
    void openTables();
    // Drops the pending changes of the lot (unless another window shows the lots too) and gives the
    // leases back.
    void closeTables();
    // A new lot in insert (after the ending of the current one's editing).
    void startNewLot();
    // Puts the current lot in edit (an empty table gets a new lot).
    void editCurrent();

    // The state was chosen: series "C", no GCA-GC number, and a type of the other layout replaced.
    void stateChosen();

    // Registers one guide of the current lot: saves the lot (a new one takes the next lot number) and
    // inserts the guide unless the state already has it, in one write, then keeps the lot in edit.
    // Nothing happens (nullopt) unless the lot is being inserted or edited. A guide number that is not an
    // integer, or a missing state or return date, fails before anything is written.
    std::optional<Registration> registerGuide();

  private:
    data::TDm& m_dm;
    std::vector<data::TableLease> m_leases; // the lots first
};

} // namespace brasalis::guides
