// Engine messages: the message file beside the library holds every number the
// engine raises, the count messages hold their FORMAT texts where the TABLE
// driver takes them, inserts are placed, and a missing file or number falls back.
#include "platform/engine/message_numbers.h"
#include "tests/support/scratch_dir.h"
#include "platform/engine/root_format.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "tests/platform/engine/scoped_message_file.h"

#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

constexpr const char* messagesVariable = zolva::engine::testing::ScopedMessageFile::kVariable;

class RootMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.emplace("zolva-messages");
        root_ = scratch_->path();
        fs::create_directories(root_);
    }
    void TearDown() override { closeTerminalDestination(); }

    // Makes a message file of these lines the one in use.
    void useMessageFile(const std::string& contents)
    {
        const fs::path path = root_ / "test.msg";
        std::ofstream(path, std::ios::binary) << contents;
        ::setenv(messagesVariable, path.c_str(), 1);
        reloadMessages();
    }

    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path root_;
    // The file beside the library, unless a test chooses another; put back after.
    zolva::engine::testing::ScopedMessageFile messages_{std::nullopt, "messages"};
};

TEST_F(RootMessages, FileBesideTheLibraryHoldsEveryNumberTheEngineRaises)
{
    EXPECT_EQ(messageFilePath(), std::string(ZOLVA_BINDIR) + "/engine.msg");
    const MessageFileReport& report = messageFileReport();
    ASSERT_TRUE(report.error.empty()) << report.error;
    for (const std::string& problem : report.problems)
        ADD_FAILURE() << report.path << " " << problem;

    // Every number the engine and the run time name has its text, in upper case.
    for (const msg::NamedMessage& named : msg::kAllMessages) {
        EXPECT_TRUE(hasMessage(named.number)) << named.name << " " << named.number;
        const std::string text = messageText(named.number);
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), ::islower))
            << "message " << named.number << " is not upper case: " << text;
    }
}

// The message file and the header of message numbers hold the same numbers, each
// number named once: a message added to one and not the other, or a number given
// two names, is found here.
TEST_F(RootMessages, MessageFileAndHeaderNameTheSameNumbersOnce)
{
    std::map<int32_t, std::vector<std::string>> names;
    for (const msg::NamedMessage& named : msg::kAllMessages)
        names[named.number].push_back(named.name);
    for (const auto& [number, given] : names)
        EXPECT_EQ(given.size(), 1u) << "message " << number << " is named " << given.front() << " and " << given.back();

    std::ifstream file(messageFilePath());
    ASSERT_TRUE(file) << messageFilePath();
    std::set<int32_t> inFile;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const int32_t number = std::stoi(line);
        inFile.insert(number);
        EXPECT_TRUE(names.count(number)) << "message " << number << " of " << messageFilePath() << " has no name";
    }
    for (const auto& [number, given] : names)
        EXPECT_TRUE(inFile.count(number)) << given.front() << " (" << number << ") has no line in the file";
}

// Takes a count message's FORMAT text as the TABLE driver does: the message
// loaded into its 100-byte buffer, the text from a fixed character on.
TEST_F(RootMessages, CountMessagesHoldTheirFormatWhereTheDriverTakesIt)
{
    struct Case {
        int32_t number;
        size_t character;   // where the FORMAT text begins
        bool blankedFirst;  // the driver sets that character to its blank line control
        std::vector<FormatValue> values;
        std::string line;
    };
    const std::vector<Case> cases = {
        {10223, 16, false, {1200, 37}, "  PASS RECORDS=      1200  LINES=        37"},
        {10226, 16, false, {37}, "  MATRIX LINES=        37"},
        {10227, 17, false, {1200, 12}, "  RECORDS=      1200  POINTS=        12"},
        {33068, 15, true, {1200, 37}, "  RECORDS=      1200  LINES=        37"},
        {33069, 15, true, {5, 2}, "  SECOND RECORDS=         5  LINES=         2"},
        // Counts of a hundred million records and more show as digits.
        {10223, 16, false, {100000000, 2147483647}, "  PASS RECORDS= 100000000  LINES=2147483647"},
        {10226, 16, false, {109800000}, "  MATRIX LINES= 109800000"},
        {10227, 17, false, {300000000, 99999999}, "  RECORDS= 300000000  POINTS=  99999999"},
        {33068, 15, true, {100000000, 109839821}, "  RECORDS= 100000000  LINES= 109839821"},
        {33069, 15, true, {2147483647, 30000000}, "  SECOND RECORDS=2147483647  LINES=  30000000"},
    };
    for (const Case& c : cases) {
        std::array<char, 100> buffer{};
        const int32_t length = rtMessageText(c.number, buffer, 1);
        EXPECT_GT(length, static_cast<int32_t>(c.character)) << c.number;
        EXPECT_LE(messageText(c.number).size(), buffer.size()) << c.number;
        if (c.blankedFirst)
            buffer[c.character - 1] = ' ';
        const std::string_view format(buffer.data() + c.character - 1, buffer.size() - c.character + 1);
        const FormattedLine line = formatLine(format, c.values);
        EXPECT_EQ(line.result.status, FormatStatus::ok)
            << c.number << ": " << formatStatusName(line.result.status) << " at " << line.result.position;
        EXPECT_EQ(line.text, c.line) << c.number;
    }
}

// For a report wider than 80 the driver copies the tail of 10224, from its
// 17th character, over the 33068 text from its 66th, and formats three values.
TEST_F(RootMessages, WideReportCountsJoinTheTailOf10224)
{
    std::array<char, 100> counts{};
    rtMessageText(33068, counts, 1);
    counts[14] = ' ';
    std::array<char, 130> textArea{};
    rtMessageText(10224, textArea, 1);
    std::copy_n(textArea.begin() + 16, counts.size() - 65, counts.begin() + 65);

    const std::string_view format(counts.data() + 14, counts.size() - 14);
    const std::vector<FormatValue> values = {1200, 37, 132};
    const FormattedLine line = formatLine(format, values);
    EXPECT_EQ(line.result.status, FormatStatus::ok) << formatStatusName(line.result.status);
    EXPECT_EQ(line.text, "  RECORDS=      1200  LINES=        37  WIDTH=  132");
}

TEST_F(RootMessages, MissingFileOrNumberFallsBack)
{
    ::setenv(messagesVariable, (root_ / "none.msg").c_str(), 1);
    reloadMessages();
    EXPECT_FALSE(messageFileReport().error.empty());
    EXPECT_FALSE(hasMessage(3));
    EXPECT_EQ(messageText(3), "MESSAGE 00003");
    EXPECT_EQ(messageLine(33068), " (ZOL33068) MESSAGE 33068");

    // A count message without its text formats nothing, and says so.
    std::array<char, 100> buffer{};
    EXPECT_EQ(rtMessageText(33068, buffer, 1), 13);
    EXPECT_EQ(std::string(buffer.data(), 16), "MESSAGE 33068   ");
    const FormattedLine line = formatLine(std::string_view(buffer.data() + 14, 86), {});
    EXPECT_EQ(line.result.status, FormatStatus::malformed);

    useMessageFile("3 FIELDNAME IS NOT RECOGNIZED\n");
    EXPECT_EQ(messageText(3), "FIELDNAME IS NOT RECOGNIZED");
    EXPECT_EQ(messageText(77777), "MESSAGE 77777");
}

TEST_F(RootMessages, FileLinesThatCannotBeTakenAreReported)
{
    useMessageFile(
        "# comment\n"
        "\n"
        "15 ONE\n"
        "15 TWO\n"
        "16   LEADING BLANKS KEPT   \r\n"
        "abc\n"
        "12\n"
        "13TEXT\n"
        "14 \n"
        "0 ZERO\n"
        "123456 TOO LARGE\n"
        "17 LAST LINE WITHOUT A LINE END");
    const MessageFileReport& report = messageFileReport();
    EXPECT_TRUE(report.error.empty()) << report.error;
    EXPECT_EQ(report.messages, 3);
    EXPECT_EQ(report.problems.size(), 7u);
    for (const std::string& problem : report.problems)
        EXPECT_EQ(problem.rfind("line ", 0), 0u) << problem;
    EXPECT_EQ(messageText(15), "ONE");
    EXPECT_EQ(messageText(16), "  LEADING BLANKS KEPT");
    EXPECT_EQ(messageText(17), "LAST LINE WITHOUT A LINE END");
    EXPECT_EQ(messageText(13), "MESSAGE 00013");
}

TEST_F(RootMessages, InsertTakesItsPlaceInTheLine)
{
    useMessageFile(
        "1 PLAIN TEXT\n"
        "2 REPORT WIDTH %1 EXCEEDS THE PRINT LINE\n"
        "3 CANNOT WRITE TO FILE: %1\n"
        "4 %1 IS WIDER THAN THE PAGE\n");
    struct Case {
        int32_t number;
        std::string_view insert;
        std::string line;
    };
    const std::vector<Case> cases = {
        {1, "", " (ZOL001) PLAIN TEXT"},
        {1, "BYE     ", " (ZOL001) PLAIN TEXT: BYE"},
        {2, " 300", " (ZOL002) REPORT WIDTH 300 EXCEEDS THE PRINT LINE"},
        {2, "", " (ZOL002) REPORT WIDTH EXCEEDS THE PRINT LINE"},
        {3, "HOLD    ", " (ZOL003) CANNOT WRITE TO FILE: HOLD"},
        {3, "        ", " (ZOL003) CANNOT WRITE TO FILE"},
        {4, "COLUMN 3", " (ZOL004) COLUMN 3 IS WIDER THAN THE PAGE"},
        {4, "", " (ZOL004) IS WIDER THAN THE PAGE"},
        {12345, "WORD", " (ZOL12345) MESSAGE 12345: WORD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageLine(c.number, c.insert), c.line) << c.number << " '" << c.insert << "'";
}

TEST_F(RootMessages, MessagesAreWrittenThroughTheTerminal)
{
    useMessageFile("3 FIELDNAME IS NOT RECOGNIZED\n85 USE FILE NOT CHECKED: %1\n10222 NOTICE\n");
    ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
    rtMessage(3, "SALES   ");
    rtWarning(85, "CAR");
    rtInform(10222);
    const std::vector<std::string> expected = {
        " (ZOL003) FIELDNAME IS NOT RECOGNIZED: SALES",
        " (ZOL085) USE FILE NOT CHECKED: CAR",
        " (ZOL10222) NOTICE",
    };
    EXPECT_EQ(capturedTerminalLines(), expected);
}

TEST_F(RootMessages, MessageTextFillsTheBufferAndBecomesTheTemplate)
{
    useMessageFile("10223 PASS COUNTS    (15H  PASS RECORDS=,I8)\n");
    std::array<char, 8> small{};
    EXPECT_EQ(rtMessageText(10223, small, 1), 8);
    EXPECT_EQ(std::string(small.data(), small.size()), "PASS COU");
    const std::string text = "PASS COUNTS    (15H  PASS RECORDS=,I8)";
    std::array<char, 60> buffer{};
    EXPECT_EQ(rtMessageText(10223, buffer, 1), static_cast<int32_t>(text.size()));
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), text + std::string(60 - text.size(), ' '));
    EXPECT_EQ(currentMessageTemplate(), text);
}

}  // namespace
