#pragma once
// The printed exit invoice: the lines of the pre-printed continuous form, and the values they are made of.
#include "data/tdm.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace brasalis::dispatch {

// What the form prints, read from the exit, its invoice, the company and the states.
struct ExitInvoicePrint {
    int nroNfe = 0;
    QString cfop; // the text of the window's CFOP field
    // buyer (the exit's producer columns)
    QString nomProdutor, cicProdutor, endProdutor, bairroProdutor, cepProdutor, municProdutor, ufProdutor,
        inscEstProdutor, codAutDesmate;
    bool buyerStateKnown = false; // the buyer's state is in table uf
    // transporter
    QString freteCF, nomMotorista, placa, ufMotorista, cgcCpfMotorista, endMotorista, municMotorista,
        inscEstMotorista;
    QString nomProduto, desClasse;
    // invoice
    QDate datNfe, datSaida;
    QString horaSaida;
    double qtdM3 = 0, vlrM3 = 0, baseIcms = 0, vlrIcms = 0, vlrTotal = 0, vlrFrete = 0;
    int nroGuia = 0;
    QStringList obs; // Obs1 to Obs5
    QString nomEmpresa;
};

// The values of the current exit and its current invoice.
ExitInvoicePrint exitInvoicePrintFrom(data::TDm& dm, const QString& cfopText);

// The 77 lines of the form, in order.
QStringList exitInvoiceLines(const ExitInvoicePrint& v);

// The last six digits of the number, right-aligned in 8.
QString invoiceNumberText(int number);

} // namespace brasalis::dispatch
