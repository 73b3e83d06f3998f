/*
 * Asks for a first and last invoice number and a folder, then writes the export file there.
 * generate reads the first number and then the last. If either is not a number, it stops with the
 * cursor in that box. Otherwise it runs exportInvoices under guard, showing the progress bar and
 * disabling the generate button while it runs. A failed export leaves the window open as it was.
 * An export with no invoices says so and returns to the first number. A successful one reports and
 * closes the window.
 */
#include "consultation/windows/tfexportnfe.h"

#include "common/conversion.h"
#include "consultation/nfeexport.h"
#include "data/tdm.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::consultation {

TFexportnfe::TFexportnfe(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context) {
    setObjectName(QStringLiteral("TFexportnfe"));
    setWindowTitle(QStringLiteral("EXPORTAÇÃO DE  NOTAS FISCAIS "));
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);

    auto* intro =
        new QLabel(QStringLiteral("Entre  com o intervalo de  Notas Fiscais   a serem exportadas:"), this);
    m_first = new QLineEdit(this);
    m_first->setObjectName(QStringLiteral("NotaInicial"));
    m_last = new QLineEdit(this);
    m_last->setObjectName(QStringLiteral("NotaFinal"));
    // Room for twelve digits plus a 12-pixel margin: with a 7-pixel '9', 96 pixels.
    for (QLineEdit* box : {m_first, m_last})
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('9')) * 12 + 12);
    // Starts at the installation folder; generate trims the text before using it.
    m_folder = new QLineEdit(QDir::toNativeSeparators(context.session.installDir), this);
    m_folder->setObjectName(QStringLiteral("Diretorio"));
    m_folder->setMinimumWidth(m_folder->fontMetrics().averageCharWidth() * 50);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nota inicial"), m_first);
    form->addRow(QStringLiteral("Nota Final"), m_last);
    form->addRow(QStringLiteral("Diretório e nome do arquivo  "), m_folder);
    form->addRow(QString(), new QLabel(QStringLiteral("Arquivo Gerado:  ") + kExportFileName, this));

    // Plays while the file is written.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progresso"));
    QSizePolicy keepPlace = m_progress->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the window keeps its size while the file is written
    m_progress->setSizePolicy(keepPlace);
    m_progress->setVisible(false);

    m_generate = new QPushButton(QStringLiteral("Gera Arquivo"), this);
    m_generate->setObjectName(QStringLiteral("GeraArquivo"));
    connect(m_generate, &QPushButton::clicked, this, &TFexportnfe::generate);
    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtSair"));
    exit->setToolTip(QStringLiteral("Para Sair digite ALT + \" S \""));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_generate);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setTabOrder(m_first, m_last);
    setTabOrder(m_last, m_folder);
    setTabOrder(m_folder, m_generate);
    setTabOrder(m_generate, exit);
    m_first->setFocus();
}

std::optional<int> TFexportnfe::number(QLineEdit* box) {
    std::optional<int> value;
    // guard returns false when toInteger throws; guard shows the message and the cursor goes back
    // to the box. value then stays empty.
    if (!forms::guard(m_context.services.dialogs, [&] { value = common::toInteger(box->text()); }))
        forms::FocusFlow::focusQuietly(box);
    return value;
}

void TFexportnfe::generate() {
    // The first number is checked before the last, so a bad first number stops before the last is
    // read.
    const std::optional<int> first = number(m_first);
    if (!first) return;
    const std::optional<int> last = number(m_last);
    if (!last) return;
    ExportOutcome outcome;
    // Reset so a second export does not start from the previous run's end.
    m_progress->setValue(0);
    m_progress->setVisible(true);
    m_generate->setEnabled(false);
    const bool done = forms::guard(m_context.services.dialogs, [&] {
        outcome = exportInvoices(m_context.dm.database(), *first, *last, m_folder->text().trimmed(),
                                 [this](int written, int total) {
                                     // The maximum is set on every call from the total the export
                                     // reports.
                                     m_progress->setMaximum(total);
                                     m_progress->setValue(written);
                                     // The bar moves; nothing the user types reaches the window meanwhile.
                                     QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                 });
    });
    // Restored whether the export finished or threw.
    m_progress->setVisible(false);
    m_generate->setEnabled(true);
    // The error was already shown by guard; the numbers and folder stay for another try.
    if (!done) return;
    // The file was still written, empty; the window stays open with the cursor on the first number
    // to pick another range.
    if (outcome.invoices == 0) {
        m_context.services.dialogs.information(kNothingToExportMessage);
        forms::FocusFlow::focusQuietly(m_first);
        return;
    }
    m_context.services.dialogs.information(kExportDoneMessage);
    // Registration marks this window delete-on-close, so a successful export also frees it.
    close();
}

} // namespace brasalis::consultation
