// The real message box is wide enough for its title, whatever the length of its text.
#include "platform/ui/message_box.h"

#include "test_app.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zolva::ui {
namespace {

// Short texts are used on purpose: the text alone would make the box narrower than its title, so
// the width has to come from the title.
TEST(MessageBoxTitle, AShortTextLeavesTheTitleRoomToBeRead)
{
    testing::testApp();
    struct Case {
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"ZOLVA Workbench", "OK?"},
        {"A title much longer than the one word of its text", "Done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        setMessageBoxTitle(QString::fromLatin1(c.title));
        int width = 0;
        int needed = 0;
        // The box is measured while it is open, from a timer that fires inside the blocking
        // messageBox call. The locals captured by reference are therefore still alive.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failure leaves just this lambda. Both widths then stay 0, and the comparison after
            // the call fails too.
            ASSERT_NE(box, nullptr);
            // Title bars are often bold, so the title is measured that way. A title 300 pixels
            // wide needs a box of more than 400.
            QFont bold = box->font();
            bold.setBold(true);
            width = box->width();
            needed = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            QTest::keyClick(box, Qt::Key_Return);
        });
        messageBox(QString::fromLatin1(c.text), MB_OK);
        EXPECT_GT(width, needed + 100) << "the title and the window manager's buttons fit";
    }
    setMessageBoxTitle(QString());
}

}  // namespace
}  // namespace zolva::ui
