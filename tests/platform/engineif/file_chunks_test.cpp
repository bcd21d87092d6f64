// Tests of the procedure chunker: the kinds and comments of the chunks of the sample
// procedures and of a procedure of every kind, the list's operations, the write-back byte for
// byte, and lines of every sort thrown at it.
#include "platform/engineif/file_chunks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace zolva::engineif;

namespace {

// Gives the bytes as they lie on disk, since the file is opened without text mode and no line end
// is translated. A file that cannot be opened gives the same empty array as an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A chunk as a test expects it: its kind, its first line, its line count and its comments.
struct Expected {
    // The number GETTYPE gives: in the tables below 1 is a TABLE request, 3 a DEFINE block and 11
    // a SET line.
    int kind;
    QString first;
    // Counts the text lines alone, the closing END included, so that DEFINE FILE SALES CLEAR with
    // its END is 2. Comment lines are held in the chunk's other list.
    int lines;
    QStringList comments;
};

// Walks the list by its iterator and by index at once, so both must give the same chunk objects in
// the same order. A failed ASSERT leaves only this function; the calling test goes on.
void expectChunks(CPARSERFILECHUNKLIST& list, const std::vector<Expected>& expected)
{
    // The loop below takes its length from the expected chunks, so a list of another length has to
    // stop here.
    ASSERT_EQ(list.GETCOUNT(), static_cast<int>(expected.size()));
    list.RESETITERATOR();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(i));
        CFILECHUNK* chunk = list.GETNEXTCHUNK();
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk, list.GETCHUNKAT(static_cast<int>(i)));
        EXPECT_EQ(chunk->GETTYPE(), expected[i].kind);
        // value(0) gives an empty string for a chunk without lines, where indexing would be out of
        // range.
        EXPECT_EQ(chunk->GETCSTRINGARRAYPOINTER()->value(0), expected[i].first);
        EXPECT_EQ(chunk->GETCSTRINGARRAYPOINTER()->size(), expected[i].lines);
        EXPECT_EQ(*chunk->GETCSTRINGCOMMENTARRAYPOINTER(), expected[i].comments);
    }
    // Past the last chunk the iterator gives null, which the while loop of the random test relies
    // on to end.
    EXPECT_EQ(list.GETNEXTCHUNK(), nullptr);
}

}  // namespace

TEST(FileChunks, SampleProceduresGiveTheirRequestsAndComments)
{
    const QStringList two = {"-* one", "-* two"};
    struct Case {
        const char* file;
        std::vector<Expected> chunks;
    };
    // Comment lines go with the chunk that follows them: in NETSALES both belong to the DEFINE
    // block, and the TABLE request after it has none.
    const std::vector<Case> cases = {
        {"CATEGORY.ZEX",
         {{1,
           "TABLE FILE SALES",
           7,
           {"-* Units sold in each region across the product categories, with a total",
            "-* column at the right and a total line at the bottom."}},
          {1, "TABLE FILE SALES", 5, {"-* The same totals asked for on the sort phrases."}}}},
        {"NETSALES.ZEX",
         {{3,
           "DEFINE FILE SALES",
           6,
           {"-* Net units and their value after returns, worked out for every sale line by",
            "-* a DEFINE FILE block; the block is cleared when the report is done."}},
          {1, "TABLE FILE SALES", 5, {}},
          {3, "DEFINE FILE SALES CLEAR", 2, {}}}},
        {"REGIONS.ZEX",
         {{11,
           "SET LINES = 60",
           1,
           {"-* Units and revenue by region, city and product: a page for each region,",
            "-* a blank line after each city and totals under each region."}},
          {11, "SET PAGE-NUM = ON", 1, {}},
          {1, "TABLE FILE SALES", 11, {}}}},
        {"STYLED.ZEX",
         {{11,
           "SET STYLESHEET = SALES",
           1,
           {"-* Units sold by region under the style sheet SALES.STY: styled in the",
            "-* workbench's report window, in PostScript when printed offline."}},
          {1, "TABLE FILE SALES", 7, {}}}},
        {"PAYROLL.ZEX",
         {{3,
           "DEFINE FILE EMPLOYEE",
           4,
           {"-* Pay of each employee by department, with the commission and overtime of",
            "-* each month worked out by a DEFINE FILE block (the monthly pay above a",
            "-* twelfth of the yearly salary), and department totals."}},
          {1, "TABLE FILE EMPLOYEE", 10, {}},
          {1,
           "TABLE FILE EMPLOYEE",
           5,
           {"-* Each employee's yearly salary beside the salary range of the job's grade,",
            "-* which the cross-reference to JOBS brings."}},
          {3, "DEFINE FILE EMPLOYEE CLEAR", 2, {}}}},
        {"MARGINS.ZEX",
         {{1,
           "TABLE FILE PRODUCTS",
           10,
           {"-* Products with their margin worked out in the report, and a closing note."}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CWORDPAIRSPARSER parser(QStringLiteral(ZOLVA_EXAMPLES "/") + c.file, INITIAL_KEYS, TERMINAL_KEYS);
        // The list is dereferenced on the next line, so a null one must end the test here.
        ASSERT_NE(parser.GETCHUNKLIST(), nullptr);
        expectChunks(*parser.GETCHUNKLIST(), c.chunks);
    }
}

TEST(FileChunks, EveryKindLineEndsAndEndOfFileByte)
{
    const QString path = QStringLiteral(ZOLVA_FIXTURES "/engineif/chunk_kinds.zex");
    CWORDPAIRSPARSER parser(path);
    ASSERT_NE(parser.GETCHUNKLIST(), nullptr);
    CPARSERFILECHUNKLIST& list = *parser.GETCHUNKLIST();
    // A blank line ahead of a chunk is kept among its comments: the JOIN has three, the empty
    // line, the comment and the indented one with its blanks. The same word can open chunks of
    // different length: LET alone runs over three lines, LET NET = NET_UNITS is complete in one.
    expectChunks(
        list, {
                  {11, "SET PAGE-NUM OFF", 1, {}},
                  {10, "JOIN PROD IN SALES TO PROD_CODE IN PRODUCTS AS J1", 1, {"", "-* the orders", "  -* indented"}},
                  {1, "TABLE FILE SALES", 4, {}},  // a "-*" line inside stays, RUN ends it
                  {5, "GRAPH FILE SALES", 3, {}},  // "end" in lower case ends it
                  {8, "-WINFORM ORDERS IN ORDFORM", 1, {}},
                  {9, "FILEDEF OUT DISK out.dat", 1, {}},
                  {12, "USE", 3, {}},
                  {13, "LET", 3, {}},
                  {13, "LET NET = NET_UNITS", 1, {}},
                  {14, "EX NESTED", 1, {}},
                  {15, "-INCLUDE OTHER", 1, {}},
                  {16, "LINK HOSTA", 1, {}},
                  {22, "SCRIPT LOGON", 1, {}},
                  {17, "-TYPE hello", 1, {}},
                  {17, "-RUN", 1, {}},
                  {3, "DEFINE FILE SALES CLEAR", 2, {}},         // with the END after it, a lone CR between
                  {1, "TABLE FILE SALES", 2, {"-* after all"}},  // unended: runs to the end
              });
    // The kinds and counts above say nothing of line ends, so the chunks put together again are
    // compared with the file's bytes.
    EXPECT_EQ(list.text(), readAll(path));
    // Parsing, walking the list and asking for its text must not mark it as changed.
    EXPECT_FALSE(list.GETDIRTYSTATE());
}

TEST(FileChunks, EverySampleAndFixtureIsWrittenBackByteForByte)
{
    QStringList paths;
    for (const QString& name : QDir(QStringLiteral(ZOLVA_EXAMPLES)).entryList({"*.ZEX"}, QDir::Files))
        paths << QStringLiteral(ZOLVA_EXAMPLES "/") + name;
    // A wrong folder would give an empty list, and the loop below would pass without having read
    // one sample.
    ASSERT_GE(paths.size(), 9);
    paths << QStringLiteral(ZOLVA_FIXTURES "/engineif/chunk_kinds.zex");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Made here: no last line end, comments only, an empty file, an unended block.
    const std::vector<QByteArray> made = {
        "SET A = 1", "-* only\n-* comments",    "", "TABLE FILE X\nPRINT Y\n\n", "\r\n\r\r\n",
        "\x1a",      "DEFINE FILE X CLEAR\nEND"};
    for (std::size_t i = 0; i < made.size(); ++i) {
        const QString path = dir.filePath(QString::number(i) + ".zex");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(made[i]);
        // Closed here so that no bytes are left in the buffer when the parser opens the file by
        // its path.
        file.close();
        paths << path;
    }
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        CWORDPAIRSPARSER parser(path);
        ASSERT_NE(parser.GETCHUNKLIST(), nullptr);
        EXPECT_EQ(parser.GETCHUNKLIST()->text(), readAll(path));
        // One name serves every round, so WRITEFILE has to replace the copy before it; a tail left
        // from a longer one would show in the comparison.
        const QString copy = dir.filePath("copy.zex");
        QString why;
        ASSERT_TRUE(parser.GETCHUNKLIST()->WRITEFILE(copy, why)) << why.toStdString();
        EXPECT_EQ(readAll(copy), readAll(path));
    }
}

TEST(FileChunks, AFileThatCannotBeReadGivesNoList)
{
    CWORDPAIRSPARSER missing(QStringLiteral(ZOLVA_FIXTURES "/engineif/no such file.zex"));
    EXPECT_EQ(missing.GETCHUNKLIST(), nullptr);
    EXPECT_FALSE(missing.error().isEmpty());
    // A folder exists but has no bytes to read, so existing is not enough to get a list.
    CWORDPAIRSPARSER directory(QStringLiteral(ZOLVA_FIXTURES));
    EXPECT_EQ(directory.GETCHUNKLIST(), nullptr);
}

TEST(FileChunks, ListOperationsAndParsedLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("p.zex");
    {
        // The end of this block closes the file, which puts the bytes on disk before the parser
        // reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // CR LF between the lines and nothing after the last one: the bytes expected further down
        // depend on both.
        file.write("SET A = 1\r\nSET B = 2\r\nSET C = 3");
    }
    CWORDPAIRSPARSER parser(path);
    CPARSERFILECHUNKLIST& list = *parser.GETCHUNKLIST();
    ASSERT_EQ(list.GETCOUNT(), 3);
    // Joins each chunk's lines with '|', so that one chunk of three lines can be told from three
    // chunks.
    const auto firstLines = [&] {
        QStringList lines;
        for (int i = 0; i < list.GETCOUNT(); ++i)
            lines << list.GETCHUNKAT(i)->GETCSTRINGARRAYPOINTER()->join('|');
        return lines;
    };

    // New chunks stand at the position asked for; AFTER at the count appends.
    CFILECHUNK* before = list.INSERTNEWBEFORE(1);
    EXPECT_EQ(before->GETTYPE(), chunkkind::Other);
    EXPECT_EQ(*before->GETCSTRINGARRAYPOINTER(), QStringList{QString()});
    (*before->GETCSTRINGARRAYPOINTER())[0] = "SET NEW = 1";
    EXPECT_TRUE(list.GETDIRTYSTATE());
    // The count is 4 here, so the new chunk gets index 4; its one empty line is the last "" of the
    // expected list.
    list.INSERTNEWAFTER(list.GETCOUNT());
    EXPECT_EQ(firstLines(), QStringList({"SET A = 1", "SET NEW = 1", "SET B = 2", "SET C = 3", ""}));
    // Takes the empty chunk off again, while 99 lies past the end and removes nothing: four chunks
    // are left for PARSE to add to.
    list.DELETEAT(4);
    list.DELETEAT(99);
    // Cleared so that the later check shows a change made from here on, not the insertions above.
    list.SETDIRTYSTATE(false);

    // Lines parsed (comments then text, as a tool gives them back) replace a chunk.
    const QStringList comments = {"-* new request"};
    const QStringList text = {"TABLE FILE SALES", "PRINT UNITS", "END", "SET D = 4"};
    // The parsed chunks are appended: four become six, with the TABLE request at 4 and SET D at 5.
    parser.PARSE(comments, &text);
    ASSERT_EQ(list.GETCOUNT(), 6);
    EXPECT_EQ(list.GETCHUNKAT(4)->GETTYPE(), chunkkind::Table);
    EXPECT_EQ(*list.GETCHUNKAT(4)->GETCSTRINGCOMMENTARRAYPOINTER(), comments);
    // 4 is the first parsed chunk, 6 the count and 1 the chunk they replace: A, NEW, B, C, TABLE,
    // D becomes A, TABLE, D, B, C.
    list.MERGETAIL(4, 6, 1);
    list.MERGETAIL(0, 9, 1);  // out of range: nothing
    EXPECT_EQ(firstLines(),
              QStringList({"SET A = 1", "TABLE FILE SALES|PRINT UNITS|END", "SET D = 4", "SET B = 2", "SET C = 3"}));
    EXPECT_TRUE(list.GETDIRTYSTATE());
    // New lines take the file's line end; the last line keeps having none.
    EXPECT_EQ(list.text(), QByteArray("SET A = 1\r\n-* new request\r\nTABLE FILE SALES\r\nPRINT UNITS\r\nEND\r\n"
                                      "SET D = 4\r\nSET B = 2\r\nSET C = 3"));

    // A line added after the file's last line gives that line an end, and has one of its own.
    list.GETCHUNKAT(4)->GETCSTRINGARRAYPOINTER()->append("SET E = 5");
    EXPECT_TRUE(list.text().endsWith("SET C = 3\r\nSET E = 5\r\n"));

    // Comment changes.
    CFILECHUNK* request = list.GETCHUNKAT(1);
    EXPECT_FALSE(request->ISCOMMENTCHANGED(comments));
    EXPECT_TRUE(request->ISCOMMENTCHANGED({"-* other"}));
    // The new list replaces the old one as a whole; nothing of the former comment stays.
    request->SAVECOMMENTCHANGES({"-* other", "-* more"});
    EXPECT_EQ(*request->GETCSTRINGCOMMENTARRAYPOINTER(), QStringList({"-* other", "-* more"}));
    EXPECT_FALSE(request->GETBUSYFLAG());
    request->SETBUSYFLAG(true);
    EXPECT_TRUE(request->GETBUSYFLAG());
}

TEST(FileChunks, RandomLineSoupNeverBreaksTheWriteBack)
{
    // Lines made of the words that matter, blanks, comment marks, bytes of every value and
    // line ends of every kind: whatever the cut, the chunks give the bytes back.
    const std::vector<QByteArray> pieces = {"TABLE",    "FILE",     "GRAPH",    "DEFINE", "CLEAR",
                                            "END",      "RUN",      "USE",      "LET",    "SET",
                                            "-*",       "-WINFORM", "-INCLUDE", "EX",     "JOIN",
                                            "LINK",     "SCRIPT",   "x",        " ",      "\t",
                                            "\n",       "\r",       "\r\n",     "\x1a",   QByteArray(1, '\0'),
                                            "\xff\x80", "-",        "*",        "end"};
    // The fixed seed gives the same rounds on each run, so a round named in a failure can be
    // repeated. The standard fixes this generator's sequence, and the plain remainders avoid the
    // distributions, whose results may differ between libraries.
    std::mt19937 random(20260101);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        // 0 to 59 pieces, so a round may also parse no bytes at all.
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        CWORDPAIRSPARSER parser;
        // New in each round, since parseBytes fills the list handed to it and the comparison needs
        // this round's chunks alone.
        CPARSERFILECHUNKLIST list;
        parser.parseBytes(bytes, list);
        // Compared before the operations below, which change the chunks and so the text.
        ASSERT_EQ(list.text(), bytes) << "round " << round;
        // Operations at any position are safe.
        const int at = static_cast<int>(random() % 5) - 1;
        list.MERGETAIL(at, at + 2, at + 3);
        list.DELETEAT(at);
        list.INSERTNEWBEFORE(at);
        // The walk must start at the first chunk of the changed list, wherever the iterator stood
        // before.
        list.RESETITERATOR();
        while (CFILECHUNK* chunk = list.GETNEXTCHUNK())
            EXPECT_GE(chunk->GETTYPE(), 1);
        // Split at LF only, so the lines may still hold CRs and zero bytes. There is no result to
        // compare: the call has to return.
        parser.PARSE(QString::fromLatin1(bytes).split('\n'));
    }
}
