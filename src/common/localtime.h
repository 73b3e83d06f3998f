#pragma once
// Local time without rereading the zone file. Unless TZ names the zone, glibc looks at /etc/localtime
// again on every conversion to or from local time: a file status call per date read from a database
// or shown, most of the cost of a grid page or a report's rows on SQLite, where dates are text.
namespace brasalis::common {

// Names the machine's own zone (":/etc/localtime") in TZ when TZ is unset, so it is read once; a zone
// the user set is kept. Call at the start of a program, before any thread starts.
void pinLocalTimeZone();

} // namespace brasalis::common
