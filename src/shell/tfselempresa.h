#pragma once
#include "shell/appcontext.h"
#include "shell/startupsettings.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace brasalis::shell {

class TFMain;

// The program's first window: the user picks a company, the data module connects to its database and
// opens every table, then the main window is shown modally. Closing this window ends the run.
class TFSelEmpresa : public QWidget {
    Q_OBJECT
  public:
    TFSelEmpresa(Services services, QString installDir, QWidget* parent = nullptr);
    ~TFSelEmpresa() override;

    // Ends the program after a fatal start-up failure; the default leaves the event loop with the code.
    void setExitHandler(std::function<void(int)> handler);
    // Called with the main window once it is shown, before its modal loop runs.
    void setMainWindowHook(std::function<void(TFMain&)> hook);

    const Session& session() const { return m_session; }
    const QList<CompanyLine>& companies() const { return m_companies; }
    data::TDm* dm() const { return m_dm.get(); }

  public slots:
    void reloadCompanies();
    // "ENTRAR": connects to the highlighted company and runs the main window.
    void enter();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool connectCompany(const CompanyLine& line);
    bool openTables();
    void runMainWindow();
    void setBusy(bool busy);
    void dropConnection();

    Services m_services;
    Session m_session;
    QList<CompanyLine> m_companies;
    std::unique_ptr<data::TDm> m_dm;
    std::function<void(int)> m_exit;
    std::function<void(TFMain&)> m_mainHook;
    bool m_busy = false;
    bool m_centred = false;

    QListWidget* m_lbEmpresa;
    QListWidget* m_lbOdbc;
    QPushButton* m_enter;
    QPushButton* m_quit;
    QProgressBar* m_progress;
    QLabel* m_status;
};

} // namespace brasalis::shell
