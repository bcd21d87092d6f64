// Record files by key: the search along the path without regard to case, records by number,
// refused long records, and the write back through a temporary file.
#include <optional>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/record_files.h"
#include "tests/support/scratch_dir.h"
#include "platform/win/environment.h"

namespace zolva::engine {
namespace {

namespace fs = std::filesystem;

class RecordFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = fs::current_path();
        scratch_.emplace("zolva-records");
        root_ = scratch_->path();
        fs::create_directories(root_ / "here");
        fs::create_directories(root_ / "along");
        fs::current_path(root_ / "here");
        win::setEnvironmentVariable(win::env::ZOLPATH, (root_ / "along").string());
    }
    void TearDown() override
    {
        rtDropRecordFiles();
        win::unsetEnvironmentVariable(win::env::ZOLPATH);
        fs::current_path(saved_);
    }
    static void write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string record(int32_t n, const std::string& key, int32_t& answer)
    {
        char buffer[kRecordLimit];
        answer = rtReadRec(n, FileKey(key.data(), kFileKeyLength), std::span<char>(buffer));
        return answer > 0 ? std::string(buffer, static_cast<size_t>(answer)) : std::string();
    }
    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path saved_, root_;
};

TEST_F(RecordFilesTest, RecordsAreFoundWithoutRegardToCaseAndReadByNumber)
{
    write(root_ / "along" / "sales.sty", "ONE\r\n\r\nTHREE\r\n" + std::string(257, 'X') + "\r\n\x1a junk");
    write(root_ / "here" / "Fonts.Fmp", "F1\rF2");
    const std::string sales = makeFileKey("SALES", "STY");
    const std::string fonts = makeFileKey("FONTS", "FMP");
    const struct {
        const std::string& key;
        int32_t n;
        int32_t answer;
        std::string text;
    } cases[] = {
        {sales, 1, 3, "ONE"},       {sales, 2, 1, " "},
        {sales, 3, 5, "THREE"},     {sales, 4, kRecordTooLong, ""},
        {sales, 5, kRecordEnd, ""}, {sales, 0, kRecordBadNumber, ""},
        {fonts, 2, 2, "F2"},
    };
    for (const auto& c : cases) {
        int32_t answer = 0;
        EXPECT_EQ(record(c.n, c.key, answer), c.text) << c.n;
        EXPECT_EQ(answer, c.answer) << c.n;
    }
    int32_t answer = 0;
    record(1, makeFileKey("NONE", "STY"), answer);
    EXPECT_EQ(answer, kRecordNoFile);
    EXPECT_EQ(rtFindOnPath("SALES.STY"), (root_ / "along" / "sales.sty").string());
    for (const char* name : {"../along/sales.sty", "/etc/passwd", ".hidden", ""})
        EXPECT_FALSE(rtFindOnPath(name)) << name;
}

TEST_F(RecordFilesTest, WrittenFileTakesItsPlaceAtCloseWithItsLineEnds)
{
    write(root_ / "here" / "OLD.TXT", "A\r\nB\r\n\x1a");
    const std::string old = makeFileKey("OLD", "TXT");
    const FileKey key(old.data(), kFileKeyLength);
    EXPECT_EQ(rtWriteRec(2, key, "BB"), 2);
    EXPECT_EQ(rtWriteRec(3, key, "C"), 1);
    EXPECT_EQ(rtWriteRec(5, key, "E"), kRecordBadNumber);
    EXPECT_EQ(rtWriteRec(4, key, std::string(257, 'L')), kRecordTooLong);
    EXPECT_EQ(read(root_ / "here" / "OLD.TXT"), "A\r\nB\r\n\x1a");
    int32_t status = 1;
    rtCloseRec(status, key);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(root_ / "here" / "OLD.TXT"), "A\r\nBB\r\nC\r\n\x1a");
    const std::string fresh = makeFileKey("NEW", "TXT");
    rtWriteRec(1, FileKey(fresh.data(), kFileKeyLength), "LINE");
    rtCloseRec(status, FileKey(fresh.data(), kFileKeyLength));
    EXPECT_EQ(read(root_ / "here" / "NEW.TXT"), "LINE\n");
    EXPECT_EQ(rtOpenRecordFiles(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "here"), fs::directory_iterator{}), 2);
}

TEST_F(RecordFilesTest, OutputFilesStartEmptyInTheWorkingDirectoryAndCanBeDropped)
{
    // A longer file of the name here and one along the path: the new file replaces the first
    // whole, in LF lines, and leaves the other alone.
    write(root_ / "here" / "psout.ps", "1\r\n2\r\n3\r\n");
    write(root_ / "along" / "PSOUT.PS", "along\n");
    const std::string out = makeFileKey("PSOUT", "PS");
    const FileKey key(out.data(), kFileKeyLength);
    rtNewRec(key);
    EXPECT_EQ(rtWriteRec(2, key, "x"), kRecordBadNumber);
    EXPECT_EQ(rtWriteRec(1, key, "new"), 3);
    int32_t status = 1;
    rtCloseRec(status, key);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(root_ / "here" / "psout.ps"), "new\n");
    EXPECT_EQ(read(root_ / "along" / "PSOUT.PS"), "along\n");
    // Dropped: nothing written, nothing left open.
    rtNewRec(key);
    rtWriteRec(1, key, "half");
    rtDropRec(key);
    EXPECT_EQ(rtOpenRecordFiles(), 0);
    EXPECT_EQ(read(root_ / "here" / "psout.ps"), "new\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "here"), fs::directory_iterator{}), 1);
}

// Records written in turn to two files, one of them by keys of another case, and a file
// dropped, made again and closed between records: each record goes to the file its key names
// as that file stands now.
TEST_F(RecordFilesTest, RecordsInTurnGoToTheFileTheirKeyNamesNow)
{
    const std::string a = makeFileKey("ONE", "TXT");
    const std::string aLower = makeFileKey("one", "txt");
    const std::string b = makeFileKey("TWO", "TXT");
    const auto key = [](const std::string& k) { return FileKey(k.data(), kFileKeyLength); };
    struct Step {
        const char* name;
        const std::string& key;
        int32_t number;
        const char* text;
        int32_t answer;
    };
    rtNewRec(key(a));
    rtNewRec(key(b));
    const std::vector<Step> steps = {
        {"first of ONE", a, 1, "a1", 2},
        {"first of TWO", b, 1, "b1", 2},
        {"ONE by its other case", aLower, 2, "a2", 2},
        {"ONE again", a, 3, "a3", 2},
        {"a gap in ONE", aLower, 5, "x", kRecordBadNumber},
        {"TWO again", b, 2, "b2", 2},
    };
    for (const Step& s : steps)
        EXPECT_EQ(rtWriteRec(s.number, key(s.key), s.text), s.answer) << s.name;
    // Dropped after its last record and made again: the new file starts empty.
    rtDropRec(key(b));
    EXPECT_EQ(rtWriteRec(3, key(b), "stale"), kRecordBadNumber);
    rtNewRec(key(b));
    EXPECT_EQ(rtWriteRec(2, key(b), "stale"), kRecordBadNumber);
    EXPECT_EQ(rtWriteRec(1, key(b), "B1"), 2);
    int32_t status = 1;
    rtCloseRec(status, key(a));
    EXPECT_EQ(status, 0);
    // Closed: a record to the name opens it afresh from the file just written.
    char buffer[kRecordLimit];
    EXPECT_EQ(rtReadRec(3, key(aLower), std::span<char>(buffer)), 2);
    EXPECT_EQ(std::string(buffer, 2), "a3");
    rtCloseRec(status, key(b));
    EXPECT_EQ(read(root_ / "here" / "ONE.TXT"), "a1\na2\na3\n");
    EXPECT_EQ(read(root_ / "here" / "TWO.TXT"), "B1\n");
}

TEST_F(RecordFilesTest, ALongNewFileGoesOutInBatchesAndOnlyItsLatestRecordsChange)
{
    write(root_ / "here" / "LONG.PS", "old\n");
    const std::string out = makeFileKey("LONG", "PS");
    const FileKey key(out.data(), kFileKeyLength);
    constexpr int32_t kRecords = 20000;
    std::string expected;
    const auto fill = [&] {
        expected.clear();
        rtNewRec(key);
        for (int32_t n = 1; n <= kRecords; ++n) {
            ASSERT_GT(rtWriteRec(n, key, std::to_string(n)), 0) << n;
            expected += (n == kRecords - 5 ? std::string("changed") : std::to_string(n)) + "\n";
        }
    };
    fill();
    // The latest records can still be read and rewritten, the first ones no longer.
    EXPECT_EQ(rtWriteRec(kRecords - 5, key, "changed"), 7);
    int32_t answer = 0;
    EXPECT_EQ(record(kRecords, out, answer), std::to_string(kRecords));
    EXPECT_EQ(rtWriteRec(1, key, "first"), kRecordBadNumber);
    record(1, out, answer);
    EXPECT_EQ(answer, kRecordBadNumber);
    // Dropped: the old file stays and no temporary file is left.
    rtDropRec(key);
    EXPECT_EQ(read(root_ / "here" / "LONG.PS"), "old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "here"), fs::directory_iterator{}), 1);
    fill();
    EXPECT_EQ(rtWriteRec(kRecords - 5, key, "changed"), 7);
    int32_t status = 1;
    rtCloseRec(status, key);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(root_ / "here" / "LONG.PS"), expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "here"), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace zolva::engine
