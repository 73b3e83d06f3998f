#pragma once
// Selection window of the report built in environment/rel_ent_mun.h.
#include "environment/rel_ent_mun.h"
#include "environment/windows/selectionparts.h"

namespace brasalis::environment {

// The period alone; closes after the preview.
class TFRel_ent_mun : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_ent_mun(shell::AppContext& context, QWidget* parent = nullptr);
};

class TFRel_ent_for : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_ent_for(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::environment
