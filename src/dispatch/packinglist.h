#pragma once
// The rules of the packing-list window without its widgets: the packing list of the current exit found or
// prepared from the exit and its invoice, the contractor, the observation notes, the amount to pay and the
// printed lines.
#include "data/tdm.h"

#include <QDate>
#include <QStringList>
#include <vector>

namespace brasalis::dispatch {

// The observation notes appended when the driver's discount, bonus or contractor's discount is left.
enum class PackingNote { DriverDiscount, DriverBonus, ContractorDiscount };
QString packingNoteText(PackingNote note, double value);

// What the packing list prints.
struct PackingListPrint {
    QDate datTrans;
    int nroGuia = 0;
    QString placa;
    double nroSelo = 0;
    QString nroNfe;
    double qtdM3 = 0;
    QString projeto, cidade, uf, carvoaria, proprietario, transportador, empreiteiro;
    double vlrFrete = 0, vlrEmpreiteiro = 0;
    QString obs;
};

// The 40 lines of the form; lines 37 to 40 carry the observation, in a smaller size.
QStringList packingListLines(const PackingListPrint& v);
inline constexpr int kPackingListNoteLines = 4;

class PackingList {
  public:
    explicit PackingList(data::TDm& dm);

    data::Dataset& lists() const { return m_dm.Romaneio(); }
    data::Dataset& exit() const { return m_dm.Sai_Carvao(); }
    data::Dataset& invoice() const { return m_dm.NFS(); }

    void openTables();
    void closeTables();

    // Makes the exit's packing list current in edit, inserting it from the exit and its invoice when
    // there is none; true when it was stored already.
    bool prepare();
    // Contractor, amount to pay, kiln and freight from the contractor and kiln the picker left current.
    void takeContractor();
    // Appends the note of a value left greater than zero to the observation (kept to its 253 characters).
    void appendNote(PackingNote note, double value);
    // Vlr_empreiteiro less the contractor's discount; a discount already taken off is not taken again.
    void computeAmountToPay();
    // Saves the packing list and the guide typed on its invoice, as one unit.
    void save();
    // Drops what was typed and deletes the stored packing list.
    void cancelList();
    PackingListPrint printValues() const;

  private:
    data::TDm& m_dm;
    std::vector<data::TableLease> m_leases;
    double m_discountTaken = 0; // the contractor's discount already subtracted from the amount to pay
};

} // namespace brasalis::dispatch
