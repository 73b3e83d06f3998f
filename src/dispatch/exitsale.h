#pragma once
// The rules of the sale window without its widgets: the exit number step, the buyer and transporter taken
// from earlier movements, the product choice, the value of the goods and the contractor of the freight.
#include "receiving/movementsession.h"

#include <QString>
#include <QVariantList>
#include <vector>

namespace brasalis::dispatch {

// The products of the product choice, as the clerk picks them.
inline const QStringList kProductChoices{QStringLiteral("Carvao"), QStringLiteral("Mudas"),
                                         QStringLiteral("Outros")};

class ExitSale : public receiving::MovementSession {
  public:
    explicit ExitSale(data::TDm& dm);

    data::Dataset& exits() const { return dm().Sai_Carvao(); }

    // Ends the editing of the current exit, then makes the exit of that number current in edit, starting a
    // new one with the country defaults when there is none. Empty text is 0; throws ConversionError,
    // DataError or Abort.
    void goToExit(const QString& text);
    // Today as the exit's date when it has none; a new exit stays untouched by it.
    void defaultDate(const QDate& today);

    // Copies the buyer from the latest other movement (entry or exit) of that taxpayer, when the exit has no
    // buyer name yet; false when nothing was copied.
    bool fillBuyer();
    // Copies the transporter from the latest other movement of that taxpayer, when the exit has no driver.
    bool fillTransporter();
    // Whether a nature of operation has that code (trimmed).
    bool natureExists(const QString& code) const;

    // The product choice: code and description of "Carvao", "Mudas" or "Outros"; false (nothing changed)
    // for any other text.
    bool applyProduct(const QString& choice);
    // The choice that shows the exit's product code (Carvao when it is none of the three).
    QString productChoice() const;
    // Vlr_Carga = (VLR_M3 + VLR_BONUS) x QTD_M3, as computed.
    void computeGoodsValue();
    // Contractor, kiln and freight per m3 from the contractor and kiln the picker left current.
    void takeContractor();

  private:
    bool copyFrom(const QString& keyColumn, const QStringList& columns, const QString& order);
};

} // namespace brasalis::dispatch
