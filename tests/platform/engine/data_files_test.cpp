// Tests of the data-file services: STATE and FILEDEF as command word lists, the FILEDEF query,
// FDEF, the default data file, the DBF call and LNKXTM.
#include "platform/engine/data_files.h"

#include "platform/engine/engine_commands.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"

#include "tests/platform/engine/master_fixture.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// The tests send STATE and FILEDEF as packed word lists through rtCommandText, or call FDEF,
// rtDbfFile and LNKXTM directly, and then ask rtFiledefQuery, dataFilePath or fileDefinition what
// was entered. Definitions are kept outside the fixture, so TearDown has to release them.
class DataFilesTest : public zolva::engine::testing::MasterFixture {
protected:
    DataFilesTest() : MasterFixture("zolva-data-files") {}
    void TearDown() override
    {
        // Every ddname these tests define or try to define is listed. A new one must be added
        // here, or its definition stays for the next test.
        for (const char* dd : {"SALES", "ZOLSML", "ZOLPOST", "MYDATA"})
            releaseFile(dd);
        MasterFixture::TearDown();
    }
    // Eight-character words one after the other, as the engine keeps its command lists.
    static std::string packed(const std::vector<std::string>& words)
    {
        std::string out;
        for (std::string w : words) {
            // Short words are padded with blanks and longer ones would be cut to 8 characters.
            // RENAME gets two blanks, while ../SALES fits exactly.
            w.resize(8, ' ');
            out += w;
        }
        return out;
    }
};

TEST_F(DataFilesTest, StateAnswersWhetherTheFileExistsOnTheSearchPath)
{
    std::ofstream(root_ / "mydata.data") << "x\n";
    struct Case {
        std::vector<std::string> words;
        int32_t answer;
    };
    // Each list ends with the word of eight question marks. A STATE without a file type is
    // refused, which is a different answer from a file not found or a command not known.
    const Case cases[] = {
        {{"STATE", "SALES", "FTM", "*", "????????"}, kCommandDone},
        {{"STATE", "sales", "ftm", "A", "????????"}, kCommandDone},
        {{"STATE", "MYDATA", "DATA", "*", "????????"}, kCommandDone},  // found without regard to case
        {{"STATE", "NOSUCH", "FTM", "*", "????????"}, kCommandFileNotFound},
        {{"STATE", "../SALES", "FTM", "*", "????????"}, kCommandFileNotFound},
        {{"STATE", "SALES", "????????"}, kCommandRefusedCode},
        {{"RENAME", "A", "B", "????????"}, kCommandUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        EXPECT_EQ(rtCommandText(packed(c.words)), c.answer);
    }
}

TEST_F(DataFilesTest, FiledefWordsDefineAndClearADdname)
{
    // Names are passed both padded to eight characters and without blanks, and both forms must
    // reach the same ddname.
    EXPECT_EQ(rtFiledefQuery("SALES   "), 0);
    // The default data file, found by STATE on the search path, without a FILEDEF.
    const auto byDefault = dataFilePath("SALES   ");
    ASSERT_TRUE(byDefault);
    EXPECT_TRUE(byDefault->ends_with("/SALES.FTM")) << *byDefault;

    // A name-type-mode FILEDEF takes the file STATE finds on ZOLPATH.
    EXPECT_EQ(rtCommandText(packed({"FILEDEF", "SALES", "DISK", "SALES", "FTM", "*", "RECFM", "FB", "????????"})),
              kCommandDone);
    EXPECT_EQ(rtFiledefQuery("SALES"), 1);
    // The explicit definition leads to the same path as the default did, so only the query tells
    // the two states apart.
    EXPECT_EQ(dataFilePath("SALES"), byDefault);

    EXPECT_EQ(rtCommandText(packed({"FILEDEF", "SALES", "CLEAR", "????????"})), kCommandDone);
    EXPECT_EQ(rtFiledefQuery("SALES"), 0);

    // A refused FILEDEF enters nothing and says why.
    EXPECT_EQ(rtCommandText(packed({"FILEDEF", "SALES", "DISK", "SALES", "FTM", "A", "RECFM", "U", "????????"})),
              kCommandRefusedCode);
    EXPECT_EQ(rtFiledefQuery("SALES"), 0);
    EXPECT_NE(terminalText().find("RECFM MUST BE F, FB, V OR VB"), std::string::npos) << terminalText();
}

TEST_F(DataFilesTest, FdefDefinesTheWorkFilesOfTheEngine)
{
    EXPECT_EQ(FDEF("ZOLPOST ", "ZOLPOST FTM", 800, "VB"), 0);
    const auto post = fileDefinition("ZOLPOST");
    ASSERT_TRUE(post);
    // VB gives a definition that is not fixed, and F below gives a fixed one.
    EXPECT_FALSE(post->fixed);
    EXPECT_EQ(post->recordLength, 800);
    EXPECT_TRUE(post->path.ends_with("/ZOLPOST.FTM")) << post->path;

    EXPECT_EQ(rtCommandText(packed(
                  {"FILEDEF", "ZOLSML", "DISK", "ZOLSML", "FTM", "A", "RECFM", "F", "LRECL", "512", "????????"})),
              0);
    const auto work = fileDefinition("ZOLSML");
    ASSERT_TRUE(work);
    EXPECT_TRUE(work->fixed);
    EXPECT_EQ(work->recordLength, 512);
}

TEST_F(DataFilesTest, DbfCallRefusesAndLnkxtmBindsTheSearchRoutine)
{
    // The output starts at 7, so that the 0 expected afterwards can only have been written by the
    // call.
    int32_t status = 0, out = 7;
    rtDbfFile("MYDATA  ", "MYDATA  ", 'F', 1, 'O', 1, 'D', status, out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(rtFiledefQuery("MYDATA"), 0);
    EXPECT_NE(terminalText().find(messageLine(msg::kDbfNotRead, "MYDATA").substr(1)), std::string::npos);

    std::byte slot[4]{};
    EXPECT_EQ(LNKXTM(slot, "BNYSRC  "), 0);
    EXPECT_EQ(boundRoutine(slot), kRoutineBinarySearch);
    // The slot is still bound from the call before. A name that is not known returns 1 and also
    // takes that binding away.
    EXPECT_EQ(LNKXTM(slot, "OTHER   "), 1);
    EXPECT_EQ(boundRoutine(slot), 0);
}

}  // namespace
