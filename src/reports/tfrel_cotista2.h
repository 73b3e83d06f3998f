#pragma once
// Entries per quota holder with a commission of R$ 1,00 per m3 (Montelavra).
#include "reports/tfrel_cotista.h"

namespace brasalis::reports {

ReportRun buildRelCotista2(const ReportInput& input); // TFRel_cotista_rep2

class TFRel_cotista2 : public TFRel_cotista {
    Q_OBJECT
  public:
    explicit TFRel_cotista2(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
