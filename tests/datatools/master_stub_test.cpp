// The new master stub and the text line files the file tool opens and saves: the stub's two
// forms, that an existing file is never replaced, whole lines (long, unterminated, OEM) read back
// as written, and an unreadable file that leaves the lines alone.
#include "tests/support/qt_app.h"
#include "tests/support/scratch_dir.h"

#include "platform/schema/master_file.h"
#include "shell/generated_procedure.h"
#include "shell/tool_launchers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace zolva::datatools {
namespace {

QByteArray bytesOf(const std::filesystem::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

TEST(MasterStub, TheStubHasTheRootNamedAfterTheMasterAndParses)
{
    struct Case {
        const char* name;
        const char* suffix;
        const char* text;
    };
    const Case cases[] = {
        {"CARS", "FIX", "FILENAME=CARS,SUFFIX=FIX\nSEGNAME=CARS,$\n"},
        {"LOG", "COM", "FILENAME=LOG,SUFFIX=COM\nSEGNAME=LOG,$\n"},
        // The plain form is for the exact words: another spelling gets a segment type.
        {"AUTOS", "fix", "FILENAME=AUTOS,SUFFIX=fix\nSEGNAME=AUTOS,SEGTYPE=S1,$\n"},
        {"SALES", "ZOL", "FILENAME=SALES,SUFFIX=ZOL\nSEGNAME=SALES,SEGTYPE=S1,$\n"},
        {"ORA", "SQLORA", "FILENAME=ORA,SUFFIX=SQLORA\nSEGNAME=ORA,SEGTYPE=S1,$\n"},
    };
    zolva::test::ScratchDir dir("stub");
    for (const Case& c : cases) {
        const auto file = dir / (std::string(c.name) + ".MAS");
        QStringList lines{"stale"};
        QString why;
        ASSERT_TRUE(shell::WriteMasterStub(QString::fromStdString(file.string()), QString::fromLatin1(c.name),
                                           QString::fromLatin1(c.suffix), &lines, &why))
            << c.name << why.toStdString();
        EXPECT_EQ(bytesOf(file), QByteArray(c.text)) << c.name;
        EXPECT_EQ(lines.join(u'\n') + u'\n', QString::fromLatin1(c.text)) << c.name;
        // The stub is a master the reader takes: one root segment named after the master.
        schema::CMASTERFILE master(file, 0);
        ASSERT_EQ(master.GETERROR(), 0) << c.name << master.GETPARSEERRORMSG();
        EXPECT_EQ(master.rootSegment()->GETSEGNAME(), c.name);
        EXPECT_EQ(master.GETSUFFIX(), c.suffix);
        // A second stub never replaces the file, nor the lines.
        QStringList kept{"kept"};
        EXPECT_FALSE(shell::WriteMasterStub(QString::fromStdString(file.string()), QStringLiteral("OTHER"),
                                            QStringLiteral("ZOL"), &kept, &why))
            << c.name;
        EXPECT_EQ(kept, QStringList{"kept"}) << c.name;
        EXPECT_EQ(bytesOf(file), QByteArray(c.text)) << c.name;
    }
}

TEST(TextLines, LinesReadBackWholeAsTheyWereWritten)
{
    struct Case {
        const char* name;
        QStringList lines;
    };
    const QString longLine = QStringLiteral("FIELDNAME=") + QString(120, u'X') + QStringLiteral(", , A1, A1, $");
    const Case cases[] = {
        {"three plain lines", {"FILENAME=A,SUFFIX=FIX", "SEGNAME=A,$", "FIELDNAME=F, , A1, A1, $"}},
        {"a line beyond 79 characters", {longLine}},
        {"characters of the OEM set", {QStringLiteral("TITLE='Gr\u00f6\u00dfe \u00c4rger'")}},
        {"blank lines kept", {"A", "", "B"}},
    };
    zolva::test::ScratchDir dir("lines");
    for (const Case& c : cases) {
        const QString file = QString::fromStdString((dir / "T.MAS").string());
        EXPECT_TRUE(shell::WriteTextLines(file, c.lines).isEmpty()) << c.name;
        QStringList read{"stale", "stale", "stale", "stale", "stale"};
        ASSERT_TRUE(shell::ReadTextLines(file, read)) << c.name;
        EXPECT_EQ(read, c.lines) << c.name;
    }
}

TEST(TextLines, AnEmptyFileAnUnterminatedLineAndAnUnreadableFile)
{
    zolva::test::ScratchDir dir("lines");
    struct Case {
        const char* name;
        const char* bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"unterminated last line", "A\nB", {"A", "B"}},
        {"CR LF ends", "A\r\nB\r\n", {"A", "B"}},
    };
    for (const Case& c : cases) {
        const auto file = dir.write("F.TXT", c.bytes);
        QStringList read{"stale"};
        ASSERT_TRUE(shell::ReadTextLines(QString::fromStdString(file.string()), read)) << c.name;
        EXPECT_EQ(read, c.lines) << c.name;
    }
    QStringList untouched{"kept"};
    EXPECT_FALSE(shell::ReadTextLines(QString::fromStdString((dir / "NONE.TXT").string()), untouched));
    EXPECT_FALSE(shell::ReadTextLines(QString::fromStdString(dir.str()), untouched)) << "a folder";
    EXPECT_EQ(untouched, QStringList{"kept"});
}

}  // namespace
}  // namespace zolva::datatools
