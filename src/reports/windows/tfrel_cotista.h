#pragma once
// Selection window of the report built in reports/rel_cotista.h.
#include "reports/rel_cotista.h"
#include "reports/windows/selectionwindow.h"

class QComboBox;

namespace brasalis::reports {

// Selection window of both quota-holder reports: the period from yesterday and the group "Cotista".
class TFRel_cotista : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_cotista(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    TFRel_cotista(shell::AppContext& context, const QString& className, const QString& caption,
                  QWidget* parent);

  private:
    QComboBox* m_cotista = nullptr;
};

} // namespace brasalis::reports
