// Each guide window fits the 1024x768 screens of the yard, in either layout of its state.
#include "forms/window.h"
#include "guides/registration.h"
#include "guides_fixture.h"
#include "shell/windowregistry.h"

using namespace brasalis;

namespace {

class GuideWindowsFit : public test::GuideWindowTest {};

// The three guide windows are each built from their registered factory and shown. The frame size,
// grown to at least the minimum size hint, must not exceed forms::kLargestWindow.
TEST_P(GuideWindowsFit, EveryGuideWindowFitsTheScreen) {
    openModule();
    guides::registerWindows();
    for (const char* name : {"TFGca", "TFGuia", "TFGuia_ctrl"}) {
        SCOPED_TRACE(name);
        const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(name);
        ASSERT_TRUE(factory);
        std::unique_ptr<QWidget> w(factory(*context, nullptr));
        // The unique_ptr owns the window, so delete-on-close is turned off to keep close() from
        // deleting it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // Growing to the minimum size hint catches a layout that needs more room than the frame
        // was given.
        const QSize size = w->frameGeometry().size().expandedTo(w->minimumSizeHint());
        EXPECT_TRUE(size.boundedTo(forms::kLargestWindow) == size) << size.width() << "x" << size.height();
        w->close();
    }
}

BRASALIS_INSTANTIATE_BACKENDS(GuideWindowsFit);

} // namespace
