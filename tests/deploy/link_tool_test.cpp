// The host link tool under keys and clicks: the profile it writes and hands to the engine, the
// host page's narrowing lists, the device dialogs, the save question and the COMMUNICATION
// dialog; damaged profiles and folders that cannot be written.
#include "deploy/host_page.h"
#include "deploy/link_ids.h"
#include "deploy/link_tool.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "tests/deploy/deploy_test_app.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include "shell/shell_object.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::deploy;
using zolva::deploy::testing::applicationText;
using zolva::deploy::testing::qpath;

namespace {

// Binary mode keeps CR LF as it stands, which the byte-for-byte checks depend on. A missing file
// reads as an empty string, so use fs::exists where absence itself matters.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fixture(const std::string& name)
{
    return slurp(fs::path(ZOLVA_FIXTURES) / "link" / name);
}

// Lets the windows that closed go.
void flushDeletes()
{
    // Qt holds back deleteLater deletions until control returns to an event loop, and a test runs
    // none of its own. They are therefore sent by hand, between one settle that lets the close run
    // and another for what the deletions set off.
    zolva::test::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    zolva::test::settle();
}

// A click on a check box's indicator.
void clickBox(QCheckBox* box)
{
    // The point lies 8 pixels from the left edge at half height. The middle of a wide box can fall
    // beyond its label, where a click does not toggle it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// The controls carry their numeric id as object name, so a dialog's child is found by that id and
// its widget type. The result is null when either does not match.
template <typename W>
W* child(QWidget* parent, int id)
{
    return parent->findChild<W*>(QString::number(id));
}

QStringList itemTexts(QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Takes the place of the document that owns the tool. It answers the save question from a field
// instead of showing it and counts how often it was asked, so a test can prove that a step did or
// did not ask.
class Owner : public zolva::shell::CToolDocument {
public:
    // Set before the step that asks; it stays in force for later questions until changed.
    int answer = zolva::ui::IDYES;
    int asked = 0;
    QString path;
    int Confirm(std::int16_t, QWidget*, zolva::shell::CShellObject*, unsigned) override
    {
        ++asked;
        return answer;
    }
    bool ToolClosing(zolva::shell::CShellObject*) override { return true; }
    QString GetPath() const override { return path; }
};

// Each test gets its own application folder, a main window with an MDI area, and recorders in
// place of the link runner and the message boxes. The tests drive the tool with real key and mouse
// events and then compare files, recorded runs and box texts.
class LinkToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application must exist before the first widget is made.
        zolva::test::qtApp();
        app_ = dir_ / "app";
        fs::create_directories(app_);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the tool can read it. The same form is used for the profiles below.
        std::ofstream(app_ / "demo.qsn") << applicationText({}, {});
        owner_.path = qpath(app_ / "demo.qsn");
        window_ = std::make_unique<QMainWindow>();
        area_ = new QMdiArea(window_.get());
        window_->setCentralWidget(area_);
        window_->resize(900, 700);
        window_->show();
        // The generated file is read during the call, so the record holds its text as it was when
        // handed over, whatever happens to the file later.
        previousRunner_ = setLinkRunner([this](const QString& file, const QString& application) {
            runs_.push_back(slurp(file.toStdString()));
            applications_.push_back(application);
        });
        // Answers at once with OK. A real modal box would wait for a user and hang the test.
        previousBoxes_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            return zolva::ui::IDOK;
        });
    }
    // The window goes first, taking the tools in its area with it while owner_ and the handlers
    // still exist. The handlers are put back afterwards because they capture this fixture, and the
    // asker and dialog runner are cleared because tests set them to lambdas that refer to their
    // own locals.
    void TearDown() override
    {
        window_.reset();
        zolva::test::settle();
        setLinkRunner(previousRunner_);
        setCommunicationRunner({});
        setLinkSaveAsAsker({});
        zolva::ui::setMessageBoxHandler(previousBoxes_);
    }

    // Opens the tool on the step's lines; null when it opened no window.
    CLinkToolWnd* open(QStringList& lines)
    {
        // The tool gets the address of the caller's list and writes the finished step line back
        // into it, so the list must outlive the window.
        auto* tool = new CLinkToolWnd(&lines, &owner_, {}, owner_.path, nullptr, area_);
        if (!tool->Open()) {
            delete tool;
            return nullptr;
        }
        tool->show();
        zolva::test::settle();
        return tool;
    }

    // Steps with the arrow keys from the current row, so each host passed on the way is selected
    // as well and narrows the lists in turn. A failed ASSERT leaves this helper but not the
    // calling test.
    void pickHost(CHostPage* page, const QString& host)
    {
        QComboBox* box = page->hostBox();
        const int row = box->findText(host);
        ASSERT_GE(row, 0) << host.toStdString();
        box->setFocus();
        while (box->currentIndex() < row)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > row)
            QTest::keyClick(box, Qt::Key_Up);
    }

    void pick(CHostPage* page, int level, const QString& text)
    {
        QListWidget* list = page->levelList(level);
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        const QRect place = list->visualItemRect(found.front());
        // visualItemRect gives viewport coordinates, and the viewport is what receives the mouse,
        // so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        // Catches a click that missed, for instance on an item scrolled out of view, before later
        // checks fail for a less obvious reason.
        ASSERT_EQ(list->currentItem(), found.front()) << text.toStdString();
    }

    // The open device dialog after a click on a Settings button.
    CDeviceDlgBase* settings(CLinkToolWnd* tool, bool device)
    {
        CHostPage* page = tool->hostPage();
        // The click returns while the dialog is still open, which lets the test go on to type into
        // it.
        QTest::mouseClick(device ? page->deviceSettings() : page->hostSettings(), Qt::LeftButton);
        zolva::test::settle();
        return tool->openDialog();
    }

    // Declared first and so destroyed last, after the members that use files in it.
    zolva::test::ScratchDir dir_{"zolva-link-tool"};
    fs::path app_;
    Owner owner_;
    std::unique_ptr<QMainWindow> window_;
    QMdiArea* area_ = nullptr;
    // The contents of the files handed to the runner, not their names.
    std::vector<std::string> runs_;
    // Lines up with runs_ by index until a test clears runs_, since those tests leave this list
    // alone.
    QStringList applications_;
    QStringList boxes_;
    LinkRunner previousRunner_;
    zolva::ui::MessageBoxHandler previousBoxes_;
};

// A bare LINK stands for zolshell.lnk in the application's folder. The missing file is created
// with the defaults, run once and recorded in the step as "LINK zolshell", and the tool starts out
// unmodified because all of it is already saved.
TEST_F(LinkToolTest, TheLinkWordAloneMakesTheDefaultProfileAndHandsItToTheEngine)
{
    QStringList lines{QStringLiteral("LINK")};
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    const fs::path written = app_ / "zolshell.lnk";
    EXPECT_EQ(slurp(written), fixture("default.lnk"));
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0], "LINK SET " + written.string() + "\n");
    EXPECT_EQ(applications_[0], owner_.path);
    EXPECT_EQ(lines.front(), QStringLiteral("LINK zolshell"));
    EXPECT_FALSE(tool->modified());
    CHostPage* page = tool->hostPage();
    EXPECT_EQ(page->hostBox()->currentText(), QStringLiteral("VM/CMS"));
    EXPECT_EQ(page->levelList(3)->currentItem()->text(), QStringLiteral("HLLAPI"));
    // HLLAPI, the default device, has no settings to edit.
    EXPECT_FALSE(page->deviceSettings()->isEnabled());
    zolva::test::saveShot(tool->grab(), QStringLiteral("link_host_page.png"));
    // Opened again, the existing profile is edited, not replaced.
    std::ofstream(written, std::ios::binary) << fixture("serial.lnk");
    // The first window is closed before the same profile is opened again.
    tool->pageButton(lkctl::Cancel);
    zolva::test::settle();
    QStringList again{QStringLiteral("LINK")};
    CLinkToolWnd* second = open(again);
    ASSERT_NE(second, nullptr);
    // Opening must not write the defaults over a profile that is already there.
    EXPECT_EQ(slurp(written), fixture("serial.lnk"));
    EXPECT_EQ(second->hostPage()->levelList(3)->currentItem()->text(), QStringLiteral("SERIAL"));
    EXPECT_FALSE(second->modified());
}

// The cases run in one window, so each starts from the selections the one before it left. That is
// intended: it shows what happens to a selection the new lists no longer offer.
TEST_F(LinkToolTest, EachLevelNarrowsTheLevelsBelowIt)
{
    QStringList lines{QStringLiteral("LINK")};
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    CHostPage* page = tool->hostPage();
    struct Case {
        const char* host;
        const char* terminal;  // picked, or null
        QStringList terminals;
        QStringList devices;
        // Follows the selected device, not the list. MVS/TSO with 3278 also offers HLLAPI, but the
        // first entry, the IBM 3278 Adapter, is the selected one and has settings.
        bool deviceSettings;
    };
    const Case cases[] = {
        {"VAX", nullptr, {"DEC VT-100 (ANSI)", "TELNET"}, {"SERIAL", "LAT"}, true},
        {"GCOS7", "BULL", {"DEC VT-100 (ANSI)", "BULL"}, {""}, false},
        {"UNIX", "TELNET", {"DEC VT-100 (ANSI)", "TELNET"}, {"TCP/IP"}, true},
        {"MVS/TSO",
         "3278",
         {"3278", "DEC VT-100 (ANSI)", "TN3270"},
         {"IBM 3278 Adapter", "DCA IRMA, IRMA/2", "HLLAPI"},
         true},
    };
    for (const Case& c : cases) {
        pickHost(page, QString::fromLatin1(c.host));
        // Without a pick, the terminal is whatever the change of host left selected.
        if (c.terminal != nullptr)
            pick(page, 1, QString::fromLatin1(c.terminal));
        EXPECT_EQ(itemTexts(page->levelList(1)), c.terminals) << c.host;
        EXPECT_EQ(itemTexts(page->levelList(3)), c.devices) << c.host;
        EXPECT_EQ(page->deviceSettings()->isEnabled(), c.deviceSettings) << c.host;
        // The profile follows the page at once; no save is needed.
        EXPECT_EQ(tool->profile().value(zolva::link::kHost), c.host) << c.host;
    }
    // TCP/IP, selected before, is not among the 3278 devices: the first one is taken.
    EXPECT_EQ(tool->profile().value(zolva::link::kDevice), "IBM 3278 Adapter");
    EXPECT_TRUE(tool->modified());
    // The one device offered here has an empty text, and it too must replace the adapter chosen
    // before.
    pickHost(page, QStringLiteral("GCOS7"));
    pick(page, 1, QStringLiteral("BULL"));
    EXPECT_EQ(tool->profile().value(zolva::link::kDevice), "");
}

// Follows one profile from the page through a dialog to the saved file and the engine run, ending
// with a close instead of the Save button.
TEST_F(LinkToolTest, ATcpIpProfileIsSavedByteForByteAndTakenUp)
{
    QStringList lines{QStringLiteral("LINK")};
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    // Drops the run made on opening, when the default profile was created, so that the count below
    // covers the save alone.
    runs_.clear();
    CHostPage* page = tool->hostPage();
    // One pick moves the lower levels as well: the device goes from HLLAPI to TCP/IP, and the file
    // below shows the protocol as TELNET.
    pick(page, 1, QStringLiteral("TN3270"));
    EXPECT_EQ(page->levelList(3)->currentItem()->text(), QStringLiteral("TCP/IP"));
    ASSERT_TRUE(page->deviceSettings()->isEnabled());
    CDeviceDlgBase* dialog = settings(tool, true);
    ASSERT_NE(dialog, nullptr);
    // The page is locked while a dialog is open, so the device cannot be changed under it.
    EXPECT_FALSE(page->isEnabled());
    zolva::test::saveShot(dialog->grab(), QStringLiteral("link_tcpip.png"));
    QLineEdit* host = child<QLineEdit>(dialog, lkctl::TcpHost);
    ASSERT_NE(host, nullptr);
    QTest::keyClicks(host, QStringLiteral("db1"));
    // Saving with the dialog still open (the window's close, answered Yes) takes its values.
    owner_.answer = zolva::ui::IDYES;
    tool->close();
    flushDeletes();
    // Closing with an open dialog must ask once, not once for each window.
    EXPECT_EQ(owner_.asked, 1);
    // TCPSERVICE is written with its default 23, while the blank TCPSTACK gets no line.
    const std::string expected =
        "EMULATE = TN3270\r\nHOST = CMS\r\nPROTOCOL = TELNET\r\nDEVICE = TCP/IP\r\nXFER_DELAY = 20\r\n"
        "VORTELL_DELAY = 5\r\nSCRIPT_SEND_DELAY = 0\r\nTCPSERVICE = 23\r\nTCPHOST = db1\r\n";
    EXPECT_EQ(slurp(app_ / "zolshell.lnk"), expected);
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0], "LINK SET " + (app_ / "zolshell.lnk").string() + "\n");
    EXPECT_EQ(lines.front(), QStringLiteral("LINK zolshell"));
    EXPECT_EQ(area_->subWindowList().size(), 0);
}

TEST_F(LinkToolTest, TheHostParametersTakeZeroToAThousand)
{
    QStringList lines{QStringLiteral("LINK")};
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    // The cast gives null if the button opened some other dialog.
    auto* dialog = dynamic_cast<CHostParamsDlg*>(settings(tool, false));
    ASSERT_NE(dialog, nullptr);
    zolva::test::saveShot(dialog->grab(), QStringLiteral("link_host_parameters.png"));
    QLineEdit* edit = dialog->delayEdit(0);
    // With the old text selected, the first key typed replaces it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1000"));
    EXPECT_EQ(edit->text(), QStringLiteral("1000"));
    EXPECT_EQ(dialog->delayScroll(0)->value(), 1000);
    EXPECT_TRUE(boxes_.isEmpty());
    // Takes 1000 back to 100. The 1 typed next would make 1001, which is over the limit, so the
    // key is refused with a box and the edit stays at 100.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("1"));
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0], QStringLiteral("Value in this field must be\n0 through 1000"));
    // A character that is not a digit is refused without a box, so the count stays at 1.
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
    EXPECT_EQ(boxes_.size(), 1);
    // The scroll bar steps the value and the edit shows it.
    QScrollBar* scroll = dialog->delayScroll(1);
    // Four pixels from the right end is the arrow button, which makes a single step, here from the
    // default 5 to 6. A click on the trough would move a whole page.
    QTest::mouseClick(scroll, Qt::LeftButton, {}, QPoint(scroll->width() - 4, scroll->height() / 2));
    EXPECT_EQ(dialog->delayEdit(1)->text(), QStringLiteral("6"));
    // Turns null when the dialog is deleted, which proves that Return destroyed it and did not
    // just hide it.
    const QPointer<CDeviceDlgBase> watched(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    flushDeletes();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(tool->openDialog(), nullptr);
    EXPECT_TRUE(tool->hostPage()->isEnabled());
    // The values reach the profile in memory; nothing has been saved at this point.
    EXPECT_EQ(tool->profile().value(zolva::link::kXferDelay), "100");
    EXPECT_EQ(tool->profile().value(zolva::link::kVortellDelay), "6");
    EXPECT_TRUE(tool->modified());
}

// Turning the modem off has to take the dial keys out of the saved file, though the fixture had a
// phone number. The baud rate is changed in the same visit to show that other serial settings are
// still taken.
TEST_F(LinkToolTest, ModemOffDropsTheDialKeysFromTheFile)
{
    std::ofstream(app_ / "zolshell.lnk", std::ios::binary) << fixture("serial.lnk");
    QStringList lines{QStringLiteral("LINK zolshell")};
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    CDeviceDlgBase* dialog = settings(tool, true);
    ASSERT_NE(dialog, nullptr);
    zolva::test::saveShot(dialog->grab(), QStringLiteral("link_serial.png"));
    auto* modem = child<QCheckBox>(dialog, lkctl::Modem);
    ASSERT_TRUE(modem->isChecked());
    EXPECT_EQ(child<QLineEdit>(dialog, lkctl::Phone)->text(), QStringLiteral("5551234"));
    EXPECT_TRUE(child<QRadioButton>(dialog, lkctl::FirstStopBits + 1)->isChecked());
    // Switching the modem off disables the phone field at once, before the dialog is accepted.
    clickBox(modem);
    EXPECT_FALSE(child<QLineEdit>(dialog, lkctl::Phone)->isEnabled());
    // Radio buttons have consecutive ids in list order; this one gives the BAUD = 19200 checked
    // below.
    QTest::mouseClick(child<QRadioButton>(dialog, lkctl::FirstBaud + 7), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(dialog, 1), Qt::LeftButton);
    zolva::test::settle();
    tool->pageButton(lkctl::Save);
    zolva::test::settle();
    const std::string written = slurp(app_ / "zolshell.lnk");
    EXPECT_NE(written.find("BAUD = 19200\r\n"), std::string::npos) << written;
    // Searches the whole text, so a dial key may not appear even with an empty value.
    for (const char* key : {"NUMBER", "DPREFIX", "DSUFFIX", "HANG_UP"})
        EXPECT_EQ(written.find(key), std::string::npos) << key << "\n" << written;
}

// The new value is compared with the old without regard to case. Typing VMS1 over vms1 leaves the
// profile unmodified, while vms2 counts as a change.
TEST_F(LinkToolTest, ACaseOnlyChangeLeavesTheProfileUnchanged)
{
    std::ofstream(app_ / "lat.lnk", std::ios::binary)
        << "HOST = VAX\r\nEMULATE = VT102\r\nPROTOCOL = VT100\r\nDEVICE = LAT\r\nSERVICE = vms1\r\n";
    QStringList lines{QStringLiteral("LINK lat")};
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    // Opening an existing profile runs nothing; in the earlier test the run came from creating
    // one.
    EXPECT_TRUE(runs_.empty());
    EXPECT_EQ(tool->hostPage()->levelList(3)->currentItem()->text(), QStringLiteral("LAT"));
    struct Case {
        const char* typed;
        bool modified;
    };
    const Case cases[] = {{"VMS1", false}, {"vms2", true}};
    // Both cases use the same tool, so the unchanged one must come first: once modified, the flag
    // would hide its result.
    for (const Case& c : cases) {
        CDeviceDlgBase* dialog = settings(tool, true);
        ASSERT_NE(dialog, nullptr) << c.typed;
        QLineEdit* service = child<QLineEdit>(dialog, lkctl::Service);
        service->selectAll();
        QTest::keyClicks(service, QString::fromLatin1(c.typed));
        QTest::keyClick(service, Qt::Key_Return);
        zolva::test::settle();
        EXPECT_EQ(tool->modified(), c.modified) << c.typed;
    }
    EXPECT_EQ(tool->profile().value(zolva::link::kService), "vms2");
    // Run asks the save question; after No the profile counts as unchanged and nothing is run.
    owner_.answer = zolva::ui::IDNO;
    // The command reports that it was handled even though the answer No kept the profile from
    // being run.
    EXPECT_TRUE(tool->onCommand(20489));
    EXPECT_FALSE(tool->modified());
    // The two visits to the dialog asked nothing; the one question comes from Run.
    EXPECT_EQ(owner_.asked, 1);
    EXPECT_TRUE(runs_.empty());
}

// Three ways of leaving are tried with Cancel, namely CanClose, the Exit command and the window's
// own close. Each asks once, which gives the count of 3 below, and none may lose the change. The
// same close with Yes then saves and removes the window.
TEST_F(LinkToolTest, TheSaveQuestionKeepsTheWindowOnCancelAndSavesOnYes)
{
    std::ofstream(app_ / "irma.lnk", std::ios::binary) << "DEVICE = IRMA\r\nBOARD_ADDRESS = 2C0H\r\n";
    QStringList lines{QStringLiteral("LINK irma")};
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    CDeviceDlgBase* dialog = settings(tool, true);
    ASSERT_NE(dialog, nullptr);
    auto* list = child<QListWidget>(dialog, lkctl::IrmaAddress);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("2C0H"));
    list->setFocus();
    // Moves from 2C0H to the next address, the 300H found in the saved file.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::mouseClick(child<QPushButton>(dialog, 1), Qt::LeftButton);
    EXPECT_TRUE(tool->modified());
    owner_.answer = zolva::ui::IDCANCEL;
    EXPECT_FALSE(tool->CanClose());
    // Exit asks the same question; Cancel keeps the window.
    EXPECT_TRUE(tool->onCommand(20502));
    flushDeletes();
    EXPECT_EQ(area_->subWindowList().size(), 1);
    EXPECT_TRUE(tool->modified());
    tool->close();
    zolva::test::settle();
    EXPECT_EQ(area_->subWindowList().size(), 1);
    EXPECT_EQ(owner_.asked, 3);
    owner_.answer = zolva::ui::IDYES;
    tool->close();
    flushDeletes();
    EXPECT_EQ(area_->subWindowList().size(), 0);
    // The file held two lines, but saving writes the complete profile with defaults for what was
    // missing.
    EXPECT_EQ(slurp(app_ / "irma.lnk"),
              "EMULATE = 3278\r\nHOST = CMS\r\nPROTOCOL = 3270\r\nDEVICE = IRMA\r\nXFER_DELAY = 20\r\n"
              "VORTELL_DELAY = 5\r\nSCRIPT_SEND_DELAY = 0\r\nBOARD_ADDRESS = 300H\r\n");
}

TEST_F(LinkToolTest, ADamagedProfileSaysWhereAndOpensNoWindow)
{
    const std::string damaged = "HOST = VAX\r\nBAUD = 1100\r\n";
    std::ofstream(app_ / "bad.lnk", std::ios::binary) << damaged;
    QStringList lines{QStringLiteral("LINK bad")};
    EXPECT_EQ(open(lines), nullptr);
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].startsWith(QStringLiteral("Errors in the link profile"))) << boxes_[0].toStdString();
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("line 2"))) << boxes_[0].toStdString();
    EXPECT_EQ(slurp(app_ / "bad.lnk"), damaged);
    EXPECT_TRUE(runs_.empty());
    EXPECT_EQ(lines.front(), QStringLiteral("LINK bad"));
}

TEST_F(LinkToolTest, AFolderThatCannotBeWrittenRunsNothingAndStaysChanged)
{
    // A folder in the profile's place: no file can be written there, whoever runs the test.
    fs::create_directories(app_ / "zolshell.lnk");
    QStringList lines{QStringLiteral("LINK")};
    // The window opens all the same: the default profile is in memory even though it could not be
    // written.
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].startsWith(QStringLiteral("The link profile cannot be saved"))) << boxes_[0].toStdString();
    EXPECT_TRUE(runs_.empty());
    // Still marked as changed, because nothing reached the disk.
    EXPECT_TRUE(tool->modified());
    // No partly written file may be left behind inside the folder either.
    EXPECT_TRUE(fs::is_empty(app_ / "zolshell.lnk"));
    // Save says so again, and the window stays.
    tool->pageButton(lkctl::Save);
    flushDeletes();
    EXPECT_EQ(boxes_.size(), 2);
    EXPECT_TRUE(runs_.empty());
    // A save that failed must not close the window, or the user's settings would go with it.
    EXPECT_EQ(area_->subWindowList().size(), 1);
}

// A name with a blank is refused before anything happens: one box, no run and no file. The second
// name shows that an inner dot and capitals survive, since just the .lnk ending is dropped for the
// step line.
TEST_F(LinkToolTest, SaveAsKeepsTheNameAndRefusesOneTheEngineCannotTake)
{
    QStringList lines{QStringLiteral("LINK")};
    CLinkToolWnd* tool = open(lines);
    ASSERT_NE(tool, nullptr);
    runs_.clear();
    const QString spaced = qpath(app_ / "my link.lnk");
    // Stands in for the file dialog and returns the path at once.
    setLinkSaveAsAsker([&](QWidget*, const QString&) { return spaced; });
    tool->pageButton(lkctl::SaveAs);
    EXPECT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(runs_.empty());
    EXPECT_FALSE(fs::exists(app_ / "my link.lnk"));
    const QString chosen = qpath(app_ / "Host.One.lnk");
    setLinkSaveAsAsker([&](QWidget*, const QString&) { return chosen; });
    tool->pageButton(lkctl::SaveAs);
    zolva::test::settle();
    EXPECT_EQ(slurp(app_ / "Host.One.lnk"), fixture("default.lnk"));
    // Here the step records the full path, unlike the bare "LINK zolshell" of the default profile.
    EXPECT_EQ(lines.front(), QStringLiteral("LINK ") + qpath(app_ / "Host.One"));
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0], "LINK SET " + (app_ / "Host.One.lnk").string() + "\n");
}

// An empty step makes the tool show the COMMUNICATION dialog first. Each case drives that dialog
// and then checks the step line, whether an edit window followed, and what was run.
TEST_F(LinkToolTest, TheCommunicationDialogListsEachNameOnceAndRunsOrEdits)
{
    // A second folder on the application's procedure path.
    const fs::path other = dir_ / "other";
    fs::create_directories(other);
    std::ofstream(app_ / "demo.qsn") << "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"" << other.string()
                                     << "\"\nZOLDATA \"\"\nTASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nEND\n";
    // host1 exists in both folders, yet may be listed just once.
    for (const fs::path& folder : {app_, other})
        std::ofstream(folder / "host1.lnk", std::ios::binary) << "HOST = VAX\r\n";
    // The ending is in capitals to show that the search ignores its case.
    std::ofstream(other / "host2.LNK", std::ios::binary) << "HOST = UNIX\r\n";
    std::ofstream(other / "logon.scr", std::ios::binary) << "-* script\n";
    struct Case {
        const char* name;
        std::function<void(CCommunicationDlg&)> drive;
        // An empty text means the step must remain without a line, as after Cancel.
        QString firstLine;
        bool window;
        std::string run;  // the generated line run, if any
    };
    // Filled by the cases while they run and checked after the loop, so removing a case also
    // removes the data for its check.
    QStringList listed;
    QStringList scripts;
    QString edited;
    // Records the path and reports success, so no editor is started.
    const auto previousEditor = zolva::engineif::setEditorOpener([&](const QString& path) {
        edited = path;
        return true;
    });
    const Case cases[] = {
        {"Run a profile",
         [&](CCommunicationDlg& d) {
             listed = itemTexts(d.nameList());
             zolva::test::saveShot(d.grab(), QStringLiteral("link_communication.png"));
             QTest::mouseClick(d.runButton(), Qt::LeftButton);
         },
         QStringLiteral("LINK host1"), false, "LINK host1\n"},
        {"Edit the second profile",
         [&](CCommunicationDlg& d) {
             // Row 1 is host2, since the names are listed as host1, host2.
             d.nameList()->setCurrentRow(1);
             QTest::mouseClick(d.editButton(), Qt::LeftButton);
         },
         QStringLiteral("LINK host2"), true, ""},
        {"Edit a script",
         [&](CCommunicationDlg& d) {
             // Switches the list from profiles to scripts, so Edit goes to the text editor and no
             // link window opens.
             QTest::mouseClick(d.modeButton(1), Qt::LeftButton);
             scripts = itemTexts(d.nameList());
             QTest::mouseClick(d.editButton(), Qt::LeftButton);
         },
         QStringLiteral("SCRIPT logon"), false, ""},
        {"Enter records the name", [&](CCommunicationDlg& d) { QTest::keyClick(d.nameEdit(), Qt::Key_Return); },
         QStringLiteral("LINK host1"), false, ""},
        {"Cancel", [&](CCommunicationDlg& d) { QTest::keyClick(d.nameEdit(), Qt::Key_Escape); }, QString(), false, ""},
        {"a name the engine cannot take is refused",
         [&](CCommunicationDlg& d) {
             d.nameEdit()->setText(QStringLiteral("a b"));
             QTest::mouseClick(d.runButton(), Qt::LeftButton);
             // Either the dialog stays open or it ends with result 0, QDialog's Rejected; the bad
             // name must not be accepted.
             EXPECT_TRUE(d.isVisible() || d.result() == 0);
             QTest::keyClick(d.nameEdit(), Qt::Key_Escape);
         },
         QString(), false, ""},
    };
    for (const Case& c : cases) {
        runs_.clear();
        // Replaces the modal run. open() shows the dialog and returns, so the case can drive it,
        // and the result is handed back as a modal call would. The lambda refers to the current
        // case and is set anew in each round.
        setCommunicationRunner([&](CCommunicationDlg& d) {
            d.open();
            zolva::test::settle();
            c.drive(d);
            zolva::test::settle();
            return d.result();
        });
        QStringList lines;
        CLinkToolWnd* tool = open(lines);
        EXPECT_EQ(tool != nullptr, c.window) << c.name;
        // value(0) gives an empty string for an empty list, where front() would have no element to
        // return.
        EXPECT_EQ(lines.value(0), c.firstLine) << c.name;
        EXPECT_EQ(runs_.empty() ? std::string() : runs_.back(), c.run) << c.name;
        // Closes the window left by the edit case, so that the next case starts with an empty
        // area.
        if (tool != nullptr)
            tool->pageButton(lkctl::Cancel);
        zolva::test::settle();
    }
    // Put back here because TearDown does not do it and the opener refers to a local of this test.
    zolva::engineif::setEditorOpener(previousEditor);
    EXPECT_EQ(listed, (QStringList{"host1", "host2"}));
    EXPECT_EQ(scripts, QStringList{"logon"});
    // The script lies in the second folder, so the editor must get the path where it was found and
    // not one in the application's folder.
    EXPECT_EQ(edited, qpath(other / "logon.scr"));
}

}  // namespace
