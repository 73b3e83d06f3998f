// "Exportar" in the preview: the type chosen in the save dialog decides the format and gives a name
// typed without extension its extension; an extension typed with the name decides by itself.
// A PDF carries the program's clock as its creation date.
#include "platform/currentprinter.h"
#include "reports/engine/export.h"
#include "reports/windows/previewwindow.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::reports;

namespace {

QList<Page> onePage() {
    ReportDefinition r;
    r.rows = [] { return memoryRows({"name", "v"}, {{"Ana", 1.5}}); };
    Band detail;
    detail.items << field({0, 0, 30, 5}, "name") << field({40, 0, 30, 5}, "v", "0.00");
    r.bands << detail;
    PageCollector pages;
    layOut(r, pages);
    return pages.pages;
}

enum class Kind { Text, Html, Csv, Pdf };

Kind kindOf(const QByteArray& content) {
    if (content.startsWith("%PDF")) return Kind::Pdf;
    if (content.startsWith("<!DOCTYPE html>")) return Kind::Html;
    if (content.contains("Ana,\"1,50\"")) return Kind::Csv;
    return Kind::Text;
}

TEST(PreviewExportTest, TheChosenTypeDecidesTheFormatAndTheExtension) {
    const QString text = "Arquivo texto (*.txt)", html = "Documento HTML (*.htm *.html)",
                  csv = "Texto separado por vírgulas (*.csv)", pdf = "PDF (*.pdf)";
    struct Case {
        QString typed, filter; // an empty filter: the dialog's first one, left as it was
        QString written;
        Kind kind;
    };
    const Case cases[] = {
        {"relatorio", csv, "relatorio.csv", Kind::Csv},
        {"relatorio", pdf, "relatorio.pdf", Kind::Pdf},
        {"relatorio", html, "relatorio.htm", Kind::Html},
        {"relatorio", {}, "relatorio.txt", Kind::Text},
        {"relatorio.2026", csv, "relatorio.2026.csv", Kind::Csv},
        {"relatorio.pdf", {}, "relatorio.pdf", Kind::Pdf},
        {"relatorio.CSV", text, "relatorio.CSV", Kind::Csv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.typed + " / " + c.filter).toStdString());
        QTemporaryDir dir;
        test::FakeDialogs dialogs;
        dialogs.fileChoices.enqueue(dir.filePath(c.typed));
        if (!c.filter.isEmpty()) dialogs.filterChoices.enqueue(c.filter);
        const test::FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(8, 0, 5)));
        PreviewWindow preview(onePage(), "Teste", dialogs, platform::CurrentPrinter::instance(), clock);
        preview.exportReport();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('\n').toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{c.written});
        QFile file(dir.filePath(c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        EXPECT_EQ(kindOf(content), c.kind);
        // A PDF is dated by the program's clock.
        if (c.kind == Kind::Pdf) EXPECT_TRUE(content.contains("/CreationDate(D:20261201080005)"));
    }
}

} // namespace
