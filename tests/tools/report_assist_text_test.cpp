// Report Assist's request text on the sample's SALES: the lines written for a form, the
// wraps and splits, the form read back, the requests it refuses, and the style sheet names.
#include "tools/report_assist_text.h"

#include "tests/shell/shell_test_place.h"
#include "tests/tools/report_assist_fixture.h"

#include "shell/field_list.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

using namespace zolva::tools;
using zolva::shell::CFileFieldList;
using zolva::shell::CZolField;

namespace {

struct AssistTextTest : ::testing::Test {
    ShellTestPlace place;
    AssistSearchPath path;
    std::unique_ptr<CFileFieldList> fields = SalesFields();

    void SetUp() override { ASSERT_NE(fields, nullptr) << "SALES does not parse"; }

    AssistEntry entry(const QString& text, const QString& title = {}) const
    {
        const QString prefix = PrefixOfColumn(text);
        const QString name = prefix.isEmpty() ? text : text.mid(prefix.size() + 1);
        const CZolField* field = fields->FindField(name);
        EXPECT_NE(field, nullptr) << name.toStdString();
        return {text, field, title.isNull() && field != nullptr ? field->GetHeading() : title};
    }
    AssistForm form() const
    {
        AssistForm f;
        f.fileName = QStringLiteral("SALES");
        return f;
    }
    QStringList write(const AssistForm& f, const QString* style = nullptr) const
    {
        QStringList lines;
        WriteAssistRequest(f, fields.get(), style, lines);
        return lines;
    }
    bool read(const QStringList& lines, AssistForm& f, QString& style, QString* unknown = nullptr) const
    {
        return ReadAssistRequest(
            lines, [this](const QString& name) { return name == u"SALES" ? fields.get() : nullptr; }, f, style,
            unknown);
    }
};

QStringList head()
{
    return {QStringLiteral("TABLE FILE SALES"), QString::fromLatin1(kAssistMarker), QStringLiteral("HEADING"),
            QStringLiteral("\"PAGE <TABPAGENO \"")};
}

TEST_F(AssistTextTest, SummaryColumnsWithAPrefixAndATitleAndASortField)
{
    AssistForm f = form();
    f.summary = true;
    f.columns = {entry(QStringLiteral("REGION")), entry(QStringLiteral("AVE.UNITS"), QStringLiteral("Average"))};
    f.sorts = {entry(QStringLiteral("CITY"))};
    const QString style = QStringLiteral("SALES");
    const QStringList expected =
        head() + QStringList{QStringLiteral("SUM REGION AVE.UNITS  AS 'Average' "), QStringLiteral("BY CITY"),
                             QStringLiteral("ON TABLE SET STYLE SALES"), QStringLiteral("ON TABLE SET PAGE-NUM OFF"),
                             QStringLiteral("END")};
    EXPECT_EQ(write(f, &style), expected);
    // Detail: PRINT; no style line (a remote run); a title equal to the default heading is not written.
    f.summary = false;
    f.columns = {entry(QStringLiteral("UNITS"), QStringLiteral("Units,Sold"))};
    const QStringList detail = head() + QStringList{QStringLiteral("PRINT UNITS "), QStringLiteral("BY CITY"),
                                                    QStringLiteral("ON TABLE SET PAGE-NUM OFF"), QStringLiteral("END")};
    EXPECT_EQ(write(f), detail);
}

TEST_F(AssistTextTest, HeadingAndFootingLines)
{
    struct Case {
        int length;
        QStringList lines;  // with X standing for each character
    };
    const auto xs = [](int n) { return QString(n, u'X'); };
    const std::vector<Case> cases = {
        {1, {u'"' + xs(1) + u'"'}},
        {77, {u'"' + xs(77) + u'"'}},
        {78, {u'"' + xs(78), QStringLiteral("\"")}},
        {79, {u'"' + xs(79), QStringLiteral("\"")}},
        {80, {u'"' + xs(79), xs(1) + u'"'}},
        {150, {u'"' + xs(79), xs(71) + u'"'}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssistTextLines(xs(c.length)), c.lines) << c.length;
        AssistForm f = form();
        f.heading = xs(c.length);
        f.footing = xs(c.length);
        const QStringList lines = write(f);
        EXPECT_EQ(lines.mid(4, c.lines.size()), c.lines) << c.length;
        EXPECT_EQ(lines.mid(5 + c.lines.size(), c.lines.size()), c.lines) << c.length;
        AssistForm back;
        QString style;
        ASSERT_TRUE(read(lines, back, style)) << c.length;
        EXPECT_EQ(back.heading, f.heading) << c.length;
        EXPECT_EQ(back.footing, f.footing) << c.length;
    }
}

TEST_F(AssistTextTest, ColumnsWrapBeforeEightyCharacters)
{
    AssistForm f = form();
    f.summary = true;
    int n = 0;
    for (const char* name : {"REGION", "STORE_CODE", "CITY", "PRODUCT", "CATEGORY", "SALE_DATE", "UNITS", "UNIT_PRICE",
                             "RETURNS", "REVENUE", "NET_REVENUE"}) {
        for (const char* prefix : {"", "MAX.", "PCT.CNT."}) {
            const QString text = QString::fromLatin1(prefix) + QString::fromLatin1(name);
            f.columns.push_back(entry(text, (n++ % 2) == 0 ? QStringLiteral("Title of %1").arg(n) : QString()));
        }
    }
    const QStringList lines = write(f);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 80) << line.toStdString();
    AssistForm back;
    QString style;
    ASSERT_TRUE(read(lines, back, style));
    ASSERT_EQ(back.columns.size(), f.columns.size());
    for (std::size_t i = 0; i < f.columns.size(); ++i) {
        EXPECT_EQ(back.columns[i].text, f.columns[i].text) << i;
        EXPECT_EQ(back.columns[i].title, f.columns[i].title) << i;
    }
}

TEST_F(AssistTextTest, LongWhereStatementsAreSplitAtBlanksWithLiteralsWhole)
{
    AssistForm f = form();
    f.columns = {entry(QStringLiteral("UNITS"))};
    f.where = {QStringLiteral("(CITY EQ 'PORT ALDER' OR 'CALDER VALE' OR 'O''BRIEN PARK') AND (CATEGORY EQ "
                              "'PAPER' OR 'FILING') AND (UNITS GT 10)"),
               QStringLiteral("(UNITS GT 1)")};
    const QStringList lines = write(f);
    QStringList where;
    for (const QString& line : lines) {
        EXPECT_LT(line.size(), 80) << line.toStdString();
        EXPECT_EQ(line.count(u'\'') % 2, 0) << "a literal was cut: " << line.toStdString();
    }
    ASSERT_TRUE(lines.contains(QStringLiteral("WHERE (UNITS GT 1);")));
    AssistForm back;
    QString style;
    ASSERT_TRUE(read(lines, back, style));
    ASSERT_EQ(back.where.size(), 2);
    EXPECT_EQ(back.where[1], QStringLiteral("(UNITS GT 1)"));
    EXPECT_TRUE(back.where[0].contains(QStringLiteral("'O''BRIEN PARK'"))) << back.where[0].toStdString();
    // What was read writes the same lines again.
    back.columns = f.columns;
    EXPECT_EQ(write(back), lines);
}

TEST_F(AssistTextTest, AFormReadBackIsTheSameForm)
{
    AssistForm f = form();
    f.summary = true;
    f.heading = QStringLiteral("Sales of O'Brien's stores");
    f.footing = QStringLiteral("End of report");
    // Every kind of field: alphanumeric, integer, decimal, date, with missing values, defined.
    f.columns = {entry(QStringLiteral("REGION")),
                 entry(QStringLiteral("AVE.UNIT_PRICE"), QStringLiteral("Avg Price")),
                 entry(QStringLiteral("MAX.SALE_DATE"), QStringLiteral("O'Brien's day")),
                 entry(QStringLiteral("RETURNS"), QString()),
                 entry(QStringLiteral("PCT.CNT.REVENUE")),
                 entry(QStringLiteral("UNITS"), QStringLiteral("Units \"sold\""))};
    f.sorts = {entry(QStringLiteral("REGION"), QStringLiteral("Area")), entry(QStringLiteral("CITY"))};
    f.across = QStringLiteral("CATEGORY");
    f.acrossTitle = QStringLiteral("Kind");
    f.where = {QStringLiteral("(UNITS GT 10)"), QStringLiteral("(CITY EQ 'O''BRIEN' )")};
    f.limit = QStringLiteral("25");
    const QString style = QStringLiteral("SALES");
    const QStringList lines = write(f, &style);
    AssistForm back;
    QString parsedStyle;
    ASSERT_TRUE(read(lines, back, parsedStyle)) << lines.join(u'\n').toStdString();
    EXPECT_EQ(parsedStyle, QStringLiteral("SALES"));
    EXPECT_EQ(back.fileName, f.fileName);
    EXPECT_EQ(back.summary, f.summary);
    EXPECT_EQ(back.heading, f.heading);
    EXPECT_EQ(back.footing, f.footing);
    ASSERT_EQ(back.columns.size(), f.columns.size());
    for (std::size_t i = 0; i < f.columns.size(); ++i) {
        EXPECT_EQ(back.columns[i].text, f.columns[i].text) << i;
        EXPECT_EQ(back.columns[i].title, f.columns[i].title) << i;
        EXPECT_EQ(back.columns[i].field, f.columns[i].field) << i;
    }
    ASSERT_EQ(back.sorts.size(), 2u);
    EXPECT_EQ(back.sorts[0].title, QStringLiteral("Area"));
    EXPECT_EQ(back.sorts[1].text, QStringLiteral("CITY"));
    EXPECT_EQ(back.across, f.across);
    EXPECT_EQ(back.acrossTitle, f.acrossTitle);
    EXPECT_EQ(back.where, f.where);
    EXPECT_EQ(back.limit, f.limit);
    // A statement that ends in a quoted literal comes back with one trailing blank.
    AssistForm literal = form();
    literal.where = {QStringLiteral("CATEGORY EQ 'PAPER'")};
    AssistForm again;
    ASSERT_TRUE(read(write(literal), again, parsedStyle));
    EXPECT_EQ(again.where, QStringList{QStringLiteral("CATEGORY EQ 'PAPER' ")});
}

TEST_F(AssistTextTest, RequestsTheFormCannotShowAreRefused)
{
    const QStringList top = head();
    const QStringList tail{QStringLiteral("ON TABLE SET PAGE-NUM OFF"), QStringLiteral("END")};
    struct Case {
        const char* name;
        QStringList lines;
        const char* unknown;  // the field name told, or null
    };
    const std::vector<Case> cases = {
        {"an IF phrase", top + QStringList{"PRINT UNITS", "IF UNITS GT 10"} + tail, nullptr},
        {"a COMPUTE phrase", top + QStringList{"SUM UNITS", "COMPUTE X/D12 = UNITS * 2;"} + tail, nullptr},
        {"a second ACROSS", top + QStringList{"SUM UNITS", "ACROSS REGION", "ACROSS CITY"} + tail, nullptr},
        {"a nine-character style", top + QStringList{"SUM UNITS", "ON TABLE SET STYLE ABCDEFGHI"} + tail, nullptr},
        {"ON TABLE PRINT", top + QStringList{"SUM UNITS", "ON TABLE SET PRINT OFFLINE"} + tail, nullptr},
        {"ON TABLE SET REPORTOUT", top + QStringList{"SUM UNITS", "ON TABLE SET REPORTOUT X"} + tail, nullptr},
        {"ON TABLE HOLD", top + QStringList{"SUM UNITS", "ON TABLE HOLD AS X"} + tail, nullptr},
        {"an unknown field", top + QStringList{"PRINT UNITS NOSUCH"} + tail, "NOSUCH"},
        {"an unknown prefixed field", top + QStringList{"SUM AVE.NOSUCH"} + tail, "AVE.NOSUCH"},
        {"a field before any verb", top + QStringList{"UNITS"} + tail, nullptr},
        {"a second field after BY", top + QStringList{"PRINT UNITS", "BY REGION CITY"} + tail, nullptr},
        {"AS with nothing read", top + QStringList{"PRINT AS 'X'"} + tail, nullptr},
        {"a title of 40 characters", top + QStringList{"PRINT UNITS AS '" + QString(40, u'T') + "'"} + tail, nullptr},
        {"a WHERE without its semicolon", top + QStringList{"PRINT UNITS", "WHERE UNITS GT 1"}, nullptr},
        {"a double-quoted word in WHERE", top + QStringList{"PRINT UNITS", "WHERE CITY EQ \"X\";"} + tail, nullptr},
        {"a quote left open", top + QStringList{"PRINT UNITS AS 'Open", "BY REGION"} + tail, nullptr},
        {"a heading that is no text", {"TABLE FILE SALES", "HEADING", "PAGE"}, nullptr},
        {"a data description of nine characters", {"TABLE FILE ABCDEFGHI", "END"}, nullptr},
        {"a data description that does not load", {"TABLE FILE NOSUCH", "PRINT UNITS", "END"}, nullptr},
        {"no TABLE FILE", {"GRAPH FILE SALES", "END"}, nullptr},
    };
    for (const auto& c : cases) {
        AssistForm f;
        QString style;
        QString unknown;
        EXPECT_FALSE(read(c.lines, f, style, &unknown)) << c.name;
        EXPECT_EQ(unknown, c.unknown != nullptr ? QString::fromLatin1(c.unknown) : QString()) << c.name;
    }
}

TEST_F(AssistTextTest, CommentLinesAreSkippedAndALineWithoutWordsEndsTheRequest)
{
    const QStringList lines{QStringLiteral("-* first"),
                            QStringLiteral("TABLE FILE SALES"),
                            QStringLiteral("-* Generated by Report Assist"),
                            QStringLiteral("HEADING"),
                            QStringLiteral("-* between"),
                            QStringLiteral("\"PAGE <TABPAGENO \""),
                            QStringLiteral("PRINT UNITS"),
                            QStringLiteral("-* PRINT NOSUCH"),
                            QStringLiteral("BY REGION AS 'Area'"),
                            QStringLiteral("  "),
                            QStringLiteral("IF NOSUCH IS 1"),
                            QStringLiteral("END")};
    AssistForm f;
    QString style;
    ASSERT_TRUE(read(lines, f, style));
    ASSERT_EQ(f.columns.size(), 1u);
    EXPECT_EQ(f.columns[0].text, QStringLiteral("UNITS"));
    ASSERT_EQ(f.sorts.size(), 1u);
    EXPECT_EQ(f.sorts[0].title, QStringLiteral("Area"));
    // After the page number, a word that is not a heading is a word of its own.
    AssistForm g;
    ASSERT_TRUE(
        read({QStringLiteral("TABLE FILE SALES"), QStringLiteral("HEADING \"PAGE <TABPAGENO \" SUM UNITS")}, g, style));
    EXPECT_TRUE(g.summary);
    ASSERT_EQ(g.columns.size(), 1u);
    EXPECT_TRUE(g.heading.isEmpty());
    // Empty lines: nothing to read.
    AssistForm none;
    EXPECT_TRUE(read({}, none, style));
}

TEST_F(AssistTextTest, TheScannerKnowsItsQuoteKinds)
{
    struct Case {
        QStringList lines;
        std::vector<std::pair<QString, int>> words;
    };
    const std::vector<Case> cases = {
        {{"A  'b c' \"d e\" f;"},
         {{"A", quote::Plain}, {"b c", quote::Single}, {"d e", quote::Double}, {"f;", quote::Plain}}},
        {{"'it''s' ''"}, {{"it's", quote::Single}, {"", quote::Single}}},
        {{"\"first", "second\" after"}, {{"firstsecond", quote::Double}, {"after", quote::Plain}}},
        {{"'open", "no close"}, {{"", quote::Refused}}},
        {{"'open"}, {{"", quote::Refused}}},
    };
    for (const auto& c : cases) {
        AssistScanner scanner(c.lines);
        for (const auto& [expected, kind] : c.words) {
            QString word;
            int got = 99;
            const bool found = scanner.NextWord(word, got);
            EXPECT_EQ(found, kind != quote::Refused) << c.lines.join(u'|').toStdString();
            EXPECT_EQ(word, expected) << c.lines.join(u'|').toStdString();
            EXPECT_EQ(got, kind) << c.lines.join(u'|').toStdString();
        }
    }
}

TEST_F(AssistTextTest, StyleSheetNamesBuildOnTheNameBefore)
{
    struct Case {
        const char* procedure;
        std::vector<const char*> present;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"/apps/SALES.ZEX", {}, "SALES0"},
        {"/apps/SALES.ZEX", {"SALES0.sty"}, "SALES01"},
        {"/apps/SALES.ZEX", {"SALES0.STY", "SALES01.sty"}, "SALES012"},
        {"/apps/SALES.ZEX", {"sales0.sty", "SALES01.sty", "SALES012.Sty"}, "SALES013"},
        {"/apps/SALES.ZEX", {"SALES0.sty", "SALES01.sty", "SALES012.sty", "SALES013.sty"}, "SALES014"},
        {"/apps/REGIONAL1.ZEX", {}, "REGIONA0"},
        {"C:\\APPS\\SALES.ZEX", {"SALES0.txt"}, "SALES0"},
        {"", {}, "0"},
    };
    for (const auto& c : cases) {
        AssistWorkingDir dir;
        for (const char* file : c.present)
            dir.scratch().write(file, "x\n");
        EXPECT_EQ(MakeStyleSheetName(QString::fromLatin1(c.procedure), dir.path()), QString::fromLatin1(c.name))
            << c.procedure << " with " << c.present.size() << " files";
    }
}

TEST_F(AssistTextTest, TheStyleLineNamesOrCopiesTheSheet)
{
    AssistWorkingDir dir;
    const QString application = QStringLiteral(ZOLVA_EXAMPLES "/SALES.QSN");
    const QString procedure = QStringLiteral("/apps/SALES.ZEX");
    EXPECT_EQ(AssistStyleName({}, {}, application, procedure, dir.path()), QStringLiteral("ON"));
    EXPECT_EQ(AssistStyleName(QStringLiteral("sales.sty"), QStringLiteral("SALES"), application, procedure, dir.path()),
              QStringLiteral("SALES"));
    EXPECT_EQ(AssistStyleName(QStringLiteral("nosuch"), {}, application, procedure, dir.path()),
              QStringLiteral("NOSUCH"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // A sheet the application finds: copied under a new name, which the line names.
    EXPECT_EQ(AssistStyleName(QStringLiteral("SALES.STY"), {}, application, procedure, dir.path()),
              QStringLiteral("SALES0"));
    QFile copy(dir.path() + QStringLiteral("/SALES0.sty"));
    QFile original(QStringLiteral(ZOLVA_EXAMPLES "/SALES.STY"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_EQ(AssistStyleName(QStringLiteral("SALES"), {}, application, procedure, dir.path()),
              QStringLiteral("SALES01"));
}

}  // namespace
