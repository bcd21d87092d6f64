// The checked save of a painted master: written only when the master reader and the engine's
// parse both take the text, through a copy and a rename; a change touches only its declaration;
// a refused save names line, column and reason, leaves the file as it was and no copy behind.
#include "tests/support/qt_app.h"
#include "tests/support/scratch_dir.h"

#include "datatools/filetool/master_save.h"

#include "platform/schema/master_file.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using schema::CMASTERFILE;

// Binary mode keeps the line ends as they are on disk, so comparing two results compares the files
// byte for byte. A file that cannot be opened gives an empty string.
std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines are cut by the master reader's own splitter, so they can be compared directly with the
// lines a save reports.
std::vector<std::string> linesOf(const std::filesystem::path& file)
{
    return CMASTERFILE::splitLines(bytesOf(file));
}

// The folder holds the masters of the examples it was given, and nothing else once a save ends.
struct Folder {
    zolva::test::ScratchDir dir{"save"};
    explicit Folder(std::initializer_list<const char*> masters)
    {
        // The tests work on copies, so a save never touches the examples themselves. A missing
        // example makes copy_file throw and ends the test there.
        for (const char* name : masters)
            std::filesystem::copy_file(std::filesystem::path(ZOLVA_EXAMPLES) / name, dir / name);
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        // A directory is read in no particular order, hence the sort. Subfolders are listed too,
        // so a folder created by a save would show up as well.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
};

TEST(MasterSave, AChangedTitleRewritesOnlyItsDeclarationAndTheEngineReadsIt)
{
    Folder folder{"SALES.MAS"};
    const auto file = folder.dir / "SALES.MAS";
    const std::vector<std::string> before = linesOf(file);
    CMASTERFILE model(file, 0);
    ASSERT_EQ(model.GETERROR(), 0) << model.GETPARSEERRORMSG();
    // The comma in the title forces quotes around it in the written text, which the search for
    // TITLE='Units,Shipped' below relies on.
    model.findField("UNITS")->SETTITLE("Units,Shipped");
    std::vector<std::string> written;
    SaveProblem problem;
    ASSERT_TRUE(SaveMasterChecked(folder.path("SALES.MAS"), model, &written, &problem))
        << problem.message().toStdString();
    const std::vector<std::string> after = linesOf(file);
    EXPECT_EQ(after, written);
    EXPECT_EQ(folder.files(), std::vector<std::string>{"SALES.MAS"});
    // Only the lines of the UNITS declaration differ.
    std::vector<std::string> gone, added;
    // Lines are compared by content, not by position, so unchanged lines that merely moved up do
    // not count as differences.
    for (const auto& line : before)
        if (std::find(after.begin(), after.end(), line) == after.end())
            gone.push_back(line);
    for (const auto& line : after)
        if (std::find(before.begin(), before.end(), line) == before.end())
            added.push_back(line);
    ASSERT_FALSE(gone.empty());
    // The old declaration may run over several lines, and one of them may hold the old title
    // without the field's name, so either text is accepted.
    for (const auto& line : gone)
        EXPECT_TRUE(line.find("UNITS") != std::string::npos || line.find("Units,Sold") != std::string::npos) << line;
    ASSERT_EQ(added.size(), 1U);
    EXPECT_NE(added[0].find("TITLE='Units,Shipped'"), std::string::npos) << added[0];
    // The rewritten declaration takes a single line. If the old one took two, the file ends up one
    // line shorter: its length less 2 plus 1.
    EXPECT_EQ(after.size(), before.size() - gone.size() + 1);
    // Reading the file again and comparing whole models shows that the save lost nothing besides
    // changing the title.
    CMASTERFILE again(file, 0);
    EXPECT_TRUE(again == model);
}

TEST(MasterSave, ARefusedSaveNamesThePlaceAndLeavesTheFileAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(CMASTERFILE&)> change;
        int line;  // 0: any
        const char* reason;
    };
    const Case cases[] = {
        {"a duplicate field name", [](CMASTERFILE& m) { m.findField("CITY")->SETNAME("REGION"); }, 11, "REGION"},
        {"a define on an unknown field",
         [](CMASTERFILE& m) {
             auto define = std::make_unique<schema::CMASTERDEFINE>(m.rootSegment());
             // SETTEXT accepts the text, giving 0, although NOSUCH does not exist. The unknown
             // field comes to light only when the save checks the master as a whole.
             ASSERT_EQ(define->SETTEXT("NETPAY/D12.2 = NOSUCH * 2"), 0);
             m.rootSegment()->ADDDEFINE(std::move(define));
         },
         0, "NETPAY"},
    };
    for (const Case& c : cases) {
        Folder folder{"SALES.MAS"};
        const auto file = folder.dir / "SALES.MAS";
        const std::string before = bytesOf(file);
        CMASTERFILE model(file, 0);
        ASSERT_EQ(model.GETERROR(), 0);
        c.change(model);
        // The lines start with a known value, so the check below shows that a refused save does
        // not write to the caller's list.
        std::vector<std::string> written{"untouched"};
        SaveProblem problem;
        EXPECT_FALSE(SaveMasterChecked(folder.path("SALES.MAS"), model, &written, &problem)) << c.name;
        EXPECT_EQ(bytesOf(file), before) << c.name;
        EXPECT_EQ(written, std::vector<std::string>{"untouched"}) << c.name;
        EXPECT_EQ(folder.files(), std::vector<std::string>{"SALES.MAS"}) << c.name << ": no copy is left";
        if (c.line != 0) {
            EXPECT_EQ(problem.line, c.line) << c.name << ": " << problem.message().toStdString();
            EXPECT_GT(problem.column, 0) << c.name;
        }
        EXPECT_TRUE(problem.message().contains(QLatin1StringView(c.reason)))
            << c.name << ": " << problem.message().toStdString();
        // The model still counts as modified after the refusal, so the change is not mistaken for
        // a saved one.
        EXPECT_EQ(model.GETMODIFIED(), 1) << c.name;
    }
}

TEST(MasterSave, AFolderThatCannotBeWrittenRefusesTheSave)
{
    Folder folder{"SALES.MAS"};
    CMASTERFILE model(folder.dir / "SALES.MAS", 0);
    ASSERT_EQ(model.GETERROR(), 0);
    SaveProblem problem;
    // The folder named missing is never created, so the copy has nowhere to go. The list of lines
    // may be left out by passing null.
    const QString nowhere = QString::fromStdString((folder.dir / "missing" / "SALES.MAS").string());
    EXPECT_FALSE(SaveMasterChecked(nowhere, model, nullptr, &problem));
    EXPECT_TRUE(problem.reason.startsWith(QStringLiteral("Cannot write in"))) << problem.reason.toStdString();
    // The listing would also show a folder called missing, so this proves that the save did not
    // create it.
    EXPECT_EQ(folder.files(), std::vector<std::string>{"SALES.MAS"});
}

TEST(MasterSave, ACrossReferenceIsFoundBesideTheMaster)
{
    Folder folder{"EMPLOYEE.MAS", "JOBS.MAS"};
    CMASTERFILE model(folder.dir / "EMPLOYEE.MAS", 0);
    ASSERT_EQ(model.GETERROR(), 0) << model.GETPARSEERRORMSG();
    // A changed title makes the save write a declaration anew, while JOBS.MAS lies in the same
    // folder for the check to find.
    model.rootSegment()->GETFIELDATINDEX(1)->SETTITLE("Key");
    SaveProblem problem;
    EXPECT_TRUE(SaveMasterChecked(folder.path("EMPLOYEE.MAS"), model, nullptr, &problem))
        << problem.message().toStdString();
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"EMPLOYEE.MAS", "JOBS.MAS"}));
}

TEST(MasterSave, LinesConvertBetweenTheOemTextAndTheShellsText)
{
    const QStringList text{QStringLiteral("TITLE='Gr\u00f6\u00dfe'"), QStringLiteral("A")};
    const std::vector<std::string> oem = MasterLinesFromText(text);
    EXPECT_EQ(oem[1], "A");
    // In UTF-8 the two accented letters take two bytes each, so equal bytes would mean that no
    // conversion took place. Plain letters such as the A above come through unchanged.
    EXPECT_NE(oem[0], text[0].toStdString()) << "the OEM bytes are not UTF-8";
    EXPECT_EQ(MasterLinesAsText(oem), text);
}

}  // namespace
}  // namespace zolva::datatools
