#pragma once
// The back-office database (Korda) as this system reads and writes it: the registers it checks codes
// against, the registers it creates for a posted invoice and the records of each note. Declared as a
// second schema value, with the back office's own keys and no row id of ours; initDatabase creates it on
// a SQLite file or a PostgreSQL database, which then stands in for the back office behind an ODBC data
// source.
#include "data/schema.h"

namespace brasalis::backoffice {

const data::Schema& backOfficeSchema();

} // namespace brasalis::backoffice
