#pragma once
// The record tables of the six interchange files and the values each row computes for them.
#include "nfe/invoicerow.h"
#include "nfe/record.h"
#include "nfe/settings.h"

namespace brasalis::nfe {

// The issuing company: the parametro row with its municipality code.
struct Issuer {
    QString nome, cic, inscEstadual, rua, numero, complemento, bairro, municipio, codMunicipio, cep, uf, pais,
        paisCod, telefone;
    QString modeloNf;
};

struct Product {
    QString codigo, nome, gtin, unidade, nbm, nbmReduzida;
};

// The state of one run, set from its first row.
struct RunState {
    NfeSettings settings;
    QString operationCode;
    QString runFato; // "EF" or "SC"
    Issuer issuer;
    double socialSecurityRate = 0; // persons' rate, percent
};

// Everything a row's records read.
struct RowContext {
    const InvoiceRow& row;
    const RunState& run;
    Product product{};
    QString key{};  // the row's own invoice key
    QString cfop{}; // code without its "."
    QString nature{};
    QString fiscalObservation{};
    QString complementaryInfo{};
    QString counterpart{};
    double operationValue = 0; // V of the taxes

    bool complementary() const { return row.integer(Col::NRO_ENTRADA) == 0; }
};

// One record of the taxes file.
struct TaxLine {
    const RowContext& rc;
    QString kind; // "ICMS", "IPI", "PIS", "COF"
    double base = 0, tax = 0, rate = 0, reductionPercent = 0, reduction = 0;
    QString situation{};
};

struct DeductionLine {
    const RowContext& rc;
};

// Fills the computed texts of a row (nature, observations, operation value) from its columns.
void computeRowTexts(RowContext& rc);
// The ICMS record's values by the steps of the tax rules; PIS and COFINS from the settings' rates.
TaxLine icmsLine(const RowContext& rc);
TaxLine pisCofinsLine(const RowContext& rc, const QString& kind, const QString& rateText);
// A decimal text with a comma ("1,65"), 0 when it is not a number.
double settingNumber(const QString& text);

const RecordLayout<RowContext>& movementLayout();   // 7072 characters
const RecordLayout<RowContext>& itemsLayout();      // 473
const RecordLayout<TaxLine>& taxesLayout();         // 242
const RecordLayout<RowContext>& deductionsLayout(); // 34
const RecordLayout<RowContext>& financialLayout();  // 55

} // namespace brasalis::nfe
