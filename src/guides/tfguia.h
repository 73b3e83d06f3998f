#pragma once
// The handover window: a run of guides of one state handed to a driver on a date. No field is bound;
// the run is written guide by guide, with its progress shown.
#include "data/tdm.h"
#include "shell/appcontext.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace brasalis::guides {

class TFGuia : public QWidget {
    Q_OBJECT
  public:
    TFGuia(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void fillStates();
    void checkLeaving(QWidget* field, QWidget* to);
    void handOverRun();

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    std::vector<data::TableLease> m_leases;
    QComboBox* m_state = nullptr;
    QLineEdit* m_stateName = nullptr;
    QLineEdit* m_initial = nullptr;
    QLineEdit* m_final = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_driver = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
    bool m_running = false;
};

} // namespace brasalis::guides
