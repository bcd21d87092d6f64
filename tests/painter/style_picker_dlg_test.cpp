// The Apply Style Sheet dialog under the offscreen platform, driven by clicks and keys: the
// sheets of a folder listed without extension, the prefix search as the name is typed, Default
// and None excluding each other, OK's answers, and a sheet the engine cannot parse refused.
#include "painter/style_picker_dlg.h"
#include "tests/platform/engine/scoped_variable.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"
#include "tests/support/test_place.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zolva::painter;
namespace ids = applystyleids;
namespace ui = zolva::ui;

// Adjacent string literals join here, so ZOLVA_FIXTURES has to expand to a literal. The dialog
// lists this folder, and the parse test also points ZOLPATH at it.
const QString kSheets = QStringLiteral(ZOLVA_FIXTURES "/painter/styles");

// Holds one dialog together with the two variables it is given by address. name and styleNone are
// declared before dialog, so they are initialised before it and outlive it; moving them below it
// would break both. The message handler captures this, so an instance has to stay where it was
// built.
struct Shown {
    Shown(const QString& start, std::int16_t none, StyleSheetCheck check = {})
        : name(start),
          styleNone(none),
          dialog(nullptr, &name, kSheets, &styleNone, std::move(check))
    {
        zolva::test::qtApp();
        // Each message box is recorded and answered with IDOK at once, so a refusal comes back to
        // the test instead of waiting for a user.
        oldHandler = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& box) {
            boxes.push_back(box);
            return ui::IDOK;
        });
        dialog.show();
        zolva::test::settle();
    }
    // The destructor body runs before the members are destroyed, so the handler that writes into
    // boxes is replaced while boxes still exists.
    ~Shown() { ui::setMessageBoxHandler(oldHandler); }
    // qobject_cast gives null when the control is not a T. The callers dereference the result
    // unchecked, so the id and the type have to agree.
    template <typename T = QWidget>
    T* at(int id)
    {
        return qobject_cast<T*>(dialog.control(id));
    }
    QListWidget* list() { return at<QListWidget>(ids::List); }
    QLineEdit* edit() { return at<QLineEdit>(ids::Name); }
    bool checked(int id) { return at<QCheckBox>(id)->isChecked(); }
    // Without a current item this answers an empty string, so a comparison fails readably instead
    // of following a null pointer.
    QString selected() { return list()->currentItem() != nullptr ? list()->currentItem()->text() : QString(); }
    // The click lands 8 pixels from the left edge at half height. On a check box that is near the
    // indicator, whereas the middle of a wide box can lie beyond its label, where Qt ignores
    // clicks.
    void click(int id)
    {
        QWidget* w = dialog.control(id);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
        zolva::test::settle();
    }
    // visualItemRect answers viewport coordinates, so the clicks go to the viewport and not to the
    // list. A failed ASSERT leaves this helper only; the calling test runs on.
    void clickEntry(const QString& text, bool twice = false)
    {
        QListWidgetItem* item = list()->findItems(text, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << text.toStdString();
        const QPoint at = list()->visualItemRect(item).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
        zolva::test::settle();
    }

    QString name;
    std::int16_t styleNone;
    CApplyStyleDlg dialog;
    std::vector<ui::MessageBoxRequest> boxes;
    ui::MessageBoxHandler oldHandler;
};

TEST(ApplyStyleDlg, ListsTheSheetsAndSearchesAsTheNameIsTyped)
{
    Shown s(QStringLiteral("pl"), 0);
    EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Apply Style Sheet"));
    QStringList entries;
    for (int i = 0; i < s.list()->count(); ++i)
        entries << s.list()->item(i)->text();
    EXPECT_EQ(entries, (QStringList{"BROKEN", "Metric", "PLAIN"}));
    EXPECT_EQ(s.edit()->text(), QStringLiteral("pl"));
    EXPECT_EQ(s.selected(), QStringLiteral("PLAIN")) << "the name's prefix selects";
    EXPECT_TRUE(s.edit()->hasFocus());
    EXPECT_FALSE(s.checked(ids::Default));
    EXPECT_TRUE(s.at(ui::IDOK)->isEnabled());
    struct Case {
        const char* typed;
        const char* selected;
    };
    // The rows share one dialog, so each expectation builds on the row before. "x" matches no
    // sheet and the empty text searches for nothing, so both keep BROKEN, which "BR" selected.
    // Case is ignored: "m" finds Metric.
    const Case cases[] = {{"m", "Metric"}, {"BR", "BROKEN"}, {"x", "BROKEN"}, {"", "BROKEN"}, {"pla", "PLAIN"}};
    for (const Case& c : cases) {
        // Select and Backspace empty the box through key events. This clearing is itself an edit
        // with an empty name, and it must leave the selection alone for the "x" row to hold.
        s.edit()->selectAll();
        QTest::keyClick(s.edit(), Qt::Key_Backspace);
        QTest::keyClicks(s.edit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(s.selected(), QString::fromLatin1(c.selected)) << "typed " << c.typed;
    }
    // The opposite direction: the box still holds "pla" from the last row, and the click replaces
    // it with the full entry name.
    s.clickEntry(QStringLiteral("Metric"));
    EXPECT_EQ(s.edit()->text(), QStringLiteral("Metric")) << "a chosen entry is copied";
    EXPECT_TRUE(zolva::test::saveShot(s.dialog.grab(), QStringLiteral("style_picker_dlg.png")));
    s.click(ui::IDOK);
    EXPECT_EQ(s.dialog.result(), ui::IDOK);
    EXPECT_EQ(s.name, QStringLiteral("Metric"));
    EXPECT_EQ(s.styleNone, 0);
}

TEST(ApplyStyleDlg, DefaultAndNoneExcludeEachOther)
{
    // No name: Default is checked and the list is out of reach.
    Shown s(QString(), 0);
    EXPECT_TRUE(s.checked(ids::Default));
    EXPECT_FALSE(s.edit()->isEnabled());
    EXPECT_FALSE(s.list()->isEnabled());
    s.click(ids::None);
    EXPECT_TRUE(s.checked(ids::None));
    EXPECT_FALSE(s.checked(ids::Default));
    // A second click clears None without bringing Default back, so neither is checked and the list
    // opens. The name was empty, so no entry is selected and OK stays disabled.
    s.click(ids::None);
    EXPECT_TRUE(s.edit()->isEnabled());
    EXPECT_FALSE(s.at(ui::IDOK)->isEnabled()) << "no entry chosen yet";
    s.click(ids::Default);
    EXPECT_TRUE(s.at(ui::IDOK)->isEnabled());
    s.click(ui::IDOK);
    // Qt compares a null and an empty QString as equal, so this accepts either.
    EXPECT_EQ(s.name, QString());
    EXPECT_EQ(s.styleNone, 0);
}

TEST(ApplyStyleDlg, NoneKeepsTheNameAndSetsTheFlag)
{
    Shown opened(QStringLiteral("PLAIN"), 1);
    EXPECT_TRUE(opened.checked(ids::None));
    EXPECT_FALSE(opened.edit()->isEnabled());
    EXPECT_FALSE(opened.list()->isEnabled());

    // The dialogs of this test live side by side. Each one saved the handler of the one before,
    // and destruction in reverse order unwinds them correctly.
    Shown s(QStringLiteral("PLAIN"), 0);
    s.click(ids::None);
    s.click(ui::IDOK);
    EXPECT_EQ(s.dialog.result(), ui::IDOK);
    EXPECT_EQ(s.name, QStringLiteral("PLAIN"));
    EXPECT_EQ(s.styleNone, 1);

    Shown cancelled(QStringLiteral("PLAIN"), 0);
    // Default followed by OK would empty the name, as the test above shows. Cancel has to discard
    // that choice, so both variables keep their opening values.
    cancelled.click(ids::Default);
    cancelled.click(ui::IDCANCEL);
    EXPECT_EQ(cancelled.name, QStringLiteral("PLAIN"));
    EXPECT_EQ(cancelled.styleNone, 0);
}

TEST(ApplyStyleDlg, ASheetTheEngineCannotParseIsRefused)
{
    const zolva::engine::testing::ScopedVariable path("ZOLPATH", kSheets.toStdString());
    QFile file(kSheets + QStringLiteral("/BROKEN.STY"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are kept for the comparison after the refusal. The file is closed in between
    // because open() fails on a QFile that is already open.
    const QByteArray before = file.readAll();
    file.close();

    // This test passes a real check; the others leave the argument empty, so no sheet is parsed
    // there.
    Shown s(QStringLiteral("PLAIN"), 0, CheckStyleSheetParses);
    s.clickEntry(QStringLiteral("BROKEN"));
    s.click(ui::IDOK);
    // ASSERT and not EXPECT, because the next lines index boxes[0].
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_TRUE(s.boxes[0].text.contains(QStringLiteral("BROKEN"))) << s.boxes[0].text.toStdString();
    // The reason is the engine's own message, as the engine program prints it for this sheet.
    EXPECT_TRUE(s.boxes[0].text.contains(QStringLiteral("(ZOL3202) STYLESHEET: INVALID VALUE AT RECORD 2")))
        << s.boxes[0].text.toStdString();
    EXPECT_TRUE(s.dialog.isVisible()) << "the dialog stays for another choice";
    EXPECT_EQ(s.name, QStringLiteral("PLAIN"));
    EXPECT_EQ(s.styleNone, 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the sheet's file is as it was";
    file.close();

    // A sheet that parses is taken, by a double-click as by OK.
    s.clickEntry(QStringLiteral("PLAIN"), true);
    // boxes is not cleared after the refusal, so a count still at 1 means that PLAIN raised no
    // message.
    EXPECT_EQ(s.boxes.size(), 1u) << s.boxes.back().text.toStdString();
    EXPECT_EQ(s.dialog.result(), ui::IDOK);
    EXPECT_EQ(s.name, QStringLiteral("PLAIN"));
}

}  // namespace
