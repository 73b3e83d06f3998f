#pragma once
// The rules of the entry invoice window without its widgets: preparing the invoice of the current entry,
// the next number of the series, the CFOP by the producer's state, the social-security withholding, the
// total, the ICMS, the price-difference note, the forest guide checks and the forest tax.
#include "common/currency.h"
#include "data/tdm.h"

#include <QString>
#include <optional>
#include <vector>

namespace brasalis::invoicing {

inline const QString kSeriesMissing = QStringLiteral(
    " Falta Cadastrar a Serie da Nota Fiscal  no modulo integração Korda. Erro - Série inválida");
inline const QString kGuideNotFound = QStringLiteral("Guia nao cadastrada");
inline const QString kGuideUsed = QStringLiteral("No. de Guia já utilizada, deseja alterá-lo?");
inline const QString kInvalidCfop = QStringLiteral("CFOP Invalido");
inline const QString kConfirmCancel = QStringLiteral("Confirma cancelamento da nota");
inline const QString kPriceDifferenceNote = QStringLiteral("VALOR DIFERENÇA DE PREÇO DE METRAGEM");

// The CFOP of a producer's state: "1.101" inside Minas Gerais, "2.101" outside.
QString defaultCfop(const QString& producerState);
// Whether the CFOP text is allowed for the producer's state and the company's invoice model.
bool cfopAllowed(const QString& cfop, const QString& producerState, const QString& invoiceModel);

// Quantity times price, both taken to four decimals, rounded to cents.
common::Currency invoiceAmount(double quantity, double pricePerM3);
// ICMS of an out-of-state producer with a stand-alone invoice: 12 % of the smaller of that invoice's
// value and the amount; the base and the tax, to four decimals.
struct Icms {
    common::Currency base, tax;
};
Icms icmsOf(common::Currency amount, double quantity, double pricePerM3, double standAloneValue);

// A forest guide as the invoice shows it.
struct Guide {
    QString codUf, tipoAutorizacao, nomMunicipio, nroGcaGc, tipoDocTransporte, orgaoExpedidor;
};

class EntryInvoice {
  public:
    explicit EntryInvoice(data::TDm& dm);

    data::TDm& dm() const { return m_dm; }
    data::Dataset& invoices() const { return m_dm.NFE(); }
    data::Dataset& entries() const { return m_dm.Ent_carvao(); }

    // Leases the invoice, entry, parameter, guide, class, state and income-tax tables.
    void openTables();
    void closeTables();

    // The invoice series of the integration settings, trimmed; empty means no invoice can be filled in.
    QString series() const;

    enum class Prepared { NoSeries, New, Stored };
    // Rereads the invoice and parameter tables and makes the entry's invoice current in edit: a stored
    // one (its CFOP completed when empty) or a new one with the entry's values.
    Prepared prepare();
    bool isNew() const;

    QString producerState();
    QString producerType();
    QString invoiceModel();
    QString usesNfe(); // parametro.NFE

    // "Numero" left: "0" brings the next number of the series; the invoice kind is completed.
    // Returns true when the number was replaced.
    bool numberLeft(const QString& typed);
    qint64 nextNumber() const; // highest number of the series (every kind counts) plus one

    common::Currency amount();
    double socialSecurityRate() const; // per_seg_social_fis of the first irenda row, 0 without one
    void computeWithholding();         // persons only
    void computeTotal();
    void notePriceDifference();
    void computeIcms();

    std::optional<Guide> findGuide(qint64 number);
    // Whether an invoice other than the current one carries the guide.
    bool guideUsedElsewhere(qint64 number);

    bool cfopAllowed(const QString& cfop);
    void computeForestTax();
    // Issuing: the forest tax, the withholding, the total and the ICMS again from the fields as they are
    // now, whichever fields were visited. Returns the refusal of an invoice whose total is empty or zero.
    QString computeForIssue();
    // Posts the invoice (the issuing's last step before the emission).
    void post();

    // Deletes the invoice, and the entry's complementary invoice that becomes current after it; a new
    // one is only abandoned. One unit of work.
    void cancelInvoice();
    // Closing: a pending invoice is posted when a number was typed, abandoned otherwise.
    void close(const QString& typedNumber);

  private:
    data::TDm& m_dm;
    std::vector<data::TableLease> m_leases;
};

} // namespace brasalis::invoicing
