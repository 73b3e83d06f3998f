#pragma once
// "Relação das Guias em Transito": the guides handed to drivers and used on no invoice, listed as
// plain text and printed line by line on the current printer.
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace brasalis::shell {
struct AppContext;
}

namespace brasalis::environment {

class TFRel_transito : public QWidget {
    Q_OBJECT
  public:
    explicit TFRel_transito(shell::AppContext& context, QWidget* parent = nullptr);

  public slots:
    void build(); // "OK"
    void print(); // "Imprimir"

  private:
    shell::AppContext& m_context;
    QPlainTextEdit* m_text;
    QCheckBox* m_overdueOnly;
    QPushButton* m_print;
    QStringList m_lines;
};

} // namespace brasalis::environment
