// Tests of the session store: the file "zolshell.ses" beside ZAVIZE.INI, its reading and
// writing, and the blank-history rule.
#include "shell/session_store.h"

#include "shell_test_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using zolva::shell::CSessionStore;
using zolva::shell::historyFileText;
using zolva::shell::historyFromFileText;
using zolva::shell::IsBlankList;

namespace {
// A file that cannot be opened gives an empty array, so a missing file and an empty one look alike
// to the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// The bytes reach the disk when the local QFile is destroyed, so a store made after this call
// reads them all. A failed ASSERT_TRUE leaves only this helper, not the test that called it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
// What a store with nothing in it writes: the header, then a count of 0 for each of lists 1 to 18.
// List 0 has no count in the file.
QByteArray emptySession()
{
    QByteArray text = "ZOLVA SESSION rev 1.0\n";
    for (int i = 0; i < 18; ++i) {
        text += "0\n";
    }
    return text;
}
}  // namespace

TEST(SessionStore, AFreshStartWritesTheHeaderAndEighteenEmptyListsBesideTheIni)
{
    testApp();
    ShellTestPlace place;
    const QString path = place.windowsDir() + "/zolshell.ses";
    {
        // The inner scope matters here and in the tests below: the store saves when it is
        // destroyed, so the file is read only after the brace.
        CSessionStore store(CSessionStore::kDefaultFileName);
        EXPECT_EQ(QString::fromStdString(store.GetFileName()), path);
        for (int id = 0; id < CSessionStore::kListCount; ++id) {
            EXPECT_TRUE(store.GetList(id).isEmpty()) << id;
        }
    }
    const QByteArray text = readAll(path);
    EXPECT_EQ(text, emptySession());
    EXPECT_EQ(text.count('\n'), 19);
    // The bare file name is resolved against the Windows directory, not the current one.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/zolshell.ses"));
    EXPECT_TRUE(place.boxes.empty());
}

TEST(SessionStore, ListsSurviveASaveAndALoad)
{
    testApp();
    ShellTestPlace place;
    const QString longLine80 = QString(80, u'a');
    const QString longLine300 = QString(300, u'b');
    {
        CSessionStore store(CSessionStore::kDefaultFileName);
        // The empty line in the middle must come back as a line of its own, so the saved count is
        // 4, not 3.
        store.GetList(1) = {"TABLE FILE CAR", "", "PRINT MODEL", "END"};
        store.GetList(11) = {longLine80, longLine300, "SET PAGE-NUM OFF"};
        // The ß and é lie outside ASCII and show the conversion in the raw bytes checked last,
        // 0xE1 and 0x82. That check splits its literal after \xe1, because a following e would be
        // read as one more hex digit.
        store.GetList(17) = {QString::fromUtf8("-* Straße, café")};
        // One empty line is not the same as no line: it is saved as a count of 1 and an empty
        // line, where an empty list is a count of 0.
        store.GetList(18) = {""};
        store.GetList(0) = {"never saved"};
    }
    // No call to Load is needed: the constructor reads the file.
    CSessionStore store(CSessionStore::kDefaultFileName);
    EXPECT_EQ(store.GetList(1), QStringList({"TABLE FILE CAR", "", "PRINT MODEL", "END"}));
    // Long lines are read whole: the counts after them stay in step.
    EXPECT_EQ(store.GetList(11), QStringList({longLine80, longLine300, "SET PAGE-NUM OFF"}));
    EXPECT_EQ(store.GetList(17), QStringList({QString::fromUtf8("-* Straße, café")}));
    EXPECT_EQ(store.GetList(18), QStringList({""}));
    EXPECT_TRUE(store.GetList(0).isEmpty());
    EXPECT_TRUE(store.GetList(12).isEmpty());
    // The file holds the lines in the OEM character set.
    EXPECT_TRUE(readAll(QString::fromStdString(store.GetFileName()))
                    .contains("Stra\xe1"
                              "e, caf\x82"));
}

TEST(SessionStore, FilesThatAreNotSessionsOrAreDamaged)
{
    testApp();
    // Lists 1 and 3 are compared because list 2 lies between them: B lands in list 3 only if the
    // count of list 2 was read in step. With "2 lines", A, B, 0, 1, C, the leading 2 takes A and
    // B, the 0 leaves list 2 empty and C goes to list 3.
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList list1;
        QStringList list3;
    } cases[] = {
        {"rev 1.1 is ignored", "ZOLVA SESSION rev 1.1\n1\nA\n1\nB\n", {}, {}},
        {"header in lower case", "zolva session rev 1.0\n1\nA\n", {}, {}},
        {"CR LF line ends", "ZOLVA SESSION rev 1.0\r\n1\r\nA\r\n0\r\n1\r\nB\r\n", {"A"}, {"B"}},
        {"text after a count", "ZOLVA SESSION rev 1.0\n2 lines\nA\nB\n0\n1\nC\n", {"A", "B"}, {"C"}},
        {"a count that is no number stops", "ZOLVA SESSION rev 1.0\n1\nA\nx\n1\nB\n", {"A"}, {}},
        {"cut off", "ZOLVA SESSION rev 1.0\n3\nA\n", {"A"}, {}},
        {"a huge count", "ZOLVA SESSION rev 1.0\n99999999999999999999\nA\n", {}, {}},
        {"empty file", "", {}, {}},
    };
    for (const Case& c : cases) {
        ShellTestPlace place;
        const QString path = place.windowsDir() + "/zolshell.ses";
        // This must come before the store is made, since the constructor does the reading.
        writeAll(path, c.bytes);
        {
            CSessionStore store(CSessionStore::kDefaultFileName);
            EXPECT_EQ(store.GetList(1), c.list1) << c.name;
            EXPECT_EQ(store.GetList(3), c.list3) << c.name;
        }
        // The next save writes a whole session file.
        EXPECT_TRUE(readAll(path).startsWith("ZOLVA SESSION rev 1.0\n")) << c.name;
        EXPECT_TRUE(place.boxes.empty()) << c.name;
    }
}

TEST(SessionStore, LoadRefusesAForeignFileAndChangesNoList)
{
    testApp();
    ShellTestPlace place;
    const QString path = place.windowsDir() + "/zolshell.ses";
    // Made while no file exists, so the foreign file written below is met only by the explicit
    // Load.
    CSessionStore store(CSessionStore::kDefaultFileName);
    store.GetList(5) = {"GRAPH FILE CAR"};
    writeAll(path, "ZOLVA SESSION rev 1.1\n0\n");
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(store.GetList(5), QStringList({"GRAPH FILE CAR"}));
}

TEST(SessionStore, AnUnwritableSessionFileIsSaidAndTheOldFileStaysWhole)
{
    testApp();
    ShellTestPlace place;
    const QString path = place.windowsDir() + "/zolshell.ses";
    const QByteArray old = "ZOLVA SESSION rev 1.0\n1\nOLD\n";
    writeAll(path, old);
    {
        CSessionStore store(CSessionStore::kDefaultFileName);
        ASSERT_EQ(store.GetList(1), QStringList({"OLD"}));
        store.GetList(1) = {"NEW"};
        // A full disk, as root meets it too: no file may grow past a few bytes.
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write
        // fails with an error that Save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = limit;
        // Only the soft limit drops, so it can be raised again without privileges. 8 bytes is less
        // than the 22 of the header line, so no session file fits.
        tiny.rlim_cur = 8;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        const bool saved = store.Save();
        // The limit holds for the whole process, so it is lifted before the checks, and before the
        // store's destructor saves again.
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
        ASSERT_EQ(place.boxes.size(), 1u);
        EXPECT_TRUE(place.boxes[0].text.contains("histories could not be saved")) << place.boxes[0].text.toStdString();
        EXPECT_EQ(readAll(path), old);
        // The failed save leaves no half-written or temporary file beside the old one.
        EXPECT_EQ(QDir(place.windowsDir()).entryList(QDir::Files), QStringList({"zolshell.ses"}));
    }
    // The destructor's save, with the limit lifted, has replaced OLD.
    EXPECT_TRUE(readAll(path).contains("NEW"));
}

// A history is blank when it has no lines or only empty ones, and its file text is then empty. A
// single space already makes it count, and leading empty lines are kept once another line has
// text.
TEST(SessionStore, BlankHistories)
{
    struct Case {
        QStringList lines;
        bool blank;
        std::string text;
    } cases[] = {
        {{}, true, ""},
        {{""}, true, ""},
        {{"", "", ""}, true, ""},
        {{" "}, false, " \n"},
        {{"", "SET PAGE-NUM OFF"}, false, "\nSET PAGE-NUM OFF\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBlankList(c.lines), c.blank) << c.lines.join('|').toStdString();
        EXPECT_EQ(historyFileText(c.lines), c.text) << c.lines.join('|').toStdString();
    }
    EXPECT_EQ(historyFromFileText("A\nB\n"), QStringList({"A", "B"}));
    // The last line needs no newline to be read.
    EXPECT_EQ(historyFromFileText("A\nB"), QStringList({"A", "B"}));
    // Empty text gives no lines rather than one empty line, so {""} written and read back becomes
    // an empty list.
    EXPECT_EQ(historyFromFileText(""), QStringList());
}
