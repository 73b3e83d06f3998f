#pragma once
// The consultation's selection: one of eight keys, then the text to look for; leaving the text (or
// Enter) searches and shows the rows found in the display window.
#include "consultation/consultation.h"
#include "shell/appcontext.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace brasalis::consultation {

class TFConsDisplay;

class TFConsulta : public QWidget {
    Q_OBJECT
  public:
    explicit TFConsulta(shell::AppContext& context, QWidget* parent = nullptr);

    TFConsDisplay* display() const { return m_display; }

  private:
    // A key chosen by a click, Space or Enter takes the cursor to the box; one reached by the arrows
    // keeps it in the list, so the arrows go on from key to key.
    void choose(SearchKey key, bool intoBox);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void search();

    shell::AppContext& m_context;
    TFConsDisplay* m_display;
    std::optional<SearchKey> m_key;
    bool m_byArrow = false;
    QLabel* m_prompt;
    QLineEdit* m_argument;
};

} // namespace brasalis::consultation
