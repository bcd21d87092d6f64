// The DEFINE tool: its reading and writing of a DEFINE FILE block.
#include "tools/define_tool_lines.h"

#include <gtest/gtest.h>

using namespace zolva::tools;

namespace {

// Checks ReadDefineBlock and WriteDefineBlock against each other with tables of cases. The first
// test reads a block, writes it in the tool's own form and reads that again, then looks at single
// fields and at the splitting of a long statement. The second gives blocks that cannot be read
// whole and expects the line at fault by its text.
TEST(DefineBlockLines, BlocksReadAndWriteBackInTheToolsForm)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList written;
    };
    // Blanks after the = are dropped, but one before it belongs to the format or the name and is
    // kept. A comment line is not written back, and an expression keeps its own line breaks.
    const Case cases[] = {
        {"ADD and a format", {"DEFINE FILE CAR ADD", "A/I5= 1;", "END"}, {"DEFINE FILE CAR ADD", "A/I5=1;", "END"}},
        {"a format keeps its trailing blank",
         {"DEFINE FILE CAR", "A/I5 = 1;", "END"},
         {"DEFINE FILE CAR", "A/I5 =1;", "END"}},
        {"a field without a format",
         {"DEFINE FILE SALES", "NET = UNITS - RETURNS;", "END"},
         {"DEFINE FILE SALES", "NET =UNITS - RETURNS;", "END"}},
        {"an expression of two lines",
         {"DEFINE FILE SALES", "NET/D12.2 = UNITS", "- RETURNS;", "END"},
         {"DEFINE FILE SALES", "NET/D12.2 =UNITS", "- RETURNS;", "END"}},
        {"two statements and a comment",
         {"DEFINE FILE SALES", "-* the nets", "A/I5=1;", "B/A4='X';", "END"},
         {"DEFINE FILE SALES", "A/I5=1;", "B/A4='X';", "END"}},
        {"no fields", {"DEFINE FILE SALES", "END"}, {"DEFINE FILE SALES", "END"}},
    };
    for (const Case& c : cases) {
        const DefineBlockRead read = ReadDefineBlock(c.lines);
        // The message is built only when the check fails, so the optional is read only when it
        // holds a line.
        ASSERT_FALSE(read.unreadable.has_value()) << c.name << ": " << read.unreadable->toStdString();
        EXPECT_EQ(WriteDefineBlock(read.block), c.written) << c.name;
        // What is written reads back as the same block.
        const DefineBlockRead again = ReadDefineBlock(WriteDefineBlock(read.block));
        ASSERT_FALSE(again.unreadable.has_value()) << c.name;
        EXPECT_EQ(WriteDefineBlock(again.block), c.written) << c.name;
    }
    const DefineBlockRead car = ReadDefineBlock({"DEFINE FILE CAR ADD", "A/I5 = 1;", "END"});
    EXPECT_EQ(car.block.fileName, QStringLiteral("CAR"));
    EXPECT_TRUE(car.block.add);
    ASSERT_EQ(car.block.fields.size(), 1u);
    // The blank before the = is part of the format, while the closing semicolon is not part of the
    // expression.
    EXPECT_EQ(car.block.fields[0].format, QStringLiteral("I5 "));
    EXPECT_EQ(car.block.fields[0].expression, QStringLiteral("1"));

    // A 100-character statement is split at its last blank or comma before column 78.
    DefineBlock block;
    block.fileName = QStringLiteral("SALES");
    // "NET/D12.2=" is 10 characters, the U's bring it to 70 and " - " to 73; the R's and the
    // semicolon would make 104. The last blank before the limit is column 73, so the first piece
    // ends with it and the second holds the 30 R's and the semicolon.
    block.fields.push_back({QStringLiteral("NET"), QStringLiteral("D12.2"),
                            QString(60, u'U') + QStringLiteral(" - ") + QString(30, u'R')});
    const QStringList split = WriteDefineBlock(block);
    ASSERT_EQ(split.size(), 4);
    EXPECT_EQ(split[1], QStringLiteral("NET/D12.2=") + QString(60, u'U') + QStringLiteral(" - "));
    EXPECT_EQ(split[2], QString(30, u'R') + u';');
}

TEST(DefineBlockLines, ABlockTheToolCannotReadWholeNamesTheLine)
{
    struct Case {
        const char* name;
        QStringList lines;
        const char* unreadable;
    };
    // Without END it is the last line that is named, though that line is sound in itself.
    const Case cases[] = {
        {"not a DEFINE FILE", {"TABLE FILE CAR", "END"}, "TABLE FILE CAR"},
        {"no END", {"DEFINE FILE CAR", "A/I5=1;"}, "A/I5=1;"},
        {"a statement without =", {"DEFINE FILE CAR", "A/I5 1;", "END"}, "A/I5 1;"},
        {"text after the last ;", {"DEFINE FILE CAR", "A/I5=1;", "B/I5=2", "END"}, "B/I5=2"},
        {"words after ADD", {"DEFINE FILE CAR ADD MORE", "A=1;", "END"}, "DEFINE FILE CAR ADD MORE"},
    };
    for (const Case& c : cases) {
        const DefineBlockRead read = ReadDefineBlock(c.lines);
        ASSERT_TRUE(read.unreadable.has_value()) << c.name;
        EXPECT_EQ(*read.unreadable, QString::fromUtf8(c.unreadable)) << c.name;
    }
    // A heading alone, or no lines at all, is a block still to be begun and asks for its file,
    // unlike the case above that has a statement but no END.
    EXPECT_TRUE(ReadDefineBlock({"DEFINE FILE CAR"}).needsFile);
    EXPECT_TRUE(ReadDefineBlock({}).needsFile);
}

}  // namespace
