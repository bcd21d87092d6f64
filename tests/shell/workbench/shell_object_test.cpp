// The tool object bases, the tool-document defaults, the tool-kind names, the
// shell services, and the dialog help contexts that F1 shows under the frame.
#include "shell/shell_object.h"

#include "shell/about_dialog.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_strings.h"
#include "shell_test_app.h"

#include "platform/ui/help.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using zolva::workbench::CShellFrame;

namespace toolkind = zolva::shell::toolkind;
using zolva::shell::CAboutDlg;
using zolva::shell::CShellObject;
using zolva::shell::CShellServices;
using zolva::shell::CShellTool;
using zolva::shell::CToolDocument;
using zolva::shell::GetToolKindStringId;
using zolva::shell::shellServices;
using zolva::shell::ToolId;

namespace {

namespace ui = zolva::ui;

// The table pins the kind-to-message mapping, including its shared answers: kinds 18 and 22 and
// the out-of-range -1 and 1000 get 20529, while 19 and 20 share 20528. A message id therefore
// can't be turned back into a kind.
TEST(ToolKinds, EachKindIsNamedByItsMessage)
{
    struct Case {
        int kind;
        int message;
    };
    // Kinds 3 to 15 run in step with their messages (kind + 20509, so 3 gives 20512 and 15 gives
    // 20524). The others break that run, so a formula can't replace the mapping.
    const Case cases[] = {
        {0, 20525},  {1, 20582},  {2, 20526},  {3, 20512},    {4, 20513},  {5, 20514},  {6, 20515},
        {7, 20516},  {8, 20517},  {9, 20518},  {10, 20519},   {11, 20520}, {12, 20521}, {13, 20522},
        {14, 20523}, {15, 20524}, {16, 20531}, {17, 20527},   {18, 20529}, {19, 20528}, {20, 20528},
        {21, 20644}, {22, 20529}, {-1, 20529}, {1000, 20529},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetToolKindStringId(c.kind), c.message) << "kind " << c.kind;
}

// A tool with fixed answers and no state. Save, IsCommentChanged and GetSourceName are
// deliberately left alone here, so the tests see the base's own defaults for them.
class Tool : public CShellTool {
public:
    using CShellTool::CShellTool;
    bool IsModified() override { return false; }
    void Close() override {}
    void Activate() override {}
    bool CanClose() override { return true; }
    bool Open() override { return true; }
};

// Agrees to every closing tool and inherits the rest, so what the tests read from it is
// CToolDocument's behaviour.
class Document : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

TEST(ShellObjects, AToolStartsUnsetWithTheOpenersLinesOrTheSharedEmptyList)
{
    Document owner;
    // The tool keeps this pointer rather than a copy, as the address comparison below shows. The
    // list and the owner are declared before the tools and so are destroyed after them.
    QStringList lines{QStringLiteral("TABLE FILE SALES"), QStringLiteral("END")};
    Tool withLines(&lines, &owner);
    Tool withoutLines(&owner);
    EXPECT_EQ(withLines.GetKind(), toolkind::NotSet);
    EXPECT_EQ(withLines.owner(), &owner);
    EXPECT_EQ(withLines.lines(), &lines);
    // A tool opened without lines points at one shared list instead of null, so lines() can be
    // dereferenced without a check.
    EXPECT_EQ(withoutLines.lines(), CShellTool::sharedEmptyLines());
    EXPECT_TRUE(withoutLines.lines()->isEmpty());
    withLines.SetKind(toolkind::Graph);
    EXPECT_EQ(withLines.GetKind(), toolkind::Graph);
    // The defaults of the optional slots.
    EXPECT_FALSE(withLines.IsCommentChanged());
    EXPECT_FALSE(withLines.Save());
    EXPECT_TRUE(withLines.GetSourceName().isEmpty());
}

TEST(ShellObjects, ADocumentKeepsItsTextsAndAnswersNoToEveryOptionalQuestion)
{
    Document doc;
    doc.SetName(QStringLiteral("SALESREP"));
    doc.SetPath(QStringLiteral("/apps/sales.qsn"));
    doc.SetFileName(QStringLiteral("/data/SALES.MAS"));
    EXPECT_EQ(doc.GetName(), QStringLiteral("SALESREP"));
    EXPECT_EQ(doc.GetPath(), QStringLiteral("/apps/sales.qsn"));
    EXPECT_EQ(doc.GetFileName(), QStringLiteral("/data/SALES.MAS"));
    // The two texts start non-empty so that the checks below prove something: the getters answer
    // false and still clear their output. PromptFileName follows the other rule and leaves its
    // argument as it was when it answers false.
    QString header = QStringLiteral("left over");
    QString trailer = QStringLiteral("left over");
    QString name = QStringLiteral("kept");
    EXPECT_FALSE(doc.GetHeaderLines(header));
    EXPECT_FALSE(doc.GetTrailerLines(trailer));
    EXPECT_TRUE(header.isEmpty());
    EXPECT_TRUE(trailer.isEmpty());
    EXPECT_FALSE(doc.PromptFileName(nullptr, name));
    EXPECT_EQ(name, QStringLiteral("kept"));
    EXPECT_FALSE(doc.CanRenameToolFile());
    EXPECT_FALSE(doc.CanPromptFileName());
    EXPECT_FALSE(doc.CanGetToolFileName());
    EXPECT_FALSE(doc.IsSourceChanged());
    EXPECT_FALSE(doc.ForceChanged());
}

// Gives each test a visible frame. The place is declared before the frame, so it is in effect when
// the frame is built and is still there when the frame goes.
class ShellObjectFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->show();
        // A fatal failure here makes gtest skip the test body, so no test works on a frame that
        // never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override
    {
        // The hooks that the F1 test registers hold a raw pointer to the frame, so the
        // registration is dropped before the frame is destroyed.
        ui::setApplicationHelpHooks(nullptr);
        ui::winHelp(nullptr, {}, ui::HELP_QUIT, 0);
        frame.reset();
    }
    ShellTestPlace place;
    std::unique_ptr<CShellFrame> frame;
};

TEST_F(ShellObjectFrameTest, ConfirmAsksTheUpdateQuestionUnderTheKindsName)
{
    Document doc;
    // Both optional arguments are null, so the caption can come from nothing but the kind. Confirm
    // adds the question icon to the caller's buttons and passes the box's answer through, even
    // IDOK, which a Yes/No/Cancel box has no button for.
    const int answer = doc.Confirm(toolkind::Join, nullptr, nullptr, ui::MB_YESNOCANCEL);
    EXPECT_EQ(answer, ui::IDOK) << "the test place answers every box with OK";
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, zolva::shell::shellText(20498));
    // Without this check, a missing message would compare empty with empty above and pass.
    EXPECT_FALSE(place.boxes[0].text.isEmpty());
    EXPECT_EQ(place.boxes[0].caption, QStringLiteral("Join Tool"));
    EXPECT_EQ(place.boxes[0].style, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
}

TEST_F(ShellObjectFrameTest, ActivatingAToolOrADocumentMakesItsContextCurrent)
{
    Document doc;
    Tool tool(&doc);
    tool.SetHelpContext(0x0300);
    // Neither object is handed the frame; activation finds it through the application. The later
    // activation replaces the earlier one, so the document's context ends up current.
    tool.ActivateHelpContext();
    EXPECT_EQ(frame->helpContext(), 0x0300u);
    doc.SetHelpContext(0x41000000u);
    doc.ActivateHelpContext();
    EXPECT_EQ(frame->helpContext(), 0x41000000u);
}

TEST_F(ShellObjectFrameTest, ServicesReachTheStatusBarAndAnswerZeroWithoutAWorkbench)
{
    zolva::shell::registerShellStrings();
    CShellServices* const before = shellServices();
    CShellServices services;
    // Whether services are already registered depends on what ran before. An earlier object stays
    // registered; with none, the new one registers itself on construction. Both cases are
    // accepted.
    CShellServices* const registered = before != nullptr ? before : &services;
    EXPECT_EQ(shellServices(), registered);
    // An object made for one call leaves the registered services in place when it goes.
    CShellServices().SetStatusText(QStringLiteral("passing"));
    EXPECT_EQ(shellServices(), registered);
    // This object may not be the registered one, yet its text still reaches the frame. Control 1
    // of the status bar shows the same text that the frame reports.
    services.SetStatusText(QStringLiteral("Reading SALES"));
    EXPECT_EQ(frame->GetStatusText(), QStringLiteral("Reading SALES"));
    EXPECT_EQ(frame->statusBarWindow()->GetText(1), QStringLiteral("Reading SALES"));
    services.SetStatusTextId(20525);
    EXPECT_EQ(frame->GetStatusText(), QStringLiteral("Task Viewer"));
    services.SetStatusText(QString());
    EXPECT_TRUE(frame->GetStatusText().isEmpty());

    // With no workbench to serve them, the calls answer 0, false or an empty text instead of
    // failing.
    EXPECT_EQ(services.InsertWorkbenchButton(3, 20711, 100, QStringLiteral("X")), 0);
    EXPECT_EQ(services.DeleteWorkbenchButton(3), 0);
    EXPECT_EQ(services.GetWorkbenchInsertIndex(), 0);
    EXPECT_EQ(services.RedrawWorkbench(), 0);
    EXPECT_EQ(services.ShowWorkbenchTool(ToolId{5}, true), 0);
    EXPECT_FALSE(services.HasWorkbenchWork());
    EXPECT_TRUE(services.GetCurrentApplication().isEmpty());
}

TEST_F(ShellObjectFrameTest, TheStatusBarIsBuiltFromItsTemplateUnderTheMdiClient)
{
    zolva::ui::CTemplateBar* bar = frame->statusBarWindow();
    ASSERT_NE(bar, nullptr);
    for (int id : {1, 2, 6}) {
        SCOPED_TRACE(id);
        ASSERT_NE(bar->control(id), nullptr);
        EXPECT_EQ(bar->control(id)->typeCode(), zolva::ui::kBarStatic);
        if (id != 6) {
            EXPECT_TRUE(bar->GetText(id).isEmpty()) << "the message and the grey field start empty";
        }
    }
    EXPECT_EQ(bar->GetText(6), "Engine Ready") << "the engine's state shows from the start";
    EXPECT_EQ(frame->sideOf(bar), zolva::ui::DOCK_BOTTOM);
    // QRect::bottom() is the last row inside the rectangle, so the row after it must be the bar's
    // first, with no gap or overlap.
    EXPECT_EQ(frame->mdiArea()->geometry().bottom() + 1, bar->y());
    EXPECT_EQ(bar->width(), frame->dockArea()->width());
}

// The application's help slots lead to the test's frame (the shell's
// application object leads to its own frame).
class FrameHooks : public ui::ApplicationHelpHooks {
public:
    explicit FrameHooks(CShellFrame* frame) : frame_(frame) {}
    void SetHelpContext(std::uint32_t context) override { frame_->SetHelpContext(context); }
    void SetHelpId(unsigned id, std::uint32_t context) override { frame_->SetHelpId(id, context); }
    void EndHelpId() override { frame_->EndHelpId(); }

private:
    // Not owned. The fixture destroys the frame after it has cleared the hooks.
    CShellFrame* frame_;
};

// A dialog with an edit to press F1 in.
template <class Base>
class WithEdit : public Base {
public:
    // Passes its arguments on to the base's constructor, so one template serves bases with
    // different signatures. The edit is made after the base and is owned by the dialog as its Qt
    // parent.
    template <class... Args>
    explicit WithEdit(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        edit = new QLineEdit(this);
    }
    QLineEdit* edit = nullptr;
};

TEST_F(ShellObjectFrameTest, F1InEveryDialogBaseOpensTheHelpWindowAtTheDialogsContext)
{
    FrameHooks hooks(frame.get());
    ui::setApplicationHelpHooks(&hooks);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QDialog>(QWidget*)> make;
        std::uint32_t context;
    };
    // With a zero context the dialog uses its template id plus 0x80000000: 20544 is 0x5040, giving
    // 0x80005040. A context of its own takes the template's place, so 0x77 gives 0x80000077
    // whatever the template id.
    const Case cases[] = {
        {"help dialog by its template id",
         [](QWidget* p) { return std::make_unique<WithEdit<ui::CHelpDialog>>(20544u, p, 0u); }, 0x80000000u + 20544},
        {"help dialog with its own context",
         [](QWidget* p) { return std::make_unique<WithEdit<ui::CHelpDialog>>(20548u, p, 0x77u); }, 0x80000077u},
        {"centered dialog", [](QWidget* p) { return std::make_unique<WithEdit<ui::CCenteredDialog>>(26501u, p, 0u); },
         0x80000000u + 26501},
        {"About", [](QWidget* p) { return std::make_unique<CAboutDlg>(p); }, 0x80000000u + CAboutDlg::kTemplateId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous row left in the frame, so a stale context can't satisfy this
        // row.
        frame->SetHelpContext(0);
        std::unique_ptr<QDialog> dialog = c.make(frame.get());
        std::uint32_t shown = 0;
        unsigned command = 0;
        // Queued before DoModal blocks, so it runs inside the dialog's own loop. It presses F1,
        // records what help was asked for, and rejects the dialog so that DoModal returns.
        QTimer::singleShot(0, dialog.get(), [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
            // A dialog without a focused child, as About may be, gets the key itself.
            QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog.get();
            QTest::keyClick(focus, Qt::Key_F1);
            shown = ui::lastHelpContext();
            command = ui::lastHelpCommand();
            ASSERT_NE(ui::helpWindow(), nullptr);
            dialog->reject();
        });
        // A dialog not derived from CHelpDialog would never run, the command would stay 0 and the
        // next check would fail, so the cast also tests the base class.
        if (auto* help = dynamic_cast<ui::CHelpDialog*>(dialog.get()))
            help->DoModal();
        EXPECT_EQ(command, ui::HELP_CONTEXT);
        EXPECT_EQ(shown, c.context);
    }

    // A modeless dialog while it is active.
    WithEdit<ui::CModelessHelpDialog> modeless(0u);
    // The constructor got context 0 and the template id arrives here, so the context must be
    // worked out from the id given to Create. No modal loop is involved, and the key can be sent
    // directly.
    ASSERT_TRUE(modeless.Create(24900, frame.get()));
    modeless.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&modeless));
    QTest::keyClick(modeless.edit, Qt::Key_F1);
    EXPECT_EQ(ui::lastHelpContext(), 0x80000000u + 24900);
}

}  // namespace
