// The request words the column, title, heading and break items write.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/painter_menus.h"
#include "painter/text_items.h"
#include "tests/painter/stand_in_canvas.h"
#include "tests/support/qt_app.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

using test::StandInCanvas;
using test::TestFont;

// An item appends its words to the string it is given, so starting from an empty one leaves just
// what this item writes. Taking the base class lets columns, sort items, headings and break items
// share the helper.
QString Written(CReportItem& item)
{
    QString out;
    item.WriteRequest(out);
    return out;
}

// Each row builds its own item, so a prefix or format set for one row cannot reach the next. The
// whole written text is compared, including blanks, line ends and the leading line break of
// COMPUTE.
TEST(RequestWords, VerbColumnsWithPrefixesFormatsAndComputedFields)
{
    // Items keep a pointer to the canvas, so it is declared before them and outlives them.
    StandInCanvas canvas;
    shell::CZolField* sales = canvas.AddField(QStringLiteral("SALES"), QStringLiteral("D12.2"));
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    // The third constructor argument is the expression that makes the field a computed one. In
    // AddField the third argument is the title instead, so this field is put into the canvas's
    // list directly.
    canvas.fields.push_back(std::make_unique<shell::CZolField>(QStringLiteral("MARGIN"), QStringLiteral("D8.2"),
                                                               QStringLiteral("SALES - COST")));
    // The list owns the field through a unique_ptr, so this plain pointer stays good when the list
    // grows. A column on this field writes its COMPUTE phrase with the format even though nobody
    // changed that format, and closes it with a semicolon.
    shell::CZolField* margin = canvas.fields.back().get();
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CReportItem>()> make;
        const char* expected;
    } const cases[] = {
        {"sum with Sum", [&] { return std::make_unique<CSumItem>(&canvas, sales, TestFont(), 0, kWhiteColor); },
         "SALES"},
        {"sum with sum",
         [&] {
             auto item = std::make_unique<CSumItem>(&canvas, sales, TestFont(), 0, kWhiteColor);
             // Summing is what the item does without a prefix, and the word is matched whatever
             // its case: lower case "sum" still writes plain SALES, not SUM.SALES.
             item->SetPrefix(QStringLiteral("sum"));
             return item;
         },
         "SALES"},
        {"sum with Cnt",
         [&] {
             auto item = std::make_unique<CSumItem>(&canvas, units, TestFont(), 0, kWhiteColor);
             // Other operators go before the field name with a dot and in capitals, so "Cnt" on
             // UNITS becomes CNT.UNITS.
             item->SetPrefix(QStringLiteral("Cnt"));
             return item;
         },
         "CNT.UNITS"},
        {"sum with Ave",
         [&] {
             auto item = std::make_unique<CSumItem>(&canvas, sales, TestFont(), 0, kWhiteColor);
             item->SetPrefix(QStringLiteral("Ave"));
             return item;
         },
         "AVE.SALES"},
        {"print with PCT",
         [&] {
             auto item = std::make_unique<CPrintItem>(&canvas, sales, TestFont(), 0, kWhiteColor);
             item->SetPrefix(QStringLiteral("PCT"));
             return item;
         },
         "PCT.SALES"},
        {"print reformatted",
         [&] {
             auto item = std::make_unique<CPrintItem>(&canvas, sales, TestFont(), 0, kWhiteColor);
             // A format is written after a slash when it differs from the field's own. The field
             // has D12.2 and the item D10, which gives SALES/D10, while the untouched item in the
             // first row writes no format.
             item->SetFormat(QStringLiteral("D10"));
             return item;
         },
         "SALES/D10"},
        {"hidden print",
         [&] {
             auto item = std::make_unique<CPrintItem>(&canvas, units, TestFont(), 0, kWhiteColor);
             // A hidden column stays in the request and is only marked NOPRINT. Leaving it out
             // would change what the request retrieves, not just what it shows.
             item->SetVisible(false);
             return item;
         },
         "UNITS NOPRINT"},
        {"computed keeps its format",
         [&] { return std::make_unique<CPrintItem>(&canvas, margin, TestFont(), 0, kWhiteColor); },
         "\r\nCOMPUTE MARGIN/D8.2 = SALES - COST;"},
        {"own title",
         [&] {
             auto item = std::make_unique<CPrintItem>(&canvas, units, TestFont(), 0, kWhiteColor);
             // The comma divides the lines of the title. It is turned into a line break for
             // display and has to come back as a comma in the AS phrase.
             item->title()->SetTitleText(QStringLiteral("Unit,Price"));
             return item;
         },
         "UNITS AS 'Unit,Price'"},
        {"title with an apostrophe",
         [&] {
             auto item = std::make_unique<CPrintItem>(&canvas, units, TestFont(), 0, kWhiteColor);
             // The AS text stands between single quotes, so an apostrophe inside it is doubled.
             // Written singly it would end the text after "Men".
             item->title()->SetTitleText(QStringLiteral("Men's,Units"));
             return item;
         },
         "UNITS AS 'Men''s,Units'"},
    };
    for (const auto& c : cases) {
        auto item = c.make();
        EXPECT_EQ(Written(*item).toStdString(), c.expected) << c.name;
    }
}

// The phrase is built in a fixed order: BY or ACROSS, then the direction with its limit, the field
// name and last the group size. HIGHEST is written for every descending row, but LOWEST appears
// only to carry a limit, as in "BY LOWEST 3 REGION".
TEST(RequestWords, SortPhrases)
{
    StandInCanvas canvas;
    shell::CZolField* region = canvas.AddField(QStringLiteral("REGION"), QStringLiteral("A10"));
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    struct Case {
        const char* name;
        bool across;
        bool ascending;
        // Zero stands for no limit, and in the next member for no grouping, so neither leaves a
        // number in the phrase.
        int limit;
        // The group size is unsigned because 40000 must come out as typed; a signed 16-bit value
        // would end at 32767 and turn it negative.
        unsigned groupsOf;
        const char* expected;
    } const cases[] = {
        {"ascending with limit", false, true, 3, 0, " BY LOWEST 3 REGION"},
        {"descending", false, false, 0, 0, " BY HIGHEST REGION"},
        {"descending with limit", false, false, 5, 0, " BY HIGHEST 5 REGION"},
        {"plain", false, true, 0, 0, " BY REGION"},
        {"groups above 32767", false, true, 0, 40000, " BY UNITS IN-GROUPS-OF 40000"},
        {"across", true, true, 0, 0, " ACROSS REGION"},
        {"across descending", true, false, 0, 0, " ACROSS HIGHEST REGION"},
    };
    for (const auto& c : cases) {
        // Grouping needs a numeric field, so that row takes UNITS with format I5 instead of the
        // alphanumeric REGION.
        shell::CZolField* field = c.groupsOf != 0 ? units : region;
        std::unique_ptr<CSortColumnItem> item;
        if (c.across)
            item = std::make_unique<CAcrossItem>(&canvas, field, TestFont(), 0, kWhiteColor);
        else
            item = std::make_unique<CByItem>(&canvas, field, TestFont(), 0, kWhiteColor);
        item->SetAscending(c.ascending);
        item->SetLimit(c.limit);
        item->SetGroupsOf(c.groupsOf);
        EXPECT_EQ(Written(*item).toStdString(), c.expected) << c.name;
    }
}

// Direction shows in two places that must agree: the sample captions on the canvas and the verb
// code sent to the engine. Both are read again after each change.
TEST(RequestWords, SortDescendingExchangesTheFirstAndThirdSample)
{
    StandInCanvas canvas;
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    CByItem item(&canvas, units, TestFont(), 0, kWhiteColor);
    item.SetAscending(false);
    // The samples for I5 normally run from 11111 to 33333. Descending puts the third one first.
    EXPECT_EQ(item.TestDataCaptionTriple()[0], QStringLiteral("33333"));
    EXPECT_EQ(item.FieldNameCaptionTriple()[0], QStringLiteral("<CUnits"));
    EXPECT_EQ(item.GetSortGroupEntry()->GetVerbCode(), request::verb::kByHigh);
    // Going back to ascending undoes the exchange. If each call simply swapped the samples without
    // regard to the current direction, a repeated setting would reverse them wrongly.
    item.SetAscending(true);
    EXPECT_EQ(item.TestDataCaptionTriple()[0], QStringLiteral("11111"));
    EXPECT_EQ(item.GetSortGroupEntry()->GetVerbCode(), request::verb::kBy);
}

// Titles are kept in two forms, commas in the request and line breaks on the canvas. An empty line
// in the middle or at the end survives, but a leading comma is dropped: "Sales," counts two lines
// and ",Sales" only one.
TEST(RequestWords, TitleTextsToLinesAndTheAsBreak)
{
    struct Case {
        const char* comma;
        const char* lines;
        int count;
    } const cases[] = {
        {"Sales,,Total", "Sales\r\n\r\nTotal", 3}, {",Sales", "Sales", 1}, {"Sales,", "Sales\r\n", 2}, {"", "", 0},
        {"Unit,Price", "Unit\r\nPrice", 2},
    };
    for (const auto& c : cases) {
        // The count starts at -1 so that the 0 expected for empty text proves the function stored
        // it.
        int count = -1;
        EXPECT_EQ(CommaTextToLines(QString::fromLatin1(c.comma), &count).toStdString(), c.lines) << c.comma;
        EXPECT_EQ(count, c.count) << c.comma;
    }
    EXPECT_EQ(LinesToCommaText(QStringLiteral("Unit\r\nPrice")), QStringLiteral("Unit,Price"));

    StandInCanvas canvas;
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    // The text equals the name of a field that was given no title of its own, so the title still
    // counts as the default.
    CColumnTitleItem title(nullptr, &canvas, units, TestFont(), 0, kWhiteColor, QStringLiteral("UNITS"), 0, -1, -1);
    EXPECT_TRUE(title.UsesDefaultTitle());
    // A string that already holds something shows both that nothing is appended and that the
    // earlier request text is left alone.
    QString unchanged = QStringLiteral("x");
    title.WriteRequest(unchanged);
    EXPECT_EQ(unchanged, QStringLiteral("x")) << "a default title writes no AS";
    title.SetTitleText(QStringLiteral("Items"));
    struct Break {
        int lastLine;
        // The phrase " AS 'Items'" is 11 characters long. After 68 characters the line reaches 79
        // and stays whole; after 69 it would reach 80, so the phrase moves to a new line.
        bool newLine;
    } const breaks[] = {{70, true}, {60, false}, {68, false}, {69, true}};
    for (const auto& b : breaks) {
        // The first line is there to show that only the text after the last line break is
        // measured. Counting its 7 characters too would already force a break at 68.
        QString out = QStringLiteral("PRINT\r\n") + QString(b.lastLine, QLatin1Char('X'));
        title.WriteRequest(out);
        EXPECT_EQ(out.endsWith(QStringLiteral("\r\n AS 'Items'")), b.newLine) << b.lastLine;
        // The phrase keeps its leading blank whether or not a line break was put before it.
        EXPECT_TRUE(out.endsWith(QStringLiteral(" AS 'Items'"))) << b.lastLine;
    }
}

// A title the user never changed belongs to the field, not to the item, so it is replaced along
// with the field.
TEST(RequestWords, DefaultTitleFollowsANewField)
{
    StandInCanvas canvas;
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"), QStringLiteral("Units"));
    shell::CZolField* sales =
        canvas.AddField(QStringLiteral("SALES"), QStringLiteral("D12.2"), QStringLiteral("Dollar,Sales"));
    CPrintItem item(&canvas, units, TestFont(), 0, kWhiteColor);
    item.SetField(sales);
    // The new field's title "Dollar,Sales" is split at its comma, which also raises the line count
    // to 2. Since it is still the default title, the request below gets no AS phrase.
    EXPECT_EQ(item.title()->titleLines(), QStringLiteral("Dollar\r\nSales"));
    EXPECT_EQ(item.title()->lineCount(), 2);
    EXPECT_EQ(Written(item), QStringLiteral("SALES"));
}

// Elements with the same line number are joined inside one pair of quotes, and each line ends with
// a line break. What goes between two neighbours depends on their kinds: nothing after text before
// a field, a blank after a field before text, and <+0> between two texts.
TEST(RequestWords, HeadingLines)
{
    using request::CHeadingElement;
    struct Element {
        int line;
        const char* text;
        // The kind comes from this flag. Without the blank written after a field, "<REGION"
        // followed by "sales" would read as one longer field name.
        bool field;
    };
    struct Case {
        const char* name;
        std::vector<Element> elements;
        const char* expected;
    } const cases[] = {
        {"empty list", {}, "\"  \""},
        {"text and field", {{1, "Sales for ", false}, {1, "<REGION", true}}, "\"Sales for <REGION\"\r\n"},
        {"field then text", {{1, "<REGION", true}, {1, "sales", false}}, "\"<REGION sales\"\r\n"},
        {"two texts", {{1, "Page", false}, {1, "One", false}}, "\"Page<+0>One\"\r\n"},
        {"second line", {{1, "A", false}, {2, "B", false}}, "\"A\"\r\n\"B\"\r\n"},
        {"empty first line", {{1, "", false}, {2, "B", false}}, "\" \"\r\n\"B\"\r\n"},
        {"a gap keeps its empty line", {{1, "A", false}, {3, "C", false}}, "\"A\"\r\n\" \"\r\n\"C\"\r\n"},
    };
    for (const auto& c : cases) {
        request::CHeadingElementList list;
        for (const Element& e : c.elements)
            list.Append(new CHeadingElement(static_cast<std::int16_t>(e.line), 0, QString(),
                                            QString::fromLatin1(e.text), e.field));
        QString out;
        WriteHeadingLines(out, list);
        EXPECT_EQ(out.toStdString(), c.expected) << c.name;
    }
}

// The item's text decides whether anything is written, while its elements supply the quoted lines.
// Both have to be set before a heading appears in the request.
TEST(RequestWords, PageHeadingAndFooting)
{
    StandInCanvas canvas;
    CPageHeadItem head(&canvas, TestFont(), 0, kWhiteColor);
    CPageFootItem foot(&canvas, TestFont(), 0, kWhiteColor);
    // Elements alone are not enough: the text is still empty here, so the next check expects no
    // output.
    head.elements().Append(new request::CHeadingElement(1, 0, QString(), QStringLiteral("Sales"), false));
    EXPECT_EQ(Written(head), QString()) << "no text, nothing written";
    head.SetText(QStringLiteral("Sales"));
    foot.SetText(QStringLiteral("End"));
    foot.elements().Append(new request::CHeadingElement(1, 0, QString(), QStringLiteral("End"), false));
    struct Case {
        // Placement belongs to the canvas, not to the items. BOTTOM applies to the footing alone,
        // so the last row leaves the heading as it was in the first.
        bool center, footCenter, bottom;
        const char* head;
        const char* foot;
    } const cases[] = {
        {false, false, false, "\r\nHEADING\r\n\"Sales\"\r\n", "\r\nFOOTING\r\n\"End\"\r\n"},
        {true, true, true, "\r\nHEADING CENTER \r\n\"Sales\"\r\n", "\r\nFOOTING CENTER BOTTOM\r\n\"End\"\r\n"},
        {false, false, true, "\r\nHEADING\r\n\"Sales\"\r\n", "\r\nFOOTING BOTTOM\r\n\"End\"\r\n"},
    };
    for (const auto& c : cases) {
        // The same two items serve every row. They must read the canvas's settings at the time of
        // writing, and writing must not use up their elements.
        canvas.headingCenter = c.center;
        canvas.footingCenter = c.footCenter;
        canvas.footingBottom = c.bottom;
        EXPECT_EQ(Written(head).toStdString(), c.head);
        EXPECT_EQ(Written(foot).toStdString(), c.foot);
    }
    EXPECT_FALSE(head.CanDelete());
}

// Break items are written in a fixed order of kinds, whatever order they were added in. Here the
// subfoot is added before the subhead but comes out fourth.
TEST(RequestWords, BreakItemsInTheirOrderWithConditions)
{
    StandInCanvas canvas;
    shell::CZolField* region = canvas.AddField(QStringLiteral("REGION"), QStringLiteral("A10"));
    shell::CZolField* store = canvas.AddField(QStringLiteral("STORE"), QStringLiteral("A4"));
    canvas.fields.push_back(std::make_unique<shell::CZolField>(QStringLiteral("RATIO"), QStringLiteral("D6.2"),
                                                               QStringLiteral("SALES / UNITS")));
    shell::CZolField* ratio = canvas.fields.back().get();
    CByItem by(&canvas, region, TestFont(), 0, kWhiteColor);
    CSubfootItem* foot = by.AddSubfoot();
    foot->SetText(QStringLiteral("x"));
    foot->elements().Append(new request::CHeadingElement(1, 0, QString(), QStringLiteral("End"), false));
    CSubheadItem* head = by.AddSubhead();
    // This text ends in its own blank. Nothing is put between text and a following field, so
    // without it the line would read "Region<REGION".
    head->elements().Append(new request::CHeadingElement(1, 0, QString(), QStringLiteral("Region "), false));
    head->elements().Append(new request::CHeadingElement(1, 1, QString(), QStringLiteral("<REGION"), true));
    CSubtotalItem* total = by.AddSubtotal(false);
    CPagebreakItem* page = by.CreatePagebreak();
    page->SetRepage(true);
    CRecapItem* recap = by.AddRecap(ratio);
    by.CreateSkipline();
    by.CreateUnderline();
    // The condition is stored without its semicolon and the writer adds one at the end, so a typed
    // semicolon does not appear twice.
    total->SetConditionText(WhenConditionOf(QStringLiteral("SALES GT 5;")));
    // While only one BY column is subtotalled, the default text needs no column name.
    EXPECT_EQ(total->text(), QStringLiteral("*TOTAL"));

    QString out;
    by.WriteBreakItems(out);
    // Each phrase begins with a line break and repeats ON REGION, so they can be strung together
    // without separators. The two blanks after SUBTOTAL are part of the expected text.
    EXPECT_EQ(out.toStdString(),
              "\r\nON REGION SUBHEAD\r\n\"Region <REGION\"\r\n"
              "\r\nON REGION SUBTOTAL  \r\nWHEN SALES GT 5;"
              "\r\nON REGION \r\nRECAP RATIO/D6.2 = SALES / UNITS;"
              "\r\nON REGION SUBFOOT\r\n\"End\"\r\n"
              "\r\nON REGION UNDER-LINE"
              "\r\nON REGION SKIP-LINE"
              "\r\nON REGION PAGE-BREAK REPAGE");
    // The first break item follows the written order, not the order of creation, so it is the
    // subhead.
    EXPECT_EQ(by.GetFirstBreakItem(), head);
    (void)recap;

    // Own texts, recompute and a second subtotalled BY column.
    total->SetConditionText(QString());
    // Recomputing replaces the word SUBTOTAL with RECOMPUTE. With the condition cleared just
    // before, both WHEN and its closing semicolon are gone.
    total->SetRecompute(true);
    EXPECT_EQ(Written(*total).toStdString(), "\r\nON REGION RECOMPUTE");
    total->SetRecompute(false);
    // Setting a text of its own ends the use of the default. It is then written as an AS phrase,
    // with its apostrophe doubled as in column titles.
    total->SetText(QStringLiteral("Region's total"));
    total->SetMultilines(true);
    EXPECT_FALSE(total->UsesDefaultText());
    EXPECT_EQ(Written(*total).toStdString(), "\r\nON REGION SUBTOTAL MULTILINES AS 'Region''s total'");
    CByItem second(&canvas, store, TestFont(), 0, kWhiteColor);
    second.AddSubtotal(false);
    second.AddSubtotal(true);
    // The canvas counts subtotalled columns, not subtotals: REGION gives one and STORE gives one,
    // although STORE has two subtotals.
    EXPECT_EQ(canvas.counts.subtotalledBy, 2) << "a second subtotal does not count the column again";
    // Returning to the default builds the text afresh. Two columns are subtotalled by now, so the
    // column name is added to tell their totals apart.
    total->SetUseDefaultText(true);
    EXPECT_EQ(total->text(), QStringLiteral("*TOTAL REGION"));
}

// WHEN is put in front unless it is already there as a whole word in either case, so "when X" is
// kept but WHENEVER gets a prefix. Outer blanks, a closing semicolon and a trailing 0x1A character
// are removed. If nothing is left the result is empty, not a bare WHEN.
TEST(RequestWords, WhenConditionsAreNormalised)
{
    struct Case {
        const char* expression;
        const char* condition;
    } const cases[] = {
        {"X GT 5", "WHEN X GT 5"},
        {"WHEN X GT 5;", "WHEN X GT 5"},
        {"WHENEVER GT 5", "WHEN WHENEVER GT 5"},
        {"  X GT 5 ; ", "WHEN X GT 5"},
        {"when X", "when X"},
        {"", ""},
        {" ; ", ""},
        {"WHEN", "WHEN"},
        {"X\x1A", "WHEN X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhenConditionOf(QString::fromLatin1(c.expression)).toStdString(), c.condition) << c.expression;
}

// A subtotal on an inner column can be asked for on the outer ones as well. Columns that already
// have one are skipped, and the canvas's counters must come back to zero when the columns go.
TEST(RequestWords, OuterSubtotalsAndBreakItemsGoWithTheirColumn)
{
    StandInCanvas canvas;
    // Declared after the canvas so that the columns are destroyed first; their destruction lowers
    // the canvas's counters.
    std::vector<std::unique_ptr<CByItem>> by;
    for (const char* name : {"A", "B", "C"}) {
        shell::CZolField* field = canvas.AddField(QString::fromLatin1(name), QStringLiteral("A4"));
        by.push_back(std::make_unique<CByItem>(&canvas, field, TestFont(), 0, kWhiteColor));
        // The canvas holds plain pointers to the columns in their order, A outermost, while the
        // vector above owns them.
        canvas.columns.push_back(by.back().get());
    }
    by[1]->AddSubtotal(false);
    // B already has a subtotal, so the call on C adds one to A and one to C. Each column then has
    // exactly one, and the result points to a new item.
    CSubtotalItem* added = by[2]->AddSubtotalOuterAlso(nullptr, false);
    ASSERT_NE(added, nullptr);
    for (const auto& column : by)
        EXPECT_EQ(column->GetSubtotalList().size(), 1u) << column->GetFieldName().toStdString();
    EXPECT_EQ(canvas.counts.subtotalledBy, 3);
    // With nothing left to add, the call returns null and the caller gets no item.
    EXPECT_EQ(by[2]->AddSubtotalOuterAlso(nullptr, false), nullptr);
    // The pattern is shared by all page-break items, so this count belongs to the class. A
    // page-break left behind by another test would show up here.
    EXPECT_EQ(CPagebreakItem::PatternUsers(), 0);
    by[0]->CreatePagebreak();
    EXPECT_EQ(CPagebreakItem::PatternUsers(), 1);
    // The canvas's pointers are dropped before their owners, so it never holds the address of a
    // destroyed column.
    canvas.columns.clear();
    by.clear();
    EXPECT_EQ(canvas.counts.subtotalledBy, 0);
    EXPECT_EQ(canvas.counts.by, 0);
    EXPECT_EQ(CPagebreakItem::PatternUsers(), 0) << "the last page-break frees the pattern";
}

// The mask is treated as one unit: if any of its bits is set, all are cleared, otherwise all are
// set. For 13 and mask 3 the result is 12, where flipping each bit would give 14.
TEST(RequestWords, ToggleFlag)
{
    struct Case {
        std::uint16_t flags, mask, expected;
    } const cases[] = {{15, 3, 12}, {12, 3, 15}, {13, 3, 12}, {0, 2, 2}, {2, 2, 0}};
    StandInCanvas canvas;
    for (const auto& c : cases) {
        CReportItem item(&canvas, nullptr, TestFont(), 0, kWhiteColor);
        item.SetFlags(c.flags);
        item.ToggleFlag(c.mask);
        EXPECT_EQ(item.flags(), c.expected) << c.flags << " ^ " << c.mask;
    }
}

// The menu is first built from its id and then adjusted to the item, which sets what is checked
// and enabled.
TEST(RequestWords, PopupMenusAndOperatorWords)
{
    ::zolva::test::qtApp();
    // Ids just outside the operators, 3030 and 3044, give an empty word. The reverse lookup below
    // ignores case.
    const std::pair<int, const char*> words[] = {{3031, "SUM"}, {3033, "PCT.CNT"}, {3040, "RPCT"},
                                                 {3043, "ST"},  {3044, ""},        {3030, ""}};
    for (const auto& [id, word] : words)
        EXPECT_EQ(PrefixOperatorWord(id).toStdString(), word) << id;
    EXPECT_EQ(PrefixOperatorCommand(QStringLiteral("ave")), 3035);
    StandInCanvas canvas;
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    CSumItem sum(&canvas, units, TestFont(), 0, kWhiteColor);
    sum.SetPrefix(QStringLiteral("Ave"));
    QMenu menu;
    BuildPopupMenu(menu, sum.GetPopupMenuId());
    sum.InitPopupMenu(menu);
    // Separators have an empty text, so each shows up as a doubled bar in the joined string.
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << action->text();
    EXPECT_EQ(texts.join(u'|').toStdString(),
              "&Fonts|&Grid|&Background Color||&Invisible||&Title...|&Use Default Title||Fo&rmat...|"
              "Use Default For&mat||&Show Subtotal||&Prefix Operators");
    // Only checked entries carry a mark: an unchecked one is a plain entry, not an empty box.
    for (QAction* action : menu.actions())
        EXPECT_EQ(action->isCheckable(), action->isChecked()) << action->text().toStdString();
    QMenu* prefixes = menu.actions().back()->menu();
    ASSERT_NE(prefixes, nullptr);
    for (QAction* action : prefixes->actions()) {
        // The operator in use is checked and also disabled, since choosing it again would change
        // nothing. The others stay enabled and unchecked.
        const bool ave = action->data().toInt() == 3035;
        EXPECT_EQ(action->isChecked(), ave) << action->text().toStdString();
        EXPECT_EQ(action->isEnabled(), !ave) << action->text().toStdString();
    }
    struct Groups {
        const char* format;
        // Groups need a numeric format. DMY is a date although it starts with D like D12.2, so the
        // first letter alone cannot decide.
        bool enabled;
    } const groups[] = {{"A10", false}, {"DMY", false}, {"D12.2", true}, {"I5", true}, {"F8.2", true}, {"P10", true}};
    for (const auto& g : groups) {
        shell::CZolField* field = canvas.AddField(QStringLiteral("F"), QString::fromLatin1(g.format));
        CByItem by(&canvas, field, TestFont(), 0, kWhiteColor);
        QMenu byMenu;
        BuildPopupMenu(byMenu, by.GetPopupMenuId());
        by.InitPopupMenu(byMenu);
        // Without this flag a menu lacking the entry would pass, because the check inside the loop
        // would not run.
        bool found = false;
        for (QAction* action : byMenu.actions()) {
            if (action->data().toInt() == cmd::kGroupsOf) {
                EXPECT_EQ(action->isEnabled(), g.enabled) << g.format;
                found = true;
            }
        }
        EXPECT_TRUE(found) << g.format;
    }
}

}  // namespace
}  // namespace zolva::painter
