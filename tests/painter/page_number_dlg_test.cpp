// The Page Number dialog under the offscreen platform: each choice opens checked and a clicked
// one is stored on OK; Cancel keeps the choice.
#include "painter/page_number_dlg.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zolva::painter;
namespace ui = zolva::ui;

TEST(PageNumberDlg, ChoicesOpenAndAreStored)
{
    zolva::test::qtApp();
    // The values 1, 2 and 3 stand for On, Off and Current. Any other start, here 0 and 7, opens on
    // Current, and OK then stores 3 even if that button is merely clicked again.
    struct Case {
        std::int16_t start;
        int checked;  // the button shown checked
        int clicked;  // the button then clicked
        std::int16_t stored;
    };
    const Case cases[] = {
        {1, pagenumberids::On, pagenumberids::Off, 2},      {2, pagenumberids::Off, pagenumberids::Current, 3},
        {3, pagenumberids::Current, pagenumberids::On, 1},  {0, pagenumberids::Current, pagenumberids::Current, 3},
        {7, pagenumberids::Current, pagenumberids::Off, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The dialog writes its answer through this pointer, so the variable has to outlive it.
        std::int16_t choice = c.start;
        CPageNumberDlg dialog(nullptr, &choice);
        dialog.show();
        zolva::test::settle();
        EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.control(c.checked))->isChecked());
        // Clicks near the left end, where the button's mark is; the middle of a wide radio button
        // can lie past its text and miss.
        QTest::mouseClick(dialog.control(c.clicked), Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseClick(dialog.control(ui::IDOK), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), ui::IDOK);
        EXPECT_EQ(choice, c.stored);
        if (c.start == 0) {
            EXPECT_TRUE(zolva::test::saveShot(dialog.grab(), QStringLiteral("page_number_dlg.png")));
        }
    }
    std::int16_t choice = 1;
    CPageNumberDlg dialog(nullptr, &choice);
    dialog.show();
    zolva::test::settle();
    // Off would store 2, so a choice still at 1 shows that the click was dropped and not merely
    // repeated.
    QTest::mouseClick(dialog.control(pagenumberids::Off), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(dialog.control(ui::IDCANCEL), Qt::LeftButton);
    EXPECT_EQ(choice, 1) << "Cancel keeps the choice";
}

}  // namespace
