// The Application Manager at start-up on the sample application: at the first start (no last
// application in ZAVIZE.INI) it is shown and active with no viewer behind it; a start after a
// session reopens the application last used and the manager makes way.
#include "manager_test_place.h"

#include "appmgr/app_viewer.h"

#include <gtest/gtest.h>

using zolva::appmgr::CAppManager;
using zolva::appmgr::CAppManagerFrame;
using zolva::appmgr::MakeAppViewer;
using zolva::appmgr::SetAppViewerFactory;

namespace {

TEST(FirstStartTest, TheManagerIsShownAtTheFirstStartAndTheLastApplicationReopensLater)
{
    struct Case {
        const char* name;
        QString ini;
        int viewers;
    };
    const Case cases[] = {
        {"first start", QStringLiteral("Iconic=1\n"), 0},
        {"after a session in SALES", QStringLiteral("Iconic=1\nLastApplication=SALES\n"), 1},
        {"after a session with none open", QStringLiteral("Iconic=1\nLastApplication=\n"), 0},
        {"reopening switched off", QStringLiteral("Iconic=1\nLastApplication=SALES\nOpenLastApplication=0\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerPlace place(QStringLiteral(ZOLVA_EXAMPLES), c.ini);
        SetAppViewerFactory(MakeAppViewer);
        CAppManager* manager = place.Start();
        ASSERT_NE(manager, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(manager->OpenViewerCount(), c.viewers);
        CAppManagerFrame* frame = place.managerFrame();
        ASSERT_NE(frame, nullptr);
        if (c.viewers == 0) {
            EXPECT_TRUE(frame->isVisible());
            EXPECT_FALSE(frame->isMinimized());
            EXPECT_EQ(place.frame->mdiArea()->activeSubWindow(), frame);
        } else {
            EXPECT_TRUE(frame->isMinimized());
        }
    }
}

}  // namespace
