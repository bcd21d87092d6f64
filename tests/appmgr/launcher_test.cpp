// The tool launchers against an engine that notes what it is sent and tools made by the test:
// the engine guard, the conversion of the lines and their return after a failed open, the
// new-request template and the assistant's marker, scripts, the file tool's pick, and tools that
// are not part of the build.
#include "launch_test_app.h"

#include "shell/tool_launchers.h"

#include "editor/editor_frame.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/text_file.h"

#include "platform/engineif/czolva.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using zolva::editor::CEditorFrame;

using namespace zolva::shell;

using launchtest::RecordingEngine;
using launchtest::TestPlace;

namespace {

// An opener's tool document.
class TestDocument : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

// A tool made by the test: it notes what it was made from and what its lines held when it was
// asked to open, and opens or not as told.
struct ToolRecord {
    // The arguments are a copy, but the lines and owner in them still point at the test's own
    // objects, so they are good only while those live. linesAtOpen is a real copy and can be
    // compared after the launcher has changed the lines again.
    LaunchedTool tool;
    ToolArguments arguments;
    QStringList linesAtOpen;
    // Set by the fake's destructor, which lets a test tell a deleted tool from one merely dropped.
    // The record must therefore outlive its tool.
    bool deleted = false;
};

// Holds a plain pointer to a record owned by FakeTools and writes to it from Open and from the
// destructor, so a test deletes the tool before it clears the records.
class FakeTool : public CShellObject {
public:
    FakeTool(ToolRecord* record, bool opens) : CShellObject(record->arguments.owner), record_(record), opens_(opens) {}
    ~FakeTool() override { record_->deleted = true; }
    bool IsModified() override { return false; }
    void Close() override {}
    void Activate() override {}
    bool CanClose() override { return true; }
    bool Open() override
    {
        // The copy is taken before the scribble below, so linesAtOpen shows what the launcher
        // handed over and not what the fake did to it.
        if (record_->arguments.lines != nullptr)
            record_->linesAtOpen = *record_->arguments.lines;
        // A tool that fails may have touched the lines: they come back all the same.
        if (!opens_ && record_->arguments.lines != nullptr)
            record_->arguments.lines->append(QStringLiteral("scribbled"));
        return opens_;
    }

private:
    ToolRecord* record_;
    bool opens_;
};

// FakeTools replaces the makers of the tools in this list. One left out would keep the maker it
// had, and its launches would leave no record.
constexpr LaunchedTool kAllTools[] = {
    LaunchedTool::ReportPainter, LaunchedTool::ReportAssistant, LaunchedTool::GraphTool,  LaunchedTool::HostLinkTool,
    LaunchedTool::TaskViewer,    LaunchedTool::DefineEditor,    LaunchedTool::JoinEditor, LaunchedTool::SetTool,
    LaunchedTool::FiledefTool,   LaunchedTool::UseTool,         LaunchedTool::LetEditor,  LaunchedTool::DataBrowser,
    LaunchedTool::FileTool,
};

// Every tool has a fake maker for the test's life (or none, for the build as it is).
class FakeTools {
public:
    // With install false an empty maker is set for each listed tool, which is how the launchers
    // see a tool that is not built.
    explicit FakeTools(bool install = true)
    {
        for (LaunchedTool tool : kAllTools) {
            ToolMaker maker;
            if (install) {
                // The maker captures this and reads opens when it is called, so a test may change
                // opens between launches, but the FakeTools object must stay where it is while its
                // makers are installed.
                maker = [this, tool](const ToolArguments& arguments) -> CShellObject* {
                    // Records are held by unique_ptr because the fake keeps the record's address:
                    // the vector may move its elements when it grows, but the records themselves
                    // stay put.
                    records.push_back(std::make_unique<ToolRecord>(ToolRecord{tool, arguments, {}, false}));
                    ToolRecord* record = records.back().get();
                    auto* made = new FakeTool(record, opens);
                    // The assistant closes itself when it cannot open.
                    if (tool == LaunchedTool::ReportAssistant && !opens)
                        selfClosing.emplace_back(made);
                    // For the other tools nothing here keeps the pointer: the launcher deletes the
                    // tool if it fails to open, and otherwise the test that gets it back deletes
                    // it.
                    return made;
                };
            }
            // setToolMaker hands back the maker it replaces, which is kept for the destructor to
            // put back.
            previous_[tool] = setToolMaker(tool, maker);
        }
    }
    // The makers go back before the members are destroyed, so no installed maker is left pointing
    // at this object.
    ~FakeTools()
    {
        for (auto& [tool, maker] : previous_)
            setToolMaker(tool, maker);
    }
    // Null means that no maker has run since the records were last cleared, which the tests use to
    // show that a launch stopped before making a tool.
    const ToolRecord* last() const { return records.empty() ? nullptr : records.back().get(); }

    bool opens = true;
    std::vector<std::unique_ptr<ToolRecord>> records;
    // Declared after records so that it is destroyed first: the destructor of a fake held here
    // still writes to its record.
    std::vector<std::unique_ptr<CShellObject>> selfClosing;

private:
    std::map<LaunchedTool, ToolMaker> previous_;
};

// The lines of a chunk with every OEM byte in them, and the text they stand for.
QStringList oemChunk()
{
    // One QChar for each byte value from 1 to 255, the byte standing unconverted in the code unit,
    // as 0x8e stands as U+008E. Zero is left out.
    QString everyByte;
    for (int byte = 1; byte < 256; ++byte)
        everyByte += QChar(byte);
    // The empty last line shows whether a launcher drops or trims blank lines on the way in or
    // back.
    return {QStringLiteral("TABLE FILE \x8e\x99T"), QStringLiteral("PRINT *"), everyByte, QString()};
}

using Launcher = std::function<CShellObject*(QStringList*, CToolDocument*, const QString&, const QString&)>;

// One row for each launcher, brought to a common signature so that the tests can run the same
// checks over them.
struct LauncherCase {
    const char* name;
    Launcher launch;
    LaunchedTool tool;
    // A guarded launcher refuses while the engine is busy and sends the application's ZOLPATH when
    // it is idle; the others do neither.
    bool guarded;
    // True if the launcher turns the OEM lines into text before the tool opens; otherwise the tool
    // sees the raw bytes.
    bool converts;
    // What GetKind returns for the opened tool. This is not the chunk kind taken by
    // LauncherForChunkKind: the define editor is 4 here and chunk kind 3 there.
    std::int16_t kind;
};

std::vector<LauncherCase> launcherCases()
{
    // Fits a launcher with five parameters to the four of Launcher by passing null for the last.
    // The function is captured by value, since the returned lambda outlives this call.
    auto common = [](auto function) {
        return [function](QStringList* lines, CToolDocument* owner, const QString& name, const QString& app) {
            return function(lines, owner, name, app, nullptr);
        };
    };
    return {
        {"report",
         [](QStringList* l, CToolDocument* o, const QString& n, const QString& a) {
             // Called by name and not through common, because LaunchReportTool can also take a
             // preselected data name, which has to be left out here.
             return LaunchReportTool(l, o, n, a, nullptr);
         },
         LaunchedTool::ReportPainter, true, true, 3},
        {"painter", common(LaunchReportPainter), LaunchedTool::ReportPainter, true, false, 3},
        {"graph", common(LaunchGraphTool), LaunchedTool::GraphTool, true, true, 6},
        {"link", common(LaunchScriptTool), LaunchedTool::HostLinkTool, false, false, 17},
        {"task viewer", common(LaunchTaskViewer), LaunchedTool::TaskViewer, false, false, 0},
        {"define", common(LaunchDefineEditor), LaunchedTool::DefineEditor, true, true, 4},
        {"join", common(LaunchJoinEditor), LaunchedTool::JoinEditor, true, true, 9},
        {"set", common(LaunchSetTool), LaunchedTool::SetTool, false, true, 10},
        {"filedef", common(LaunchFiledefTool), LaunchedTool::FiledefTool, false, true, 8},
        {"use", common(LaunchUseTool), LaunchedTool::UseTool, false, true, 11},
        {"let", common(LaunchLetEditor), LaunchedTool::LetEditor, false, true, 12},
        {"browser", LaunchDataBrowser, LaunchedTool::DataBrowser, true, true, 21},
        {"file tool", LaunchFileTool, LaunchedTool::FileTool, true, true, 2},
    };
}

class LauncherTest : public ::testing::Test {
protected:
    // Builds a small application on disk. LOGON.SCR and SALES.MAS are the files that the script
    // and file tool tests expect to be found, and the bytes of SALES.MAS are compared later.
    void SetUp() override
    {
        place.write(QStringLiteral("app/procs/LOGON.SCR"), "SEND\n");
        place.write(QStringLiteral("app/data/SALES.MAS"), "FILENAME=SALES,SUFFIX=FIX\nSEGNAME=SALES,$\n");
        // The folders are given relative to the application file, so "procs" and "data" must come
        // out in the engine's path as app/procs and app/data under the test's directory.
        application = place.write(QStringLiteral("app/SHOP.QSN"),
                                  "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"procs\"\n"
                                  "ZOLDATA \"data\"\nTASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nEND\n");
        appDir = place.path(QStringLiteral("app"));
    }

    // Each path request keeps the engine busy until it has answered: the next launch waits.
    void idle()
    {
        // A failed ASSERT in a helper returns from the helper and not from the test, so after a
        // timeout the test still goes on with the failure noted.
        ASSERT_TRUE(launchtest::waitFor([&] { return !engine.process.busy(); }));
    }

    // Reads the whole log through requests(), which first waits for the engine to finish, so the
    // result covers everything logged since the test began or since the log was removed.
    QStringList zolpaths()
    {
        QStringList found;
        // The text is looked for anywhere in the line: a path request swallowed by the paused
        // script is logged as "answer ZOLPATH ..." and has to be found too.
        for (const QString& request : engine.requests())
            if (request.contains(QLatin1StringView("ZOLPATH")))
                found << request;
        return found;
    }

    // The order matters: engine is built from place, which holds its script and log, and is
    // destroyed before the directory is removed.
    TestPlace place;
    RecordingEngine engine{place};
    TestDocument owner;
    QString application;
    QString appDir;
};

// Runs the 13 launchers in three engine states. Seven are guarded, so the idle engine must log
// seven identical ZOLPATH lines, and the busy and the paused engine none.
TEST_F(LauncherTest, TheEngineGuardRefusesWhileBusyAndSetsThePathsWhenIdle)
{
    FakeTools tools;
    const QString paths = "ZOLPATH " + appDir + "/procs;" + appDir + "/data";
    enum class Engine { Idle, Busy, Paused };
    for (const Engine state : {Engine::Idle, Engine::Busy, Engine::Paused}) {
        SCOPED_TRACE("engine state " + std::to_string(int(state)));
        // Drops the requests of the state before, which would otherwise be counted again. The
        // script opens the log anew for each line it appends, so the file comes back by itself.
        QFile::remove(place.path(QStringLiteral("engine.log")));
        if (state == Engine::Busy) {
            // The script sleeps for four seconds, and the launches below have to be made within
            // that time for the guarded ones to be refused.
            engine.makeBusy();
        } else if (state == Engine::Paused) {
            // Returns once the script has announced RUNTOOL 1 and waits for its answer line. In
            // this state the guarded launchers are expected to open their tools but to send no
            // paths.
            ASSERT_TRUE(engine.pause());
        }
        int guarded = 0;
        for (const LauncherCase& c : launcherCases()) {
            SCOPED_TRACE(c.name);
            // Each path request keeps an idle engine busy until it has answered.
            if (state == Engine::Idle) {
                ASSERT_TRUE(launchtest::waitFor([&] { return !engine.process.busy(); }));
            }
            guarded += c.guarded ? 1 : 0;
            place.boxes.clear();
            QStringList lines{QStringLiteral("TABLE FILE SALES"), QStringLiteral("PRINT *")};
            CShellObject* tool = c.launch(&lines, &owner, QStringLiteral("SALES"), application);
            // Busy is the one state that refuses, and it does so just for guarded launchers; the
            // paused engine counts as free for opening a tool.
            const bool refused = c.guarded && state == Engine::Busy;
            EXPECT_EQ(tool == nullptr, refused);
            if (refused) {
                ASSERT_EQ(place.boxes.size(), 1u);
                EXPECT_EQ(place.boxes[0].text, zolva::engineif::GETRESSTRING(20504));
                EXPECT_EQ(place.boxes[0].caption, zolva::engineif::GETRESSTRING(20501));
                // The style carries other flags besides the icon, so the icon bits are masked out
                // before comparing.
                EXPECT_EQ(place.boxes[0].style & zolva::ui::MB_ICONMASK, zolva::ui::MB_ICONSTOP);
                EXPECT_EQ(lines, (QStringList{"TABLE FILE SALES", "PRINT *"}));
                // The records are emptied after each case, so an entry here would mean that the
                // maker ran in spite of the refusal; its lines pointer would not be null and the
                // check would fail.
                EXPECT_EQ(tools.records.empty() ? nullptr : tools.last()->arguments.lines, nullptr);
            } else {
                EXPECT_TRUE(place.boxes.empty());
                ASSERT_NE(tool, nullptr);
                EXPECT_EQ(tool->GetKind(), c.kind);
            }
            // The tool goes before its record, as its destructor writes there. After a refusal the
            // pointer is null and the delete does nothing.
            delete tool;
            tools.records.clear();
        }
        // The paused procedure gets the shell's answer; a request sent meanwhile would be
        // taken as that answer, and is looked for below.
        if (state == Engine::Paused)
            zolva::engineif::CZOLVA().SETRUNTOOLFLAG(2);
        // Only an idle engine is given the application's paths, by each guarded launcher.
        const QStringList sent = zolpaths();
        // The pause must have been answered by now: the script sends its last DONE after reading
        // that answer, and zolpaths waits for the engine to be free.
        EXPECT_EQ(sent.size(), state == Engine::Idle ? guarded : 0) << sent.join(" | ").toStdString();
        for (const QString& request : sent) {
            EXPECT_EQ(request, paths);
        }
    }
}

// Checks a successful launch: the tool works on the caller's own list, and a converting launcher
// leaves that list as text afterwards instead of turning it back.
TEST_F(LauncherTest, OpenedToolsGetTheirArgumentsTheirKindAndTextLines)
{
    FakeTools tools;
    for (const LauncherCase& c : launcherCases()) {
        SCOPED_TRACE(c.name);
        idle();
        QStringList lines = oemChunk();
        // The expected text is made from a copy, so the launcher still gets the untouched OEM
        // bytes.
        QStringList text = lines;
        StringArrayOemToAnsi(text);
        CShellObject* tool = c.launch(&lines, &owner, QStringLiteral("SALES"), application);
        ASSERT_NE(tool, nullptr);
        const ToolRecord* record = tools.last();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->tool, c.tool);
        // The addresses are compared, not the contents, because a tool's edits must reach the
        // caller's list.
        EXPECT_EQ(record->arguments.lines, &lines);
        EXPECT_EQ(record->arguments.owner, &owner);
        EXPECT_EQ(record->arguments.applicationName, application);
        EXPECT_EQ(record->linesAtOpen, c.converts ? text : oemChunk());
        EXPECT_EQ(lines, c.converts ? text : oemChunk());
        EXPECT_EQ(tool->GetKind(), c.kind);
        delete tool;
    }
}

// A failed open must undo both the conversion and whatever the tool did to the lines, for
// launchers that convert and for those that do not.
TEST_F(LauncherTest, AToolThatFailsToOpenIsDeletedAndTheLinesKeepEveryByte)
{
    FakeTools tools;
    tools.opens = false;
    for (const LauncherCase& c : launcherCases()) {
        SCOPED_TRACE(c.name);
        idle();
        QStringList lines = oemChunk();
        EXPECT_EQ(c.launch(&lines, &owner, QStringLiteral("SALES"), application), nullptr);
        ASSERT_NE(tools.last(), nullptr);
        EXPECT_EQ(tools.last()->tool, c.tool);
        // Converting the text back would not be enough to pass: the fake has added a fifth line,
        // "scribbled", to the four of the chunk, and that must be gone as well.
        EXPECT_EQ(lines, oemChunk());
        // The assistant closes itself; every other tool is deleted by the launcher.
        EXPECT_TRUE(tools.last()->deleted || c.tool == LaunchedTool::ReportAssistant);
    }
    // A tool that fails to open brings up no box from the launcher.
    EXPECT_TRUE(place.boxes.empty());
}

// With empty makers every launcher in the table must return null, show one box naming the tool,
// and leave the OEM lines unconverted.
TEST_F(LauncherTest, AToolThatIsNotBuiltIsNamedAndTheLinesStayAsTheyWere)
{
    FakeTools none(false);
    zolva::shell::registerShellStrings();
    for (const LauncherCase& c : launcherCases()) {
        SCOPED_TRACE(c.name);
        place.boxes.clear();
        QStringList lines = oemChunk();
        EXPECT_EQ(c.launch(&lines, &owner, QStringLiteral("SALES"), application), nullptr);
        EXPECT_EQ(lines, oemChunk());
        ASSERT_EQ(place.boxes.size(), 1u);
        EXPECT_TRUE(place.boxes[0].text.startsWith("The " + place.boxes[0].caption + " is not part of"))
            << place.boxes[0].text.toStdString();
    }
    // A single blank line is what makes the file tool button ask for a description. With no tool
    // to open, the one box names the File Tool and no stub replaces the line.
    QStringList blank{QString()};
    place.boxes.clear();
    EXPECT_EQ(LaunchFileToolWithPick(&blank, &owner, QString(), application), nullptr);
    EXPECT_EQ(blank, QStringList{QString()});
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].caption, "File Tool");
    // Nothing was asked of the engine for a tool that cannot open.
    EXPECT_TRUE(zolpaths().isEmpty());
}

// Covers how LaunchReportTool picks between painter and assistant: by the chooser for a new
// request, by a preselected name, or by the marker in existing lines.
TEST_F(LauncherTest, ANewReportTakesTheTemplateOrTheAssistantAsTheChooserSays)
{
    FakeTools tools;
    int chooserCalls = 0;
    ChooserAnswer answer;
    // The chooser refers to locals of this test and returns answer as it stands at the call, so
    // each case sets it first. The old chooser is put back at the end, before those locals go.
    const auto previous = setDataDescriptionChooser([&](const QString& app) {
        ++chooserCalls;
        EXPECT_EQ(app, application);
        return answer;
    });
    const QStringList templateLines{"TABLE FILE STOCK", "HEADING", "\"PAGE <TABPAGENO \"", "ON TABLE SET PAGE-NUM OFF",
                                    "END"};
    const QString marker = QStringLiteral("-* Generated by Report Assist");
    struct Case {
        const char* name;
        QStringList lines;
        ChooserAnswer answer;
        QString preselected;
        int chooser;  // times the chooser was shown
        bool opened;
        LaunchedTool tool;
        QStringList linesAfter;
        QString dataName;
    };
    const Case cases[] = {
        {"empty, Paint", {}, {1, "STOCK", {}}, {}, 1, true, LaunchedTool::ReportPainter, templateLines, "STOCK"},
        {"one line, Paint",
         {"TABLE FILE X"},
         {1, "STOCK", {}},
         {},
         1,
         true,
         LaunchedTool::ReportPainter,
         templateLines,
         "STOCK"},
        {"empty, Assist", {}, {2, "STOCK", {}}, {}, 1, true, LaunchedTool::ReportAssistant, {}, "STOCK"},
        // The application's list names its data files with their extension.
        {"file name, Paint",
         {},
         {1, "STOCK.MAS", {}},
         {},
         1,
         true,
         LaunchedTool::ReportPainter,
         templateLines,
         "STOCK"},
        {"file name, Assist", {}, {2, "STOCK.mas", {}}, {}, 1, true, LaunchedTool::ReportAssistant, {}, "STOCK"},
        {"empty, Cancel", {}, {0, "STOCK", {}}, {}, 1, false, LaunchedTool::ReportPainter, {}, {}},
        {"preselected", {}, {1, "OTHER", {}}, "SALES", 0, true, LaunchedTool::ReportAssistant, {}, "SALES"},
        {"marker on line 2",
         {"TABLE FILE SALES", marker + " 2.1"},
         {},
         {},
         0,
         true,
         LaunchedTool::ReportAssistant,
         {"TABLE FILE SALES", marker + " 2.1"},
         {}},
        {"marker on line 1",
         {marker, "TABLE FILE SALES"},
         {},
         {},
         0,
         true,
         LaunchedTool::ReportPainter,
         {marker, "TABLE FILE SALES"},
         {}},
        {"marker after a blank",
         {"TABLE FILE SALES", "", marker},
         {},
         {},
         0,
         true,
         LaunchedTool::ReportPainter,
         {"TABLE FILE SALES", "", marker},
         {}},
        {"marker indented",
         {"TABLE FILE SALES", " " + marker},
         {},
         {},
         0,
         true,
         LaunchedTool::ReportPainter,
         {"TABLE FILE SALES", " " + marker},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        idle();
        chooserCalls = 0;
        answer = c.answer;
        tools.records.clear();
        QStringList lines = c.lines;
        CShellObject* tool = LaunchReportTool(&lines, &owner, QStringLiteral("P"), application, nullptr, c.preselected);
        EXPECT_EQ(chooserCalls, c.chooser);
        EXPECT_EQ(tool != nullptr, c.opened);
        EXPECT_EQ(lines, c.linesAfter);
        if (c.opened) {
            ASSERT_NE(tools.last(), nullptr);
            EXPECT_EQ(tools.last()->tool, c.tool);
            EXPECT_EQ(tools.last()->arguments.dataName, c.dataName);
            // Set for the painter when it starts from the template. An assistant picked in the
            // same chooser does not get it.
            EXPECT_EQ(tools.last()->arguments.newReport, c.tool == LaunchedTool::ReportPainter && c.chooser == 1);
            // Painter and assistant share kind 3, so the kind alone cannot tell which was opened;
            // the record's tool does.
            EXPECT_EQ(tool->GetKind(), 3);
        } else {
            EXPECT_EQ(tools.last(), nullptr);
        }
        delete tool;
    }
    setDataDescriptionChooser(previous);
}

// Uses a name with an accented letter, so that a conversion left out or done twice would show in
// the painter's lines or in the engine's log.
TEST_F(LauncherTest, APaintedNewReportClearsTheEnginesDefinesInTheAdHocViewAndFailsBackToEmpty)
{
    FakeTools tools;
    const auto previous = setDataDescriptionChooser([](const QString&) {
        return ChooserAnswer{1, QStringLiteral("\u00c9TAT"), {}};
    });
    CShellSettings settings;
    settings.SetAdhocView(1);
    // The settings are handed over by address, so they are taken back with null below before this
    // local goes out of scope.
    setShellSettings(&settings);

    QStringList lines;
    CShellObject* tool = LaunchReportTool(&lines, &owner, QStringLiteral("P"), application, nullptr);
    ASSERT_NE(tool, nullptr);
    // The template names the description in OEM, and the painter sees it as text.
    EXPECT_EQ(tools.last()->linesAtOpen.front(), QStringLiteral("TABLE FILE \u00c9TAT"));
    // An order, answered by no DONE: the log has it once the engine has read it.
    EXPECT_TRUE(launchtest::waitFor([&] { return engine.requests().contains(QStringLiteral("CLEAR \u00c9TAT")); }));
    delete tool;

    // The second launch fills in the template and then fails to open. The list must come back
    // empty, as the caller gave it, and not with the template left in it.
    tools.opens = false;
    idle();
    QStringList empty;
    EXPECT_EQ(LaunchReportTool(&empty, &owner, QStringLiteral("P"), application, nullptr), nullptr);
    EXPECT_TRUE(empty.isEmpty());

    setShellSettings(nullptr);
    setDataDescriptionChooser(previous);
}

// The word SCRIPT in capitals at the start of the line leads to the editor, and other lines to the
// host link tool. That launcher is not guarded, so the cases need no wait for the engine.
TEST_F(LauncherTest, AScriptLineOpensTheScriptInTheEditorAndAnyOtherTheHostLinkTool)
{
    FakeTools tools;
    QStringList opened;
    const auto previous = zolva::engineif::setEditorOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    struct Case {
        const char* line;
        QString editorPath;  // empty: no editor
        bool linkTool;
    };
    // The name is the next word after a blank or tab; what follows it is ignored. Without an
    // extension it gets .SCR, so LOGON is found as LOGON.SCR in the application's procs folder,
    // while NEWONE.SCR and LOGON.TXT exist nowhere and are passed on as bare names. SCRIPT with no
    // name opens neither editor nor tool.
    const Case cases[] = {
        {"SCRIPT LOGON", appDir + "/procs/LOGON.SCR", false},
        {"SCRIPT\tLOGON  more", appDir + "/procs/LOGON.SCR", false},
        {"SCRIPT LOGON.TXT", "LOGON.TXT", false},
        {"SCRIPT NEWONE", "NEWONE.SCR", false},
        {"SCRIPT", {}, false},
        {"script LOGON", {}, true},
        {"LOGON SCRIPT", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        opened.clear();
        tools.records.clear();
        place.boxes.clear();
        QStringList lines{QString::fromLatin1(c.line)};
        CShellObject* tool = LaunchScriptTool(&lines, &owner, QStringLiteral("P"), application, nullptr);
        EXPECT_EQ(tool != nullptr, c.linkTool);
        EXPECT_EQ(opened, c.editorPath.isEmpty() ? QStringList() : QStringList{c.editorPath});
        EXPECT_EQ(tools.last() != nullptr, c.linkTool);
        // The script line is only read: it stays as it was whichever way the launch goes.
        EXPECT_EQ(lines, QStringList{QString::fromLatin1(c.line)});
        EXPECT_TRUE(place.boxes.empty());
        delete tool;
    }
    // Without a workbench editor to open it in, the script is not lost without a word.
    zolva::engineif::setEditorOpener({});
    QStringList script{QStringLiteral("SCRIPT LOGON")};
    EXPECT_EQ(LaunchScriptTool(&script, &owner, QStringLiteral("P"), application, nullptr), nullptr);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(place.boxes[0].text.contains("LOGON.SCR"));
    zolva::engineif::setEditorOpener(previous);
}

// A blank line brings up the chooser for a new description, and a line with a path opens that
// file. Either way the lines end up holding the description and the owner its path.
TEST_F(LauncherTest, TheFileToolButtonWritesAStubForANewDescriptionAndReadsAnExistingOne)
{
    FakeTools tools;
    ChooserAnswer answer;
    const auto previous = setNewMasterChooser([&](const QString&) { return answer; });
    struct Case {
        const char* name;
        QStringList lines;
        ChooserAnswer answer;
        QString path;  // empty: no tool
        QStringList linesAfter;
    };
    // From c:\work\stock.dat the base name is taken: in capitals for the file, STOCK.MAS in the
    // application's data folder, and as typed inside the stub. Suffix FIX gives a plain SEGNAME
    // line, while XFOC adds SEGTYPE=S1. For "sales" the file SALES.MAS already exists, so its
    // lines are read and nothing is written.
    const Case cases[] = {
        {"new, FIX",
         {""},
         {1, "c:\\work\\stock.dat", "FIX"},
         appDir + "/data/STOCK.MAS",
         {"FILENAME=stock,SUFFIX=FIX", "SEGNAME=stock,$"}},
        {"new, other suffix",
         {" "},
         {1, "ledger", "XFOC"},
         appDir + "/data/LEDGER.MAS",
         {"FILENAME=ledger,SUFFIX=XFOC", "SEGNAME=ledger,SEGTYPE=S1,$"}},
        {"existing",
         {""},
         {1, "sales", "FIX"},
         appDir + "/data/SALES.MAS",
         {"FILENAME=SALES,SUFFIX=FIX", "SEGNAME=SALES,$"}},
        {"cancelled", {""}, {0, "other", "FIX"}, {}, {""}},
        {"named file",
         {appDir + "/data/SALES.MAS"},
         {},
         appDir + "/data/SALES.MAS",
         {"FILENAME=SALES,SUFFIX=FIX", "SEGNAME=SALES,$"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        idle();
        answer = c.answer;
        tools.records.clear();
        // The owner is shared by the cases, and a launch sets its file name. Without this reset
        // the cancelled case would still show the path of the case before it.
        owner.SetFileName({});
        QStringList lines = c.lines;
        CShellObject* tool = LaunchFileToolWithPick(&lines, &owner, QStringLiteral("P"), application);
        EXPECT_EQ(tool != nullptr, !c.path.isEmpty());
        EXPECT_EQ(lines, c.linesAfter);
        EXPECT_EQ(owner.GetFileName(), c.path);
        if (tool != nullptr) {
            EXPECT_EQ(tools.last()->arguments.path, c.path);
            EXPECT_EQ(tool->GetKind(), 2);
            // The file must hold the same lines as the list, each ended by a single line feed, the
            // last one too. For SALES.MAS this also shows that the existing file was left alone.
            EXPECT_EQ(place.read(c.path), (c.linesAfter.join(u'\n') + u'\n').toLatin1());
        }
        delete tool;
    }
    EXPECT_TRUE(place.boxes.empty());
    // A stub is never written over a file, and a file that cannot be read opens nothing.
    QStringList lines{"keep"};
    EXPECT_FALSE(WriteMasterStub(appDir + "/data/SALES.MAS", "SALES", "COM", &lines));
    EXPECT_EQ(lines, QStringList{"keep"});
    idle();
    QStringList missing{appDir + "/data/NONE.MAS"};
    EXPECT_EQ(LaunchFileToolWithPick(&missing, &owner, QStringLiteral("P"), application), nullptr);
    EXPECT_EQ(missing, QStringList{appDir + "/data/NONE.MAS"});
    // The boxes are not cleared in this test and there were none after the cases, so this one
    // comes from the unreadable file and the refused stub showed none.
    EXPECT_EQ(place.boxes.size(), 1u);
    setNewMasterChooser(previous);
}

// An application file that does not exist stops a guarded launcher before it makes a tool or sends
// a path, with one box that names the file.
TEST_F(LauncherTest, TheEngineRefusingTheApplicationOpensNothing)
{
    FakeTools tools;
    QStringList lines{QStringLiteral("GRAPH FILE SALES"), QStringLiteral("END")};
    const QString missing = place.path(QStringLiteral("app/NONE.QSN"));
    EXPECT_EQ(LaunchGraphTool(&lines, &owner, QStringLiteral("P"), missing, nullptr), nullptr);
    EXPECT_EQ(tools.last(), nullptr);
    EXPECT_EQ(lines, (QStringList{"GRAPH FILE SALES", "END"}));
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(place.boxes[0].text.contains("NONE.QSN"));
    EXPECT_TRUE(zolpaths().isEmpty());

    // No application: the engine gets back the search path the workbench started with.
    qputenv("ZOLPATH", "/srv/zolva;/srv/more");
    // The variable is set just for this launch. The engine was started by the fixture before that,
    // so the path can reach its log only as a request sent to it.
    CShellObject* tool = LaunchGraphTool(&lines, &owner, QStringLiteral("P"), QString(), nullptr);
    qunsetenv("ZOLPATH");
    ASSERT_NE(tool, nullptr);
    // Exactly one request, since the failed launch above sent none.
    EXPECT_EQ(zolpaths(), QStringList{"ZOLPATH /srv/zolva;/srv/more"});
    delete tool;
}

// Looks up the launcher for a chunk kind as seen from the task viewer and from the workbench. No
// fake tools are needed, as the table part compares function pointers without calling them.
TEST_F(LauncherTest, ChunkKindsChooseTheirLaunchers)
{
    struct Case {
        int kind;
        ChunkLauncher viewer;
        ChunkLauncher workbench;
        bool viewerOpens;  // for the kinds whose launcher has no public name
        bool workbenchOpens;
    };
    // A null launcher means that just the opens flags are checked. Kinds 2 and 22 open from the
    // task viewer alone and kind 7 from the workbench alone; 18 and 21 open from neither, and nor
    // do 0 and 23, which lie just outside the numbers 1 to 22.
    const Case cases[] = {
        {3, LaunchDefineEditor, LaunchDefineEditor, true, true},
        {5, LaunchGraphTool, LaunchGraphTool, true, true},
        {8, LaunchFormPainter, LaunchFormPainter, true, true},
        {9, LaunchFiledefTool, LaunchFiledefTool, true, true},
        {10, LaunchJoinEditor, LaunchJoinEditor, true, true},
        {11, LaunchSetTool, LaunchSetTool, true, true},
        {12, LaunchUseTool, LaunchUseTool, true, true},
        {13, LaunchLetEditor, LaunchLetEditor, true, true},
        {14, LaunchTaskViewer, LaunchTaskViewer, true, true},
        {15, LaunchTaskViewer, LaunchTaskViewer, true, true},
        {16, LaunchScriptTool, LaunchScriptTool, true, true},
        {22, LaunchScriptTool, nullptr, true, false},
        {1, nullptr, nullptr, true, true},
        {2, nullptr, nullptr, true, false},
        {4, nullptr, nullptr, true, true},
        {6, nullptr, nullptr, true, true},
        {7, nullptr, nullptr, false, true},
        {17, nullptr, nullptr, true, true},
        {18, nullptr, nullptr, false, false},
        {19, nullptr, nullptr, true, true},
        {20, nullptr, nullptr, true, true},
        {21, nullptr, nullptr, false, false},
        {0, nullptr, nullptr, false, false},
        {23, nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ChunkLauncher viewer = LauncherForChunkKind(c.kind, ChunkOpener::TaskViewer);
        const ChunkLauncher workbench = LauncherForChunkKind(c.kind, ChunkOpener::Workbench);
        EXPECT_EQ(viewer != nullptr, c.viewerOpens);
        EXPECT_EQ(workbench != nullptr, c.workbenchOpens);
        if (c.viewer != nullptr) {
            EXPECT_EQ(viewer, c.viewer);
        }
        if (c.workbench != nullptr) {
            EXPECT_EQ(workbench, c.workbench);
        }
    }
    // The text kinds open WYD on the chunk's lines, as they are.
    QStringList lines{QStringLiteral("-* A note"), QStringLiteral("TYPE \x8e")};
    CShellObject* editor =
        LauncherForChunkKind(17, ChunkOpener::Workbench)(&lines, &owner, "NOTES", application, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetKind(), 1);
    ASSERT_NE(dynamic_cast<CEditorFrame*>(editor), nullptr);
    // The same list, not a copy: the editor works on the caller's lines, with the byte 0x8e left
    // unconverted.
    EXPECT_EQ(dynamic_cast<CEditorFrame*>(editor)->editorLines(), &lines);
    // Opening a text chunk does not go through the engine guard, so no path is sent even though an
    // application was given.
    EXPECT_TRUE(zolpaths().isEmpty());
    delete editor;
}

}  // namespace
