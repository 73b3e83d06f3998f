#pragma once
// The IEF acquisition forms: per forest guide, the clearing authorization, municipality, species, the
// volume on the guide and on the producer's invoice and the volume received on the entry invoice,
// with running totals and class totals at the foot of every page. Three forms share this layout: by
// invoice or guide (TFRel_ief), by guide lot (TFRel_ief2) and by guide control (TFRel_ief3).
#include "environment/ief_common.h"

namespace brasalis::environment {

// What differs between the three forms sharing the layout.
struct IefForm {
    QString name;  // layout class name
    QString title; // preview title
    QString sql;
    QVariantMap params;
    int linesPerPage = 20;
    ClassLists classes;
    // The status column after the guide number (guide control), and the rows whose volume counts
    // into the class totals; both empty for the other forms.
    std::function<QString(const reports::ReportContext&)> status;
    std::function<bool(const reports::ReportContext&)> counted;
};

// Builds a form of that layout; "Não existe entrada para esta selecão" when it has no row.
reports::ReportRun buildIefForm(const reports::ReportInput& input, IefForm form);

// Options: "uf" (default: the state table's first), "ordem" ("nfe", the default, or "guia"),
// "classe" (only that class; empty: every class).
reports::ReportRun buildRelIef(const reports::ReportInput& input); // TFRel_ief_rep

} // namespace brasalis::environment
