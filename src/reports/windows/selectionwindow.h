#pragma once
// The window every report's selection window is built on.
#include "reports/reportframe.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace brasalis::shell {
struct AppContext;
}

namespace brasalis::reports {

// The common selection window: caption, group "Periodo" with two date fields (mask "!99/99/9900;1; ",
// objectNames "DataIni" and "DataFim", both today unless the report says otherwise) and the label "a",
// an area for the report's own options (optionsArea()), "Imprimir" and "&Sair" (Alt+S). "Imprimir"
// reads the period (a bad date shows "'%s' is not a valid date and time" and runs nothing), calls
// options() for the report's options, builds the report through its registry entry, shows its
// "no data" message (focus back on the start date) or the print preview; closeAfterPreview closes
// the window once the preview is closed.
class SelectionWindow : public QWidget {
    Q_OBJECT
  public:
    SelectionWindow(shell::AppContext& context, const QString& className, const QString& caption,
                    QWidget* parent = nullptr);
    ~SelectionWindow() override;
    QWidget* optionsArea() const;
    // The preview of the last run while it is open, else nullptr.
    QWidget* preview() const;
    void setCloseAfterPreview(bool close);
    void setPeriod(const QDate& from, const QDate& to);
    void setPeriodCaption(const QString& caption); // default "Periodo"
    // The report's options; the default has none. Return nullopt to stop (after showing a message).
    std::function<std::optional<QVariantMap>()> options;

  public slots:
    void print(); // "Imprimir"

  protected:
    shell::AppContext& context() const;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void closePreview();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace brasalis::reports
