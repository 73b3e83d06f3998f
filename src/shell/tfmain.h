#pragma once
#include "data/tdm.h"
#include "shell/appcontext.h"
#include "shell/mainmenu.h"

#include <QMainWindow>

class QLabel;
class QTimer;

namespace brasalis::shell {

// The main window: the system's title, the company name, the menu of every window and the status bar.
class TFMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TFMain(AppContext context, QWidget* parent = nullptr);
    ~TFMain() override;

    AppContext& context() { return m_context; }
    // Creates the entry's window anew (registered or placeholder) and shows it; a modal one is
    // closed when this returns. Returns the non-modal window shown.
    QWidget* openWindow(const MenuEntry& entry);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildFace();
    void buildMenu();
    void buildStatusBar();
    void updateCompanyName();
    void rereadCompanyName();
    void updateClock();
    void selectPrinter();
    bool closeOpenWindows();
    QString storedVersion();

    AppContext m_context;
    QLabel* m_companyName = nullptr;
    QLabel* m_databaseVersion = nullptr;
    QLabel* m_systemVersion = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_time = nullptr;
    QTimer* m_clock = nullptr;
    bool m_shown = false;
    bool m_closing = false;
    data::TableLease m_company; // tblempresa, for the company name
};

} // namespace brasalis::shell
