// The package model: members of an application with their kinds and the missing ones, the
// dependency scanner's rules, the unfolded tree, Remove, Make EXE's renames and Add Data Files.
#include "deploy/packager/package_model.h"

#include "tests/deploy/deploy_test_app.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace zolva::deploy;
using zolva::deploy::testing::applicationText;
using zolva::deploy::testing::copySample;
using zolva::deploy::testing::qpath;

namespace {

// Folders are dropped but order and repeats are kept, so comparing the result with a list also
// checks the order of the children and that none comes twice.
QStringList fileNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// Each line becomes one dot per level followed by the file name, so "..A.ZEX" stands at level 2
// and a member's own line, at level 0, has no dot. One comparison thus checks nesting and order
// together.
QStringList lineNames(const CPackage& package)
{
    QStringList names;
    for (int i = 0; i < package.lineCount(); ++i)
        names << QString(package.lineFile(i)->level, QLatin1Char('.')) +
                     QFileInfo(package.lineFile(i)->path).fileName();
    return names;
}

// Gives the first line with that name at whatever level, or -1. Unfolding and refilling shift the
// lines, so the tests look an index up after FillList and use it before the list changes again.
int lineOf(const CPackage& package, const QString& name)
{
    for (int i = 0; i < package.lineCount(); ++i)
        if (QFileInfo(package.lineFile(i)->path).fileName() == name)
            return i;
    return -1;
}

// A folder of small procedures and its application file EDGE.QSN.
struct EdgeApp {
    zolva::test::ScratchDir dir{"edge"};
    QString qsn;
    // Whatever is in tasks or data but not in files becomes a missing member, as GONE.ZEX does
    // below. A name that is just in files has to be found by the scanner or added by hand.
    EdgeApp(const std::vector<std::string>& tasks, const std::vector<std::string>& data,
            const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [name, text] : files)
            dir.write("app/" + name, text);
        qsn = qpath(dir.write("app/EDGE.QSN", applicationText(tasks, data)));
    }
    // Builds the full path under which an existing file is found among the members.
    QString path(const char* name) const { return qpath(dir / "app" / name); }
};

// Adds the names the application lists, then scans them for what they use; the scan needs those
// members to start from. A failed scan is reported but the test goes on. Tests keep CPackageFile
// pointers from the package, so the returned owner has to outlive them.
std::unique_ptr<CPackage> scanned(const QString& qsn)
{
    auto package = std::make_unique<CPackage>(qsn);
    package->AddApplicationFiles();
    EXPECT_TRUE(package->Rebuild(true));
    return package;
}

}  // namespace

// Edits a copy of the sample so that it names a procedure that is not on disk, then checks found
// and missing members, the links between them and the default list.
TEST(PackageModelTest, SampleApplicationMembersKindsAndParents)
{
    zolva::test::ScratchDir dir("sample");
    const auto app = copySample(dir);
    // A procedure the application lists but its paths do not hold.
    std::string qsn;
    {
        // The inner block closes the reader before the same file is opened for writing.
        std::ifstream in(app / "SALES.QSN");
        qsn.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A length of 0 makes replace an insertion, so the TASK line goes just ahead of the DATA line.
    // If the sample lost that DATA line, find would give npos and replace would throw, which fails
    // the test instead of running it without GONE.ZEX.
    qsn.replace(qsn.find("DATA \"SALES.MAS\""), 0, "TASK \"GONE.ZEX\"\n");
    // The unnamed stream is destroyed at the end of the statement, so the text is on disk before
    // scanned() reads it.
    std::ofstream(app / "SALES.QSN") << qsn;
    auto package = scanned(qpath(app / "SALES.QSN"));

    const CPackageFile* regions = package->members().find(qpath(app / "REGIONS.ZEX"));
    ASSERT_NE(regions, nullptr);
    EXPECT_EQ(package->firstProcedure(), regions->path);
    EXPECT_EQ(fileNames(regions->children), QStringList{"SALES.MAS"});
    const CPackageFile* sales = package->members().find(qpath(app / "SALES.MAS"));
    ASSERT_NE(sales, nullptr);
    // Parents are the children links seen from the other end, and both hold paths, not pointers.
    EXPECT_TRUE(sales->parents.contains(regions->path));
    EXPECT_EQ(sales->kind, filekind::DataDescription);
    EXPECT_GT(sales->size, 0);
    EXPECT_TRUE(sales->modified.isValid());
    // The cross-referenced file of a segment is the master's child.
    const CPackageFile* jobs = package->members().find(qpath(app / "JOBS.MAS"));
    ASSERT_NE(jobs, nullptr);
    EXPECT_TRUE(jobs->parents.contains(qpath(app / "EMPLOYEE.MAS")));

    // A missing file has no folder, so it is found under the bare name the application gave, not
    // under a full path.
    const CPackageFile* gone = package->members().find(QStringLiteral("GONE.ZEX"));
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->missing);
    EXPECT_EQ(gone->size, 0);
    EXPECT_TRUE(gone->children.isEmpty());
    // Missing members are listed (greyed) but never copied.
    EXPECT_FALSE(package->CopiedMembers().contains(const_cast<CPackageFile*>(gone)));
    // The missing GONE.ZEX is one of the 18, and since nothing is unfolded yet there is one line
    // for each member.
    EXPECT_EQ(package->members().count(), 18);
    // Sorted by name, every member has a line.
    EXPECT_EQ(package->lineCount(), 18);
    EXPECT_EQ(lineNames(*package).front(), "BALANCE.ZEX");
}

// Checks FileKindOf on paths alone; none of these files is created, so the answer cannot depend on
// what a file holds.
TEST(PackageModelTest, KindComesFromTheFilesOwnExtensionInAnyCase)
{
    struct Case {
        const char* path;
        std::int16_t kind;
    };
    // The extensions come in upper, lower and mixed case. The last two rows show that .SET and a
    // name without an extension both come out as procedures.
    const Case cases[] = {
        {"/data/report.zex/SALES.FTM", filekind::DataFile},  // a folder named like a procedure
        {"/app/Regions.Zex", filekind::Procedure},
        {"/app/orders.FRM", filekind::Form},
        {"/app/SALES.mas", filekind::DataDescription},
        {"/app/sales.STY", filekind::StyleSheet},
        {"/app/look.tdl", filekind::GraphLook},
        {"/app/logo.BMP", filekind::Picture},
        {"/app/chart.wmf", filekind::Picture},
        {"/app/SALES.ICO", filekind::Picture},
        {"/app/host.LNK", filekind::LinkProfile},
        {"/app/logon.scr", filekind::HostScript},
        {"/app/SALES.EXE", filekind::RuntimeProgram},
        {"/app/a.zol", filekind::DataFile},
        {"/app/a.DBF", filekind::DataFile},
        {"/app/a.dat", filekind::DataFile},
        {"/app/SALES.SET", filekind::Procedure},
        {"/app/README", filekind::Procedure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileKindOf(QString::fromLatin1(c.path)), c.kind) << c.path;
}

// One application holds a small file for each scanner rule. The table further down gives the exact
// children of each, and the checks after it name the files that must stay out.
TEST(PackageModelTest, ScannerRules)
{
    // B, C, PICKS and the other unlisted files can become members just by being named in a scanned
    // file. LOWER.STY, SECOND.STY and JOBS.MAS are on disk too, so their absence later shows that
    // a rule left them out and not that they could not be found.
    EdgeApp app(
        {"SELF.ZEX", "A.ZEX", "STYLE.ZEX", "JOIN.ZEX", "FORMS.ZEX"}, {"CRX.MAS"},
        {
            {"SELF.ZEX", "EX SELF\n"},
            {"A.ZEX", "EX B\n-INCLUDE C\n"},
            {"B.ZEX", "EX A\n"},
            {"C.ZEX", "-* included\n"},
            // Only the exact upper-case SET STYLE counts, and only its first line.
            {"STYLE.ZEX",
             "TABLE FILE SALES\nON TABLE set style LOWER\nON TABLE SET STYLESHEET FIRST\n"
             "ON TABLE SET STYLE SECOND\nPRINT REGION\nEND\nGRAPH FILE SALES\n"
             "ON GRAPH SET GRAPHLOOK = BARS\nEND\n"},
            {"JOIN.ZEX",
             "JOIN REGION IN SALES TO REGION IN PRODUCTS AS J1\n"
             "JOIN REGION IN JOBS WITH REGION IN LEDGER AS J2\n"},
            {"FORMS.ZEX", "-WINFORM ENTRY IN ORDERS\n"},
            {"ORDERS.FRM", "FORM ENTRY\nACTION EX PICKS\nUSES SALES.FTM\nUSES NOTES.TXT\n"},
            {"PICKS.ZEX", "TABLE FILE LEDGER\nPRINT *\nEND\n"},
            {"CRX.MAS", "FILENAME=CRX, SUFFIX=FIX, $\nSEGNAME=X, SEGTYPE=KU, CRFILE = SALES, CRKEY=REGION, $\n"},
            {"SALES.MAS", "FILENAME=SALES\n"},
            {"PRODUCTS.MAS", "FILENAME=PRODUCTS\n"},
            {"JOBS.MAS", "FILENAME=JOBS\n"},
            {"LEDGER.MAS", "FILENAME=LEDGER\n"},
            {"FIRST.STY", "TYPE=REPORT, IMAGE=LOGO, $\nTYPE=HEADING, image = BANNER.EPS, $\n"},
            {"LOWER.STY", ""},
            {"SECOND.STY", ""},
            {"BARS.TDL", ""},
            {"LOGO.BMP", "BM"},
            {"BANNER.EPS", "%!"},
            {"SALES.FTM", "x"},
            {"NOTES.TXT", "x"},
        });
    auto package = scanned(app.qsn);
    struct Case {
        const char* member;
        QStringList children;
    };
    // Children stand in the order the text names them. STYLE.ZEX names SALES in both TABLE FILE
    // and GRAPH FILE but has it once. The JOIN with TO gives both of its files, the one with WITH
    // gives none. In FIRST.STY the bare LOGO is found as LOGO.BMP, while BANNER.EPS keeps its own
    // extension.
    const Case cases[] = {
        {"SELF.ZEX", {"SELF.ZEX"}},
        {"A.ZEX", {"B.ZEX", "C.ZEX"}},
        {"B.ZEX", {"A.ZEX"}},
        {"STYLE.ZEX", {"SALES.MAS", "FIRST.STY", "BARS.TDL"}},
        {"JOIN.ZEX", {"SALES.MAS", "PRODUCTS.MAS"}},
        {"FORMS.ZEX", {"ORDERS.FRM"}},
        {"ORDERS.FRM", {"PICKS.ZEX", "SALES.FTM", "NOTES.TXT"}},
        {"PICKS.ZEX", {"LEDGER.MAS"}},
        {"CRX.MAS", {"SALES.MAS"}},
        {"FIRST.STY", {"LOGO.BMP", "BANNER.EPS"}},
    };
    for (const Case& c : cases) {
        const CPackageFile* member = package->members().find(app.path(c.member));
        // A member that was not found ends the whole test here, as the next checks read through
        // the pointer.
        ASSERT_NE(member, nullptr) << c.member;
        EXPECT_EQ(fileNames(member->children), c.children) << c.member;
        EXPECT_TRUE(member->scanned) << c.member;
    }
    // A self call and mutual calls end: each file once among the members.
    QStringList all;
    // Collects the members and not the lines, because an unfolded tree may show one file several
    // times.
    for (int i = 0; i < package->members().count(); ++i)
        all << QFileInfo(package->members().at(i)->path).fileName();
    EXPECT_EQ(all.count("A.ZEX"), 1);
    EXPECT_EQ(all.count("SELF.ZEX"), 1);
    EXPECT_FALSE(all.contains("LOWER.STY"));
    EXPECT_FALSE(all.contains("SECOND.STY"));
    // LEDGER.MAS is a member anyway, through PICKS.ZEX, so of the two files in the WITH join it is
    // JOBS.MAS that shows the join was passed over.
    EXPECT_FALSE(all.contains("JOBS.MAS"));
    // The form's scan files do not stay behind.
    EXPECT_FALSE(QFileInfo::exists(QDir::temp().filePath("ORDERS.inf")));
    const CPackageFile* self = package->members().find(app.path("SELF.ZEX"));
    // A procedure that calls itself is its own parent, and is entered as such once.
    EXPECT_EQ(self->parents, QStringList{self->path});
}

// Uses two shapes, a cycle of two procedures and a long chain, to check both limits on unfolding,
// then turns the direction round.
TEST(PackageModelTest, TreeUnfoldsCyclesOnceAndStopsAtTenLevels)
{
    std::vector<std::pair<std::string, std::string>> files = {{"A.ZEX", "EX B\n"}, {"B.ZEX", "EX A\n"}};
    // A chain of twelve procedures, each calling the next.
    for (int i = 1; i <= 12; ++i)
        files.push_back({"P" + std::to_string(i) + ".ZEX", i < 12 ? "EX P" + std::to_string(i + 1) + "\n" : "\n"});
    // Twelve procedures in a row would need levels 0 to 11, one more than the tree goes down by
    // itself, so the chain is long enough to meet the limit.
    EdgeApp app({"A.ZEX", "P1.ZEX"}, {}, files);
    auto package = scanned(app.qsn);

    package->sortMode = sortmode::Logical;
    package->FillList();
    // The logical view starts from A.ZEX, the first procedure, and leaves out P1.ZEX although the
    // application lists it. The second A.ZEX is shown but not unfolded, since it already stands
    // above itself on the same branch; without that stop the cycle would fill all the levels.
    EXPECT_EQ(lineNames(*package), (QStringList{"A.ZEX", ".B.ZEX", "..A.ZEX"}));
    // A click can go on unfolding the cycle.
    EXPECT_TRUE(package->ToggleLine(2, false));
    EXPECT_EQ(lineNames(*package).last(), "...B.ZEX");
    // Folding takes the lines below back.
    EXPECT_TRUE(package->ToggleLine(0, false));
    EXPECT_EQ(lineNames(*package), QStringList{"A.ZEX"});

    package->sortMode = sortmode::ByName;
    package->FillList();
    // Sorted by name, P1.ZEX has a line of its own at level 0, from which the whole chain can
    // unfold.
    const int p1 = lineOf(*package, "P1.ZEX");
    ASSERT_GE(p1, 0);
    package->ExpandAll();
    int deepest = 0;
    for (int i = 0; i < package->lineCount(); ++i)
        deepest = std::max(deepest, package->lineFile(i)->level);
    // P1.ZEX is at level 0 and P2.ZEX at level 1, so P11.ZEX is at level 10. P12.ZEX would need
    // level 11 and is not shown below it.
    EXPECT_EQ(deepest, 10);

    // Child to parent: a procedure unfolds into those that call it.
    package->direction = 0;
    package->FillList();
    // The row is looked up after FillList because the lines unfolded by ExpandAll had moved it.
    // P2.ZEX is the one procedure that calls P3.ZEX, so it has to be the very next line.
    const int p3 = lineOf(*package, "P3.ZEX");
    ASSERT_TRUE(package->ToggleLine(p3, false));
    EXPECT_EQ(QFileInfo(package->lineFile(p3 + 1)->path).fileName(), "P2.ZEX");
    // A line without related names does not unfold.
    package->FillList();
    // P1.ZEX is called by no other procedure, so in this direction it has nothing to show and
    // ToggleLine reports false.
    EXPECT_FALSE(package->ToggleLine(lineOf(*package, "P1.ZEX"), false));
}

// Covers the order by extension, with a missing member in it, and a logical view that has nothing
// to start from.
TEST(PackageModelTest, SortByTypeGroupsExtensionsAndLogicalViewNeedsARoot)
{
    // C.STY is on disk but neither listed nor named in a scanned file, so AddFile has to bring it
    // in.
    EdgeApp app({"B.ZEX", "GONE.ZEX"}, {"b.MAS", "A.MAS"},
                {{"B.ZEX", "TABLE FILE A\nEND\n"}, {"A.MAS", "x"}, {"b.MAS", "x"}, {"C.STY", "x"}});
    auto package = scanned(app.qsn);
    package->AddFile(app.path("C.STY"));
    package->sortMode = sortmode::ByType;
    package->FillList();
    // The groups run MAS, STY, ZEX, with names in order inside each. The missing GONE.ZEX sorts by
    // its extension like the files that exist.
    EXPECT_EQ(lineNames(*package), (QStringList{"A.MAS", "b.MAS", "C.STY", "B.ZEX", "GONE.ZEX"}));
    EdgeApp empty({"NONE.ZEX"}, {}, {});
    // The one listed procedure is missing, so there is no root. The scan still succeeds, and the
    // logical view comes out empty instead of failing.
    auto nothing = scanned(empty.qsn);
    nothing->sortMode = sortmode::Logical;
    nothing->FillList();
    EXPECT_EQ(nothing->lineCount(), 0);
}

// Removes the same file twice, first from a line where it shows as a child and then from its own
// line, and then adds it again.
TEST(PackageModelTest, RemoveKeepsDependentLinesAndUnRemoveBringsMembersBack)
{
    EdgeApp app({"A.ZEX"}, {}, {{"A.ZEX", "EX B\n"}, {"B.ZEX", "\n"}});
    auto package = scanned(app.qsn);
    package->sortMode = sortmode::Logical;
    package->FillList();
    ASSERT_EQ(lineNames(*package), (QStringList{"A.ZEX", ".B.ZEX"}));
    int refusals = 0;
    package->RemoveLines({1}, [&refusals] { ++refusals; });
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(package->removedCount, 0);
    EXPECT_EQ(package->lineCount(), 2);

    package->sortMode = sortmode::ByName;
    package->FillList();
    package->RemoveLines({lineOf(*package, "B.ZEX")}, {});
    // In the list by name B.ZEX is at level 0, so the same member can now be removed.
    EXPECT_EQ(package->removedCount, 1);
    EXPECT_EQ(lineNames(*package), QStringList{"A.ZEX"});
    // A removed member leaves the list and the files to copy, but the package still knows it and
    // can name it.
    EXPECT_EQ(fileNames(package->RemovedMembers()), QStringList{"B.ZEX"});
    EXPECT_TRUE(package->CopiedMembers().size() == 1);
    // Adding a member again brings it back; adding a member twice does nothing.
    package->AddFile(app.path("B.ZEX"));
    package->AddFile(app.path("A.ZEX"));
    // B.ZEX comes back as the member it was, so the count is 2 and not 3, and its line returns
    // without a call to FillList here.
    EXPECT_EQ(package->removedCount, 0);
    EXPECT_EQ(package->members().count(), 2);
    EXPECT_EQ(package->lineCount(), 2);
}

// Sets a runtime program, checks what it brings into the package, then sets a second one in its
// place.
TEST(PackageModelTest, MakeExeTwiceRenamesTheProgramAndItsFiles)
{
    zolva::test::ScratchDir dir("exe");
    const auto app = copySample(dir);
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    // Stand for the engine's own files; they are written before setEngineFolder points the package
    // at the folder.
    for (const char* name : {"zavize", "libzvroot.so", "engine.msg", "AUTOODBC.ZEX"})
        dir.write(std::string("bin/") + name, "x");
    auto package = scanned(qpath(app / "SALES.QSN"));
    package->setEngineFolder(qpath(bin));
    // The program's settings and icon share its base name and folder, which is how they come to be
    // its children below.
    dir.write("app/SALES.EXE", "program");
    dir.write("app/SALES.SET", "SET ZOLEX=\nEX REGIONS\n");
    dir.write("app/SALES.ICO", "icon");
    package->SetRuntimeProgram(qpath(app / "SALES.EXE"));
    // Taken after the first program and its files have joined, so it can show that the second
    // program adds nothing to the total.
    const int before = package->members().count();
    CPackageFile* program = package->members().find(qpath(app / "SALES.EXE"));
    ASSERT_NE(program, nullptr);
    // The program's own files come first, then those from the engine folder.
    EXPECT_EQ(fileNames(program->children),
              (QStringList{"SALES.SET", "SALES.ICO", "zavize", "libzvroot.so", "engine.msg", "AUTOODBC.ZEX"}));
    const CPackageFile* engine = package->members().find(qpath(bin / "zavize"));
    ASSERT_NE(engine, nullptr);
    // The name has no extension, and by name alone FileKindOf would call it a procedure, as it
    // does README. The kind therefore comes from its part in the program, and it is not scanned
    // for names.
    EXPECT_EQ(engine->kind, filekind::RuntimeProgram);
    EXPECT_FALSE(engine->scanned);
    // The settings file is read as a procedure: its EX line names the starting procedure.
    const CPackageFile* settings = package->members().find(qpath(app / "SALES.SET"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(fileNames(settings->children), QStringList{"REGIONS.ZEX"});
    package->sortMode = sortmode::Logical;
    package->FillList();
    // Once a runtime program is set, it is the root of the logical view and the first procedure
    // moves down to level 2, below the settings.
    EXPECT_EQ(lineNames(*package).mid(0, 3), (QStringList{"SALES.EXE", ".SALES.SET", "..REGIONS.ZEX"}));

    dir.write("app/NORTH.EXE", "program");
    dir.write("app/NORTH.SET", "EX REGIONS\n");
    package->SetRuntimeProgram(qpath(app / "NORTH.EXE"));
    // The second program takes the first one's place, so the total stays the same even though no
    // NORTH.ICO was written.
    EXPECT_EQ(package->members().count(), before);
    // Members are looked up by path, so after the rename the old path must find nothing.
    EXPECT_EQ(package->members().find(qpath(app / "SALES.EXE")), nullptr);
    EXPECT_NE(package->members().find(qpath(app / "NORTH.EXE")), nullptr);
    EXPECT_NE(package->members().find(qpath(app / "NORTH.SET")), nullptr);
    EXPECT_EQ(package->runtimeProgram(), qpath(app / "NORTH.EXE"));
    // Another program than the one made is never read.
    dir.write("app/OTHER.EXE", "x");
    package->AddUserFiles({qpath(app / "OTHER.EXE")});
    const CPackageFile* other = package->members().find(qpath(app / "OTHER.EXE"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->children.isEmpty());
    // Keeps files the user picked apart from those the application or the scanner brought in.
    EXPECT_TRUE(other->addedByUser);
}

// Each data description gets at most one suggestion, and none once its data file is in the
// package.
TEST(PackageModelTest, AddDataFilesOffersTheFirstDataFileNotYetAMember)
{
    EdgeApp app({}, {"A.MAS", "B.MAS", "C.MAS"},
                {{"A.MAS", "x"},
                 {"A.DAT", "x"},
                 {"A.ZOL", "x"},
                 {"B.MAS", "x"},
                 {"B.FTM", "x"},
                 {"C.MAS", "x"},
                 {"C.DBF", "x"}});
    auto package = scanned(app.qsn);
    // A.MAS has both A.DAT and A.ZOL beside it and the ZOL file is the one offered, so the
    // extensions are tried in a fixed order and not as the files were written.
    EXPECT_EQ(fileNames(package->DataFileCandidates()), (QStringList{"A.ZOL", "B.FTM", "C.DBF"}));
    package->AddUserFiles({app.path("B.FTM")});
    // B.MAS drops out now that B.FTM is a member; the offers for the other two do not change.
    EXPECT_EQ(fileNames(package->DataFileCandidates()), (QStringList{"A.ZOL", "C.DBF"}));
}

// Cancels from inside the scan, through the same flag the scan looks at while it works.
TEST(PackageModelTest, CancelledScanSkipsParentsAndRefill)
{
    EdgeApp app({"A.ZEX"}, {}, {{"A.ZEX", "EX B\n"}, {"B.ZEX", "\n"}});
    // Built by hand because scanned() expects Rebuild to succeed, and here it must not.
    CPackage package(app.qsn);
    package.AddApplicationFiles();
    ScanObserver observer;
    // The observer is told of a file while the scan runs, so the flag goes up after the scan has
    // begun and not before it.
    observer.file = [](const QString&) { packagerCancelFlag() = 1; };
    package.setObserver(observer);
    EXPECT_FALSE(package.Rebuild(true));
    // A.ZEX was there before the scan; B.ZEX, which just A.ZEX names, was not added.
    EXPECT_EQ(package.members().count(), 1);
    // The flag is shared and outlives this package, so it is lowered again for tests that run
    // later in the same process.
    packagerCancelFlag() = 0;
}
