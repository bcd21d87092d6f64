// The FOR rows: kind names, display texts, the column map, the request text byte for byte, the
// reader taking that text back into the same rows, and the refusals of what the rows cannot hold.
#include <gtest/gtest.h>

#include <functional>

#include "request/for_rows.h"
#include "request_fixture.h"

namespace {

using namespace zolva::request;
using zolva::request::test::RequestPlace;

// An empty bound stands for a single value, not a range: {"3000", ""} is later written as plain
// 3000. The title stays empty and the flags untouched; callers set these on the row they get back.
std::unique_ptr<CForRow> tagRow(const QString& tag, std::initializer_list<std::pair<const char*, const char*>> values)
{
    // The row is built as a tag row at once, because values() is the body of that kind.
    auto row = std::make_unique<CForRow>(tag, kForTag, QString(), 0);
    for (const auto& [value, bound] : values)
        row->values().push_back(std::make_unique<CForRowValue>(QString::fromUtf8(value), QString::fromUtf8(bound)));
    return row;
}

// The text starts empty, so a comparison with the result covers the writer's whole output, line
// ends included.
QString written(const CForRowArray& rows)
{
    QString out;
    WriteForRowsRequest(out, rows);
    return out;
}

// The rows compared field by field, as one text.
QString describe(const CForRowArray& rows)
{
    // One text per row lets a failed comparison show both sets of rows in full. After the kind
    // number, the R1 row with 1000 to 1999 and 3000 gives "|R1||000 |[1000~1999][3000~]". The
    // column fields of recap rows are left out here; the three-column test checks those through
    // the written text.
    QStringList out;
    for (const auto& row : rows.rows) {
        // The three flags stand side by side as digits in the order noPrint, whenExists, post, so
        // "101" is a row that is not printed but posted. The post target follows after a blank.
        QString line = QString::number(row->kind) + QLatin1Char('|') + row->tag + QLatin1Char('|') + row->title +
                       QLatin1Char('|') + QString::number(row->noPrint) + QString::number(row->whenExists) +
                       QString::number(row->post) + QLatin1Char(' ') + row->postTarget + QLatin1Char('|');
        // The kind decides which body is read, as values, calculation, numbers and text belong to
        // different kinds.
        switch (row->kind) {
            case kForTag:
                // Both strings go into one arg() call, which fills the places together. Chained
                // calls would search a value that itself holds a percent sign and a digit for
                // further places.
                for (const auto& v : row->values())
                    line += QStringLiteral("[%1~%2]").arg(v->value, v->bound);
                break;
            case kForRecap:
                line += row->recap().GetName() + QLatin1Char('/') + row->recap().GetFormat() + QLatin1Char('=') +
                        row->recap().GetExpression();
                break;
            case kForData:
                // QString::number gives six significant digits here, enough to tell apart the
                // test's 750000, 2.5 and -3.
                for (double n : row->numbers())
                    line += QString::number(n) + QLatin1Char(',');
                break;
            // Bar, text, pick-up and page rows are compared by their text; for a pick-up that is
            // the source written after FROM.
            default:
                line += row->text();
                break;
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

TEST(ForRows, KindNamesBothWays)
{
    // The name given out for a page break is the short "PG BRK", although the lookup below takes
    // "Page" as well.
    EXPECT_EQ(ForRowKindName(kForPage), QStringLiteral("PG BRK"));
    EXPECT_EQ(ForRowKindName(kForPickup), QStringLiteral("Pickup"));
    // 7 is one past the last kind, and a number outside the kinds gives an empty name, not a
    // failure.
    EXPECT_EQ(ForRowKindName(7), QString());
    struct Case {
        const char* name;
        int kind;
    };
    // The lookup ignores case but wants the whole name: "bar" and "TEXT" are found, "Tags" is not
    // taken for "Tag". An unknown or empty name falls back to 6, the page break, so a caller
    // cannot tell it from a real page break by the result.
    const Case cases[] = {{"Tag", 0},    {"bar", 1},  {"TEXT", 2},   {"recap", 3}, {"Data", 4},
                          {"pickup", 5}, {"Page", 6}, {"PG BRK", 6}, {"", 6},      {"Tags", 6}};
    for (const auto& c : cases)
        EXPECT_EQ(ForRowKindFromName(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST(ForRows, TheThreeRowExampleByteForByte)
{
    CForRowArray rows;
    rows.rows.push_back(tagRow(QStringLiteral("R1"), {{"1000", "1999"}, {"3000", ""}}));
    auto recap = std::make_unique<CForRow>(QStringLiteral("TOT"), kForRecap, QString(), 0);
    recap->recap().SetName(QStringLiteral("TOT"));
    // The row has one column field with its own calculation, while the expression of the row's own
    // recap stays empty. The request therefore takes name, format and expression from the field
    // and gives TOT(1)/D12.2=R1*2.
    recap->columnFields.push_back(
        std::make_unique<CDefineField>(QStringLiteral("TOT(1)"), QStringLiteral("D12.2"), QStringLiteral("R1*2")));
    rows.rows.push_back(std::move(recap));
    // The title "ignored" must not turn up in the request, and the run of equal signs shrinks to a
    // single character in quotes.
    auto bar = std::make_unique<CForRow>(QString(), kForBar, QStringLiteral("ignored"), 0);
    bar->text() = QStringLiteral("============");
    rows.rows.push_back(std::move(bar));
    // A row with a successor ends in " OVER " with a blank before the line end, while the last row
    // ends in the line end alone. The comparison is exact, so losing that blank fails the test.
    EXPECT_EQ(written(rows), QStringLiteral("1000 TO 1999 OR 3000 LABEL R1 OVER \r\n"
                                            "RECAP TOT(1)/D12.2=R1*2; LABEL TOT OVER \r\n"
                                            "BAR AS '='\r\n"));
}

TEST(ForRows, EachRowKindWritesItsBody)
{
    struct Case {
        const char* name;
        // The rows come from a function because the table is const, and a const unique_ptr could
        // not be moved into the array.
        std::function<std::unique_ptr<CForRow>()> make;
        const char* text;
    };
    const Case cases[] = {
        {"tag without values",
         [] {
             // Without values the word TAG_MISSING takes their place, so the row still has
             // something to carry its title, label and options. Those follow in the order AS,
             // LABEL, NOPRINT.
             auto r = tagRow(QStringLiteral("R1"), {});
             r->title = QStringLiteral("None");
             r->noPrint = 1;
             return r;
         },
         "TAG_MISSING AS 'None' LABEL R1 NOPRINT\r\n"},
        {"two words quoted",
         [] {
             // A blank between two words brings the quotes. The null tag leaves out LABEL.
             return tagRow({}, {{"NEW YORK", ""}});
         },
         "'NEW YORK'\r\n"},
        {"one word bare",
         [] {
             return tagRow({}, {{"NORTH", ""}});
         },
         "NORTH\r\n"},
        {"leading blank bare",
         [] {
             // A blank at the start or the end does not count as a second word, so this value and
             // the next stay bare with their blank kept.
             return tagRow({}, {{" A", ""}});
         },
         " A\r\n"},
        {"trailing blank bare",
         [] {
             return tagRow({}, {{"A ", ""}});
         },
         "A \r\n"},
        {"apostrophe doubled",
         [] {
             // An apostrophe brings the quotes even without a blank, and is doubled inside them.
             return tagRow({}, {{"O'NEIL", ""}});
         },
         "'O''NEIL'\r\n"},
        {"apostrophe and blank",
         [] {
             // Value and bound are quoted independently: one has both a blank and an apostrophe,
             // the other a blank alone.
             return tagRow({}, {{"ST JOHN'S", "Z Z"}});
         },
         "'ST JOHN''S' TO 'Z Z'\r\n"},
        {"bound empty or a blank",
         [] {
             // An empty bound and a bound of one blank both mean no upper end. Two blanks do count
             // as a bound and are written unquoted, which gives the three blanks after TO: one
             // separator and the two of the bound.
             return tagRow({}, {{"A", ""}, {"B", " "}, {"C", "  "}});
         },
         "A OR B OR C TO   \r\n"},
        {"integer, packed and date values",
         [] {
             // Values are text and pass through unchanged: 12.50 keeps its last zero, and the
             // eight-digit dates are not reshaped.
             return tagRow({}, {{"4010", ""}, {"12.50", "99.99"}, {"19950401", "19950630"}});
         },
         "4010 OR 12.50 TO 99.99 OR 19950401 TO 19950630\r\n"},
        {"mask value",
         [] {
             // The dollar sign calls for no quotes.
             return tagRow({}, {{"50$0", ""}});
         },
         "50$0\r\n"},
        {"title with apostrophe",
         [] {
             auto r = tagRow(QStringLiteral("R1"), {{"A", ""}});
             // A title stands in quotes even as one word, like 'None' above. Its apostrophe is
             // doubled, while the comma and the percent sign stay as they are.
             r->title = QStringLiteral("Branch's, %");
             return r;
         },
         "A AS 'Branch''s, %' LABEL R1\r\n"},
        {"bar without text, with title",
         [] {
             // The row has a tag, a title and NOPRINT, yet the request holds the bare BAR: none of
             // the three is written for this kind.
             auto r = std::make_unique<CForRow>(QStringLiteral("R2"), kForBar, QStringLiteral("T"), 0);
             r->noPrint = 1;
             return r;
         },
         "BAR\r\n"},
        {"text line",
         [] {
             // Text lines stand in double quotes, and the tag and title are dropped as for a bar.
             auto r = std::make_unique<CForRow>(QStringLiteral("R3"), kForText, QStringLiteral("T"), 0);
             r->text() = QStringLiteral("Income");
             return r;
         },
         "\"Income\"\r\n"},
        {"data one number",
         [] {
             auto r = std::make_unique<CForRow>(QString(), kForData, QString(), 0);
             // A single number stands alone, without the ",$" that closes the list of two numbers
             // in the next case.
             r->numbers() = {5};
             return r;
         },
         "DATA 5\r\n"},
        {"data two numbers",
         [] {
             auto r = std::make_unique<CForRow>(QStringLiteral("B"), kForData, QString(), 0);
             r->numbers() = {1, 2.5};
             return r;
         },
         "DATA 1,2.5,$ LABEL B\r\n"},
        {"pick-up without FROM", [] { return std::make_unique<CForRow>(QString(), kForPickup, QString(), 0); },
         "DATA PICKUP \r\n"},
        {"pick-up with source",
         [] {
             auto r = std::make_unique<CForRow>(QStringLiteral("P"), kForPickup, QString(), 0);
             // For a pick-up the text is the source and follows FROM. POST is set without a target
             // and so stands alone; the recap below has a target and gets POST TO.
             r->text() = QStringLiteral("BALPOST");
             r->post = 1;
             return r;
         },
         "DATA PICKUP FROM BALPOST LABEL P POST\r\n"},
        {"recap without columns",
         [] {
             auto r = std::make_unique<CForRow>(QString(), kForRecap, QStringLiteral("Net"), 0);
             // A format of one blank counts as none, so no slash follows the name. With no column
             // fields the row's own calculation is written.
             r->recap() = CDefineField(QStringLiteral("NET"), QStringLiteral(" "), QStringLiteral("A-B"));
             r->whenExists = 1;
             r->post = 1;
             r->postTarget = QStringLiteral("BALPOST");
             return r;
         },
         "RECAP NET=A-B; AS 'Net' WHEN EXISTS POST TO BALPOST\r\n"},
        {"page break", [] { return std::make_unique<CForRow>(QStringLiteral("R9"), kForPage, QStringLiteral("x"), 0); },
         "PAGE-BREAK\r\n"},
    };
    for (const auto& c : cases) {
        // A fresh array per case makes the row both first and last, so no OVER follows it.
        CForRowArray rows;
        rows.rows.push_back(c.make());
        EXPECT_EQ(written(rows), QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(ForRows, RecapOverThreeColumnsWritesOneRowPerColumn)
{
    CForRowArray rows;
    auto recap = std::make_unique<CForRow>(QStringLiteral("TOT"), kForRecap, QStringLiteral("Total"), 0);
    recap->recap() = CDefineField(QStringLiteral("TOT"), QString(), QStringLiteral("R1+R2"));
    // The columns are copied from the row's calculation as it stands at this moment, so the
    // calculation has to be set first.
    recap->AddColumnFields(3);
    recap->noPrint = 1;
    rows.rows.push_back(std::move(recap));
    // Every column holds the row's own calculation: one calculation covers them all.
    EXPECT_EQ(written(rows), QStringLiteral("RECAP TOT=R1+R2; AS 'Total' LABEL TOT NOPRINT\r\n"));
    // Columns of their own stand together in one row, each named after its column.
    rows.GetAt(0)->columnFields[0]->SetExpression(QStringLiteral("R1"));
    // One differing column is enough to end the shared form, and from then on the three
    // calculations are written one by one with the subscripts 1 to 3.
    rows.GetAt(0)->columnFields[1]->SetExpression(QStringLiteral("R2"));
    rows.GetAt(0)->columnFields[2]->SetExpression(QStringLiteral("R3"));
    rows.GetAt(0)->columnFields[2]->SetFormat(QStringLiteral("D12.2"));
    const QString perColumn =
        QStringLiteral("RECAP TOT(1)=R1; TOT(2)=R2; TOT(3)/D12.2=R3; AS 'Total' LABEL TOT NOPRINT\r\n");
    EXPECT_EQ(written(rows), perColumn);
    CForRowArray back;
    int end = 0;
    QString refusal;
    ASSERT_TRUE(ReadForRows(perColumn, back, end, refusal)) << refusal.toStdString();
    EXPECT_EQ(written(back), perColumn);
    // With a column map, its shown columns and their slots decide.
    CForColumnMap map;
    // Columns 5, 6 and 7 get slots 0, 1 and 2. Freeing column 5 gives up slot 0 and moves the
    // later columns down, leaving slots 1 and 2, which hold R2 and R3. The subscripts count the
    // columns still shown, so R2 is written as TOT(1), although its field is the second one.
    map.SetSlot(5, map.AllocSlot());
    map.SetSlot(6, map.AllocSlot());
    map.SetSlot(7, map.AllocSlot());
    map.FreeColumn(5);
    // The rows are given the map's address, so the map has to live until the rows are written.
    rows.columnMap = &map;
    EXPECT_EQ(written(rows), QStringLiteral("RECAP TOT(1)=R2; TOT(2)/D12.2=R3; AS 'Total' LABEL TOT NOPRINT\r\n"));
}

TEST(ForRows, ColumnMapGivesFreedSlotsBackLastFirst)
{
    CForColumnMap map;
    for (int c = 5; c < 9; ++c)
        map.SetSlot(c, map.AllocSlot());
    EXPECT_EQ(map.GetColumnCount(), 4);
    // This order matters for the checks below: slot 1 is given up before slot 0, and columns 7 and
    // 8 have moved down to 5 and 6 by the end.
    map.FreeColumn(6);  // slot 1
    map.FreeColumn(5);  // slot 0
    EXPECT_EQ(map.GetColumnCount(), 2);
    // The old column 7 now answers as column 5 and keeps its slot 2; the old column 8 answers as 6
    // with slot 3. Moving a column does not change its slot, so the calculation kept there stays
    // with it.
    EXPECT_EQ(map.GetSlot(5), 2);
    EXPECT_EQ(map.GetSlot(6), 3);
    // Slot 0 was freed last and comes back first, then slot 1. With 0 to 3 in use again, the next
    // request opens the new slot 4.
    EXPECT_EQ(map.AllocSlot(), 0);
    EXPECT_EQ(map.AllocSlot(), 1);
    EXPECT_EQ(map.AllocSlot(), 4);
}

TEST(ForRows, ChangeKindAndColumnCopies)
{
    CForRow row(QStringLiteral("R1"), kForTag, QStringLiteral("Title"), 2);
    row.values().push_back(std::make_unique<CForRowValue>(QStringLiteral("A"), QString()));
    row.noPrint = 1;
    // Changing the kind keeps tag, title, flags and the two column fields made by the constructor,
    // but empties the body: the value "A" is gone and the new calculation is blank.
    row.ChangeKind(kForRecap);
    EXPECT_EQ(row.tag, QStringLiteral("R1"));
    EXPECT_EQ(row.title, QStringLiteral("Title"));
    EXPECT_EQ(row.noPrint, 1);
    EXPECT_EQ(row.columnFields.size(), 2u);
    EXPECT_TRUE(row.recap().GetName().isEmpty() && row.recap().GetExpression().isEmpty());
    EXPECT_TRUE(row.values().empty());

    row.recap() = CDefineField(QStringLiteral("T"), QStringLiteral("D12.2"), QStringLiteral("X"));
    // Three copies go behind the two fields already there, so indexes 2 to 4 hold the new
    // calculation.
    row.AddColumnFields(3);
    ASSERT_EQ(row.columnFields.size(), 5u);
    // Renaming one copy must leave its neighbour and the row's own calculation alone, which shows
    // that the fields share no data.
    row.columnFields[2]->SetName(QStringLiteral("OTHER"));
    EXPECT_EQ(row.columnFields[3]->GetName(), QStringLiteral("T"));
    EXPECT_EQ(row.recap().GetName(), QStringLiteral("T"));
    EXPECT_TRUE(row.columnFields[0]->GetName().isEmpty());  // made while the row was a tag row
}

TEST(ForRows, DisplayTexts)
{
    struct Case {
        const char* name;
        std::function<void(CForRow&)> set;
        int kind;
        const char* value;
        const char* options;
        const char* column1;
    };
    // The value text is meant for display and differs from the request: "A B" gets no quotes, and
    // a bar without text shows twelve dashes where the request has plain BAR.
    const Case cases[] = {
        {"tag",
         [](CForRow& r) {
             r.values().push_back(std::make_unique<CForRowValue>(QStringLiteral("A B"), QStringLiteral("C")));
             r.values().push_back(std::make_unique<CForRowValue>(QStringLiteral("D"), QString()));
             // A lone option keeps its trailing blanks, two after NOPRINT or WHEN EXISTS and one
             // after POST, and the expected texts include them.
             r.noPrint = 1;
         },
         kForTag, "A B TO C OR D", "NOPRINT  ", ""},
        {"bar empty", [](CForRow& r) { r.whenExists = 1; }, kForBar, "------------", "WHEN EXISTS  ", ""},
        {"post only", [](CForRow& r) { r.post = 1; }, kForText, "", "POST ", ""},
        {"all options",
         [](CForRow& r) {
             // Several options are joined by a comma and a blank, and a post target at the end
             // leaves no trailing blanks.
             r.noPrint = r.whenExists = r.post = 1;
             r.postTarget = QStringLiteral("F");
         },
         kForPickup, "", "NOPRINT, WHEN EXISTS, POST TO F", ""},
        {"recap",
         [](CForRow& r) {
             // The expression is set before the columns are added, so both start as A+B. Column
             // numbers count from 0, so column 1 is the second field, which then gets C.
             r.recap().SetExpression(QStringLiteral("A+B"));
             r.AddColumnFields(2);
             r.columnFields[1]->SetExpression(QStringLiteral("C"));
         },
         kForRecap, "A+B", "", "C"},
        {"data short list", [](CForRow& r) { r.numbers() = {2.5}; }, kForData, "", "", "0"},
        {"data",
         [](CForRow& r) {
             // Column 1 is the second number. The list with one number just above has none there
             // and shows 0.
             r.numbers() = {1, 1e20};
         },
         kForData, "", "", "1e+20"},
    };
    for (const auto& c : cases) {
        CForRow row(QStringLiteral("R1"), static_cast<std::int16_t>(c.kind), QString(), 0);
        c.set(row);
        // One string serves the three calls in turn, so each getter has to replace what the one
        // before left in it.
        QString text;
        row.GetValueText(text);
        EXPECT_EQ(text, QString::fromUtf8(c.value)) << c.name;
        row.GetOptionsText(text);
        EXPECT_EQ(text, QString::fromUtf8(c.options)) << c.name;
        row.GetColumnText(1, text);
        EXPECT_EQ(text, QString::fromUtf8(c.column1)) << c.name;
    }
}

TEST(ForRows, WrittenRowsReadBackIntoTheSameRows)
{
    CForRowArray rows;
    rows.rows.push_back(tagRow(QStringLiteral("R1"), {{"1000", "1999"}, {"3000", ""}}));
    // Both ways of quoting must survive the trip: a value with a blank, and a range whose two ends
    // have apostrophes.
    rows.rows.push_back(tagRow(QStringLiteral("NY"), {{"NEW YORK", ""}, {"O'NEIL", "ST JOHN'S"}}));
    rows.GetAt(1)->title = QStringLiteral("It's, here");
    rows.GetAt(1)->whenExists = 1;
    // This row goes out as TAG_MISSING and has to come back with no values, not with one value of
    // that name.
    rows.rows.push_back(tagRow(QStringLiteral("NONE"), {}));
    rows.GetAt(2)->noPrint = 1;
    rows.GetAt(2)->post = 1;
    rows.GetAt(2)->postTarget = QStringLiteral("BALPOST");
    rows.rows.push_back(tagRow(QStringLiteral("DT"), {{"19950401", "19950630"}, {"12.50", ""}}));
    auto text = std::make_unique<CForRow>(kForText, QString(), QString());
    text->text() = QStringLiteral("Costs and more");
    rows.rows.push_back(std::move(text));
    auto bar = std::make_unique<CForRow>(kForBar, QString(), QString());
    // The request keeps a single character of the bar, so the reader has to stretch it to twelve
    // again for the texts to agree. The next row covers a bar without text.
    bar->text() = QStringLiteral("############");
    rows.rows.push_back(std::move(bar));
    rows.rows.push_back(std::make_unique<CForRow>(kForBar, QString(), QString()));
    auto recap = std::make_unique<CForRow>(kForRecap, QStringLiteral("NET"), QStringLiteral("Net"));
    recap->recap() = CDefineField(QStringLiteral("NET"), QStringLiteral("D12.2"), QStringLiteral("R1 - NY"));
    recap->post = 1;
    rows.rows.push_back(std::move(recap));
    auto data = std::make_unique<CForRow>(kForData, QStringLiteral("BUDGET"), QString());
    data->numbers() = {750000, 2.5, -3};
    rows.rows.push_back(std::move(data));
    auto one = std::make_unique<CForRow>(kForData, QStringLiteral("ONE"), QString());
    // A single number is written without the closing ",$", so the reader has to take both forms of
    // DATA.
    one->numbers() = {5};
    rows.rows.push_back(std::move(one));
    rows.rows.push_back(std::make_unique<CForRow>(kForPickup, QStringLiteral("P1"), QString()));
    auto pickup = std::make_unique<CForRow>(kForPickup, QStringLiteral("P2"), QStringLiteral("Posted"));
    // The source holds blanks and the word OR. In a tag row OR would separate values, but here it
    // has to stay part of the source.
    pickup->text() = QStringLiteral("BALPOST SALES OR SERV");
    rows.rows.push_back(std::move(pickup));
    rows.rows.push_back(std::make_unique<CForRow>(kForPage, QString(), QString()));

    const QString text1 = written(rows);
    CForRowArray back;
    int end = 0;
    QString refusal;
    // END follows the rows, and the reader has to stop before it without taking it for a tag
    // value.
    ASSERT_TRUE(ReadForRows(text1 + QStringLiteral("END\r\n"), back, end, refusal)) << refusal.toStdString();
    EXPECT_EQ(describe(back), describe(rows));
    // The end position may fall before or after the last line end, so both sides are trimmed; what
    // counts is that the rows are covered and END is not.
    EXPECT_EQ(text1.mid(0, end).trimmed(), text1.trimmed());
    EXPECT_EQ(written(back), text1);
}

TEST(ForRows, ReaderRefusesWhatTheRowsCannotHold)
{
    struct Case {
        const char* text;
        const char* refusal;
    };
    // The calculations fail on a column list, on column 0 since subscripts start at 1, on a
    // missing semicolon, on a second name within one row and on a repeated name. The last three
    // cases give a label, title or option to kinds whose request text has no place for it.
    const Case cases[] = {
        {"RECAP SHARE(1,*)/F8.1 = 100 * COSTS / INCOME; AS 'Costs, %'", "RECAP SHARE(1,*)"},
        {"RECAP X(0) = 1;", "RECAP X(0)"},
        {"RECAP X = 1", "RECAP X"},
        {"4010 WHEN TOTAL", "WHEN TOTAL"},
        {"DATA 1,X,$", "DATA 1,X,$"},
        {"RECAP A(1)=1; B(2)=2;", "RECAP B(2)"},
        {"RECAP A=1; A=2;", "RECAP A"},
        {"BAR LABEL B1 OVER 4010", "BAR LABEL"},
        {"\"Costs\" AS 'x'", "\"Costs\" AS"},
        {"PAGE-BREAK NOPRINT", "PAGE-BREAK NOPRINT"},
    };
    for (const auto& c : cases) {
        CForRowArray rows;
        int end = 0;
        QString refusal;
        EXPECT_FALSE(ReadForRows(QString::fromUtf8(c.text), rows, end, refusal)) << c.text;
        // The refusal quotes the request up to the piece that could not be taken, so "BAR LABEL B1
        // OVER 4010" is reported as "BAR LABEL".
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal)) << c.text;
    }
}

TEST(ForRows, ColumnWithoutRowsIsRefusedAndLeavesTheText)
{
    // The place has to exist before the call, as it records the message box that the refusal puts
    // up.
    RequestPlace place;
    CForRowArray rows;
    QString out = QStringLiteral("TABLE FILE LEDGER\r\nSUM AMOUNT\r\n");
    const QString before = out;
    EXPECT_FALSE(WriteForColumnRequest(out, QStringLiteral("ACCOUNT"), false, rows));
    EXPECT_EQ(out, before);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(place.boxes[0].text.contains(QStringLiteral("ACCOUNT has no rows")));

    rows.rows.push_back(tagRow(QStringLiteral("R1"), {{"4010", ""}}));
    // The same text is used again after the refusal. The true adds NOPRINT to the column, and the
    // phrase is appended right behind the existing text, starting with a blank.
    EXPECT_TRUE(WriteForColumnRequest(out, QStringLiteral("ACCOUNT"), true, rows));
    EXPECT_EQ(out, before + QStringLiteral(" FOR ACCOUNT NOPRINT\r\n4010 LABEL R1\r\n"));
}

}  // namespace
