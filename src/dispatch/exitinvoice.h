#pragma once
// The rules of the exit invoice window without its widgets: the invoice of the current exit found or
// prepared from it, the guide checks, the withholding, total, ICMS and forest tax, the CFOP check and the
// cancellation.
#include "data/tdm.h"

#include <QString>
#include <vector>

namespace brasalis::dispatch {

// The CFOP of a sale to a buyer of that state.
QString defaultExitCfop(const QString& buyerState);
// Whether the CFOP may be issued for a buyer of that state under the company's invoice model.
bool exitCfopAllowed(const QString& cfop, const QString& buyerState, const QString& modeloNf);
// A value rounded to cents as the printed invoice shows it ("0.00", halves away from zero).
double roundToCents(double value);
// A value kept to four decimals, as a currency column holds it.
double keepFourDecimals(double value);
// "Já existe a nota fiscal N na série S"
QString invoiceNumberTaken(int number, const QString& serie);

class ExitInvoice {
  public:
    explicit ExitInvoice(data::TDm& dm);

    data::Dataset& invoices() const { return m_dm.NFS(); }
    data::Dataset& exit() const { return m_dm.Sai_Carvao(); }
    QString buyerState() const;

    // Leases and rereads the exit invoices, the parameters, the guides, the classes and the states.
    void openTables();
    void closeTables();

    // Makes the exit's invoice current in edit; true when it was stored already. Without one a new invoice
    // is inserted from the exit (number = exit number, the company's series); when that number is taken in
    // the series by another invoice nothing is inserted and common::Error says so.
    bool prepare();

    // Why the guide cannot go on this invoice ("Guia nao cadastrada", "Guia já utilizada"), or empty.
    QString guideRefusal(int guide) const;

    // Vlr_inss from the social-security rate of a person buyer (entering "Vr. Frete").
    void computeWithholding();
    // Vlr_Total = Qtd_m3 x Vlr_m3 - Vlr_inss (entering "Total").
    void computeTotal();
    // The ICMS of a buyer outside Minas Gerais whose own invoice carries ICMS (entering "Valor ICMS").
    void computeIcms();
    // Vlr_tx_florestal from the forest tax of the exit's class (issuing).
    void computeForestTax();
    // Issuing: the forest tax, withholding, total and ICMS again from the fields as they are now, whichever
    // fields were visited. Returns the refusal of an invoice whose total is empty or zero.
    QString computeForIssue();
    bool cfopAllowed(const QString& cfop) const;
    // Deletes the invoice (abandons it when new) and the exit's other invoice that then becomes current.
    void cancelInvoice();

  private:
    data::TDm& m_dm;
    std::vector<data::TableLease> m_leases; // the invoices first
};

} // namespace brasalis::dispatch
