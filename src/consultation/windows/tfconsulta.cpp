#include "consultation/windows/tfconsulta.h"

#include "consultation/windows/tfconsdisplay.h"
#include "forms/focusflow.h"
#include "forms/window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace brasalis::consultation {

TFConsulta::TFConsulta(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context) {
    setObjectName(QStringLiteral("TFConsulta"));
    setWindowTitle(QStringLiteral("Seleção para consulta"));
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    m_display = new TFConsDisplay(context, this);

    auto* group = new QGroupBox(QStringLiteral("Consulta por:"), this);
    group->setObjectName(QStringLiteral("ConsultaPor"));
    auto* choices = new QVBoxLayout(group);
    for (const SearchKeyInfo& info : searchKeys()) {
        auto* button = new QRadioButton(info.button, group);
        button->setObjectName(info.objectName);
        choices->addWidget(button, 0, Qt::AlignLeft); // a click beside the caption is no choice
        const SearchKey key = info.key;
        button->installEventFilter(this);
        connect(button, &QRadioButton::clicked, this,
                [this, key] { choose(key, !std::exchange(m_byArrow, false)); });
    }

    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("Prompt"));
    m_argument = new QLineEdit(this);
    m_argument->setObjectName(QStringLiteral("Argumento"));
    m_argument->setMinimumWidth(m_argument->fontMetrics().averageCharWidth() * 42);
    m_prompt->setBuddy(m_argument);
    // Their place stays when they are hidden, so the window keeps its size and the buttons their place.
    for (QWidget* w : std::initializer_list<QWidget*>{m_prompt, m_argument}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtOk"));
    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtSair"));
    for (QPushButton* b : {ok, exit})
        connect(b, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_prompt);
    layout->addWidget(m_argument);
    layout->addStretch();
    layout->addLayout(buttons);

    // Entering the choices puts the box away; entering the box empties it; leaving it searches.
    forms::FocusFlow& flow = forms::FocusFlow::of(this);
    flow.watchRegion(group,
                     [this](QWidget*) {
                         m_prompt->hide();
                         m_argument->hide();
                     },
                     {});
    connect(&flow, &forms::FocusFlow::entered, this, [this](QWidget* widget, QWidget*) {
        if (widget == m_argument) m_argument->clear();
    });
    connect(&flow, &forms::FocusFlow::left, this, [this](QWidget* widget, QWidget*) {
        if (widget == m_argument) search();
    });
    connect(m_argument, &QLineEdit::returnPressed, this, &TFConsulta::search);
    forms::answersEnter(m_argument);
}

// An arrow moves the check to the next key by clicking it: that click is no choice of the box.
bool TFConsulta::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        m_byArrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    } else if (event->type() == QEvent::MouseButtonPress) {
        m_byArrow = false;
    }
    return QWidget::eventFilter(watched, event);
}

void TFConsulta::choose(SearchKey key, bool intoBox) {
    m_key = key;
    m_prompt->setText(searchKeyInfo(key).prompt);
    m_prompt->show();
    m_argument->show();
    if (!intoBox) return;
    // After the button's own handling of the key or click, which keeps the focus on it.
    QTimer::singleShot(0, m_argument, [this] { m_argument->setFocus(Qt::TabFocusReason); });
}

void TFConsulta::search() {
    if (!m_key || m_argument->text().isEmpty()) return;
    const QString text = searchText(*m_key, m_argument->text());
    m_argument->setText(text);
    m_display->showSearch(*m_key, text);
    // A click on a button that left the box opened the display before the button saw its press, and
    // its release went to the display: once the press is through, the button is let up again.
    QTimer::singleShot(0, this, [this] {
        for (QPushButton* button : findChildren<QPushButton*>())
            button->setDown(false);
    });
}

} // namespace brasalis::consultation
