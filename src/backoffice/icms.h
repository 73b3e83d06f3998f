#pragma once
// The ICMS record of a posted note, decided by the invoice model of the company and the invoice's amounts.
#include "common/currency.h"

#include <QString>

namespace brasalis::backoffice {

struct IcmsFacts {
    QString model; // parametro.Modelo_NF
    QString cfop;  // as the invoice has it, "2.101"
    common::Currency operation, icms, base, standalone, total, quantity;
};

struct IcmsEntry {
    QString cst = "001";
    common::Currency base, value, rate, reducedBase, reducedPercent;
    QString scheme = "LF32";
    QString creditDebit;
    bool operator==(const IcmsEntry&) const = default;
};

IcmsEntry icmsEntryOf(const IcmsFacts& facts);

} // namespace brasalis::backoffice
