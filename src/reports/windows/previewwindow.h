#pragma once
// The print preview of laid-out pages: zoom (fit, 100 %, page width), page navigation, printer setup,
// print, save and load prepared reports, export, close. Destroyed when closed.
#include "platform/clock.h"
#include "reports/engine/report.h"

#include <QPrinter>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;

namespace brasalis::platform {
class Dialogs;
class CurrentPrinter;
} // namespace brasalis::platform

namespace brasalis::reports {

class PageView;

class PreviewWindow : public QWidget {
    Q_OBJECT
  public:
    enum class Zoom { FitPage, Actual, PageWidth };

    // The clock dates the PDF files exported.
    PreviewWindow(QList<Page> pages, const QString& title, platform::Dialogs& dialogs,
                  platform::CurrentPrinter& currentPrinter, const platform::Clock& clock,
                  QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const QList<Page>& pages() const { return m_pages; }
    int currentPage() const { return m_current; } // from 0
    double zoomFactor() const;                    // 1.0 = 100 %
    // The printer the printer setup changes; jobs copy its choice to a printer of their own, so a
    // job that failed never leaves it refusing changes.
    QPrinter& printer() { return m_setup; }

  public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void setZoom(Zoom zoom);
    void printerSetup();
    void print();
    void savePreparedReport();
    void loadPreparedReport();
    void exportReport();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showPage(int index);
    void updateView();
    bool setUpFromSetup(QPrinter& printer);

    QList<Page> m_pages;
    int m_current = 0;
    Zoom m_zoom = Zoom::PageWidth;
    platform::Dialogs& m_dialogs;
    platform::CurrentPrinter& m_runPrinter;
    const platform::Clock& m_clock;
    QPrinter m_setup;
    bool m_setUp = false; // the printer setup was accepted: its choice goes before the run's
    QScrollArea* m_scroll = nullptr;
    PageView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
};

} // namespace brasalis::reports
