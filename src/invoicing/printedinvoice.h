#pragma once
// The entry invoice printed on the company's pre-printed form: three layouts, each declared line by line
// as a table of pieces (fixed texts, padded texts, numbers through display masks, dates, blanks) and
// written by one generic writer.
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

// One piece of a printed line.
struct Piece {
    enum Kind {
        Literal, // the text as given
        Text,    // a value's text padded with blanks to width (never cut); width 0: as it is
        Number,  // a value through the display mask, right-aligned in the mask's length
        Date,    // a value dd/mm/yyyy (empty when there is none)
    };
    Kind kind = Literal;
    QString content{}; // the literal text, or the value's name
    int width = 0;
    QString mask{};
};

// A line of a layout; onlyIf names a value that must be true for the line to be printed (else it is
// empty).
struct PrintedLine {
    int number = 0;
    QList<Piece> pieces{};
    QString onlyIf{};
};

struct PrintedLayout {
    QString model{}; // Modelo_NF
    int lineCount = 0;
    QList<PrintedLine> lines{}; // lines not listed are empty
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
