#pragma once
// The rows a consultation found: the entry's data and its producer's, a navigator and the list of rows
// found, and the invoices of the row shown. Nothing in it can be changed.
#include "consultation/consultation.h"
#include "shell/appcontext.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QVBoxLayout;

namespace brasalis::forms {
class DbGrid;
class DbNavigator;
} // namespace brasalis::forms

namespace brasalis::consultation {

inline const QString kEntryCaption = QStringLiteral("Dados da Entrada");
inline const QString kExitCaption = QStringLiteral("Dados da Saída");
inline const QString kEntryInvoicesCaption = QStringLiteral("Notas de Entrada");
inline const QString kExitInvoicesCaption = QStringLiteral("Notas de Saída");

class TFConsDisplay : public QWidget {
    Q_OBJECT
  public:
    explicit TFConsDisplay(shell::AppContext& context, QWidget* parent = nullptr);
    ~TFConsDisplay() override;

    // Searches (the text as searchText() gave it) and shows the rows found modally; returns once the
    // window is closed. Nothing found says "Nota não encontrada" and shows the window empty.
    void showSearch(SearchKey key, const QString& text);

    SearchResult* result() const { return m_result.get(); }
    forms::DbGrid* rowsGrid() const { return m_rowsGrid; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildPanel();
    void updateCaptions();

    shell::AppContext& m_context;
    std::unique_ptr<SearchResult> m_result;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_panel; // rebuilt for each search, over its rows
    QGroupBox* m_entryGroup = nullptr;
    QLabel* m_invoicesCaption = nullptr;
    forms::DbGrid* m_rowsGrid = nullptr;
    forms::DbNavigator* m_navigator = nullptr;
};

} // namespace brasalis::consultation
