/*
 * Issues an entry invoice as a printed form or as an NFe, depending on the NFE parameter. The
 * electronic path first checks that the invoice row joins its related tables. The injected
 * InterchangeWriter then writes the interchange files into nfe/Entrada, reporting steps to a
 * progress callback and claiming the key through EmitterHandoff::claimKey. The key then goes to
 * EmitterHandoff::emitInvoice. ProgressScope holds the wait cursor and progress bar for the whole
 * run and resets them on every exit, exceptions included.
 */
#include "invoicing/entryemission.h"

#include "common/error.h"
#include "data/database.h"
#include "data/tdm.h"
#include "invoicing/printedinvoice.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QSqlQuery>

namespace brasalis::invoicing {

namespace {

// Progress runs from 0 to 6, across the row check, the interchange files and the wait for the
// emitter.
constexpr int kSteps = 6;

// The normal cursor and an empty progress bar again, however the emission ends.
class ProgressScope {
  public:
    explicit ProgressScope(EmissionProgress* progress) : m_progress(progress) {
        // The wait cursor is set only when a GUI application exists, so this also runs under a
        // plain QCoreApplication.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_cursor = true;
        }
    }
    // Runs on a normal return and on a thrown error alike. It clears status and progress, and
    // restores the cursor only if it was set; a null progress is allowed throughout.
    ~ProgressScope() {
        if (m_progress) {
            m_progress->setStatus({});
            m_progress->setProgress(0, 0);
        }
        if (m_cursor) QGuiApplication::restoreOverrideCursor();
    }
    void status(const QString& text) const {
        if (m_progress) m_progress->setStatus(text);
    }
    void step(int value) const {
        if (m_progress) m_progress->setProgress(value, kSteps);
    }

  private:
    EmissionProgress* m_progress;
    bool m_cursor = false;
};

} // namespace

// Six texts: the first five follow the writer's steps, and the last is shown while the emitter
// runs.
QStringList emissionStatusTexts() {
    return {
        QStringLiteral("Gerando arquivo de movimentação!"), QStringLiteral("Gerando arquivo de itens!"),
        QStringLiteral("Gerando arquivo de impostos!"),     QStringLiteral("Gerando arquivo de deduções!"),
        QStringLiteral("Gerando arquivo financeiros!"),     QStringLiteral("Aguardando o emissor da NFe...")};
}

EntryEmission::EntryEmission(shell::AppContext& context, EmitterPrograms programs, InterchangeWriter writer,
                             EmissionProgress* progress)
    : m_context(context), m_programs(std::move(programs)), m_writer(std::move(writer)), m_progress(progress) {
}

bool EntryEmission::hasInvoiceRow(const QSqlDatabase& db, const InvoiceNumber& invoice) {
    // The invoice counts only if its nfe row joins its ent_carvao row, the producer's uf row and
    // the producer's municipio row; a missing entry or municipality gives 0 and fails the check.
    QSqlQuery q = data::exec(db,
                             "SELECT COUNT(*) FROM nfe, ent_carvao, uf, municipio "
                             "WHERE nfe.Nro_entrada = ent_carvao.NRO_ENTRADA "
                             "AND ent_carvao.Cod_uf_produtor = uf.COD_UF "
                             "AND ent_carvao.Cod_uf_produtor = municipio.COD_UF "
                             "AND ent_carvao.Nom_munic_produtor = municipio.NOM_MUNICIPIO "
                             "AND nfe.Nro_nfe = ? AND nfe.Serie = ?",
                             {invoice.nroNfe, invoice.serie});
    return q.next() && q.value(0).toLongLong() > 0;
}

void EntryEmission::emitInvoice(const QString& cfop) {
    data::Dataset& p = m_context.dm.Parametro();
    // Without a Parametro row, or with any NFE value other than a trimmed "Sim", the printed
    // invoice is issued.
    const QString nfe = p.isEmpty() ? QString() : p.field("NFE").asString().trimmed();
    if (nfe == QLatin1String("Sim"))
        electronic();
    else
        printed(cfop);
}

void EntryEmission::electronic() {
    data::Dataset& row = m_context.dm.NFE();
    const InvoiceNumber invoice{row.field("Nro_nfe").value().toLongLong(), row.field("Serie").asString()};
    platform::Dialogs& dialogs = m_context.services.dialogs;
    ProgressScope progress(m_progress);
    progress.step(0);
    // The window stays open on a failure, so the invoice can be issued again once mended.
    if (!hasInvoiceRow(m_context.dm.database(), invoice)) throw common::Error(kInvoiceRowMissing);
    progress.step(1);

    const QStringList texts = emissionStatusTexts();
    const QString folder = QDir(m_programs.installDir).filePath(QStringLiteral("nfe/Entrada"));
    // Each file's text before it is written; the financial and lot files share the fifth.
    EmitterHandoff handoff(m_context.dm.database(), m_programs, m_context.services.processes, dialogs);
    const QString key = m_writer(
        invoice, folder,
        [&](int step, const QString&) {
            // Steps below 1 are ignored. A step above 6 still sets progress 6, and the text index
            // is min(step, 5) - 1, so step 3 shows the taxes text and step 7 shows the fifth.
            if (step < 1) return;
            progress.step(std::min(step, kSteps));
            progress.status(texts.at(std::min(step, 5) - 1));
        },
        [&](const QString& key) { handoff.claimKey(key, invoice); });
    progress.step(kSteps);
    progress.status(texts.last());

    // Any status other than "0" ends without the success message; errors reach the caller.
    const QString status = handoff.emitInvoice(key, invoice);
    progress.status({});
    if (status == QLatin1String("0")) dialogs.information(kEmitted);
}

void EntryEmission::printed(const QString& cfop) {
    const QStringList lines =
        printedInvoiceLines(printInputs(m_context.dm, cfop, m_context.services.clock.today()));
    // Nothing is sent to the printer when no lines are produced.
    if (lines.isEmpty()) return;
    m_context.services.printer.print(lines, QStringLiteral("Courier New"), 10);
}

} // namespace brasalis::invoicing
