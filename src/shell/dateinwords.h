#pragma once
#include <QDate>
#include <QString>

namespace brasalis::shell {

// "Segunda-feira, 01 de junho de 2026": always in Brazilian Portuguese, whatever the machine's locale.
QString dateInWords(const QDate& date);

} // namespace brasalis::shell
