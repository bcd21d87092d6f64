// The Attach To Winform dialog under the offscreen platform: it opens on the names, takes both
// on OK, and stays open, telling why, while one is missing.
#include "painter/winform_dlg.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zolva::painter;
namespace ids = winformids;
namespace ui = zolva::ui;

// Selecting all and pressing Backspace empties the box first, so an empty text leaves it empty.
// The cast is not checked: w has to be a QLineEdit.
void typeInto(QWidget* w, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(w);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

TEST(AttachWinformDlg, BothNamesAreNeeded)
{
    zolva::test::qtApp();
    std::vector<ui::MessageBoxRequest> boxes;
    // The handler answers at once, so a refused OK returns to the test, which then counts the
    // messages.
    const ui::MessageBoxHandler old = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& box) {
        boxes.push_back(box);
        return ui::IDOK;
    });
    struct Case {
        const char* form;
        const char* control;
        bool closes;
    };
    const Case cases[] = {
        {"ORDERS", "GRID1", true},
        {"ORDERS", "", false},
        {"", "GRID1", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.form << "/" << c.control);
        boxes.clear();
        // The old names differ from everything typed below, so a row can tell a written variable
        // from an untouched one. They are declared before the dialog, which takes their addresses.
        QString form = QStringLiteral("OLDFORM"), control = QStringLiteral("OLDCTRL");
        CAttachWinformDlg dialog(nullptr, &form, &control);
        dialog.show();
        zolva::test::settle();
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.control(ids::FormName))->text(), QStringLiteral("OLDFORM"));
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.control(ids::ControlName))->text(), QStringLiteral("OLDCTRL"));
        typeInto(dialog.control(ids::FormName), QString::fromLatin1(c.form));
        typeInto(dialog.control(ids::ControlName), QString::fromLatin1(c.control));
        QTest::mouseClick(dialog.control(ui::IDOK), Qt::LeftButton);
        zolva::test::settle();
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        // A refusal shows one message even when both names are missing.
        EXPECT_EQ(boxes.size(), c.closes ? 0u : 1u);
        EXPECT_EQ(form, c.closes ? QString::fromLatin1(c.form) : QStringLiteral("OLDFORM"));
        EXPECT_EQ(control, c.closes ? QString::fromLatin1(c.control) : QStringLiteral("OLDCTRL"));
        // After a refusal the dialog is still open; Cancel closes it and must leave the caller's
        // name alone.
        if (!c.closes) {
            EXPECT_TRUE(zolva::test::saveShot(dialog.grab(), QStringLiteral("winform_dlg.png")));
            QTest::mouseClick(dialog.control(ui::IDCANCEL), Qt::LeftButton);
            EXPECT_EQ(dialog.result(), ui::IDCANCEL);
            EXPECT_EQ(form, QStringLiteral("OLDFORM"));
        }
    }
    // The handler refers to the local boxes, so the former one goes back before the function ends.
    ui::setMessageBoxHandler(old);
}

}  // namespace
