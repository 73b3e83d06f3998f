/*
 * Shows the listing of guides in transit in a read-only text area and prints it. OK runs build,
 * which reads the listing with the company name and the current time, shows it and enables
 * Imprimir. Imprimir sends the lines of the text area to the printer service, so printing stays
 * disabled until a listing has been shown once.
 */
#include "environment/windows/tfrel_transito.h"

#include "common/funcoes.h"
#include "data/tdm.h"
#include "environment/guidelistings.h"
#include "forms/guard.h"
#include "forms/window.h"
#include "platform/printfont.h"
#include "reports/reportframe.h"
#include "shell/appcontext.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::environment {

TFRel_transito::TFRel_transito(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context) {
    setObjectName("TFRel_transito");
    setWindowTitle("Relação das Guias em Transito");
    setAttribute(Qt::WA_DeleteOnClose);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("Memo");
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // No wrapping and a monospaced print font keep the listing's columns aligned as they will
    // print.
    m_text->setFont(QFont(platform::printFontFamily("Courier New"), 9));

    // Kept as the clerks know the window; the listing has always shown every guide in transit.
    m_overdueOnly = new QCheckBox("Listar somente as guias vencidas", this);
    m_overdueOnly->setObjectName("SoVencidas");

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OK");
    connect(ok, &QPushButton::clicked, this, &TFRel_transito::build);
    m_print = new QPushButton("Imprimir", this);
    m_print->setObjectName("Imprimir");
    m_print->setEnabled(false);
    connect(m_print, &QPushButton::clicked, this, &TFRel_transito::print);
    auto* quit = new QPushButton("&Sair", this);
    quit->setObjectName("Sair");
    connect(quit, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_overdueOnly);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(m_print);
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);

    // The tab order runs OK, Imprimir, Sair, the check box and then the text, starting from the
    // initial focus on OK.
    setTabOrder(ok, m_print);
    setTabOrder(m_print, quit);
    setTabOrder(quit, m_overdueOnly);
    setTabOrder(m_overdueOnly, m_text);

    resize(760, 560);
    forms::placeWhenShown(*this);
    ok->setFocus(Qt::OtherFocusReason);
}

void TFRel_transito::build() {
    m_text->clear();
    // Both the view and the lines are cleared first, so a read that yields nothing leads to the
    // message below with an empty view.
    m_lines.clear();
    forms::guard(m_context.services.dialogs, [this] {
        const QSqlDatabase db = m_context.dm.database();
        m_lines = transitListing(db, reports::companyName(db), m_context.services.clock.now());
    });
    // An empty result shows the no-guides message and returns before Imprimir is touched, so the
    // button keeps its earlier state.
    if (m_lines.isEmpty()) {
        m_context.services.dialogs.information(kNoGuidesInTransit);
        return;
    }
    m_text->setPlainText(m_lines.join('\n'));
    m_print->setEnabled(true);
}

void TFRel_transito::print() {
    // Printing reads what the text area holds, not m_lines, and splits it back into lines.
    const QStringList lines = m_text->toPlainText().split('\n');
    forms::guard(m_context.services.dialogs, [&] { common::ImprimeMemo(lines, m_context.services.printer); });
}

} // namespace brasalis::environment
