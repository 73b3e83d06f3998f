#pragma once
#include "data/schemaddl.h"

#include <QString>
#include <optional>

namespace brasalis::shell {

inline const QString kSystemVersion = QString::fromLatin1(data::kSchemaVersion);

// Characters 1, 3-4 and 6-8 of a "d.dd.ddd" version read as one number (4.08.030 -> 408030);
// nothing when the text does not have that form.
std::optional<int> versionNumber(const QString& version);

// The warning due when the database's VERSAO differs from the system's, else nothing.
std::optional<QString> versionWarning(const QString& storedVersion);

} // namespace brasalis::shell
