#pragma once
// The font families printed texts ask for, apart from the printers so that reports laid out without
// a printer need none.
#include <QString>

namespace brasalis::platform {

// The installed family for a print font: Courier New falls back to Liberation Mono, which has its metrics.
QString printFontFamily(const QString& family);

} // namespace brasalis::platform
