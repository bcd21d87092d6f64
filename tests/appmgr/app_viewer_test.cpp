// The Application Viewer's model and commands, driven without its window: icons of an
// application, styles and sorts, new files, the Edit commands with undo, the engine commands,
// the services to tools and the menu rules.
#include "appmgr/app_viewer.h"

#include "canvas/vis_element.h"
#include "canvas/vis_shapes.h"
#include "launch_test_app.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/command.h"
#include "platform/ui/undo_history.h"
#include "shell/shell_settings.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <gtest/gtest.h>

#include <utime.h>

namespace viewflag = zolva::appmgr::viewflag;
using zolva::appmgr::CAppFileEntry;
using zolva::appmgr::CAppViewer;
using zolva::appmgr::CAppViewerWindow;
using zolva::appmgr::kAppViewerMime;
using zolva::appmgr::setViewerDialogs;
using zolva::appmgr::ViewerDialogs;
using zolva::appmgr::ViewerText;

namespace toolkind = zolva::shell::toolkind;
using zolva::shell::CShellObject;
using zolva::shell::CShellSettings;
using zolva::shell::CTextFile;
using zolva::shell::CToolDocument;
using zolva::shell::setShellSettings;

using zolva::canvas::CVisTabbedTextElement;
using zolva::canvas::CVisTextElement;
using zolva::ui::MK_SHIFT;

using launchtest::RecordingEngine;
using launchtest::TestPlace;
using zolva::engineif::CZOLAPP;

namespace {

// The manager side of a viewer: notes what it is told and agrees to every close.
class ManagerDocument : public CToolDocument {
public:
    // The tool is noted before the answer is given, so closed counts the requests to close. Tests
    // read its size to see whether the manager was told at all.
    bool ToolClosing(CShellObject* tool) override
    {
        closed.push_back(tool);
        return agree;
    }
    // Only the size of this list is examined. The pointers may outlive the viewers they name, so
    // they are not to be followed.
    std::vector<CShellObject*> closed;
    bool agree = true;
};

// A tool an icon is open in.
class FakeTool : public CShellObject {
public:
    // The kind is set in the body through SetKind, because the base constructor takes the owner
    // alone. The viewer's closing code chooses by this kind.
    explicit FakeTool(CToolDocument* owner, std::int16_t kind, bool modified = false)
        : CShellObject(owner),
          modified_(modified)
    {
        SetKind(kind);
    }
    // Fixed at construction. The file tool test passes true, so that closing the tool writes the
    // changed lines to disk.
    bool IsModified() override { return modified_; }
    // Counts and does nothing else: the owner is not told. A test that wants the viewer to react
    // calls OnToolClosed itself, or clears the entry's tool pointer.
    void Close() override { closes++; }
    void Activate() override { activations++; }
    // Setting mayClose to false plays a tool that refuses, which has to stop the viewer's OnClose.
    bool CanClose() override { return mayClose; }
    bool Open() override { return true; }
    int closes = 0;
    int activations = 0;
    bool mayClose = true;

private:
    bool modified_;
};

// A window with the File, Edit and View menus of the viewer's menu bar.
class MenuWindow : public CAppViewerWindow {
public:
    // The order of the menus is part of the test: File is read as the bar's first menu, with New
    // and Add as its first two entries. The menu test also counts three items in New and two in
    // Add, so an item added here changes those numbers.
    MenuWindow()
    {
        using zolva::ui::commandAction;
        QMenu* file = bar.addMenu(QStringLiteral("&File"));
        QMenu* fileNew = file->addMenu(QStringLiteral("&New"));
        fileNew->addAction(commandAction(20610, QStringLiteral("&ZOLEXEC File..."), fileNew));
        fileNew->addAction(commandAction(20731, QStringLiteral("&Report..."), fileNew));
        fileNew->addAction(commandAction(20611, QStringLiteral("&MASTER File..."), fileNew));
        QMenu* fileAdd = file->addMenu(QStringLiteral("&Add"));
        fileAdd->addAction(commandAction(20851, QStringLiteral("&ZOLEXEC File..."), fileAdd));
        fileAdd->addAction(commandAction(20852, QStringLiteral("&MASTER File..."), fileAdd));
        file->addAction(commandAction(20775, QStringLiteral("&Save work as..."), file));
        file->addAction(commandAction(20776, QStringLiteral("&Clear work... "), file));
        QMenu* edit = bar.addMenu(QStringLiteral("&Edit"));
        // The ids serve as captions, because the tests look only at the state of these items and
        // find them by id.
        for (const int id : {20504, 20520, 20505, 20506, 20507, 20508, 20521})
            edit->addAction(commandAction(id, QString::number(id), edit));
        // Item 20863 is not built here. The menu test finds it after OnActivate, which shows that
        // the viewer puts it into this menu bar by itself.
        QMenu* view = bar.addMenu(QStringLiteral("&View"));
        view->addAction(commandAction(20859, QStringLiteral("Ad&Hoc View"), view));
        view->addAction(commandAction(20860, QStringLiteral("A&pplication View"), view));
        QMenu* style = view->addMenu(QStringLiteral("&Style"));
        style->addAction(commandAction(20532, QStringLiteral("&Tabular"), style));
        style->addAction(commandAction(20533, QStringLiteral("&Iconic"), style));
        QMenu* field = view->addMenu(QStringLiteral("Sort File &by"));
        for (const int id : {20553, 20554, 20561})
            field->addAction(commandAction(id, QString::number(id), field));
        QMenu* order = view->addMenu(QStringLiteral("Sort &Order"));
        for (const int id : {20562, 20563})
            order->addAction(commandAction(id, QString::number(id), order));
    }
    QWidget* window() override { return &widget; }
    // Both panes answer the same plain widget, which is enough because the tests never look at
    // what is drawn.
    QWidget* pane(int) override { return &widget; }
    int GetActivePaneIndex() const override { return active; }
    // Only the index is stored, so a test can read active to learn which pane the viewer chose.
    void SetActivePane(int index) override { active = index; }
    void Relayout() override {}
    int GetZoom() const override { return zoomPercent; }
    void SetZoom(int percent) override { zoomPercent = percent; }
    void SetRowGap(int) override {}
    void SetColumnGap(int) override {}
    void SetProcedureCaption(const QString&) override {}
    void LayoutPanes() override {}
    void PaneGrid(int, int& columns, int& rows) const override
    {
        columns = gridColumns;
        rows = gridRows;
    }
    // The viewer gets the real bar and changes it in place; item() then reads the same bar, so no
    // copy can fall out of step.
    QMenuBar* menuBar() override { return &bar; }
    void Repaint() override {}
    void Show() override {}
    void Destroy() override {}

    // The state of the item with that id anywhere in the bar.
    QAction* item(int id) const
    {
        // A lambda held in auto cannot call itself, so the search is stored in a std::function and
        // captured by reference. It goes depth first, tests an item before its submenu and returns
        // the first match. An id that is nowhere gives nullptr, which the menu test uses to prove
        // an item was taken out.
        std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
            for (QAction* a : actions) {
                if (zolva::ui::commandIdOf(a) == id)
                    return a;
                if (a->menu() != nullptr)
                    if (QAction* inner = find(a->menu()->actions()))
                        return inner;
            }
            return nullptr;
        };
        return find(bar.actions());
    }

    QWidget widget;
    QMenuBar bar;
    int active = 0;
    int zoomPercent = 100;
    int gridColumns = 3;
    int gridRows = 2;
};

// Dialogs that answer nothing: no modal dialog ever runs in these tests.
ViewerDialogs silentDialogs(ViewerDialogs dialogs = {})
{
    // An empty std::function tests false, so only the slots a test left open are filled and its
    // own handlers stay in place.
    if (!dialogs.procedure)
        dialogs.procedure = [](const QString&, int, bool) { return std::optional<ViewerDialogs::Chosen>(); };
    if (!dialogs.master)
        dialogs.master = [](const QString&, int, bool) { return std::optional<ViewerDialogs::Chosen>(); };
    if (!dialogs.dataDescription)
        dialogs.dataDescription = [](const QString&, int) { return std::optional<QString>(); };
    if (!dialogs.listPick)
        dialogs.listPick = [](QWidget*, int, int, const QStringList&) { return std::optional<int>(); };
    if (!dialogs.prompt)
        dialogs.prompt = [](QWidget*, const QString&, const QString&, const QString&, int) {
            return std::optional<QString>();
        };
    if (!dialogs.renameDrop)
        dialogs.renameDrop = [](const QString&) { return std::optional<QString>(); };
    return dialogs;
}

class AppViewerTest : public ::testing::Test {
protected:
    // Gives each test the same start: the iconic style, both panes shown and dialogs that answer
    // nothing. The settings are installed and filled before a test can create a viewer.
    AppViewerTest()
    {
        setShellSettings(&settings);
        settings.SetIconic(1);
        settings.SetAppViewZolexec(1);
        settings.SetAppViewMaster(1);
        settings.SetExperience(1);
        // The set in force before the test is kept for the destructor. Tests that install their
        // own dialogs later can drop the returned value, as the first one is already held here.
        previousDialogs = setViewerDialogs(silentDialogs());
    }
    // Undoes the process-wide changes before the members go. Dialog handlers and window makers may
    // capture locals of the test body by reference, and those are gone by now, so neither may stay
    // installed for the next test.
    ~AppViewerTest() override
    {
        setViewerDialogs(std::move(previousDialogs));
        CAppViewer::SetWindowMaker({});
        setShellSettings(nullptr);
    }

    // An application NAME.QSN whose procedures and data descriptions lie in its folder; the
    // files listed in missing are not written.
    QString makeApplication(const QString& name, const QStringList& tasks, const QStringList& data,
                            const QStringList& missing = {})
    {
        // The folder is the application's name in lower case, so SALES keeps its files under sales
        // and tests address them as sales/REGIONS.ZEX.
        const QString folder = place.path(name.toLower());
        QDir().mkpath(folder);
        // Each file holds one line with its own name, which gives it a known size: HERE.ZEX makes
        // 3 + 8 + 1 = 12 bytes, the number the tabular test expects.
        for (const QString& file : tasks + data)
            if (!missing.contains(file))
                place.write(name.toLower() + u'/' + file, "-* " + file.toLatin1() + "\n");
        zolva::engineif::ApplicationFileContent content;
        // The lists hold bare names, and this folder is where they are looked up for both panes.
        content.zolvaOrigin = folder;
        content.tasks = tasks;
        content.data = data;
        return place.write(QStringLiteral("windows/") + name + QStringLiteral(".QSN"),
                           zolva::engineif::formatApplicationFile(content).toLatin1());
    }

    // Reads through the viewer's entries, so the result is the order shown in the pane. Compare it
    // with listed() to tell a change of view from a change of the application.
    static QStringList names(const CAppViewer& viewer, int pane)
    {
        QStringList out;
        for (int i = 0; i < viewer.icons(pane).GetSize(); ++i)
            out << viewer.entry(pane, i)->name;
        return out;
    }
    // A new CZOLAPP is made from the application file on each call, so the answer does not come
    // from the viewer's own icons.
    static QStringList listed(const QString& application, int pane)
    {
        const CZOLAPP app(application, 1);
        QStringList out;
        if (pane == 0)
            app.GETTASKLIST(out);
        else
            app.GETDATALIST(out);
        return out;
    }
    // The label is the second shape of an icon's link. It is plain text or tabbed text, and the
    // last cast is unchecked, so a third kind of label would need a branch of its own.
    static QString labelText(const CAppViewer& viewer, int pane, int index)
    {
        auto* shape = viewer.link(pane, index)->GetSecondShape();
        if (auto* text = dynamic_cast<CVisTextElement*>(shape))
            return text->GetText();
        return static_cast<CVisTabbedTextElement*>(shape)->GetText();
    }
    // The whole pane is deselected first, so exactly the given indexes end up selected and an
    // empty list clears the pane. The other pane and the active pane index are left alone.
    static void select(CAppViewer& viewer, int pane, std::initializer_list<int> indexes)
    {
        for (int i = 0; i < viewer.icons(pane).GetSize(); ++i)
            viewer.link(pane, i)->Deselect();
        for (const int i : indexes)
            viewer.link(pane, i)->Select();
    }
    // Reads only the viewer's own clipboard format. Without clipboard data of that format the
    // result is empty.
    static QByteArray clipboardBytes()
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr ? data->data(QLatin1StringView(kAppViewerMime)) : QByteArray();
    }

    TestPlace place;
    CShellSettings settings{"ZAVIZE.INI", false};
    ManagerDocument manager;
    ViewerDialogs previousDialogs;
};

TEST_F(AppViewerTest, IconsFollowTheApplicationsListsWithLabelsFullNamesAndTheFirstSelected)
{
    // TOTALS is listed but its file is not written, so it has an icon and a label while its full
    // name stays empty.
    const QString app = makeApplication(QStringLiteral("SALES"), {"REGIONS.ZEX", "TOTALS"}, {"SALES.MAS"}, {"TOTALS"});
    auto* viewer = new CAppViewer(&manager, app);
    EXPECT_EQ(viewer->title(), QStringLiteral("Application: SALES"));
    EXPECT_EQ(names(*viewer, 0), (QStringList{"REGIONS.ZEX", "TOTALS"}));
    EXPECT_EQ(labelText(*viewer, 0, 0), QStringLiteral("REGIONS"));
    EXPECT_EQ(labelText(*viewer, 0, 1), QStringLiteral("TOTALS"));  // no period: the whole name
    EXPECT_TRUE(viewer->fullName(0, 0).endsWith(QStringLiteral("sales/REGIONS.ZEX")));
    EXPECT_TRUE(viewer->fullName(0, 1).isEmpty());
    EXPECT_TRUE(viewer->link(0, 0)->IsSelected());
    // Only one icon is selected at the start: the data pane gets its turn only when there are no
    // procedures, as the session application shows.
    EXPECT_FALSE(viewer->link(1, 0)->IsSelected());
    EXPECT_EQ(viewer->undoHistory().capacity(), 10);
    int step = 0;
    EXPECT_EQ(viewer->GetVertLineStep(&step), 1);
    // One scroll step is the height of an icon plus the gap of 10 between rows in the iconic
    // style.
    EXPECT_EQ(step, viewer->link(0, 0)->GetRect().height() + 10);
    // Closing through the window handler has to tell the manager exactly once, which the next line
    // checks.
    viewer->OnClose(nullptr);
    ASSERT_EQ(manager.closed.size(), 1u);

    // No procedures: the first data icon is selected; a session application has its own title.
    const QString session = makeApplication(QStringLiteral("session"), {}, {"A.MAS"});
    viewer = new CAppViewer(&manager, session);
    EXPECT_EQ(viewer->title(), QStringLiteral("Session"));
    EXPECT_TRUE(viewer->link(1, 0)->IsSelected());
    viewer->Close();

    // Nothing at all: no scroll step, and a command that needs an icon says there is none.
    viewer = new CAppViewer(&manager, makeApplication(QStringLiteral("EMPTY"), {}, {}));
    EXPECT_EQ(viewer->GetVertLineStep(&step), 0);
    int index = 0;
    // With no icon to choose, the call answers false and puts up a single message.
    EXPECT_FALSE(viewer->ChooseEntry(index, 20553, 20554, true));
    EXPECT_EQ(place.boxTexts(), QStringList{ViewerText(20694)});
    viewer->Close();
}

TEST_F(AppViewerTest, EncryptionMarksAreReadOnlyFromFilesLongEnoughToHoldThem)
{
    // Builds a file of filler with marks at four offsets: 21 and 56 get a fixed value, 62 gets a
    // and 36 gets b. Offsets beyond the size are skipped, so the same builder also makes files too
    // short for all the marks.
    const auto marked = [](int size, unsigned char a, unsigned char b) {
        QByteArray bytes(size, 'x');
        const auto put = [&](int at, unsigned char v) {
            if (at < size)
                bytes[at] = static_cast<char>(v);
        };
        put(56, 0x8C);
        put(21, 0x8C);
        put(62, a);
        put(36, b);
        return bytes;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool encrypted;
    };
    // Both variable marks have to be of the same kind, so 0x8A with 0x8B does not count. 63 bytes
    // is the shortest size that still has offset 62; with 62 bytes the last offset is 61 and that
    // mark cannot be there.
    const Case cases[] = {
        {"procedure marks", marked(200, 0x8A, 0x8A), true},
        {"description marks", marked(63, 0x8B, 0x8B), true},
        {"mixed marks", marked(200, 0x8A, 0x8B), false},
        {"plain text", QByteArray(200, 'x'), false},
        // Short of offset 62: once compared past what was read, now never encrypted.
        {"62 bytes", marked(62, 0x8A, 0x8A), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CAppViewer::IsEncrypted(place.write(QStringLiteral("enc.bin"), c.bytes)), c.encrypted);
    }
    // A file that cannot be found counts as not encrypted.
    EXPECT_FALSE(CAppViewer::IsEncrypted(place.path(QStringLiteral("missing.zex"))));
}

TEST_F(AppViewerTest, AProcedureIsAReportOrGraphRequestOnlyWhenItsChunksComeInOrder)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::int16_t kind;
    };
    // A SET line may stand before the request, but a second request, a command after END or a
    // comment line turns the answer into 21. A single request gives 1 for TABLE and 5 for GRAPH.
    const Case cases[] = {
        {"report", "TABLE FILE SALES\nPRINT UNITS\nEND\n", 1},
        {"graph", "GRAPH FILE SALES\nSUM UNITS\nEND\n", 5},
        {"set first", "SET PAGE=OFF\nTABLE FILE SALES\nPRINT UNITS\nEND\n", 1},
        {"two requests", "TABLE FILE SALES\nPRINT UNITS\nEND\nTABLE FILE SALES\nPRINT UNITS\nEND\n", 21},
        {"request then command", "TABLE FILE SALES\nPRINT UNITS\nEND\nSET PAGE=OFF\n", 21},
        {"comment", "-* totals\nTABLE FILE SALES\nPRINT UNITS\nEND\n", 21},
        {"no request", "SET PAGE=OFF\n", 21},
    };
    QStringList files;
    // The position in the table becomes the file name, P0.ZEX to P6.ZEX, so the index of a case is
    // also the index of its icon.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        files << QStringLiteral("P%1.ZEX").arg(i);
    const QString app = makeApplication(QStringLiteral("KINDS"), files, {});
    // makeApplication has filled these files with a comment line, which by itself would give 21.
    // The texts of the cases replace it before the viewer is created.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        place.write(QStringLiteral("kinds/") + files[static_cast<int>(i)], cases[i].text);
    // Requests are told apart only while the ad hoc view is on. With it off, the report in P0.ZEX
    // also answers 21, as checked after the loop.
    settings.SetAdhocView(1);
    auto* viewer = new CAppViewer(&manager, app);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(viewer->GetProcedureKind(0, static_cast<int>(i)), cases[i].kind);
    }
    settings.SetAdhocView(0);
    EXPECT_EQ(viewer->GetProcedureKind(0, 0), 21);
    viewer->Close();
}

TEST_F(AppViewerTest, TheStatusTextFollowsStylePanesAndViewMode)
{
    auto* viewer = new CAppViewer(&manager, makeApplication(QStringLiteral("S"), {"A.ZEX"}, {}));
    struct Case {
        bool iconic, procedures, data, adhoc;
        int id;
    };
    // Twelve rows cross the two styles, the two view modes and three choices of panes: both,
    // procedures only, data only. The last row hides both panes and expects the same id as
    // procedures only, 20865.
    const Case cases[] = {
        {true, true, true, false, 20536},   {true, true, true, true, 20848},    {true, true, false, false, 20865},
        {true, true, false, true, 20869},   {true, false, true, false, 20867},  {true, false, true, true, 20871},
        {false, true, true, false, 20847},  {false, true, true, true, 20849},   {false, true, false, false, 20866},
        {false, true, false, true, 20870},  {false, false, true, false, 20868}, {false, false, true, true, 20872},
        {true, false, false, false, 20865},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        settings.SetAppViewZolexec(c.procedures);
        settings.SetAppViewMaster(c.data);
        settings.SetAdhocView(c.adhoc);
        // The pane and view settings are written directly, but the style goes through its menu
        // command, so the status id is read after the viewer has handled a command.
        viewer->OnCommand(nullptr, c.iconic ? 20533 : 20532, 0);
        EXPECT_EQ(viewer->GetStatusMessageId(), c.id);
    }
    viewer->Close();
}

TEST_F(AppViewerTest, TabularRowsShowNameDateTimeSizeOrQuestionMarksAndStyleKeepsOpenPictures)
{
    // GONE.ZEX is listed without a file, so one row has no date, time or size to show.
    const QString app = makeApplication(QStringLiteral("ROWS"), {"HERE.ZEX", "GONE.ZEX"}, {"D.MAS"}, {"GONE.ZEX"});
    auto* viewer = new CAppViewer(&manager, app);
    FakeTool tool(viewer, toolkind::TaskViewer);
    // Setting the pointer is enough to make the icon count as open. Both style changes below
    // rebuild the labels and have to keep the open picture.
    viewer->entry(0, 0)->tool = &tool;
    viewer->OnCommand(nullptr, 20532, 0);
    EXPECT_EQ(viewer->rowGap(), 1);
    const QStringList here = labelText(*viewer, 0, 0).split(u'\t');
    // Stops the test if the row is short, since the checks after it index into the list.
    ASSERT_EQ(here.size(), 5);
    EXPECT_EQ(here[0], QStringLiteral("HERE.ZEX"));
    EXPECT_EQ(here[3], QStringLiteral("12"));  // "-* HERE.ZEX\n"
    // A row without a file has four fields, the name and three question marks, while a row with a
    // file has five.
    EXPECT_EQ(labelText(*viewer, 0, 1), QStringLiteral("GONE.ZEX\t?\t?\t?"));
    EXPECT_TRUE(viewer->ShowsOpenPicture(0, 0));
    EXPECT_FALSE(viewer->ShowsOpenPicture(0, 1));
    viewer->OnCommand(nullptr, 20533, 0);
    EXPECT_EQ(viewer->rowGap(), 10);
    EXPECT_EQ(labelText(*viewer, 0, 1), QStringLiteral("GONE"));
    EXPECT_TRUE(viewer->ShowsOpenPicture(0, 0));
    // Detached before the viewer closes, so that Close does not find the fake tool.
    viewer->entry(0, 0)->tool = nullptr;
    viewer->Close();
}

TEST_F(AppViewerTest, SortingByNameIgnoresCaseAndByDateIsStableForUnreadableStamps)
{
    // The list order b, C, a differs from both the name order and the date order, so a sort that
    // does nothing would be noticed.
    const QString app = makeApplication(QStringLiteral("SORT"), {"b.zex", "C.ZEX", "a.zex", "X1.ZEX", "X2.ZEX"}, {},
                                        {"X1.ZEX", "X2.ZEX"});
    // Sets the access and modification times of a file to a given number of seconds since the
    // epoch, so the date order does not depend on when the files were written. A failed ASSERT
    // leaves only the lambda, not the test.
    const auto age = [&](const char* name, long seconds) {
        const QByteArray path = QFile::encodeName(place.path(QStringLiteral("sort/") + QLatin1StringView(name)));
        struct utimbuf times {
            seconds, seconds
        };
        ASSERT_EQ(::utime(path.constData(), &times), 0);
    };
    age("b.zex", 1000);
    age("C.ZEX", 3000);
    age("a.zex", 2000);
    auto* viewer = new CAppViewer(&manager, app);
    viewer->OnCommand(nullptr, 20554, 0);
    // A comparison by character code would put C.ZEX first, since capital C is 67 and small a is
    // 97. Ignoring case gives a, b, C.
    EXPECT_EQ(names(*viewer, 0), (QStringList{"a.zex", "b.zex", "C.ZEX", "X1.ZEX", "X2.ZEX"}));
    viewer->OnCommand(nullptr, 20563, 0);
    EXPECT_EQ(names(*viewer, 0), (QStringList{"X2.ZEX", "X1.ZEX", "C.ZEX", "b.zex", "a.zex"}));
    // Back to ascending first, because the order chosen earlier stays in force when the sort field
    // changes.
    viewer->OnCommand(nullptr, 20562, 0);
    viewer->OnCommand(nullptr, 20561, 0);
    // Missing files sort as written now, after the others, and keep their order among themselves.
    EXPECT_EQ(names(*viewer, 0), (QStringList{"b.zex", "a.zex", "C.ZEX", "X1.ZEX", "X2.ZEX"}));
    // None keeps the order shown; the application's own order is untouched.
    viewer->OnCommand(nullptr, 20553, 0);
    EXPECT_EQ(names(*viewer, 0), (QStringList{"b.zex", "a.zex", "C.ZEX", "X1.ZEX", "X2.ZEX"}));
    EXPECT_EQ(viewer->viewFlags() & viewflag::Sorted, 0);
    // Sorting changes the view alone: the lists read from the application file still have the
    // order they were created with.
    EXPECT_EQ(listed(app, 0), (QStringList{"b.zex", "C.ZEX", "a.zex", "X1.ZEX", "X2.ZEX"}));
    viewer->Close();
}

TEST_F(AppViewerTest, ANewProcedureIsWrittenInTheWritePathAddedAndShownWithItsTypedLabel)
{
    const QString app = makeApplication(QStringLiteral("NEWP"), {"A.ZEX"}, {});
    ViewerDialogs dialogs;
    // A folder and a foreign extension are typed on purpose. Both are dropped, so the file becomes
    // SALES.ZEX in the application's folder, while the label keeps the typed case and reads Sales.
    QString typed = QStringLiteral("/somewhere/else/Sales.txt");
    // The same handler serves New and Add, and checks that each passes its own caption id. The
    // typed name is captured by reference, so a test could change it between two commands.
    dialogs.procedure = [&](const QString&, int caption, bool add) -> std::optional<ViewerDialogs::Chosen> {
        EXPECT_EQ(caption, add ? 20814 : 20541);
        return ViewerDialogs::Chosen{typed, {}};
    };
    setViewerDialogs(silentDialogs(dialogs));
    auto* viewer = new CAppViewer(&manager, app);
    viewer->OnCommand(nullptr, 20610, 0);
    // The new file holds one comment line with its own name, in capitals and with the extension.
    EXPECT_EQ(place.read(QStringLiteral("newp/SALES.ZEX")), QByteArray("-* File SALES.ZEX\n"));
    EXPECT_EQ(names(*viewer, 0), (QStringList{"A.ZEX", "SALES.ZEX"}));
    EXPECT_EQ(labelText(*viewer, 0, 1), QStringLiteral("Sales"));
    EXPECT_EQ(listed(app, 0), (QStringList{"A.ZEX", "SALES.ZEX"}));

    // Adding a procedure the application holds already is refused by name.
    place.boxes.clear();
    // The handler still answers the same name, which again leads to SALES.ZEX, now in the list.
    viewer->OnCommand(nullptr, 20851, 0);
    EXPECT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes.front().text, ViewerText(20543));

    // A procedure that cannot be written is neither added nor opened: here its write path is
    // a folder that does not exist.
    viewer->Close();
    zolva::engineif::ApplicationFileContent content;
    // Only the procedure folder is given, and it is never created, so writing the stub has to
    // fail.
    content.taskOrigin = place.path(QStringLiteral("nowhere"));
    const QString unwritable =
        place.write(QStringLiteral("windows/LOCKED.QSN"), zolva::engineif::formatApplicationFile(content).toLatin1());
    viewer = new CAppViewer(&manager, unwritable);
    // The refusal above left a box behind; cleared, the count below speaks for the failed write
    // alone.
    place.boxes.clear();
    viewer->OnCommand(nullptr, 20610, 0);
    EXPECT_EQ(viewer->icons(0).GetSize(), 0);
    // The failed write must leave no trace on disk either: a name in the list without its file
    // would come back with the next viewer.
    EXPECT_TRUE(listed(unwritable, 0).isEmpty());
    EXPECT_EQ(place.boxes.size(), 1u);
    viewer->Close();
}

TEST_F(AppViewerTest, ANewMasterFileGetsItsStubInTheDataWritePath)
{
    const QString app = makeApplication(QStringLiteral("NEWM"), {}, {});
    ViewerDialogs dialogs;
    dialogs.master = [](const QString&, int, bool) {
        // The second field of the answer is the suffix, which the viewer writes into the first
        // line of the stub.
        return std::optional<ViewerDialogs::Chosen>(
            ViewerDialogs::Chosen{QStringLiteral("orders"), QStringLiteral("FIX")});
    };
    setViewerDialogs(silentDialogs(dialogs));
    auto* viewer = new CAppViewer(&manager, app);
    // New acts by the active pane, so the data pane has to be active before 20484 can make a
    // master file.
    viewer->SetActivePane(1);
    viewer->OnCommand(nullptr, 20484, 0);
    // The file name is put in capitals, but the lines inside keep the name as typed: ORDERS.MAS
    // contains orders.
    EXPECT_EQ(place.read(QStringLiteral("newm/ORDERS.MAS")),
              QByteArray("FILENAME=orders,SUFFIX=FIX\nSEGNAME=orders,$\n"));
    EXPECT_EQ(names(*viewer, 1), QStringList{"ORDERS.MAS"});
    EXPECT_EQ(listed(app, 1), QStringList{"ORDERS.MAS"});
    viewer->Close();
}

TEST_F(AppViewerTest, CutOfTwoPlacesGoesOnTheClipboardLastFirstAndUndoRedoPutsThemBackAndOut)
{
    const QStringList tasks{"A.ZEX", "B.ZEX", "C.ZEX", "D.ZEX", "E.ZEX", "F.ZEX", "G.ZEX"};
    const QString app = makeApplication(QStringLiteral("CUT"), tasks, {});
    auto* viewer = new CAppViewer(&manager, app);
    // Two places that do not touch, C at 2 and F at 5, show that Undo puts each name back where it
    // was and not side by side.
    select(*viewer, 0, {2, 5});
    viewer->OnCommand(nullptr, 20505, 0);
    // The names take 5 + 1 + 5 = 11 characters, and the length 12 takes in the closing null byte,
    // which is part of the clipboard data.
    EXPECT_EQ(clipboardBytes(), QByteArray("F.ZEX,C.ZEX", 12));
    const QStringList cut{"A.ZEX", "B.ZEX", "D.ZEX", "E.ZEX", "G.ZEX"};
    EXPECT_EQ(names(*viewer, 0), cut);
    EXPECT_EQ(listed(app, 0), cut);
    // One Undo brings back both names, in the pane and in the application file.
    viewer->OnCommand(nullptr, 20504, 0);
    EXPECT_EQ(names(*viewer, 0), tasks);
    EXPECT_EQ(listed(app, 0), tasks);
    viewer->OnCommand(nullptr, 20520, 0);
    EXPECT_EQ(names(*viewer, 0), cut);
    EXPECT_EQ(listed(app, 0), cut);

    // An icon open in a tool is neither cut nor copied; with only such icons nothing is pushed.
    FakeTool tool(viewer, toolkind::TaskViewer);
    // A.ZEX now counts as open, so the removal asked for below has nothing it may take.
    viewer->entry(0, 0)->tool = &tool;
    select(*viewer, 0, {0});
    viewer->OnCommand(nullptr, 20508, 0);
    EXPECT_EQ(names(*viewer, 0), cut);
    viewer->OnCommand(nullptr, 20504, 0);  // undoes the Redo's removal, not a new one
    EXPECT_EQ(names(*viewer, 0), tasks);
    // The fake tool lives on the test's stack, so the icon is cut loose from it before the viewer
    // closes.
    viewer->entry(0, 0)->tool = nullptr;
    viewer->Close();
}

TEST_F(AppViewerTest, CopyAndPasteCarryNamesBetweenTwoApplications)
{
    const QString first = makeApplication(QStringLiteral("ONE"), {"A.ZEX", "B.ZEX", "C.ZEX", "D.ZEX"}, {"M.MAS"});
    // The target already holds an A.ZEX, so the names pasted have to be added behind it.
    const QString second = makeApplication(QStringLiteral("TWO"), {"A.ZEX"}, {});
    auto* source = new CAppViewer(&manager, first);
    auto* target = new CAppViewer(&manager, second);
    select(*source, 0, {1, 3});
    source->OnCommand(nullptr, 20506, 0);
    EXPECT_EQ(clipboardBytes(), QByteArray("D.ZEX,B.ZEX", 12));
    // Copy leaves the source as it was; only Cut takes icons out.
    EXPECT_EQ(names(*source, 0).size(), 4);

    target->OnCommand(nullptr, 20507, 0);
    // Names are appended in the order of the clipboard, which is last first, so D.ZEX comes before
    // B.ZEX.
    EXPECT_EQ(names(*target, 0), (QStringList{"A.ZEX", "D.ZEX", "B.ZEX"}));
    EXPECT_EQ(listed(second, 0), (QStringList{"A.ZEX", "D.ZEX", "B.ZEX"}));
    // Pasting names it holds already adds nothing and records nothing.
    target->OnCommand(nullptr, 20507, 0);
    EXPECT_EQ(names(*target, 0).size(), 3);
    // One Undo removes both pasted names. That nothing is left to undo afterwards proves that the
    // second paste recorded no step.
    target->OnCommand(nullptr, 20504, 0);
    EXPECT_EQ(listed(second, 0), QStringList{"A.ZEX"});
    EXPECT_FALSE(target->undoHistory().CanUndo());

    // A data description goes to the data pane by its name; invert touches the active pane only.
    QGuiApplication::clipboard()->clear();
    source->SetActivePane(1);
    select(*source, 1, {0});
    source->OnCommand(nullptr, 20506, 0);
    // The target's active pane is still the first one, so the pane is chosen by the name M.MAS and
    // not by where the user stands.
    target->OnCommand(nullptr, 20507, 0);
    EXPECT_EQ(names(*target, 1), QStringList{"M.MAS"});
    target->SetActivePane(1);
    // The procedure is selected before the invert in the other pane. It has to stay selected,
    // while the pasted M.MAS changes from unselected to selected.
    select(*target, 0, {0});
    target->OnCommand(nullptr, 20521, 0);
    EXPECT_TRUE(target->link(1, 0)->IsSelected());
    EXPECT_TRUE(target->link(0, 0)->IsSelected());
    source->Close();
    target->Close();
}

TEST_F(AppViewerTest, EngineCommandsRunEncryptAndReportWithNamesPassedSafely)
{
    RecordingEngine engine{place};
    const QString app = makeApplication(QStringLiteral("RUN"), {"REGIONS.ZEX"}, {"SALES.MAS"});
    ViewerDialogs dialogs;
    // Answers the prompt for parameters; the text A=1 has to turn up behind the procedure in the
    // second request.
    dialogs.prompt = [](QWidget*, const QString&, const QString&, const QString&, int) {
        return std::optional<QString>(QStringLiteral("A=1"));
    };
    setViewerDialogs(silentDialogs(dialogs));
    auto* viewer = new CAppViewer(&manager, app);
    const QString procedure = viewer->fullName(0, 0);
    viewer->OnCommand(nullptr, 20489, 0);
    viewer->OnCommand(nullptr, 20491, 0);
    viewer->OnCommand(nullptr, 20701, 0);
    // Quick Report of the selected data description.
    viewer->SetActivePane(1);
    // At the start only the first procedure is selected, so the data icon has to be selected by
    // hand.
    select(*viewer, 1, {0});
    viewer->OnCommand(nullptr, 20771, 0);
    const QString report = place.path(QStringLiteral("temp"));
    const QStringList requests = engine.requests();
    // The checks below index the list and take its last element, so a short list ends the test.
    ASSERT_GE(requests.size(), 4);
    EXPECT_EQ(requests[0], "EX " + procedure);
    EXPECT_EQ(requests[1], "EX " + procedure + " A=1");
    EXPECT_TRUE(requests.contains("CMD ENCRYPT " + procedure)) << requests.join(u'|').toStdString();
    // The report is run from a procedure the viewer writes itself. Dropping the three characters
    // of the command leaves its path, and the file is read back to compare the whole request.
    const QString last = requests.back();
    ASSERT_TRUE(last.startsWith(QStringLiteral("EX "))) << last.toStdString();
    EXPECT_EQ(place.read(last.mid(3)), QByteArray("TABLE FILE SALES\nHEADING\n\"First 100 records of file SALES\"\n"
                                                  "PRINT *\nIF RECORDLIMIT EQ 100\nEND\n"));

    // Encrypt of an encrypted file and Decrypt of a plain one send nothing.
    QByteArray marked(100, 'x');
    // The same four offsets as in the encryption marks test, in 100 bytes, which is long enough to
    // hold offset 62.
    marked[56] = marked[21] = static_cast<char>(0x8C);
    marked[62] = marked[36] = static_cast<char>(0x8A);
    place.write(QStringLiteral("run/REGIONS.ZEX"), marked);
    viewer->SetActivePane(0);
    place.boxes.clear();
    viewer->OnCommand(nullptr, 20701, 0);
    // SALES.MAS is plain, so Decrypt in the data pane is the other refusal. The two messages are
    // then compared in this order.
    viewer->SetActivePane(1);
    viewer->OnCommand(nullptr, 20702, 0);
    EXPECT_EQ(place.boxTexts(), (QStringList{ViewerText(20571), ViewerText(20572)}));
    // The number of requests is still the one taken before the two refused commands.
    EXPECT_EQ(engine.requests().size(), requests.size());

    // Run with the data pane active explains itself.
    place.boxes.clear();
    viewer->OnCommand(nullptr, 20489, 0);
    EXPECT_EQ(place.boxTexts(), QStringList{ViewerText(20652)});
    viewer->Close();
}

TEST_F(AppViewerTest, ToolsCloseByKindAndTheirServicesAnswerForTheirIcons)
{
    const QString app = makeApplication(QStringLiteral("TOOLS"), {"A.ZEX", "B.ZEX"}, {"M.MAS"});
    auto* viewer = new CAppViewer(&manager, app);

    // A file tool's changed lines are saved in OEM when it closes.
    FakeTool fileTool(viewer, toolkind::FileTool, true);
    CAppFileEntry* data = viewer->entry(1, 0);
    // The entry is put into the state of an icon open in a file tool: it points to the tool and
    // owns the text whose lines were changed.
    data->tool = &fileTool;
    data->textFile = std::make_unique<CTextFile>(viewer->fullName(1, 0));
    data->textFile->GetLines() = QStringList{QStringLiteral("FILENAME=\u00e9")};
    EXPECT_TRUE(viewer->OnToolClosed(&fileTool));
    // The character U+00E9 becomes the single OEM byte 0x82, and the line gets its line feed on
    // writing.
    EXPECT_EQ(place.read(viewer->fullName(1, 0)), QByteArray("FILENAME=\x82\n"));
    EXPECT_EQ(data->tool, nullptr);
    // The entry owned the text, so closing the tool also releases it.
    EXPECT_EQ(data->textFile, nullptr);
    // Kinds that are not an icon's tool leave the icons alone.
    FakeTool form(viewer, toolkind::Form);
    // Attached to an icon on purpose: the kind alone decides, so OnToolClosed answers false for a
    // form although an entry points to it.
    viewer->entry(0, 0)->tool = &form;
    EXPECT_FALSE(viewer->OnToolClosed(&form));
    viewer->entry(0, 0)->tool = nullptr;

    // A tool opened on A that saves as B's file moves its link to B.
    FakeTool editor(viewer, toolkind::TextEditor);
    viewer->entry(0, 0)->tool = &editor;
    // B.ZEX is the second entry, so the pointer and the open picture move from index 0 to index 1.
    EXPECT_TRUE(viewer->RenameToolFile(&editor, QStringLiteral("B.ZEX")));
    EXPECT_EQ(viewer->entry(0, 0)->tool, nullptr);
    EXPECT_EQ(viewer->entry(0, 1)->tool, &editor);
    EXPECT_FALSE(viewer->ShowsOpenPicture(0, 0));
    EXPECT_TRUE(viewer->ShowsOpenPicture(0, 1));
    QString full;
    EXPECT_TRUE(viewer->GetToolFileName(&editor, full));
    EXPECT_EQ(full, viewer->fullName(0, 1));
    // This tool is open on no icon. Both services have to answer false and not fall back on some
    // entry.
    FakeTool stranger(viewer, toolkind::TextEditor);
    EXPECT_FALSE(viewer->GetToolFileName(&stranger, full));
    EXPECT_FALSE(viewer->RenameToolFile(&stranger, QStringLiteral("A.ZEX")));

    // A tool that refuses keeps the viewer open; the manager is not told.
    editor.mayClose = false;
    viewer->OnClose(nullptr);
    EXPECT_TRUE(manager.closed.empty());
    // The editor agrees again, otherwise the close at the end of the test would meet the same
    // refusal.
    editor.mayClose = true;

    // The prompt for a name answers the base name in capitals.
    ViewerDialogs dialogs;
    // The expectations inside the handler check the texts, the start value and the limit of 8 that
    // the viewer passes. The answer then has its folder and extension removed and is put in
    // capitals.
    dialogs.prompt = [](QWidget*, const QString& prompt, const QString& caption, const QString& initial, int limit) {
        EXPECT_EQ(prompt, QStringLiteral("Enter eight character file name."));
        EXPECT_EQ(caption, QStringLiteral("File Save"));
        EXPECT_EQ(initial, QStringLiteral("X"));
        EXPECT_EQ(limit, 8);
        return std::optional<QString>(QStringLiteral("/data/report1.zex"));
    };
    setViewerDialogs(silentDialogs(dialogs));
    QString name = QStringLiteral("X");
    EXPECT_TRUE(viewer->PromptFileName(nullptr, name));
    EXPECT_EQ(name, QStringLiteral("REPORT1"));

    // A file added to this application shows here; one added to another does not.
    viewer->AddFile(QStringLiteral("/elsewhere/TOOLS.QSN"), QStringLiteral("NEW.ZEX"));
    viewer->AddFile(QStringLiteral("OTHER.QSN"), QStringLiteral("NEW2.ZEX"));
    EXPECT_EQ(names(*viewer, 0), (QStringList{"A.ZEX", "B.ZEX", "NEW.ZEX"}));

    viewer->Close();
    // The editor was still linked to B.ZEX, so the viewer closed it once. The manager is told once
    // as well, because the refused close did not reach it.
    EXPECT_EQ(editor.closes, 1);
    EXPECT_EQ(manager.closed.size(), 1u);
}

TEST_F(AppViewerTest, ClicksArrowsZoomPreviewAndTheToolMenu)
{
    const QString app = makeApplication(QStringLiteral("KEYS"), {"A.ZEX", "B.ZEX", "C.ZEX"}, {"M.MAS"});
    // The three lines end in CR LF, in LF and in nothing, and one holds the OEM byte 0x81, so the
    // preview below has to cope with each.
    place.write(QStringLiteral("keys/A.ZEX"), "one\r\ntwo \x81\nthree");
    auto* viewer = new CAppViewer(&manager, app);

    // Click, Shift+click and a plain click on a selected icon.
    viewer->OnIconClick(0, 0, 1);
    EXPECT_FALSE(viewer->link(0, 0)->IsSelected());
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected());
    viewer->OnIconClick(0, MK_SHIFT, 2);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected() && viewer->link(0, 2)->IsSelected());
    viewer->OnIconClick(0, MK_SHIFT, 2);
    EXPECT_FALSE(viewer->link(0, 2)->IsSelected());
    viewer->OnIconClick(0, 0, 1);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected());

    // One row: left and right move, up and down fail, the ends fail.
    struct Move {
        unsigned key;
        bool moves;
        int selected;
    };
    // Keys 37 to 40 are left, up, right and down. From B.ZEX at 1, left goes to 0 and then fails;
    // two steps right reach 2, where a third fails. After a failed move the selection has to be
    // where it was.
    const Move moves[] = {{37, true, 0}, {37, false, 0}, {38, false, 0}, {40, false, 0},
                          {39, true, 1}, {39, true, 2},  {39, false, 2}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.key);
        EXPECT_EQ(viewer->MoveSelection(m.key), m.moves);
        EXPECT_TRUE(viewer->link(0, m.selected)->IsSelected());
    }

    // Shift on the background steps the zoom 80, 200, 100.
    for (const int percent : {80, 200, 100}) {
        viewer->OnLButtonDown(nullptr, MK_SHIFT, QPoint());
        EXPECT_EQ(viewer->zoom(), percent);
    }

    // Ten lines, the missing ones empty, OEM shown as text; a missing file says so.
    EXPECT_EQ(viewer->PreviewText(0, 0),
              ViewerText(20587) + QStringLiteral("\none\ntwo \u00fc\nthree\n\n\n\n\n\n\n\n") + ViewerText(20589));
    // The file goes away after the viewer was opened, so the preview has to notice that when it is
    // asked.
    QFile::remove(viewer->fullName(0, 1));
    EXPECT_EQ(viewer->PreviewText(0, 1), ViewerText(20482));

    // The tool menu: the request item for reports and graphs, no Run in the data pane.
    struct MenuCase {
        std::int16_t kind;
        int pane;
        std::vector<int> ids;
    };
    // Kind 1 puts 20853 on top and kind 5 puts 20854 there, while 21 has neither. In the data pane
    // 20893 is left out.
    const MenuCase menus[] = {{1, 0, {20853, 20861, 20893, 20488}},
                              {5, 0, {20854, 20861, 20893, 20488}},
                              {21, 0, {20861, 20893, 20488}},
                              {21, 1, {20861, 20488}}};
    for (const MenuCase& m : menus) {
        const auto menu = viewer->BuildToolMenu(m.kind, m.pane);
        std::vector<int> ids;
        for (QAction* action : menu->actions())
            ids.push_back(zolva::ui::commandIdOf(action));
        // Compares the whole list, so the order of the items is checked along with their presence.
        EXPECT_EQ(ids, m.ids);
    }
    EXPECT_EQ(viewer->BuildToolMenu(1, 0)->actions()[1]->text(), ViewerText(20683) + QStringLiteral(" Zolexec"));
    viewer->Close();
}

TEST_F(AppViewerTest, TheMenuRulesGreyCheckAndRestoreItems)
{
    MenuWindow* window = nullptr;
    // The maker hands the window over to the viewer but keeps a plain pointer, through which the
    // test reads the menus. That pointer is good only while the viewer keeps its window.
    CAppViewer::SetWindowMaker([&](CAppViewer&, const QString&, const QString&, const QString&) {
        auto made = std::make_unique<MenuWindow>();
        window = made.get();
        return std::unique_ptr<CAppViewerWindow>(std::move(made));
    });
    auto* viewer = new CAppViewer(&manager, makeApplication(QStringLiteral("MENU"), {"A.ZEX", "B.ZEX"}, {}));
    ASSERT_NE(window, nullptr);
    // The checks of menu state start after activation, when the viewer has set up the items.
    viewer->OnActivate(nullptr, true, nullptr, nullptr);
    ASSERT_NE(window->item(20863), nullptr);
    EXPECT_TRUE(window->item(20863)->isChecked());
    EXPECT_TRUE(window->item(20533)->isChecked());
    EXPECT_FALSE(window->item(20532)->isChecked());
    EXPECT_TRUE(window->item(20553)->isChecked());
    // With the sort field at none, no order is marked either.
    EXPECT_FALSE(window->item(20562)->isChecked());
    EXPECT_TRUE(window->item(20860)->isChecked());

    select(*viewer, 0, {});
    viewer->UpdateEditMenu();
    for (const int id : {20505, 20506, 20508, 20504, 20520})
        EXPECT_FALSE(window->item(id)->isEnabled()) << id;
    // Invert needs no selection, so it stays enabled when the items that work on selected icons
    // are greyed.
    EXPECT_TRUE(window->item(20521)->isEnabled());
    select(*viewer, 0, {1});
    viewer->OnCommand(nullptr, 20508, 0);
    // The removal recorded a step, and the Undo item is enabled without the test asking for an
    // update.
    EXPECT_TRUE(window->item(20504)->isEnabled());

    // Choosing an order while the sort field is none also switches the field to name, so 20554 is
    // checked and 20553 is not.
    viewer->OnCommand(nullptr, 20563, 0);
    EXPECT_TRUE(window->item(20563)->isChecked());
    EXPECT_TRUE(window->item(20554)->isChecked());
    EXPECT_FALSE(window->item(20553)->isChecked());
    viewer->OnCommand(nullptr, 20532, 0);
    EXPECT_TRUE(window->item(20532)->isChecked());

    // Hiding the only visible pane shows the other.
    settings.SetAppViewMaster(0);
    // Only the procedures are visible, and this command hides them. The data pane is shown in
    // exchange and becomes active, so the viewer never ends up without a pane.
    viewer->OnCommand(nullptr, 20863, 0);
    EXPECT_EQ(settings.GetAppViewZolexec(), 0);
    EXPECT_EQ(settings.GetAppViewMaster(), 1);
    EXPECT_EQ(window->active, 1);

    // New ZOLEXEC File goes in the ad hoc view and comes back atop File/New only.
    settings.SetAdhocView(1);
    viewer->UpdateFileMenu();
    EXPECT_EQ(window->item(20610), nullptr);
    settings.SetAdhocView(0);
    viewer->UpdateFileMenu();
    // The second call is deliberate: the item must be put back once, and the count of three below
    // would show a duplicate.
    viewer->UpdateFileMenu();
    QMenu* fileNew = window->bar.actions()[0]->menu()->actions()[0]->menu();
    EXPECT_EQ(zolva::ui::commandIdOf(fileNew->actions()[0]), 20610);
    EXPECT_EQ(fileNew->actions().size(), 3);
    QMenu* fileAdd = window->bar.actions()[0]->menu()->actions()[1]->menu();
    EXPECT_EQ(fileAdd->actions().size(), 2);
    // An id the viewer does not know answers 0.
    EXPECT_EQ(viewer->OnCommand(nullptr, 12345, 0), 0);
    viewer->Close();
}

}  // namespace

namespace {

TEST_F(AppViewerTest, EditAsTextOpensWydOnceAndItsClosingShowsTheClosedIcon)
{
    const QString app = makeApplication(QStringLiteral("EDIT"), {"REGIONS.ZEX"}, {});
    // Replaces the comment line from makeApplication, so the first line read back can be told from
    // the stub.
    place.write(QStringLiteral("edit/REGIONS.ZEX"), "TABLE FILE SALES\nPRINT *\nEND\n");
    auto* viewer = new CAppViewer(&manager, app);
    viewer->OnCommand(nullptr, 20488, 0);
    CShellObject* editor = viewer->entry(0, 0)->tool;
    // The pointer is used on the next line, so the test stops if no editor was opened.
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetKind(), toolkind::TextEditor);
    EXPECT_TRUE(viewer->ShowsOpenPicture(0, 0));
    EXPECT_EQ(viewer->entry(0, 0)->textFile->GetLines().front(), QStringLiteral("TABLE FILE SALES"));
    // A second Edit brings the same window forward.
    viewer->OnCommand(nullptr, 20488, 0);
    EXPECT_EQ(viewer->entry(0, 0)->tool, editor);
    // Unlike FakeTool, the real editor tells its owner when it closes, so the entry is cleared
    // without the test calling OnToolClosed. The pointer is not used after this.
    editor->Close();
    EXPECT_EQ(viewer->entry(0, 0)->tool, nullptr);
    EXPECT_FALSE(viewer->ShowsOpenPicture(0, 0));
    viewer->Close();
}

}  // namespace

namespace {

TEST_F(AppViewerTest, AQuickReportThatCannotBeWrittenIsNotRun)
{
    RecordingEngine engine{place};
    auto* viewer = new CAppViewer(&manager, makeApplication(QStringLiteral("QR"), {}, {"SALES.MAS"}));
    select(*viewer, 1, {0});
    // Quick Report works on the data pane, so it has to be active as well as selected.
    viewer->SetActivePane(1);
    // TEMP is a file: no procedure can be written under it.
    const QByteArray temp = qgetenv("TEMP");
    qputenv("TEMP", place.write(QStringLiteral("not-a-folder"), "x").toLocal8Bit());
    viewer->OnCommand(nullptr, 20771, 0);
    qputenv("TEMP", temp);
    // One message and no request: the failed write ends the command before the engine is asked.
    EXPECT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(engine.requests().isEmpty());
    viewer->Close();
}

}  // namespace
