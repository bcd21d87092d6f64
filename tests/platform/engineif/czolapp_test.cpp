// Application files: the text format read back exactly, damaged files refused with the
// line and what was expected, and an application created, edited, saved, reopened,
// searched and archived; folder listings along search paths.
#include "tests/platform/engine/scoped_variable.h"
#include "platform/engineif/czolapp.h"

#include "platform/ui/message_box.h"
#include "test_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

using namespace zolva;
using namespace zolva::engineif;

namespace {

using zolva::engine::testing::ScopedVariable;

// A Windows directory of its own (the application folder) and the boxes shown.
class CzolappTest : public ::testing::Test {
protected:
    // Gives each test an empty Windows directory inside its own temporary folder, so application
    // files named without a folder land there. Message boxes are recorded and answered with OK, so
    // no test stops to wait for a user.
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        QDir(root_.path()).mkpath(QStringLiteral("win"));
        windir_.emplace("ZOLVA_WINDIR", root_.filePath(QStringLiteral("win")).toStdString());
        oldHandler_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            boxes_.push_back(request);
            return ui::IDOK;
        });
    }
    // The handler set in SetUp captures this fixture, so the former one has to be back before the
    // fixture is destroyed.
    void TearDown() override { ui::setMessageBoxHandler(oldHandler_); }

    // Creates the folder under the test's root if needed and returns its path without a final
    // slash, so callers add "/name" themselves.
    QString folder(const QString& name) const
    {
        QDir(root_.path()).mkpath(name);
        return root_.filePath(name);
    }
    // The bytes are flushed and the file closed when the local QFile goes out of scope, so the
    // code under test can read the file as soon as this returns. A failed ASSERT here leaves only
    // this helper, not the calling test.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file. Tests that
    // must tell the two apart check for existence separately.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Ends with a slash, unlike folder(), because the result is compared directly with GETQSNPATH
    // and has file names appended to it.
    QString qsnFolder() const { return root_.filePath(QStringLiteral("win")) + u'/'; }

    QTemporaryDir root_;
    // Optional because the variable can be set only once SetUp has made the folder. It is declared
    // after root_, so it is destroyed before the temporary folder is removed.
    std::optional<ScopedVariable> windir_;
    std::vector<ui::MessageBoxRequest> boxes_;
    ui::MessageBoxHandler oldHandler_;
};

TEST(ApplicationFileFormatTest, EveryTextReadsBackExactly)
{
    ApplicationFileContent content;
    // Holds what a line-based quoted format could lose: leading spaces, double quotes, a
    // backslash, a tab and line ends inside the value. The values below add semicolons, trailing
    // spaces and an accented letter.
    content.comment = QStringLiteral("  Sales \"figures\"\nby region\\quarter\t\r\n");
    content.zolvaOrigin = QStringLiteral("C:\\ZOLVA;/opt/zolva/lib");
    content.taskOrigin = QStringLiteral("procs; more procs ");
    // A null string is written as an empty value and reads back as an empty one. Qt compares null
    // and empty strings as equal, so the comparison of the whole content still holds.
    content.dataOrigin = QString();
    content.taskMask = QStringLiteral("*.ZEX");
    content.tasks = {QStringLiteral("SALES.ZEX"), QStringLiteral("Régions.zex"), QStringLiteral(" padded ")};
    content.data = {QStringLiteral("SALES.MAS")};
    // The text must have 12 line feeds: one for the header, six for the keyed values, three for
    // the tasks, one for the data file and one for END. The line feeds inside the comment must
    // therefore be written as escapes, or the count would be higher.
    const QString text = formatApplicationFile(content);
    const ApplicationFileParse parse = parseApplicationFile(text);
    ASSERT_TRUE(parse.content.has_value()) << parse.error.toStdString();
    EXPECT_EQ(*parse.content, content);
    // One line per item, so that two versions compare line by line.
    EXPECT_EQ(text.count(u'\n'), 1 + 6 + 3 + 1 + 1);
    EXPECT_TRUE(text.contains(QStringLiteral("\nTASK \"SALES.ZEX\"\n")));
}

TEST(ApplicationFileFormatTest, DamagedTextsAreRefusedWithTheLineAndWhatWasExpected)
{
    // The smallest text with an entry in both lists. By index, 0 is the header, 1 to 6 are the
    // keyed lines, 7 is the TASK line, 8 the DATA line and 9 is END.
    const QString good = formatApplicationFile([] {
        ApplicationFileContent content;
        content.tasks = {QStringLiteral("A.ZEX")};
        content.data = {QStringLiteral("A.MAS")};
        return content;
    }());
    // The text ends with a line feed, so the split leaves an empty last piece at index 10. Joining
    // the pieces again restores that final line feed.
    const QStringList lines = good.split(u'\n');
    const auto with = [&lines](int index, const QString& replacement) {
        QStringList changed = lines;
        changed[index] = replacement;
        return changed.join(u'\n');
    };
    const auto swapped = [&lines](int a, int b) {
        QStringList changed = lines;
        changed.swapItemsAt(a, b);
        return changed.join(u'\n');
    };
    struct Case {
        const char* what;
        QString text;
        const char* error;
    };
    const Case cases[] = {
        {"empty file", QString(), "line 1: expected \"ZOLVA APPLICATION 1\""},
        {"other header", with(0, QStringLiteral("ZOLVA APPLICATION 2")), "line 1: expected \"ZOLVA APPLICATION 1\""},
        {"key out of order", with(2, QStringLiteral("ZOLEX \"\"")), "line 3: expected ZOLPATH"},
        {"unquoted value", with(1, QStringLiteral("COMMENT plain")), "line 2: expected a text in double quotes"},
        {"open quote", with(1, QStringLiteral("COMMENT \"no end")), "line 2: expected the closing double quote"},
        {"unknown escape", with(1, QStringLiteral("COMMENT \"a\\qb\"")), "line 2: expected one of"},
        {"text after quote", with(1, QStringLiteral("COMMENT \"a\" b")), "line 2: expected the end of the line"},
        {"unknown line in lists", with(7, QStringLiteral("PROC \"A.ZEX\"")), "line 8: expected TASK"},
        {"procedure after data", swapped(7, 8), "line 9: expected DATA \"...\" or END"},
        {"empty name", with(7, QStringLiteral("TASK \"\"")), "line 8: expected a name that is not empty"},
        {"cut short", lines.mid(0, 5).join(u'\n'), "line 6: expected TASKMASK \"...\" (the file ends early)"},
        {"no END", lines.mid(0, 9).join(u'\n'), "line 10: expected END (the file ends early)"},
        {"after END", good + QStringLiteral("TASK \"C.ZEX\"\n"), "line 11: expected nothing after END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ApplicationFileParse parse = parseApplicationFile(c.text);
        EXPECT_FALSE(parse.content.has_value());
        // Only the start of the message is compared, so an expected text may stop before the
        // details, as "expected one of" does for the unknown escape.
        EXPECT_TRUE(parse.error.startsWith(QString::fromUtf8(c.error))) << parse.error.toStdString();
    }
    // The undamaged text has to parse, or the refusals above would prove nothing about the damage.
    EXPECT_TRUE(parseApplicationFile(good).content.has_value());
    // Line ends written by another system read the same.
    EXPECT_TRUE(parseApplicationFile(QString(good).replace(u'\n', QStringLiteral("\r\n"))).content.has_value());
}

TEST_F(CzolappTest, AnApplicationIsCreatedEditedSavedAndReopened)
{
    CZOLAPP created;
    // NEWSAVE returns 0 on success, whereas SAVE returns 1, so the two checks must not be written
    // alike.
    ASSERT_EQ(created.NEWSAVE(QStringLiteral("Sales")), 0) << created.error().toStdString();
    EXPECT_EQ(created.GETFILENAME(), qsnFolder() + QStringLiteral("Sales.QSN"));
    // Differs from the first name in case and already has its extension, yet it must count as the
    // same file: names are compared without case, and ".QSN" is added only where it is absent.
    EXPECT_NE(CZOLAPP().NEWSAVE(QStringLiteral("SALES.qsn")), 0) << "a second application of that name";

    {
        // Opened by its name in any case, without the extension.
        CZOLAPP app(QStringLiteral("SALES"), 1);
        ASSERT_EQ(app.ISVALID(), 1) << app.error().toStdString();
        EXPECT_EQ(app.GETFIRSTTASK(nullptr), 0);
        EXPECT_EQ(app.ADDTASK(QStringLiteral("REGIONS.ZEX")), 1);
        EXPECT_EQ(app.ADDTASK(QStringLiteral("regions.zex")), 0) << "already listed";
        EXPECT_EQ(app.ADDTASK(QStringLiteral("  ")), 0);
        // Index 0 puts the entry first. The two calls below use indexes outside the list, 99 and
        // -1, and both append, which gives PAYROLL, REGIONS, PRICES, MARGINS.
        EXPECT_EQ(app.INSERTTASKAT(0, QStringLiteral("PAYROLL.ZEX")), 1);
        EXPECT_EQ(app.INSERTTASKAT(99, QStringLiteral("PRICES.ZEX")), 1);
        EXPECT_EQ(app.INSERTTASKAT(-1, QStringLiteral("MARGINS.ZEX")), 1);
        // Removes PRICES, the third of four entries. Three remain, so index 3 on the next line is
        // just past the end and nothing is deleted.
        EXPECT_EQ(app.DELETETASKAT(2), 1);
        EXPECT_EQ(app.DELETETASKAT(3), 0);
        EXPECT_EQ(app.ADDDATA(QStringLiteral("SALES.MAS")), 1);
        // JOBS goes in front of SALES, so the deletion at index 1 takes SALES and leaves JOBS
        // alone in the list.
        EXPECT_EQ(app.INSERTDATAAT(0, QStringLiteral("JOBS.MAS")), 1);
        EXPECT_EQ(app.DELETEDATAAT(1), 1);
        // Longer than the limit on purpose: after reopening, the comment must hold exactly
        // kApplicationCommentLimit characters.
        app.SETCOMMENT(QString(300, u'c'));
        app.SETRESOLVEDTASKORIGIN(QStringLiteral("procs"));
        app.SETRESOLVEDDATAORIGIN(QStringLiteral("data"));
        app.SETRESOLVEDZOLVAORIGIN(QStringLiteral("common"));
        ASSERT_EQ(app.SAVE(), 1) << app.error().toStdString();
    }

    // Opened by full path and in lower case although the file was created as "Sales.QSN", so the
    // case of a full path does not count either.
    CZOLAPP reopened(qsnFolder() + QStringLiteral("sales.qsn"), 1);
    ASSERT_EQ(reopened.ISVALID(), 1);
    QStringList tasks;
    QStringList data;
    EXPECT_EQ(reopened.GETTASKLIST(tasks), 3);
    EXPECT_EQ(tasks, (QStringList{"PAYROLL.ZEX", "REGIONS.ZEX", "MARGINS.ZEX"}));
    EXPECT_EQ(reopened.GETDATALIST(data), 1);
    EXPECT_EQ(data, QStringList{"JOBS.MAS"});
    QString first;
    EXPECT_EQ(reopened.GETFIRSTTASK(&first), 1);
    EXPECT_EQ(first, QStringLiteral("PAYROLL.ZEX"));
    EXPECT_EQ(reopened.GETCOMMENT(), QString(kApplicationCommentLimit, u'c'));
    QString origin;
    reopened.GETRESOLVEDTASKORIGIN(origin);
    EXPECT_EQ(origin, QStringLiteral("procs"));
    reopened.GETRESOLVEDZOLVAORIGIN(origin);
    EXPECT_EQ(origin, QStringLiteral("common"));
    EXPECT_TRUE(boxes_.empty());

    // Save As: the object then stands for the new file.
    reopened.SETTASKLIST({QStringLiteral("A.ZEX"), QString(), QStringLiteral("B.ZEX"), QStringLiteral("C.ZEX")}, 3);
    ASSERT_EQ(reopened.SAVE(QStringLiteral("COPY")), 1);
    EXPECT_EQ(reopened.GETFILENAME(), qsnFolder() + QStringLiteral("COPY.QSN"));
    // The count of 3 passed to SETTASKLIST covers A.ZEX, the empty name and B.ZEX. The empty name
    // is dropped and C.ZEX lies beyond the count, so two tasks are saved. The next line shows that
    // SALES keeps its three.
    EXPECT_EQ(CZOLAPP(QStringLiteral("COPY"), 1).GETTASKCOUNT(), 2);
    EXPECT_EQ(CZOLAPP(QStringLiteral("SALES"), 1).GETTASKCOUNT(), 3);
}

TEST_F(CzolappTest, NamesAreFoundAlongTheSearchPathsWithoutRegardToCase)
{
    const QString procs = folder(QStringLiteral("procs"));
    const QString common = folder(QStringLiteral("common"));
    const QString data = folder(QStringLiteral("data"));
    // Sales.zex is in both procs and common, in different case, so the path found tells which
    // folder was searched first.
    write(procs + QStringLiteral("/Sales.zex"), "-* procs\n");
    write(common + QStringLiteral("/SALES.ZEX"), "-* common\n");
    write(common + QStringLiteral("/prices.zex"), "-* common\n");
    write(common + QStringLiteral("/sales.mas"), "FILE=SALES\n");
    write(data + QStringLiteral("/jobs.MAS"), "FILE=JOBS\n");

    CZOLAPP app;
    ASSERT_EQ(app.NEWSAVE(root_.filePath(QStringLiteral("APP.QSN"))), 0);
    // A relative origin is taken from the folder of the application file. APP.QSN is in the root,
    // so "procs" becomes the procs folder made above.
    app.SETRESOLVEDTASKORIGIN(QStringLiteral("procs"));
    // The final semicolon leaves an empty entry, which must add no folder to the search path
    // checked below.
    app.SETRESOLVEDDATAORIGIN(data + QStringLiteral(";"));
    app.SETRESOLVEDZOLVAORIGIN(QStringLiteral("common"));

    struct Case {
        const char* name;
        bool task;
        QString expected;
    };
    // Tasks are looked for in procs and then common, data files in data and then common. JOBS.MAS
    // is only in data, so it is found as a data file but not as a task. The path returned has the
    // spelling on disk, not the spelling asked for.
    const Case cases[] = {
        {"SALES.ZEX", true, procs + QStringLiteral("/Sales.zex")},  // the first folder wins
        {"Prices.Zex", true, common + QStringLiteral("/prices.zex")},
        {"MISSING.ZEX", true, QString()},
        {"JOBS.MAS", false, data + QStringLiteral("/jobs.MAS")},
        {"SALES.MAS", false, common + QStringLiteral("/sales.mas")},
        {"SALES.MAS", true, common + QStringLiteral("/sales.mas")},  // ZOLPATH serves both kinds
        {"JOBS.MAS", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts out filled, so the cases that find nothing show that the call empties the result
        // and does not leave it alone.
        QString found = QStringLiteral("left over");
        if (c.task)
            app.GETFQTASKNAME(QString::fromLatin1(c.name), found);
        else
            app.GETFQDATANAME(QString::fromLatin1(c.name), found);
        EXPECT_EQ(found, c.expected);
    }

    QString path;
    app.GETTASKSEARCHPATH(path);
    EXPECT_EQ(path, procs + u';' + common);
    app.GETDATASEARCHPATH(path);
    EXPECT_EQ(path, data + u';' + common);
    // Files are written to the first folder of the search path, returned with a final slash so
    // that a name can be appended.
    app.GETTASKWRITEPATH(path);
    EXPECT_EQ(path, procs + u'/');
    app.GETDATAWRITEPATH(path);
    EXPECT_EQ(path, data + u'/');

    QStringList visible;
    // With both flags at 1 the list holds full paths; with both at 0, below, it holds bare names.
    // The SALES.ZEX in common is hidden by the one in procs, so "*.ZEX" gives two names and not
    // three.
    EXPECT_EQ(app.GETNEWVISIBLETASKLIST(visible, QStringLiteral("sales.zex"), 1, 1), 1);
    EXPECT_EQ(visible, QStringList{procs + QStringLiteral("/Sales.zex")});
    EXPECT_EQ(app.GETNEWVISIBLETASKLIST(visible, QStringLiteral("*.ZEX"), 0, 0), 2);
    EXPECT_EQ(visible, (QStringList{"Sales.zex", "prices.zex"}));

    // With no origins, the application's own folder is the search path.
    CZOLAPP bare;
    // NEWSAVE adds the extension and makes procs the application's own folder, which then serves
    // for both searching and writing.
    ASSERT_EQ(bare.NEWSAVE(procs + QStringLiteral("/BARE")), 0);
    bare.GETFQTASKNAME(QStringLiteral("sales.ZEX"), path);
    EXPECT_EQ(path, procs + QStringLiteral("/Sales.zex"));
    bare.GETDATAWRITEPATH(path);
    EXPECT_EQ(path, procs + u'/');
}

TEST_F(CzolappTest, ADamagedFileIsRefusedAndNeverWrittenOver)
{
    const QString path = qsnFolder() + QStringLiteral("BROKEN.QSN");
    const QByteArray damaged = "ZOLVA APPLICATION 1\nCOMMENT \"fine\"\nZOLPATH oops\n";
    write(path, damaged);

    CZOLAPP app(QStringLiteral("broken"), 1);
    EXPECT_EQ(app.ISVALID(), 0);
    EXPECT_TRUE(app.error().contains(QStringLiteral("line 3: expected a text in double quotes after ZOLPATH")))
        << app.error().toStdString();
    // The box appears on opening, and it gives both the path and the line so that the user can
    // find the damage.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains(path));
    EXPECT_TRUE(boxes_[0].text.contains(QStringLiteral("line 3")));

    // The list in memory still accepts a task, but SAVE must refuse. Otherwise a nearly empty
    // application would replace a file that could still be repaired by hand.
    EXPECT_EQ(app.ADDTASK(QStringLiteral("NEW.ZEX")), 1);
    EXPECT_EQ(app.SAVE(), 0);
    EXPECT_EQ(read(path), damaged);

    // A missing file is simply not valid, with no box.
    CZOLAPP missing(QStringLiteral("NOSUCH"), 1);
    EXPECT_EQ(missing.ISVALID(), 0);
    EXPECT_EQ(boxes_.size(), 1u);
}

// An application file holds OEM bytes, as the engine's files do: they read as text, name the
// files whose Linux names hold those letters, and a save writes the same bytes back. A text
// with a character OEM lacks is refused, and the file stays as it was.
TEST_F(CzolappTest, OemBytesReadAsTextAndAreWrittenBackUnchanged)
{
    const QByteArray original = read(QStringLiteral(ZOLVA_FIXTURES "/engineif/REGIONS.QSN"));
    // Makes sure the fixture still holds a byte outside ASCII. With plain ASCII the test would
    // pass without exercising the conversion.
    ASSERT_TRUE(original.contains('\x90'));
    const QString path = qsnFolder() + QStringLiteral("REGIONS.QSN");
    write(path, original);
    const QString procs = qsnFolder() + QStringLiteral("procs");
    QDir().mkpath(procs);
    write(procs + QStringLiteral("/RÉGIONS.ZEX"), "-TYPE r\n");

    CZOLAPP app(QStringLiteral("REGIONS"), 1);
    ASSERT_EQ(app.ISVALID(), 1) << app.error().toStdString();
    EXPECT_EQ(app.GETCOMMENT(), QStringLiteral("Ventes par région"));
    QStringList tasks;
    app.GETTASKLIST(tasks);
    EXPECT_EQ(tasks, QStringList{QStringLiteral("RÉGIONS.ZEX")});
    QString found;
    app.GETFQTASKNAME(tasks.front(), found);
    EXPECT_EQ(found, procs + QStringLiteral("/RÉGIONS.ZEX"));
    // Nothing was changed since the file was opened, so reading and writing must cancel out byte
    // for byte.
    ASSERT_EQ(app.SAVE(), 1) << app.error().toStdString();
    EXPECT_EQ(read(path), original);
    // Other line ends read the same.
    for (const char* end : {"\r\n", "\r"}) {
        // QByteArray::replace changes the array in place, so each round works on a copy and starts
        // again from line feeds.
        write(path, QByteArray(original).replace("\n", end));
        EXPECT_EQ(CZOLAPP(QStringLiteral("REGIONS"), 1).GETCOMMENT(), QStringLiteral("Ventes par région")) << end;
    }
    // The loop leaves the file with bare carriage returns. The original bytes have to be back
    // because the last check compares the file with them.
    write(path, original);

    // ADDTASK accepts the name, since the conversion to OEM happens only on saving. The é can be
    // converted but the euro sign cannot, so SAVE refuses and its error shows that character.
    EXPECT_EQ(app.ADDTASK(QStringLiteral("Prévision_€.ZEX")), 1);
    EXPECT_EQ(app.SAVE(), 0);
    EXPECT_TRUE(app.error().contains(QStringLiteral("€"))) << app.error().toStdString();
    EXPECT_EQ(read(path), original);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CzolappTest, AReadOnlyApplicationIsReportedAndKept)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop the superuser";
    CZOLAPP created;
    ASSERT_EQ(created.NEWSAVE(QStringLiteral("LOCKED")), 0);
    const QString path = created.GETFILENAME();
    // The permission is removed before the file is opened, so that the new object can report it
    // through GETREADONLYFLAG.
    QFile::setPermissions(path, QFile::ReadOwner);
    const QByteArray before = read(path);
    CZOLAPP app(path, 1);
    EXPECT_EQ(app.GETREADONLYFLAG(), 1);
    app.ADDTASK(QStringLiteral("A.ZEX"));
    EXPECT_EQ(app.SAVE(), 0);
    EXPECT_EQ(read(path), before);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(CzolappTest, ArchiveTakesAnApplicationOutAndUnarchiveBringsItBack)
{
    CZOLAPP created;
    ASSERT_EQ(created.NEWSAVE(QStringLiteral("STOCK")), 0);
    const QString path = created.GETFILENAME();
    // The single task tells this application from the empty one created later under the same name.
    created.ADDTASK(QStringLiteral("STOCK.ZEX"));
    ASSERT_EQ(created.SAVE(), 1);
    const QByteArray contents = read(path);

    EXPECT_EQ(CZOLAPP().ARCHIVE(path), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The listing covers the whole application folder, so a count of 0 shows that the archived
    // copy does not match "*.qsn" there.
    EXPECT_EQ(CDOSFINDFILE(QStringLiteral("*.qsn"), GETQSNPATH()).COUNT(), 0) << "the archive is not listed";

    EXPECT_EQ(CZOLAPP().UNARCHIVE(path), 1);
    EXPECT_EQ(read(path), contents);
    EXPECT_EQ(CZOLAPP().UNARCHIVE(path), 0) << "nothing is left in the archive";

    // A new file of the same name is not replaced by the archived one.
    EXPECT_EQ(CZOLAPP().ARCHIVE(QStringLiteral("stock.qsn")), 1);
    // Succeeds because archiving freed the name; NEWSAVE would otherwise refuse an application
    // that already exists.
    ASSERT_EQ(CZOLAPP().NEWSAVE(QStringLiteral("STOCK")), 0);
    CZOLAPP refused;
    EXPECT_EQ(refused.UNARCHIVE(path), 0);
    EXPECT_FALSE(refused.error().isEmpty());
    // The new file has no tasks and the archived one had one, so a count of 0 proves that the new
    // file was left in place.
    EXPECT_EQ(CZOLAPP(path, 1).GETTASKCOUNT(), 0);
    EXPECT_EQ(CZOLAPP().ARCHIVE(QStringLiteral("NOSUCH")), 0);
}

TEST_F(CzolappTest, FolderListingsFollowTheFoldersInOrder)
{
    const QString one = folder(QStringLiteral("one"));
    const QString two = folder(QStringLiteral("two"));
    write(one + QStringLiteral("/b.qsn"), "12345");
    write(one + QStringLiteral("/A.QSN"), "1");
    write(two + QStringLiteral("/a.qsn"), "hidden by one/A.QSN");
    write(two + QStringLiteral("/c.QSN"), "");
    write(two + QStringLiteral("/notes.txt"), "");

    // Five files are in the two folders. notes.txt does not match the pattern, and a.qsn in two is
    // hidden by A.QSN in one, which leaves three.
    CDOSFINDFILE find(QStringLiteral("*.qsn"), one + u';' + two);
    EXPECT_EQ(find.COUNT(), 3);
    QString name;
    find.NAME(name);
    EXPECT_TRUE(name.isEmpty()) << "no current file before NEXT";
    QStringList seen;
    // NEXT both stores the name and returns it, and an empty return ends the listing. Names come
    // sorted within a folder, and the folders come in the order given.
    while (!find.NEXT(name).isEmpty())
        seen << name;
    EXPECT_EQ(seen, (QStringList{"A.QSN", "b.qsn", "c.QSN"}));
    EXPECT_TRUE(find.NEXT().isEmpty());
    EXPECT_EQ(find.FQNAME(QStringLiteral("B.QSN")), one + QStringLiteral("/b.qsn"));
    // The size is the byte count as text: "12345" was written, hence "5".
    EXPECT_EQ(find.FILESIZE(QStringLiteral("b.qsn")), QStringLiteral("5"));
    EXPECT_EQ(find.FILEDATE(QStringLiteral("b.qsn")).size(), 10);
    EXPECT_EQ(find.FILETIME(QStringLiteral("b.qsn")).size(), 5);
    EXPECT_TRUE(find.FQNAME(QStringLiteral("notes.txt")).isEmpty());

    QString found;
    FINDFILE(QStringLiteral("NOTES.TXT"), found, two);
    EXPECT_EQ(found, two + QStringLiteral("/notes.txt"));
    FINDFILE(QStringLiteral("c.qsn"), found, one + u';' + two);
    EXPECT_EQ(found, two + QStringLiteral("/c.QSN"));
    FINDFILE(QStringLiteral("none.txt"), found, one);
    EXPECT_TRUE(found.isEmpty());
}

// A name is found whatever the case of its ASCII letters; other letters are compared as they
// are, as the file names of the folders are.
TEST_F(CzolappTest, FolderListingsFindEachNameWithoutRegardToCase)
{
    const QString one = folder(QStringLiteral("one"));
    const QString two = folder(QStringLiteral("two"));
    write(one + QStringLiteral("/Sales.qsn"), "1");
    // These two names differ only in the case of an accented letter, so they must stay two
    // separate entries. Their sizes of 2 and 3 bytes show which one a lookup reached.
    write(one + QString::fromUtf8("/caf\u00e9.qsn"), "22");
    write(one + QString::fromUtf8("/CAF\u00c9.qsn"), "333");
    write(two + QStringLiteral("/SALES.qsn"), "hidden by one/Sales.qsn");
    write(two + QStringLiteral("/Extra.QSN"), "55555");

    CDOSFINDFILE find(QStringLiteral("*.qsn"), one + u';' + two);
    EXPECT_EQ(find.COUNT(), 4);
    struct Case {
        QString name;
        QString path;  // empty: none
        QString size;  // the FILESIZE text
    };
    // In the third case "Caf" and ".QSN" match without regard to case, but the lower-case accented
    // letter matches only itself, so the 2-byte file is found. A missing extension or a trailing
    // space makes a different name.
    const Case cases[] = {
        {QStringLiteral("SALES.QSN"), one + QStringLiteral("/Sales.qsn"), QStringLiteral("1")},
        {QStringLiteral("sales.qsn"), one + QStringLiteral("/Sales.qsn"), QStringLiteral("1")},
        {QString::fromUtf8("Caf\u00e9.QSN"), one + QString::fromUtf8("/caf\u00e9.qsn"), QStringLiteral("2")},
        {QString::fromUtf8("caf\u00c9.qsn"), one + QString::fromUtf8("/CAF\u00c9.qsn"), QStringLiteral("3")},
        {QStringLiteral("extra.qsn"), two + QStringLiteral("/Extra.QSN"), QStringLiteral("5")},
        {QStringLiteral("Sales"), {}, {}},
        {QStringLiteral("SALES.QSN "), {}, {}},
        {QStringLiteral("notthere.qsn"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(find.FQNAME(c.name), c.path);
        EXPECT_EQ(find.FILESIZE(c.name), c.size);
        // Date and time are empty exactly when the path is, so a name that is not found gives no
        // made-up values.
        EXPECT_EQ(find.FILEDATE(c.name).isEmpty(), c.path.isEmpty());
        EXPECT_EQ(find.FILETIME(c.name).isEmpty(), c.path.isEmpty());
    }
}

TEST_F(CzolappTest, TheApplicationFolderIsTheSettingOrTheWindowsDirectory)
{
    EXPECT_EQ(GETQSNPATH(), qsnFolder());
    const QString apps = folder(QStringLiteral("apps"));
    // The setting is written without a final slash, and GETQSNPATH adds one. The folder was
    // already asked for once above, so the new setting must take effect without a restart.
    write(qsnFolder() + QStringLiteral("ZAVIZE.INI"), ("[Shell]\nQSNPath=" + apps + "\n").toUtf8());
    EXPECT_EQ(GETQSNPATH(), apps + u'/');
    CZOLAPP app;
    ASSERT_EQ(app.NEWSAVE(QStringLiteral("NEWAPP")), 0);
    EXPECT_EQ(app.GETFILENAME(), apps + QStringLiteral("/NEWAPP.QSN"));
}

}  // namespace
