#pragma once
// The interchange records are written by the one declared-record writer.
#include "common/record.h"
#include "nfe/formatting.h"

namespace brasalis::nfe {

using common::FieldDef;
using common::formatField;
using common::layoutFault;
using common::Prim;
using common::RecordLayout;
using common::writeRecord;

} // namespace brasalis::nfe
