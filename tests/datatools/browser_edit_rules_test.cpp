// Tests of the browser's editing rules and grid font under the offscreen platform, driven by keys:
// key fields (alpha, integer, date, packed) stay read-only until Edit Key Fields is on, typed text
// is upper-cased unless Allow Mixed Case is on, and the font dialog's choice reaches the views and
// the settings.
#include "datatools/browser/browse_tool.h"

#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"
#include "tests/datatools/browser_kept_settings.h"

#include "platform/grid/grid_pane.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/win/profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::datatools;

namespace {

// One entry per record, so after[1] is the view's record 1. Nothing is trimmed, which lets a test
// cut fields out by their offsets.
std::vector<std::string> lines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Takes blanks off both ends, so a value compares equal whichever side its field is padded on. A
// field of nothing but blanks becomes empty.
std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    return text;
}

// The fields of the STOCK fixture: where each lies in the record, and whether it is a key.
struct StockField {
    const char* name;
    // Counted from 0 in the record's line, for use with substr on what lines() returns.
    int offset;
    int length;
    // Decides what the tests expect of the column: a title that starts with "* " and, until Edit
    // Key Fields is on, no editing.
    bool key;
    // Appears just in failure messages.
    const char* kind;
};
// In the order of the view's columns, so the index here is also the column number. The fields
// follow each other without gaps: BIN starts at 4 after the 4 of ITEM, and PRICE at 44 after 36 +
// 8.
constexpr StockField kStock[] = {
    {"ITEM", 0, 4, true, "alpha"},   {"BIN", 4, 3, true, "integer"},    {"COUNTED", 7, 8, true, "date"},
    {"COST", 15, 7, true, "packed"}, {"NAME", 22, 10, false, "alpha"},  {"QTY", 32, 4, false, "integer"},
    {"SEEN", 36, 8, false, "date"},  {"PRICE", 44, 7, false, "packed"},
};

// Each test edits scratch copies of the STOCK and CSTOCK fixtures. The helpers do what a user does
// with keys: typeInto() commits a cell, and leaveRecord() moves off the record so that it is
// written.
class BrowseEditRulesTest : public ::testing::Test {
protected:
    BrowseEditRulesTest()
    {
        for (const char* name : {"STOCK.MAS", "STOCK.FTM", "CSTOCK.MAS", "CSTOCK.FTM"})
            fs::copy_file(fs::path(ZOLVA_FIXTURES) / "datatools" / name, scratch_ / name);
        const char* old = std::getenv("ZOLPATH");
        hadPath_ = old != nullptr;
        if (old)
            saved_ = old;
        ::setenv("ZOLPATH", scratch_.str().c_str(), 1);
        // Yes/No boxes get Yes, so leaving a changed record saves it. Other boxes get OK, and the
        // last text is printed when a browser fails to open.
        previous_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            return (request.style & zolva::ui::MB_TYPEMASK) == zolva::ui::MB_YESNO ? zolva::ui::IDYES : zolva::ui::IDOK;
        });
        area_.resize(1000, 700);
        area_.show();
    }
    // Takes back the handler, which points into this fixture, while the fixture's members still
    // exist, and puts ZOLPATH back to its old value or to being unset.
    ~BrowseEditRulesTest() override
    {
        zolva::ui::setMessageBoxHandler(previous_);
        if (hadPath_)
            ::setenv("ZOLPATH", saved_.c_str(), 1);
        else
            ::unsetenv("ZOLPATH");
    }

    // The browser on STOCK, multi-record views or single-record ones.
    std::unique_ptr<CBrowseTool> open(bool single = false, const char* master = "STOCK")
    {
        const fs::path layout = scratch_ / (std::string(master) + ".BRW");
        // The layout decides the kind of view: 1 for multi-record views, 0 for single-record ones.
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // Open() reads it.
        std::ofstream(layout) << "[VIEW]\nMasterFile=" << master << "\nMultiRecordViewer=" << (single ? 0 : 1) << "\n";
        request_ = {QString::fromLatin1(master), QString::fromStdString(layout.string())};
        auto tool = std::make_unique<CBrowseTool>(&request_, nullptr, QString(), &area_);
        if (!tool->Open())
            return nullptr;
        tool->show();
        zolva::test::settle();
        return tool;
    }
    static zolva::grid::GridPane* pane(CMultiRecordView* view)
    {
        // Null if the window is not a GridPane. The callers use the result at once, so this is
        // meant for multi-record views alone.
        return qobject_cast<zolva::grid::GridPane*>(view->gridWindow());
    }
    // Whether the grid lets the column be edited.
    static bool editable(CMultiRecordView* view, int column)
    {
        // Both must allow it: the grid's style as a whole and the column's own access. One of the
        // two is not enough.
        const auto& columns = pane(view)->columns();
        return (view->definition().style & zolva::grid::kStyleEditable) != 0 &&
               columns.at(static_cast<std::size_t>(column)).access == zolva::grid::kColumnEditable;
    }
    // Types text into a cell with keys (the first key begins the edit) and commits it.
    static bool typeInto(CMultiRecordView* view, std::int32_t record, int column, const QString& text)
    {
        // Sets the current cell first, as the grid sends the keys to that one.
        view->MoveTo(record, column);
        QWidget* grid = view->gridWindow();
        grid->setFocus();
        // For "42" the grid gets the 4, which opens the editor, and the editor gets the 2. A text
        // of one character leaves nothing for the second step.
        QTest::keyClicks(grid, text.left(1));
        QWidget* editor = view->GetPartWindow(column);
        // No visible editor after the first key means that the cell refused it. This is how the
        // tests recognise a read-only column, so false is an expected answer and not an error.
        if (editor == nullptr || !editor->isVisible())
            return false;
        QTest::keyClicks(editor, text.mid(1));
        // Commits the cell alone. The file does not change until the record is left.
        QTest::keyClick(editor, Qt::Key_Return);
        zolva::test::settle();
        return true;
    }
    // Leaves the record downwards, which saves it (the question is answered yes).
    static void leaveRecord(CMultiRecordView* view)
    {
        // Needs a record below the current one; a test that edits the last record has to leave it
        // upwards.
        QTest::keyClick(view->gridWindow(), Qt::Key_Down);
        zolva::test::settle();
    }

    // Comes first among the members, so it is built before a browser can be opened and destroyed
    // after the other members.
    zolva::test::KeptSettings kept_;
    zolva::test::ScratchDir scratch_{"zolva-browse-rules"};
    QMdiArea area_;
    QStringList request_;
    std::vector<QString> boxes_;
    zolva::ui::MessageBoxHandler previous_;
    std::string saved_;
    bool hadPath_ = false;
};

TEST_F(BrowseEditRulesTest, KeyFieldsOfEveryTypeAreReadOnlyUntilEditKeyFieldsIsOn)
{
    // Both flags off: key fields locked and typed text upper-cased. Set before open(), because a
    // browser takes its flags from the settings when it starts.
    zolva::test::KeptSettings::set(0, 0);
    const auto before = lines(scratch_ / "STOCK.FTM");
    auto tool = open();
    ASSERT_NE(tool, nullptr) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    ASSERT_EQ(tool->views().size(), 1u);
    CMultiRecordView* view = tool->views().front();
    // Fatal, since the loops use the index in kStock as the column number.
    ASSERT_EQ(view->definition().columnCount, std::size(kStock));
    for (int c = 0; c < static_cast<int>(std::size(kStock)); ++c) {
        const StockField& f = kStock[c];
        const std::string title = view->definition().columns[c].title;
        EXPECT_EQ(title, (f.key ? std::string("* ") : std::string()) + f.name) << f.name;
        EXPECT_EQ(editable(view, c), !f.key) << f.name << " (" << f.kind << ")";
        if (f.key) {
            // One character is enough, because a refused first key never opens an editor.
            EXPECT_FALSE(typeInto(view, 0, c, QStringLiteral("9"))) << "a key field takes no keys: " << f.name;
        }
    }
    EXPECT_FALSE(view->isDirty());
    EXPECT_EQ(lines(scratch_ / "STOCK.FTM"), before);

    // Turned on from the menu: the same view takes keys in its key columns.
    tool->onCommand(browsecmd::EditKeyFields);
    EXPECT_TRUE(tool->editKeyFields());
    // Switching the flag must not rebuild the view, as the pointer is used for the rest of the
    // test.
    ASSERT_EQ(tool->views().front(), view);
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;  // trimmed
    };
    // One key field of each kind, to show that the switch reaches them all and not just the text
    // ones.
    const Case cases[] = {
        {"ITEM", "ZZ99", "ZZ99"},
        {"BIN", "42", "42"},
        {"COUNTED", "19970315", "19970315"},
        {"COST", "7.25", "7.25"},
    };
    for (const Case& k : cases) {
        // Finds the column by name. The loop has no end check, so a case must name a field that is
        // in kStock.
        int c = 0;
        while (std::string(kStock[c].name) != k.field)
            ++c;
        EXPECT_TRUE(editable(view, c)) << k.field;
        EXPECT_EQ(std::string(view->definition().columns[c].title), std::string("* ") + k.field)
            << "still marked as a key";
        // Record 1 is the middle one of three, so the lines on both sides can be checked for
        // damage. The earlier cases' edits stay in the file, and each round compares just its own
        // field.
        ASSERT_TRUE(typeInto(view, 1, c, QString::fromLatin1(k.typed))) << k.field;
        leaveRecord(view);
        const auto after = lines(scratch_ / "STOCK.FTM");
        ASSERT_EQ(after.size(), before.size()) << k.field;
        // Cuts the field out of the saved line: for COST that is 7 characters from position 15,
        // with the padding then removed to leave 7.25.
        EXPECT_EQ(trimmed(after[1].substr(static_cast<std::size_t>(kStock[c].offset),
                                          static_cast<std::size_t>(kStock[c].length))),
                  k.stored)
            << k.field;
        EXPECT_EQ(after[0], before[0]) << k.field;
        EXPECT_EQ(after[2], before[2]) << k.field;
    }
    // And off again: read-only once more.
    tool->onCommand(browsecmd::EditKeyFields);
    // The same check as at the start, now on a view that has been switched on and off again.
    for (int c = 0; c < static_cast<int>(std::size(kStock)); ++c)
        EXPECT_EQ(editable(view, c), !kStock[c].key) << kStock[c].name;
}

TEST_F(BrowseEditRulesTest, TypedTextIsUpperCasedUnlessMixedCaseIsAllowed)
{
    struct Case {
        // An int, as it goes straight into the settings; a value other than 0 means on.
        int allowMixedCase;
        const char* field;
        const char* typed;
        const char* stored;  // trimmed
        // Differs from the stored text for dates alone: 19960315 lies in the file and 1996/03/15
        // is on the screen.
        const char* shown;
    };
    // Just NAME gives different results for the two flags. The integer, date and packed rows are
    // there twice to show that the flag leaves such values alone.
    const Case cases[] = {
        {0, "NAME", "bolt", "BOLT", "BOLT"},
        {1, "NAME", "bolt", "bolt", "bolt"},
        {0, "QTY", "77", "77", "77"},
        {1, "QTY", "77", "77", "77"},
        {0, "SEEN", "19960315", "19960315", "1996/03/15"},
        {1, "SEEN", "19960315", "19960315", "1996/03/15"},
        {0, "PRICE", "4.75", "4.75", "4.75"},
        {1, "PRICE", "4.75", "4.75", "4.75"},
    };
    for (const Case& k : cases) {
        // Each round saves into the file, so a fresh copy is needed. The browser of the round
        // before is already destroyed here, as it belongs to the loop's body.
        fs::copy_file(fs::path(ZOLVA_FIXTURES) / "datatools" / "STOCK.FTM", scratch_ / "STOCK.FTM",
                      fs::copy_options::overwrite_existing);
        zolva::test::KeptSettings::set(0, k.allowMixedCase);
        const std::string name = std::string(k.field) + (k.allowMixedCase ? " mixed" : " upper");
        auto tool = open();
        ASSERT_NE(tool, nullptr) << name;
        EXPECT_EQ(tool->allowMixedCase(), k.allowMixedCase != 0) << name;
        CMultiRecordView* view = tool->views().front();
        int c = 0;
        while (std::string(kStock[c].name) != k.field)
            ++c;
        ASSERT_TRUE(typeInto(view, 2, c, QString::fromLatin1(k.typed))) << name;
        // Committed in the cell but not yet written, so the check of the file below depends on
        // leaving the record.
        EXPECT_TRUE(view->isDirty()) << name;
        // Record 2 is the last of three, so it is left upwards; there is no record below to move
        // to.
        QTest::keyClick(view->gridWindow(), Qt::Key_Up);
        zolva::test::settle();
        const auto after = lines(scratch_ / "STOCK.FTM");
        ASSERT_EQ(after.size(), 3u) << name;
        EXPECT_EQ(trimmed(after[2].substr(static_cast<std::size_t>(kStock[c].offset),
                                          static_cast<std::size_t>(kStock[c].length))),
                  k.stored)
            << name;
        // Read from the grid after the save, so this is the value formatted for display and not
        // the text that was typed.
        EXPECT_EQ(pane(view)->cellText(2, c).trimmed().toStdString(), k.shown) << name;
    }
}

TEST_F(BrowseEditRulesTest, SingleRecordViewKeepsKeysReadOnlyAndUpperCasesAsTyped)
{
    zolva::test::KeptSettings::set(0, 0);
    auto tool = open(true);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->singleViews().size(), 1u);
    CSingleRecordView* view = tool->singleViews().front();
    ASSERT_EQ(view->fieldCount(), static_cast<int>(std::size(kStock)));
    // The edits come in the same order as kStock, so one index serves both.
    for (int i = 0; i < view->fieldCount(); ++i)
        EXPECT_EQ(view->editOf(i)->isReadOnly(), kStock[i].key) << kStock[i].name;
    QLineEdit* name = view->editOf(4);
    name->setFocus();
    // Selects the old text, so the typed letters replace it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("nut"));
    // Checked before the record is saved: in this view the letters are changed while they are
    // typed.
    EXPECT_EQ(name->text(), QStringLiteral("NUT"));
    EXPECT_TRUE(view->isDirty());

    tool->onCommand(browsecmd::EditKeyFields);
    for (int i = 0; i < view->fieldCount(); ++i)
        EXPECT_FALSE(view->editOf(i)->isReadOnly()) << kStock[i].name;
    // Works on what is typed from now on. NAME already holds NUT and stays so, while ITEM below
    // keeps its small letters, and both are saved with the same record.
    tool->onCommand(browsecmd::AllowMixedCase);
    QLineEdit* item = view->editOf(0);
    item->setFocus();
    QTest::keyClick(item, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(item, QStringLiteral("ab9"));
    EXPECT_EQ(item->text(), QStringLiteral("ab9")) << "mixed case allowed: kept as typed";
    // Put back so that closing saves nothing.
    tool->onCommand(browsecmd::Next);
    zolva::test::settle();
    const auto after = lines(scratch_ / "STOCK.FTM");
    ASSERT_EQ(after.size(), 3u);
    // Padded with blanks to the field's length: "ab9" fills 3 of the 4 places of ITEM, and "NUT" 3
    // of the 10 of NAME.
    EXPECT_EQ(after[0].substr(0, 4), "ab9 ");
    EXPECT_EQ(after[0].substr(22, 10), "NUT       ");
}

TEST_F(BrowseEditRulesTest, FontDialogChoiceReachesTheGridsAndIsKeptInTheSettings)
{
    zolva::test::KeptSettings::set(0, 0);
    // The dialog's face is not touched below, so the settings must still hold the default one at
    // the end.
    const std::string face = defaultBrowserFontName().toStdString();
    {
        // Kept inside the block because the settings are read after this browser has been
        // destroyed.
        auto tool = open();
        ASSERT_NE(tool, nullptr);
        CMultiRecordView* view = tool->views().front();
        zolva::ui::CommandUpdate state{browsecmd::GridFont};
        ASSERT_TRUE(tool->onUpdateCommand(state));
        EXPECT_TRUE(state.enabled);

        // Cancel changes nothing.
        const QFont first = view->definition().font;
        // Set before the command, as the dialog blocks inside onCommand() and the timer has to
        // fire in its event loop.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<zolva::ui::CFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // A row is chosen before the dialog is refused, so there is a change that must be
            // thrown away.
            dialog->sizeList()->setCurrentRow(20);
            dialog->reject();
        });
        tool->onCommand(browsecmd::GridFont);
        EXPECT_EQ(view->definition().font, first);

        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<zolva::ui::CFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->sizeList()->setCurrentRow(8);    // 12 points
            dialog->styleBox()->setCurrentIndex(2);  // Bold
            dialog->underlineBox()->setChecked(true);
            dialog->colorBox()->setCurrentIndex(9);  // red
            // The OK button is found by its text, with the ampersand of its letter removed.
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text().remove(QLatin1Char('&')) == QStringLiteral("OK"))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        // Puts the current cell away from the first one. The grid reads its records again for the
        // new font, and a lost position would go unnoticed at 0, 0.
        view->MoveTo(1, 2);
        tool->onCommand(browsecmd::GridFont);
        zolva::test::settle();
        ASSERT_EQ(tool->views().front(), view);
        const QFont font = view->definition().font;
        // A point is 1/72 inch, so 12 points are 12 * 96 / 72 = 16 pixels.
        EXPECT_EQ(font.pixelSize(), 16) << "12 points at 96 pixels an inch";
        EXPECT_TRUE(font.bold());
        EXPECT_TRUE(font.underline());
        EXPECT_EQ(view->gridWindow()->font(), font);
        EXPECT_EQ(pane(view)->recordTextColour(0), QColor(255, 0, 0));
        EXPECT_EQ(view->GetRecordCount(), 3) << "the records read again";
        // Starts at -1, which is no record, so a call that set nothing would fail the checks.
        std::int32_t record = -1;
        int column = -1;
        view->GetCurCell(record, column);
        EXPECT_EQ(record, 1);
        EXPECT_EQ(column, 2) << "the same cell stays current";
        zolva::test::saveShot(tool->grab(), QStringLiteral("browser-grid-font.png"));
    }
    // Destroyed: the settings hold the choice.
    const auto value = [](const char* key) {
        // A missing key reads as "(none)" and fails the comparison instead of stopping the test.
        return zolva::win::profileString("ZAVIZE.INI", "BROWSER", key).value_or("(none)");
    };
    // The 16 pixels are kept with a minus sign in front.
    EXPECT_EQ(value("fontsize"), "-16");
    EXPECT_EQ(value("fontstylename"), "Bold");
    EXPECT_EQ(value("fontunderline"), "1");
    // Six hex digits with red first: 255, 0, 0 becomes FF0000.
    EXPECT_EQ(value("fontcolor"), "FF0000");
    EXPECT_EQ(value("fontname"), face);
    // The next browser starts with them.
    auto again = open();
    ASSERT_NE(again, nullptr);
    const QFont font = again->views().front()->definition().font;
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(pane(again->views().front())->recordTextColour(0), QColor(255, 0, 0));
}

TEST_F(BrowseEditRulesTest, ACommaDelimitedFileIsBrowsedAndAnEditSavedAsItsValues)
{
    zolva::test::KeptSettings::set(0, 0);
    const auto before = lines(scratch_ / "CSTOCK.FTM");
    // The layout written for this master also asks for multi-record views, so the same key helpers
    // work on it.
    auto tool = open(false, "CSTOCK");
    ASSERT_NE(tool, nullptr) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    CMultiRecordView* view = tool->views().front();
    EXPECT_EQ(view->GetRecordCount(), 4);
    // The comma and the quote belong to the values. Splitting the line at every comma would put
    // "Nut" alone in this column.
    EXPECT_EQ(pane(view)->cellText(1, 1).trimmed(), QStringLiteral("Nut, hex"));
    EXPECT_EQ(pane(view)->cellText(2, 1).trimmed(), QStringLiteral("5\" bolt"));
    // Typed in small letters and with a comma, so the save has to upper-case the text and put it
    // in quotes.
    ASSERT_TRUE(typeInto(view, 1, 1, QStringLiteral("bolt, m6")));
    leaveRecord(view);
    auto expected = before;
    // The new value is quoted because of its comma, and the fields around it keep the text they
    // had. Comparing the whole file shows that the other three lines were not rewritten
    // differently.
    expected[1] = R"(AB02,"BOLT, M6",20,19960202,1.50)";
    EXPECT_EQ(lines(scratch_ / "CSTOCK.FTM"), expected);
}

}  // namespace
