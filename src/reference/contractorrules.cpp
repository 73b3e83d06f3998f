/*
 * Implements the contractor code box's enter and leave rules, and saves a kiln and then its
 * contractor while keeping the kiln position.
 */
#include "reference/contractorrules.h"

namespace brasalis::reference {

namespace contractorcode {

void enter(data::Dataset& contractors, const QString& text) {
    // Only a non-blank box triggers the save, and only while the contractors table is editing.
    if (contractors.isEditing() && !text.trimmed().isEmpty()) contractors.post();
}

LeaveResult leave(data::Dataset& contractors, const QString& text) {
    // A row being inserted takes the untrimmed text as its code, even when it is blank.
    if (contractors.state() == data::DatasetState::Insert) {
        contractors.field(QStringLiteral("Codigo")).setAsString(text);
        return LeaveResult::Assigned;
    }
    const QString code = text.trimmed();
    if (code.isEmpty()) return LeaveResult::Nothing;
    // Leaving the box on the contractor already shown keeps the kiln the user stands on.
    if (!contractors.isEmpty() && contractors.field(QStringLiteral("Codigo")).asString().trimmed() == code)
        return LeaveResult::Found;
    return contractors.locate({QStringLiteral("Codigo")}, {code}) ? LeaveResult::Found
                                                                  : LeaveResult::NotFound;
}

} // namespace contractorcode

// The kiln's key values are read before the contractor is saved, because that save moves the
// kilns; locate then returns to the same kiln.
void saveContractorAndKiln(data::Dataset& contractors, data::Dataset& kilns) {
    // The kiln is finished before the contractor.
    kilns.checkBrowseMode();
    const bool onKiln = !kilns.isEmpty();
    const QVariantList kiln =
        onKiln ? QVariantList{kilns.value("Carvoaria"), kilns.value("NomeCarvoaria")} : QVariantList{};
    contractors.checkBrowseMode();
    if (onKiln) kilns.locate({"Carvoaria", "NomeCarvoaria"}, kiln);
}

} // namespace brasalis::reference
