// Tests of the browser's segment chooser under the offscreen platform, driven by mouse clicks on
// its boxes: a click picks a segment's view, a double click shows or hides the picked view, the
// boxes are marked as the views are shown, and the chooser's place is kept in the settings.
#include "datatools/browser/browse_tool.h"

#include "tests/datatools/browser_kept_settings.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include "canvas/vis_links.h"
#include "datatools/master_diagram.h"
#include "platform/ui/message_box.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::datatools;

namespace {

// Each test opens a browser in an MDI area over its own copies of the example files, with ZOLPATH
// pointing at them and message boxes recorded instead of shown. A segment's name is turned into
// the centre of its box, which is clicked on the chooser's canvas; the events are then left to
// settle before anything is checked, since windows react through the event loop. The search path
// and the message box handler belong to the whole process, so the destructor puts both back for
// the tests that follow.
class BrowseChooserTest : public ::testing::Test {
protected:
    BrowseChooserTest()
    {
        for (const char* name : {"SALES.MAS", "SALES.FTM", "EMPLOYEE.MAS", "EMPLOYEE.FTM", "JOBS.MAS", "JOBS.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, scratch_ / name);
        const char* old = std::getenv("ZOLPATH");
        // A path that was not set and one set to nothing must be restored differently, hence the
        // flag beside the text. The text is copied because setenv may invalidate the pointer
        // getenv returned.
        hadPath_ = old != nullptr;
        if (old)
            saved_ = old;
        ::setenv("ZOLPATH", scratch_.str().c_str(), 1);
        // The handler captures this fixture, so it must be taken out again before the fixture is
        // gone. The call returns the handler it replaces, which is kept for that.
        previous_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            return zolva::ui::IDOK;
        });
        area_.resize(1000, 700);
        // A child widget counts as visible only while its parents are shown, and a test below asks
        // for isVisible.
        area_.show();
        // The chooser's kept place is set before a browser is opened. A test that needs another
        // one writes it ahead of its call to open.
        zolva::test::KeptSettings::setChooser("");
    }
    ~BrowseChooserTest() override
    {
        zolva::ui::setMessageBoxHandler(previous_);
        if (hadPath_)
            ::setenv("ZOLPATH", saved_.c_str(), 1);
        else
            ::unsetenv("ZOLPATH");
    }

    // Returns null when the data cannot be opened, so callers must check before use. The text of a
    // message box raised on the way is then the last entry in boxes_.
    std::unique_ptr<CBrowseTool> open(const char* master)
    {
        // The tool is given the address of this list, so it is a member and outlives the tools the
        // tests hold. A second call overwrites the first request.
        request_ = {QString::fromLatin1(master), QString()};
        auto tool = std::make_unique<CBrowseTool>(&request_, nullptr, QString(), &area_);
        if (!tool->Open())
            return nullptr;
        tool->show();
        zolva::test::settle();
        return tool;
    }
    static QPoint centre(CSegmentChooser* chooser, const char* segment)
    {
        // The name must match in case. A segment without a box gives (-1, -1), which lies outside
        // the viewport, so a mistyped name clicks on no box.
        const CSegBox* box = chooser->FindBox(QString::fromLatin1(segment), Qt::CaseSensitive);
        return box ? box->shape->GetRect().center() : QPoint(-1, -1);
    }
    static void click(CSegmentChooser* chooser, const char* segment)
    {
        QTest::mouseClick(chooser->Canvas()->viewport(), Qt::LeftButton, {}, centre(chooser, segment));
        zolva::test::settle();
    }
    static void doubleClick(CSegmentChooser* chooser, const char* segment)
    {
        QTest::mouseDClick(chooser->Canvas()->viewport(), Qt::LeftButton, {}, centre(chooser, segment));
        zolva::test::settle();
    }

    // These two come first because the constructor's body already needs them: members are built
    // before it runs and destroyed after the destructor's body.
    zolva::test::KeptSettings kept_;
    zolva::test::ScratchDir scratch_{"zolva-browse-chooser"};
    QMdiArea area_;
    QStringList request_;
    std::vector<QString> boxes_;
    zolva::ui::MessageBoxHandler previous_;
    std::string saved_;
    bool hadPath_ = false;
};

TEST_F(BrowseChooserTest, ClicksPickASegmentAndADoubleClickShowsOrHidesItsView)
{
    auto tool = open("EMPLOYEE");
    ASSERT_NE(tool, nullptr) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    CSegmentChooser* chooser = tool->chooser();
    ASSERT_NE(chooser, nullptr) << "made with the data, hidden";
    EXPECT_TRUE(chooser->Canvas()->isHidden());
    CMultiRecordView* dept = tool->view(QStringLiteral("DEPT"));
    CMultiRecordView* employee = tool->view(QStringLiteral("EMPLOYEE"));
    ASSERT_NE(dept, nullptr);
    ASSERT_NE(employee, nullptr);
    // The boxes of the views shown are marked.
    for (const char* segment : {"DEPT", "EMPLOYEE", "PAYREC"})
        EXPECT_EQ(chooser->IsMarked(QString::fromLatin1(segment)),
                  !tool->frameOf(tool->view(QString::fromLatin1(segment)))->isHidden())
            << segment;
    EXPECT_TRUE(chooser->IsMarked(QStringLiteral("DEPT")));

    tool->onCommand(browsecmd::SegmentChooser);
    zolva::test::settle();
    ASSERT_EQ(tool->chooser(), chooser) << "the command shows the chooser there is";
    EXPECT_TRUE(chooser->Canvas()->isVisible());
    chooser->Canvas()->resize(640, 400);
    zolva::test::settle();

    QMdiSubWindow* frame = tool->frameOf(employee);
    // The starting state is read, not assumed, so the test holds whether or not the browser opens
    // with this view shown.
    const bool shownFirst = !frame->isHidden();
    click(chooser, "EMPLOYEE");
    EXPECT_TRUE(tool->isPicked(employee->title()));
    EXPECT_FALSE(tool->isPicked(dept->title()));
    EXPECT_EQ(!frame->isHidden(), shownFirst) << "a click only picks";
    EXPECT_EQ(chooser->IsMarked(QStringLiteral("EMPLOYEE")), shownFirst) << "a click leaves the marks";

    // Each double click turns the picked view over: hidden to shown, shown to hidden.
    for (const bool shown : {!shownFirst, shownFirst, !shownFirst}) {
        // Three turns cover both directions from either starting state. The mark is checked with
        // the window each time, as the two must change together.
        doubleClick(chooser, "EMPLOYEE");
        EXPECT_EQ(!frame->isHidden(), shown);
        EXPECT_EQ(chooser->IsMarked(QStringLiteral("EMPLOYEE")), shown);
        if (shown)
            zolva::test::saveShot(tool->grab(), QStringLiteral("browser-segment-chooser-views.png"));
    }
    zolva::test::saveShot(chooser->Canvas()->grab(), QStringLiteral("browser-segment-chooser.png"));

    // Picking another segment drops the first pick; closing a view's window unmarks its box.
    click(chooser, "DEPT");
    EXPECT_TRUE(tool->isPicked(dept->title()));
    EXPECT_FALSE(tool->isPicked(employee->title()));
    // Closing only hides the window: the frame can still be asked for afterwards, and the double
    // click below brings it back.
    tool->frameOf(dept)->close();
    zolva::test::settle();
    EXPECT_TRUE(tool->frameOf(dept)->isHidden());
    EXPECT_FALSE(chooser->IsMarked(QStringLiteral("DEPT")));
    // DEPT is still the picked segment from the click above, so the double click acts on its view.
    doubleClick(chooser, "DEPT");
    EXPECT_FALSE(tool->frameOf(dept)->isHidden());
    EXPECT_TRUE(chooser->IsMarked(QStringLiteral("DEPT")));
}

TEST_F(BrowseChooserTest, ThePlaceOfAChooserShownIsKeptAndTheNextBrowserOpensItThere)
{
    // Declared outside the block, since the first browser must be gone before its saved place is
    // read and a second one opened.
    QRect place;
    {
        auto tool = open("SALES");
        ASSERT_NE(tool, nullptr);
        tool->onCommand(browsecmd::SegmentChooser);
        zolva::test::settle();
        ASSERT_NE(tool->chooser(), nullptr);
        tool->chooser()->Canvas()->setGeometry(QRect(60, 70, 300, 200));
        zolva::test::settle();
        // The geometry is read back after settling, because the window may not have taken exactly
        // the rectangle asked for.
        place = tool->chooser()->Canvas()->geometry();
    }
    const auto written = zolva::win::profileString("ZAVIZE.INI", "BROWSER", "chooser");
    ASSERT_TRUE(written.has_value());
    BrowsePlacement kept;
    // The entry holds nine numbers, and read returns how many it found. The parsed rectangle must
    // equal the one the chooser had on screen.
    EXPECT_EQ(kept.read(QString::fromStdString(*written)), 9) << *written;
    EXPECT_TRUE(kept.applies()) << *written;
    EXPECT_EQ(kept.normal(), place);
    EXPECT_EQ(kept.show, 1u);

    // No command is sent this time: the kept place alone makes the new browser show its chooser.
    auto again = open("SALES");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->chooser(), nullptr);
    EXPECT_FALSE(again->chooser()->Canvas()->isHidden()) << "shown where it was";
    EXPECT_EQ(again->chooser()->Canvas()->geometry(), place);
    EXPECT_TRUE(again->chooser()->IsMarked(QStringLiteral("SALES")));
}

TEST_F(BrowseChooserTest, NineZerosPlaceNothingAndTheChooserStaysHidden)
{
    // Written before open, because the browser takes up the kept place while opening. The entry
    // has its full nine numbers, so it is the empty rectangle that keeps it from being applied.
    zolva::test::KeptSettings::setChooser("0,0,0,0,0,0,0,0,0");
    auto tool = open("SALES");
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->chooser(), nullptr);
    EXPECT_TRUE(tool->chooser()->Canvas()->isHidden());
    // Had the zeros been applied, the canvas would have no width or height and could not be seen
    // once the command showed it.
    EXPECT_FALSE(tool->chooser()->Canvas()->geometry().isEmpty()) << "an empty rectangle is not applied";
}

}  // namespace
