// Every reference window fits the 1024×768 screens the clerks use and opens wholly on the screen,
// centred.
#include "simple_fixture.h"

#include "forms/window.h"
#include "reference/registration.h"
#include "reference/tfnaturezapesq.h"
#include "shell/windowregistry.h"

#include <QHeaderView>
#include <QScreen>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// One state, municipality, class, contractor and kiln are stored before the module opens;
// registerWindows runs after openModule so the registry's factories exist for create().
class ReferenceWindowPlacement : public SimpleWindowTest {
  protected:
    void SetUp() override {
        insertState(db(), "MG", "MINAS GERAIS");
        insertMunicipality(db(), "MG", "SETE LAGOAS", "3167202");
        insertRow(db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}, {"Vlr_taxa", 6.35}});
        insertContractor(db(), "E1", "JOSE DA SILVA");
        insertKiln(db(), "E1", "K1");
        openModule();
        reference::registerWindows();
    }
    // The window as the menu, or the window that picks from it, creates it.
    std::unique_ptr<QWidget> create(const QString& className) {
        // This window comes from no registry factory, so it is built directly on the context.
        if (className == QLatin1String("TFNaturezaPesq"))
            return std::make_unique<reference::TFNaturezaPesq>(*context);
        const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className);
        // A name without a factory fails here with the name, and the null returned stops that case
        // at the caller's ASSERT_NE.
        EXPECT_TRUE(factory) << className.toStdString();
        return std::unique_ptr<QWidget>(factory ? factory(*context, nullptr) : nullptr);
    }
};

TEST_P(ReferenceWindowPlacement, EveryWindowFitsTheScreenAndOpensCentredOnIt) {
    for (const char* name : {"TFClassif", "TFdeposito", "TFNatureza", "TFProduto", "TFUF", "TFPreco",
                             "TFIrenda", "TFParametro", "TFCotista", "TFEmpreiteiro", "TFNaturezaPesq"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window = create(QString::fromLatin1(name));
        ASSERT_NE(window, nullptr);
        // A window given an explicit size (WA_Resized set) opens at that size; otherwise at its
        // size hint.
        const QSize opening = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
        // The smallest size is the larger of the minimum size hint and the set minimum, in each
        // dimension.
        const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
        // boundedTo changes a size only where it is over the limit: with a limit of 1000×700,
        // 1100×600 would become 1000×600 and fail the comparison.
        EXPECT_TRUE(smallest.boundedTo(forms::kLargestWindow) == smallest)
            << smallest.width() << "x" << smallest.height();
        EXPECT_TRUE(opening.boundedTo(forms::kLargestWindow) == opening)
            << opening.width() << "x" << opening.height();

        window->show();
        // Waiting for exposure makes frameGeometry include the frame the window system adds.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QRect screen = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        EXPECT_GE(frame.left(), screen.left());
        EXPECT_GE(frame.top(), screen.top());
        // Where the screen is large enough, wholly on it and centred.
        if (frame.width() <= screen.width() && frame.height() <= screen.height()) {
            EXPECT_TRUE(screen.contains(frame));
            // A distance of up to 2 pixels is accepted, so a frame that cannot split an odd
            // difference evenly still counts as centred.
            EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 2);
        }
        // Headings are never cut: every column at least as wide as its heading needs.
        for (auto* grid : window->findChildren<QTableView*>()) {
            // Each section must be at least its size hint, which is what the heading text needs.
            auto* header = grid->horizontalHeader();
            for (int c = 0; c < header->count(); ++c)
                EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                    << grid->objectName().toStdString() << " " << c;
        }
    }
}

BRASALIS_INSTANTIATE_BACKENDS(ReferenceWindowPlacement);

} // namespace
