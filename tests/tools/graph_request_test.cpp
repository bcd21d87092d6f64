// The GRAPH request: the lines written from a model and the model read back from lines.
#include "tools/graph_request.h"

#include <gtest/gtest.h>

#include <map>

using namespace zolva::tools;

namespace {

// The fields of SALES as the page's field list gives them.
std::optional<GraphField> salesField(const QString& name)
{
    // CNT.X and X are both listed so that PCT.CNT.X could resolve in two ways. A reader that took
    // PCT.CNT. as the prefix would find X, and the case that expects CNT.X would fail on the
    // field's name.
    static const std::map<QString, GraphField> fields = {
        {"REGION", {"REGION", "Region", true}},
        {"CITY", {"CITY", "City", true}},
        {"UNITS", {"UNITS", "Units", false}},
        {"REVENUE", {"REVENUE", "Revenue", false}},
        {"SALES", {"SALES", "Sales", false}},
        {"CNT.X", {"CNT.X", "", false}},
        {"X", {"X", "", false}},
    };
    const auto found = fields.find(name);
    // An unknown name gives an empty optional, not an error. The reader turns that into the field
    // message checked for NOSUCH.
    return found == fields.end() ? std::nullopt : std::optional(found->second);
}

GraphReadResult read(const QStringList& lines)
{
    // The master check accepts every name, so a refused master name, as in the SALESDATA1 case,
    // comes from the reader's own rules. The last argument lists the looks with their extension,
    // while a request names a look without it.
    return ReadGraphRequest(lines, [](const QString&) { return true; }, salesField,
                            {QStringLiteral("BARS.tdl"), QStringLiteral("PLAIN.tdl")});
}

// The model is filled by hand, and writing it looks nothing up: COUNTRY is not among the fields of
// salesField and is still written after ACROSS.
TEST(GraphRequest, TheExampleIsWrittenLineByLine)
{
    GraphModel model;
    model.master = QStringLiteral("SALES");
    // An entry keeps its text with the prefix, AVE.SALES, apart from the field it resolves to,
    // SALES. The text goes to the SUM line and the third value becomes the AS title.
    model.y.push_back({QStringLiteral("AVE.SALES"), salesField("SALES").value(), QStringLiteral("Sales")});
    model.xField = QStringLiteral("COUNTRY");
    model.pie = true;
    const QStringList expected = {"GRAPH FILE SALES", "SUM AVE.SALES AS 'Sales'", "ACROSS COUNTRY",
                                  "ON GRAPH SET PIE ON", "END"};
    EXPECT_EQ(WriteGraphRequest(model), expected);
    // No Y entries: no SUM or PRINT line.
    model.y.clear();
    EXPECT_EQ(WriteGraphRequest(model),
              (QStringList{"GRAPH FILE SALES", "ACROSS COUNTRY", "ON GRAPH SET PIE ON", "END"}));
}

// The written heading is measured line by line and then read back, so that a split in the wrong
// place and a character lost at a split are both noticed.
TEST(GraphRequest, HeadingsKeepTheirLengthAndReadBack)
{
    struct Case {
        int length;
        QList<int> lineLengths;
    };
    // The quotes count towards the line. 77 characters and two quotes make one line of 79. With
    // 78, the opening quote and text make 79 and the closing quote stands alone. With 100, the
    // first line holds a quote and 79 characters, and the second the other 21 and a quote, 22.
    // With 157, the second line holds 78 and a quote, 79.
    const Case cases[] = {{77, {79}}, {78, {79, 1}}, {79, {80, 1}}, {100, {80, 22}}, {157, {80, 79}}};
    for (const Case& c : cases) {
        GraphModel model;
        model.master = QStringLiteral("SALES");
        // The letters run from A to Z and start again, so a swapped or dropped piece changes the
        // text. There is no blank in it, which leaves the length alone to decide the split.
        for (int n = 0; n < c.length; ++n)
            model.heading += QChar(u'A' + n % 26);
        const QStringList lines = WriteGraphRequest(model);
        ASSERT_EQ(lines[1], QStringLiteral("HEADING")) << c.length;
        QList<int> lengths;
        // The loop skips the GRAPH FILE and HEADING lines at the front and END at the back. This
        // model has no axis or settings, so what lies between is heading text.
        for (int n = 2; n < lines.size() - 1; ++n)
            lengths.append(static_cast<int>(lines[n].size()));
        EXPECT_EQ(lengths, c.lineLengths) << c.length;
        const GraphReadResult back = read(lines);
        ASSERT_TRUE(back.model) << c.length;
        EXPECT_EQ(back.model->heading, model.heading) << c.length;
    }
}

TEST(GraphRequest, AFullModelReadsBackTheSame)
{
    GraphModel model;
    model.master = QStringLiteral("SALES");
    model.heading = QStringLiteral("Units by region");
    model.footing = QStringLiteral("Made up data");
    model.verb = GraphVerb::Summary;
    model.y.push_back({QStringLiteral("UNITS"), salesField("UNITS").value(), QStringLiteral("Units sold")});
    model.y.push_back({QStringLiteral("MAX.REVENUE"), salesField("REVENUE").value(), QStringLiteral("Revenue")});
    model.xField = QStringLiteral("REGION");
    model.xTitle = QStringLiteral("Area");
    model.orientation = GraphOrientation::Horizontal;
    model.look = QStringLiteral("BARS.tdl");
    model.output = GraphOutput::File;
    model.fileName = QStringLiteral("MYFILE");
    // The second condition is 93 characters long, so it cannot stand on one line of 80. It has to
    // be split when written and joined to the same text when read.
    model.conditions = {QStringLiteral("REGION NE 'WEST'"),
                        QStringLiteral("UNITS GT 1 AND UNITS LT 100000 AND REVENUE GT 0 AND REVENUE LT 99999999 "
                                       "AND CITY NE 'NOWHERE'")};
    model.limit = QStringLiteral("500");
    const QStringList lines = WriteGraphRequest(model);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 80) << line.toStdString();
    // The model holds BARS.tdl and the line says BARS. Reading finds the extension again through
    // the list of looks that read() passes.
    EXPECT_TRUE(lines.contains(QStringLiteral("ON GRAPH SET GRAPHLOOK BARS")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ON GRAPH SAVE AS MYFILE")));
    const GraphReadResult back = read(lines);
    ASSERT_TRUE(back.model);
    const GraphModel& m = *back.model;
    EXPECT_EQ(m.heading, model.heading);
    EXPECT_EQ(m.footing, model.footing);
    ASSERT_EQ(m.y.size(), 2u);
    EXPECT_EQ(m.y[0].text, QStringLiteral("UNITS"));
    EXPECT_EQ(m.y[0].title, QStringLiteral("Units sold"));
    EXPECT_EQ(m.y[1].text, QStringLiteral("MAX.REVENUE"));
    EXPECT_EQ(m.y[1].field.name, QStringLiteral("REVENUE"));
    EXPECT_EQ(m.xField, model.xField);
    EXPECT_EQ(m.xTitle, model.xTitle);
    EXPECT_EQ(m.orientation, GraphOrientation::Horizontal);
    EXPECT_EQ(m.look, model.look);
    EXPECT_EQ(m.output, GraphOutput::File);
    EXPECT_EQ(m.fileName, model.fileName);
    EXPECT_EQ(m.conditions, model.conditions);
    EXPECT_EQ(m.limit, model.limit);
    // Writing the model that was read must give the same lines. This also covers what is not
    // compared above, such as the verb.
    EXPECT_EQ(WriteGraphRequest(m), lines);
}

TEST(GraphRequest, ReadCases)
{
    struct Case {
        const char* name;
        QStringList lines;
        bool reads;
        QString firstEntry;  // the first Y entry's text, when it reads
        QString firstField;
    };
    // Each refused case has one fault in an otherwise plain request, so the refusal can be traced
    // to it. In the PCT case just PCT. is taken as the prefix, and the rest, CNT.X, is looked up
    // as the field.
    const Case cases[] = {
        {"prefix kept in the entry", {"GRAPH FILE SALES", "SUM SUM.SALES", "END"}, true, "SUM.SALES", "SALES"},
        {"no prefix", {"GRAPH FILE SALES", "SUM SALES", "END"}, true, "SALES", "SALES"},
        {"PCT before PCT.CNT", {"GRAPH FILE SALES", "SUM PCT.CNT.X", "END"}, true, "PCT.CNT.X", "CNT.X"},
        {"ON TABLE HOLD", {"GRAPH FILE SALES", "SUM UNITS", "ON TABLE HOLD AS MYFILE", "END"}, true, "UNITS", "UNITS"},
        {"double-quoted condition value",
         {"GRAPH FILE SALES", "SUM UNITS", "WHERE REGION EQ \"EAST\";", "END"},
         false,
         {},
         {}},
        {"condition without semicolon", {"GRAPH FILE SALES", "SUM UNITS", "WHERE REGION EQ 'EAST'"}, false, {}, {}},
        {"unknown field", {"GRAPH FILE SALES", "SUM NOSUCH", "END"}, false, {}, {}},
        {"second axis", {"GRAPH FILE SALES", "SUM UNITS", "BY REGION", "BY CITY", "END"}, false, {}, {}},
        {"not a graph", {"TABLE FILE SALES", "END"}, false, {}, {}},
        {"long master name", {"GRAPH FILE SALESDATA1", "END"}, false, {}, {}},
        {"open quote", {"GRAPH FILE SALES", "HEADING", "\"never closed"}, false, {}, {}},
        {"AS without a target", {"GRAPH FILE SALES", "AS 'X'", "END"}, false, {}, {}},
        {"unknown setting", {"GRAPH FILE SALES", "ON GRAPH SET COLOR RED", "END"}, false, {}, {}},
    };
    for (const Case& c : cases) {
        const GraphReadResult r = read(c.lines);
        EXPECT_EQ(r.model.has_value(), c.reads) << c.name;
        if (!c.reads) {
            // A refusal has to name the line it stopped at; an empty model alone would not tell
            // the user what to change.
            EXPECT_FALSE(r.failedLine.isEmpty()) << c.name;
            continue;
        }
        ASSERT_FALSE(r.model->y.empty()) << c.name;
        EXPECT_EQ(r.model->y[0].text, c.firstEntry) << c.name;
        EXPECT_EQ(r.model->y[0].field.name, c.firstField) << c.name;
    }
    const GraphReadResult hold = read({"GRAPH FILE SALES", "SUM UNITS", "ON TABLE HOLD AS MYFILE", "END"});
    EXPECT_EQ(hold.model->output, GraphOutput::File);
    EXPECT_EQ(hold.model->fileName, QStringLiteral("MYFILE"));
    const GraphReadResult unknown = read({"GRAPH FILE SALES", "SUM NOSUCH", "END"});
    // The two results differ in scope: the message holds the field's name alone, the failed line
    // the whole statement with its SUM.
    EXPECT_EQ(unknown.fieldMessage, QStringLiteral("Fieldname not recognized: NOSUCH"));
    EXPECT_EQ(unknown.failedLine, QStringLiteral("SUM NOSUCH"));
    // More than 40 Y fields are not read.
    QStringList many = {"GRAPH FILE SALES", "SUM UNITS"};
    // UNITS and 40 times REVENUE make 41 entries, one too many. Repeating a field is allowed, so
    // the count is what refuses the request.
    for (int n = 0; n < 40; ++n)
        many.append(QStringLiteral("REVENUE"));
    EXPECT_FALSE(read(many).model.has_value());
    // Without the last entry there are 40 and the request reads, even though the list has no END
    // line.
    many.removeLast();
    EXPECT_TRUE(read(many).model.has_value());
}

}  // namespace
