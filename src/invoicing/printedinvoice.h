#pragma once
// The entry invoice printed on the company's pre-printed form: three layouts, each declared line by line
// as a table of fields (fixed texts, padded texts, numbers through display masks, dates, blanks) and
// written by the one record writer.
#include "common/record.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace brasalis::data {
class TDm;
}

namespace brasalis::invoicing {

// A layout of the form: its lines read the values by their lower-case names.
struct PrintedLayout {
    QString model{}; // Modelo_NF
    common::PrintedLayout<QVariantMap> form{};
};

// The layouts by invoice model: "Quintaro" (A), "Montelavra" (B) and "N.Varzena -Qui" (C); nullptr for
// any other model (nothing is printed).
const PrintedLayout* printedLayout(const QString& invoiceModel);

// Writes every line of the layout from the values (names case-insensitive; a missing value is empty).
QStringList writeLayout(const PrintedLayout& layout, const QVariantMap& values);

// The values a layout reads: the entry's columns by name, the invoice's as "nfe.<column>", and the
// computed ones (numero, natureza, icms_codigo, aliquota, legal1, legal2, endereco_produtor,
// endereco_motorista, valor_mercadoria, seg_social, pessoa_fisica, hoje).
struct PrintInputs {
    QVariantMap entry;   // ent_carvao row
    QVariantMap invoice; // nfe row
    QString cfop;        // the window's CFOP text
    QString invoiceModel;
    bool stateFound = false; // the producer's state is in table uf
    double statePerIcms = 0; // its PER_ICMS
    double socialSecurityRate = 0;
    QDate today;
};
QVariantMap layoutValues(const PrintInputs& inputs);

// The lines of the entry invoice for the model, empty when the model has no printed layout.
QStringList printedInvoiceLines(const PrintInputs& inputs);

// The inputs from the data module's current entry and invoice rows.
PrintInputs printInputs(data::TDm& dm, const QString& cfop, const QDate& today);

} // namespace brasalis::invoicing
