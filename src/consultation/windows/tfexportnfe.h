#pragma once
// The invoice export window: a range of invoice numbers and a folder, and NFEEXP.TXT written there.
#include "shell/appcontext.h"

#include <QWidget>
#include <optional>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace brasalis::consultation {

class TFexportnfe : public QWidget {
    Q_OBJECT
  public:
    explicit TFexportnfe(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    void generate();
    // The number typed in the box; a text that is no number shows its message and keeps the cursor there.
    std::optional<int> number(QLineEdit* box);

    shell::AppContext& m_context;
    QLineEdit* m_first;
    QLineEdit* m_last;
    QLineEdit* m_folder;
    QProgressBar* m_progress;
    QPushButton* m_generate;
};

} // namespace brasalis::consultation
