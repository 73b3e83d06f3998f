#pragma once
// The guide control window: one guide at a time, found by state and number or reached with the
// navigator, which marks a guide an invoice carries as used.
#include "forms/fieldtable.h"
#include "guides/guidecontrol.h"
#include "shell/appcontext.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brasalis::forms {
class DbNavigator;
}

namespace brasalis::guides {

class FieldItems;

class TFGuia_ctrl : public QWidget {
    Q_OBJECT
  public:
    TFGuia_ctrl(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QComboBox* addItems(QWidget* owner, QGridLayout* grid, int row, int col, const QString& caption,
                        const QString& column, const QStringList& items);
    void wireRules();
    void applyLayout(const QString& uf);
    void lookUp();
    void afterNavigator();
    void save();
    void showFound();
    bool guard(const std::function<void()>& action);

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    GuideControl m_control;
    forms::FieldTable m_fieldTable;
    QComboBox* m_state = nullptr;
    QLineEdit* m_number = nullptr;
    QWidget* m_fields = nullptr;
    FieldItems* m_type = nullptr;
    FieldItems* m_status = nullptr;
    QLineEdit* m_gcaGc = nullptr;
    QLineEdit* m_series = nullptr;
    QComboBox* m_transportDocument = nullptr;
    QComboBox* m_agency = nullptr;
    forms::DbNavigator* m_navigator = nullptr;
    QPushButton* m_exit = nullptr;
};

} // namespace brasalis::guides
