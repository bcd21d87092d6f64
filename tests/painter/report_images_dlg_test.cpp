// The Report Images dialog under the offscreen platform, driven by clicks and keys: entries made
// by typing, renamed, sized and deleted, Browse taking a bitmap, OK writing the list and Cancel
// keeping the report's; and the image editor started on an entry, with its file as its one
// argument, or a message when the setting names none.
#include "painter/report_images_dlg.h"
#include "tests/platform/engine/scoped_variable.h"
#include "tests/platform/ui/file_dialog_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using namespace zolva::painter;
using zolva::engine::testing::ScopedVariable;
using zolva::request::CReportImage;
namespace ids = imageids;
namespace ui = zolva::ui;

// The dialog gets a pointer to images, so a test can compare what it shows with what OK or Cancel
// leaves in the list. The helpers go through real focus changes and clicks, because the tests look
// at an entry after its edit has lost the focus.
struct Shown {
    explicit Shown(std::vector<CReportImage> start = {})
    {
        // The application object has to exist before the dialog is made, since Qt refuses to build
        // a widget without one.
        zolva::test::qtApp();
        for (const CReportImage& image : start)
            images.Append(
                new CReportImage(image.GetFileName(), image.GetX(), image.GetY(), image.GetWidth(), image.GetHeight()));
        // The handler answers OK at once and keeps the request, so a message neither blocks the
        // test nor passes unnoticed. It captures this, which is why the destructor must put the
        // former handler back.
        oldHandler = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& box) {
            boxes.push_back(box);
            return ui::IDOK;
        });
        dialog = std::make_unique<CReportImagesDlg>(nullptr, &images, QStringLiteral("Inches"));
        dialog->show();
        // Without an active window QApplication::focusWidget() is null, and leave() asserts on
        // that.
        QApplication::setActiveWindow(dialog.get());
        zolva::test::settle();
    }
    ~Shown()
    {
        // The dialog goes first, while images and the handler it may still use are there. The
        // handler follows, before boxes is destroyed.
        dialog.reset();
        ui::setMessageBoxHandler(oldHandler);
    }
    QLineEdit* edit(int id) { return qobject_cast<QLineEdit*>(dialog->control(id)); }
    QListWidget* list() { return qobject_cast<QListWidget*>(dialog->control(ids::List)); }
    QStringList numbers()
    {
        // The order X, Y, width, height is the one EntryRecord() uses too, so index 0 is X in
        // both.
        return {edit(ids::X)->text(), edit(ids::Y)->text(), edit(ids::Width)->text(), edit(ids::Height)->text()};
    }
    QStringList entries()
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    void type(int id, const QString& text)
    {
        // The old text is selected and removed with a key of its own, so an empty text clears the
        // edit too: keyClicks() would send nothing for it. The edit keeps the focus, and leave()
        // or a click has to follow before the entries are checked.
        QLineEdit* e = edit(id);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // Leaves the edit with the focus for the next control, as Tab does.
    void leave()
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        list()->setFocus();
        zolva::test::settle();
    }
    void click(int id)
    {
        QWidget* w = dialog->control(id);
        w->setFocus();  // a click moves the keyboard input to the button
        QTest::mouseClick(w, Qt::LeftButton);
        zolva::test::settle();
    }
    // visualItemRect() answers in viewport coordinates, so the clicks that use this point are sent
    // to list()->viewport() and not to the list itself.
    QPoint entryAt(int row) { return list()->visualItemRect(list()->item(row)).center(); }

    CReportImageList images;
    std::unique_ptr<CReportImagesDlg> dialog;
    std::vector<ui::MessageBoxRequest> boxes;
    ui::MessageBoxHandler oldHandler;
};

TEST(ReportImagesDlg, OpensOnTheReportsImagesInOrder)
{
    Shown s({CReportImage(QStringLiteral("logo.bmp"), 1.5f, 0.25f, 2.0f, 1.0f),
             CReportImage(QStringLiteral("badge.bmp"), 0.0f, 0.0f, 0.5f, 0.5f)});
    // The report has logo before badge, but the list shows them by name. The report's own order is
    // checked at the end, where item 0 is still logo.
    EXPECT_EQ(s.entries(), (QStringList{"badge.bmp", "logo.bmp"}));
    EXPECT_EQ(qobject_cast<QLabel*>(s.dialog->control(ids::Units))->text(), QStringLiteral("Inches"));
    EXPECT_EQ(s.edit(ids::FileName)->text(), QStringLiteral("badge.bmp"));
    // Numbers read from the report show two decimals, as 0.5 gives "0.50"; an entry made in the
    // dialog starts with "0.0" instead.
    EXPECT_EQ(s.numbers(), (QStringList{"0.00", "0.00", "0.50", "0.50"}));
    EXPECT_FALSE(s.dialog->newEntryPending());
    QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, s.entryAt(1));
    EXPECT_EQ(s.numbers(), (QStringList{"1.50", "0.25", "2.00", "1.00"}));
    EXPECT_TRUE(zolva::test::saveShot(s.dialog->grab(), QStringLiteral("report_images_dlg.png")));
    // Cancel keeps the report's list.
    s.click(ids::Delete);
    // Delete has taken an entry out of the dialog's list by now, so a count of 2 afterwards shows
    // that the deletion stayed in the dialog.
    s.click(ui::IDCANCEL);
    ASSERT_EQ(s.images.GetCount(), 2);
    EXPECT_EQ(s.images.Item(0)->GetFileName(), QStringLiteral("logo.bmp"));
}

TEST(ReportImagesDlg, EntriesTypedSizedRenamedAndWritten)
{
    Shown s;
    // With no images to show, the dialog opens ready for a new entry, and a name can be typed
    // without a click on New.
    EXPECT_TRUE(s.dialog->newEntryPending());
    s.type(ids::FileName, QStringLiteral("logo.bmp"));
    s.leave();
    EXPECT_EQ(s.entries(), QStringList{"logo.bmp"});
    EXPECT_EQ(s.numbers(), (QStringList{"0.0", "0.0", "0.0", "0.0"}));
    EXPECT_FALSE(s.dialog->newEntryPending());
    s.type(ids::X, QStringLiteral("1.25"));
    s.type(ids::Width, QStringLiteral("3x"));  // read up to the number
    s.type(ids::Height, QStringLiteral("abc"));
    s.leave();
    // Text after the number is dropped, so "3x" gives 3, and "abc" holds no number and gives 0. Y
    // was not typed and keeps its starting 0.
    EXPECT_EQ(CReportImagesDlg::EntryRecord(s.list()->item(0)), (std::array<float, 4>{1.25f, 0.0f, 3.0f, 0.0f}));

    s.click(ids::New);
    EXPECT_TRUE(s.dialog->newEntryPending());
    EXPECT_EQ(s.edit(ids::FileName)->text(), QString());
    s.type(ids::FileName, QStringLiteral("arrow.bmp"));
    s.leave();
    EXPECT_EQ(s.entries(), (QStringList{"arrow.bmp", "logo.bmp"}));
    // The new entry is sorted in before logo, at row 0, and the choice follows it there. Row 1 is
    // therefore logo in the click below.
    EXPECT_EQ(s.list()->currentItem()->text(), QStringLiteral("arrow.bmp"));

    // Renaming the chosen entry keeps its position and size.
    QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, s.entryAt(1));
    s.type(ids::FileName, QStringLiteral("crest.bmp"));
    s.leave();
    EXPECT_EQ(s.entries(), (QStringList{"arrow.bmp", "crest.bmp"}));
    EXPECT_EQ(CReportImagesDlg::EntryRecord(s.list()->item(1))[0], 1.25f);
    // An emptied name keeps the entry's own.
    s.type(ids::FileName, QString());
    s.leave();
    EXPECT_EQ(s.entries(), (QStringList{"arrow.bmp", "crest.bmp"}));

    // OK writes the entries in the order shown, so arrow becomes item 0 and crest item 1, with the
    // X and width typed under its first name.
    s.click(ui::IDOK);
    EXPECT_EQ(s.dialog->result(), ui::IDOK);
    ASSERT_EQ(s.images.GetCount(), 2);
    EXPECT_EQ(s.images.Item(0)->GetFileName(), QStringLiteral("arrow.bmp"));
    EXPECT_EQ(s.images.Item(1)->GetFileName(), QStringLiteral("crest.bmp"));
    EXPECT_EQ(s.images.Item(1)->GetX(), 1.25f);
    EXPECT_EQ(s.images.Item(1)->GetWidth(), 3.0f);
}

TEST(ReportImagesDlg, DeleteChoosesTheFirstAndClearsAtTheEnd)
{
    Shown s({CReportImage(QStringLiteral("a.bmp"), 1, 1, 1, 1), CReportImage(QStringLiteral("b.bmp"), 2, 2, 2, 2)});
    QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, s.entryAt(1));
    // Removing the chosen b.bmp moves the choice to the first entry left and loads its name and
    // numbers. When the second Delete empties the list, the edits go blank rather than to zeros.
    s.click(ids::Delete);
    EXPECT_EQ(s.entries(), QStringList{"a.bmp"});
    EXPECT_EQ(s.edit(ids::FileName)->text(), QStringLiteral("a.bmp"));
    EXPECT_EQ(s.numbers(), (QStringList{"1.00", "1.00", "1.00", "1.00"}));
    s.click(ids::Delete);
    EXPECT_EQ(s.entries(), QStringList());
    EXPECT_EQ(s.edit(ids::FileName)->text(), QString());
    EXPECT_EQ(s.numbers(), (QStringList{"", "", "", ""}));
    s.click(ui::IDOK);
    // The report started with two images, so a count of 0 shows that OK replaces the list and does
    // not merge into it.
    EXPECT_EQ(s.images.GetCount(), 0);
}

TEST(ReportImagesDlg, BrowseTakesABitmap)
{
    zolva::test::ScratchDir dir("zolva-images");
    // A path longer than the 80 characters a typed name takes is kept whole.
    const std::string bitmap = dir.write(std::string(90, 'p') + "/logo.bmp", "BM").string();
    Shown s;
    // The scripted answer stands in for the file dialog, which would otherwise wait for a user. An
    // empty string is the answer of a cancelled dialog, as used further down.
    FileDialogAnswers answers({QString::fromStdString(bitmap)});
    s.click(ids::Browse);
    ASSERT_EQ(answers.seen().size(), 1u);
    // The dialog asked for must be one that opens a file, not one that saves.
    EXPECT_FALSE(answers.seen()[0].saves);
    EXPECT_EQ(s.entries(), QStringList{QString::fromStdString(bitmap)});
    EXPECT_EQ(s.edit(ids::FileName)->text(), QString::fromStdString(bitmap));
    EXPECT_EQ(s.numbers(), (QStringList{"0.0", "0.0", "0.0", "0.0"}));
    EXPECT_EQ(s.dialog->focusWidget(), s.list()) << "the list takes the keyboard input";
    // Passing through the name edit leaves the entry as it is.
    s.edit(ids::FileName)->setFocus();
    // Leaving the name edit is what takes over a typed name. The name was not changed here, so the
    // long path must come through whole and not be cut to 80 characters.
    s.list()->setFocus();
    EXPECT_EQ(s.entries(), QStringList{QString::fromStdString(bitmap)});
    // A cancelled Browse adds nothing.
    FileDialogAnswers cancel({QString()});
    s.click(ids::Browse);
    EXPECT_EQ(s.entries().size(), 1);
}

TEST(ReportImagesDlg, CtrlDoubleClickStartsTheImageEditorOnTheFile)
{
    zolva::test::ScratchDir dir("zolva-imageeditor");
    // The variable points the settings lookup at the scratch directory, so the ZAVIZE.INI written
    // there is the one in effect until the end of the test.
    const ScopedVariable windir("ZOLVA_WINDIR", dir.str());
    // An editor that makes the file it is given: the name holds a blank and a ';', which a shell
    // would split.
    dir.write("ZAVIZE.INI", "[Painter]\nImageEditor=touch\n");
    // The file does not exist yet. Only an editor given this whole path as a single argument
    // creates it under this name; a split at the blank or the ';' would leave it missing.
    const QString image = QString::fromStdString((dir / "my logo;rm x.bmp").string());
    Shown s({CReportImage(image, 0, 0, 0, 0)});
    QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, Qt::ControlModifier, s.entryAt(0));
    // The editor runs as a process of its own, so its file can appear some time after the
    // double-click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(image); }, 5000));
    EXPECT_TRUE(s.boxes.empty());
    // A plain double-click starts nothing.
    std::filesystem::remove(image.toStdString());
    QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, {}, s.entryAt(0));
    // Nothing can be waited for when nothing should start, so a fixed pause gives a wrongly
    // started editor time to make the file again.
    QTest::qWait(100);
    EXPECT_FALSE(QFileInfo::exists(image));
}

TEST(ReportImagesDlg, AnImageEditorSettingThatNamesNothingIsTold)
{
    zolva::test::ScratchDir dir("zolva-imageeditor");
    const ScopedVariable windir("ZOLVA_WINDIR", dir.str());
    // This has to come before the first ZAVIZE.INI is written, while the scratch directory holds
    // no setting.
    EXPECT_EQ(ImageEditorProgram(), QStringLiteral("xdg-open")) << "the desktop's opener unless set";
    struct Case {
        const char* ini;
        const char* told;
    };
    // An empty setting is not the same as a missing one: it brings a message and does not fall
    // back to xdg-open. The second case names a program that cannot exist.
    const Case cases[] = {
        {"[Painter]\nImageEditor=\n", "No image editor is set"},
        {"[Painter]\nImageEditor=/nonexistent/zolva-editor\n", "could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        dir.write("ZAVIZE.INI", c.ini);
        // A dialog of its own for each case starts with an empty boxes, so exactly one message
        // belongs to the setting under test.
        Shown s({CReportImage(QStringLiteral("logo.bmp"), 0, 0, 0, 0)});
        QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, Qt::ControlModifier, s.entryAt(0));
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_TRUE(s.boxes[0].text.contains(QString::fromLatin1(c.told))) << s.boxes[0].text.toStdString();
        EXPECT_EQ(s.entries(), QStringList{"logo.bmp"}) << "the list is as it was";
    }
}

}  // namespace
