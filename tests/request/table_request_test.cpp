// The request model read from TABLE requests: the lines padded on a copy, RUN read as END and put
// back, each phrase into its part of the model over fields of every data type, prefixes found at
// the points of a reference, the painter's refusals with their texts, and the HOLD words.
#include <gtest/gtest.h>

#include "request/painter_warning.h"
#include "request_fixture.h"

namespace {

using namespace zolva::request;
using zolva::request::test::ParsedRequest;
using zolva::request::test::RequestPlace;

// Request texts are parsed through ParsedRequest and checked by outcome: an accepted request by a
// one-line text of its model, a refused one by the message box it leaves. A RequestPlace is
// created before the parse, and its boxes are read afterwards to see what was shown. The parse
// result is 1 for acceptance and 0 for refusal. The padding test builds CTableRequest directly
// from lines, and the HOLD test fills a CHoldSpec by hand, so neither depends on a parse.
TEST(TableRequestTest, LinesArePaddedOnACopyOnly)
{
    // The three lengths lie around the 80-column width. 79 characters gain one blank, 81 stay as
    // they are and are not cut, and an empty line becomes 80 blanks.
    const QStringList lines{QString(79, QLatin1Char('x')), QString(81, QLatin1Char('y')), QString()};
    const QStringList before = lines;
    CFileFieldList fields;
    CTableRequest request(lines, &fields);
    // The caller's list must still hold the unpadded strings. The padded ones are reached through
    // GetLines.
    EXPECT_EQ(lines, before);
    // The size is asserted because the lines below index the list, and a shorter one would be read
    // out of range.
    ASSERT_EQ(request.GetLines().size(), 3);
    EXPECT_EQ(request.GetLines()[0], QString(79, QLatin1Char('x')) + QLatin1Char(' '));
    EXPECT_EQ(request.GetLines()[1], before[1]);
    EXPECT_EQ(request.GetLines()[2], QString(80, QLatin1Char(' ')));
}

TEST(TableRequestTest, RunIsReadAsEndAndPutBack)
{
    // This place outlives both parses, so the check for no boxes at the end covers the two
    // requests and the repeated parse.
    RequestPlace place;
    {
        // RUN closes the request just as END does. EndsWithRun keeps the difference, which would
        // otherwise be lost once the word is read as END.
        ParsedRequest run(QStringLiteral("TABLE FILE SALES\nSUM UNITS\nRUN"));
        EXPECT_EQ(run.result, 1) << place.texts().toStdString();
        EXPECT_TRUE(run.request->EndsWithRun());
        // The line is trimmed before comparing because the request's own lines are padded to 80
        // columns.
        EXPECT_EQ(run.request->GetLines().last().trimmed(), QStringLiteral("RUN"));
        // This list is compared without trimming, so neither the padding nor the exchange of RUN
        // for END may show in it.
        EXPECT_EQ(run.lines.last(), QStringLiteral("RUN"));
        // A second parse does nothing.
        EXPECT_EQ(run.request->ParseTableRequest(), 0);
        // The count is still 1 after the second call, so the SUM group was not added twice. The 0
        // returned by that call comes without a message box.
        EXPECT_EQ(run.request->verbGroups.GetCount(), 1);
    }
    // The closing line is left out here. The request is accepted all the same, and END is supplied
    // as its last line.
    ParsedRequest none(QStringLiteral("TABLE FILE SALES\nSUM UNITS"));
    EXPECT_EQ(none.result, 1);
    EXPECT_FALSE(none.request->EndsWithRun());
    // The added END is compared without trimming: unlike the lines that were passed in, it carries
    // no padding.
    EXPECT_EQ(none.request->GetLines().last(), QStringLiteral("END"));
    EXPECT_TRUE(place.boxes.empty()) << place.texts().toStdString();
}

TEST(TableRequestTest, PhrasesLandInTheirPartsOfTheModel)
{
    // One row is a whole request with its expected model. The name goes into the failure text,
    // since the rows share one loop.
    struct Case {
        const char* name;
        const char* text;
        // In this notation a verb group is the verb with its fields in braces, and the sort
        // phrases follow the fields. A quoted text after a field is its title, !np stands for
        // NOPRINT and +t marks a field named in a total. Headings, selections and table settings
        // come after the closing brace. As the whole string is compared, an extra part fails the
        // row just as a missing one does.
        const char* model;
    };
    // Some rows show a rewriting. COUNT AMOUNT MAX.QUANTITY is held as a SUM of CNT.AMOUNT and
    // MAX.QUANTITY, because COUNT adds its prefix where a field has none. The alias UNT/I9 becomes
    // UNITS/I9. In SKIP-LINE UNDER-LINE WHEN the condition goes to the nearer clause, UNDER-LINE,
    // and SKIP-LINE stays unconditional. A second SUM that repeats BY REGION has that field marked
    // merged. WHERE inside a quoted heading line is plain text, and the semicolon in 'A;B' does
    // not end the selection.
    const Case cases[] = {
        {"alpha, integer, date and missing fields",
         "TABLE FILE SALES\nPRINT REGION SALE_DATE UNITS AS 'Units' RETURNS NOPRINT\nBY CITY\nEND",
         "PRINT{REGION, SALE_DATE, UNITS'Units', RETURNS!np, BY CITY}"},
        {"packed fields with prefixes and titles",
         "TABLE FILE LEDGER\nSUM AMOUNT QUANTITY AVE.AMOUNT AS 'Average'\nBY BRANCH SUB-TOTAL\nBY ACCOUNT\nEND",
         "SUM{AMOUNT, QUANTITY, AVE.AMOUNT'Average', BY BRANCH subtotal[ f1], BY ACCOUNT}"},
        {"count gives CNT unless prefixed", "TABLE FILE LEDGER\nCOUNT AMOUNT MAX.QUANTITY\nEND",
         "SUM{CNT.AMOUNT, MAX.QUANTITY}"},
        {"PCT.CNT at the second point", "TABLE FILE PCTS\nSUM PCT.CNT.SALES CNT.COUNTS\nEND",
         "SUM{PCT.CNT.SALES, CNT.COUNTS}"},
        {"PCT under PRINT", "TABLE FILE PCTS\nPRINT PCT.SALES DAY\nEND", "PRINT{PCT.SALES, DAY}"},
        {"reformat and alias", "TABLE FILE SALES\nSUM UNT/I9 UNIT_PRICE/D9.2\nEND", "SUM{UNITS/I9, UNIT_PRICE/D9.2}"},
        {"compute in the verb list",
         "TABLE FILE PRODUCTS\nPRINT PROD_NAME\nAND COMPUTE MARGIN/D7.2 = LIST_PRICE - UNIT_COST; AS 'Margin'\nEND",
         "PRINT{PROD_NAME, MARGIN'Margin'}"},
        {"sort phrases",
         "TABLE FILE SALES\nSUM UNITS\nBY HIGHEST 3 REGION AS 'Area' IN-GROUPS-OF 5\nACROSS CATEGORY NOPRINT\nEND",
         "SUM{UNITS, BY REGION'Area' high limit3 groups5, ACROSS CATEGORY!np}"},
        {"sort phrase before the verb", "TABLE FILE SALES\nBY REGION\nSUM UNITS\nEND", "SUM{UNITS, BY REGION}"},
        {"break clauses with when",
         "TABLE FILE SALES\nPRINT UNITS\nBY REGION NOPRINT\nBY STORE_CODE\nON REGION SUBHEAD\n\"Region <REGION\"\n"
         "ON STORE_CODE SUBFOOT\n\"End of <STORE_CODE>\"\n\"second\"\nWHEN UNITS GT 2\nON STORE_CODE SUB-TOTAL UNITS "
         "PAGE-BREAK REPAGE\nON REGION SKIP-LINE UNDER-LINE WHEN REGION EQ 'EAST'\nEND",
         "PRINT{UNITS+t, BY REGION!np subhead[Region <REGION] underline[WHEN REGION EQ 'EAST'] skipline, BY "
         "STORE_CODE subfoot[End of <STORE_CODE>/second WHEN UNITS GT 2] subtotal[ f1] pagebreak+repage}"},
        {"subtotal caption and recompute",
         "TABLE FILE SALES\nSUM UNITS\nBY REGION SUBTOTAL AS 'Region total' RECOMPUTE MULTILINES SUMMARIZE\nEND",
         "SUM{UNITS, BY REGION subtotal[Region total f2] subtotal[ f12] subtotal[ f5]}"},
        {"break compute and recap",
         "TABLE FILE SALES\nSUM UNITS\nBY REGION\nON REGION COMPUTE DOUBLE/I7 = UNITS * 2; RECAP HALF = UNITS / "
         "2;\nEND",
         "SUM{UNITS, BY REGION recap[DOUBLE=UNITS * 2] recap[HALF=UNITS / 2]}"},
        {"headings and footings",
         "TABLE FILE SALES\nHEADING CENTER\n\"Sales\"\n\"Page <TABPAGENO\"\nFOOTING CENTER BOTTOM\n\"Done\"\nSUM "
         "UNITS\nEND",
         "SUM{UNITS} heading[Sales/Page <TABPAGENO] footing[Done] heading-center footing-center footing-bottom"},
        {"where and if",
         "TABLE FILE SALES\nPRINT UNITS\nWHERE UNITS GT 1;\nWHERE IF REGION EQ 'EAST'\nIF CITY EQ 'A;B' OR X\nEND",
         "PRINT{UNITS} <WHERE UNITS GT 1> <WHERE IF REGION EQ 'EAST'> <IF CITY EQ 'A;B' OR X>"},
        {"where not taken from a heading",
         "TABLE FILE SALES\nHEADING\n\"Units WHERE sold\"\nPRINT UNITS\nWHERE UNITS GT 1\nEND",
         "PRINT{UNITS} heading[Units WHERE sold] <WHERE UNITS GT 1>"},
        {"output and settings",
         "TABLE FILE SALES\nSUM UNITS\nON TABLE HOLD AS out FORMAT DBASEIII APPEND\nON TABLE SET STYLE SALES\n"
         "ON TABLE SET PRINT ONLINE\nON TABLE SET PAGE-NUM OFF\nEND",
         "SUM{UNITS} ON TABLE HOLD AS OUT FORMAT DBASE3 APPEND style=SALES print=1 pagenum=2"},
        {"style off", "TABLE FILE SALES\nSUM UNITS\nON TABLE SET STYLE SALES\nON TABLE SET STYLE OFF\nEND",
         "SUM{UNITS}"},
        {"totals on the table",
         "TABLE FILE SALES\nSUM UNITS\nBY REGION\nACROSS CATEGORY\nON TABLE ROW-TOTAL\nON TABLE COLUMN-TOTAL\nEND",
         "SUM{UNITS, BY REGION, ACROSS CATEGORY} rowtotal columntotal"},
        {"totals on the sort phrases",
         "TABLE FILE SALES\nSUM REVENUE\nBY REGION ROW-TOTAL\nACROSS CATEGORY COLUMN-TOTAL\nEND",
         "SUM{REVENUE, BY REGION, ACROSS CATEGORY} rowtotal columntotal"},
        {"listed column total", "TABLE FILE SALES\nSUM UNITS REVENUE\nON TABLE COLUMN-TOTAL REVENUE\nEND",
         "SUM{UNITS, REVENUE+t} columntotal"},
        {"two verbs with the same sort field",
         "TABLE FILE SALES\nSUM UNITS\nBY REGION NOPRINT\nSUM REVENUE\nBY REGION\nBY CITY\nEND",
         "SUM{UNITS, BY REGION!np} SUM{REVENUE, BY REGION merged, BY CITY}"},
        {"print star", "TABLE FILE PCTS\nPRINT *\nEND", "PRINT{SALES, AREA, COUNTS, DAY}"},
        {"FOR with alpha tags, a range, an OR list and a text row",
         "TABLE FILE SALES\nSUM UNITS\nFOR REGION\n\"Regions\" OVER\nEAST AS 'East' LABEL E OVER\n"
         "NORTH TO SOUTH LABEL NS OVER\nWEST OR 'SOUTH' NOPRINT\nEND",
         "SUM{UNITS, FOR REGION[\"Regions\" OVER EAST AS 'East' LABEL E OVER NORTH TO SOUTH LABEL NS OVER WEST OR "
         "SOUTH NOPRINT]}"},
        {"FOR NOPRINT on integer tags, then a sort phrase and a selection",
         "TABLE FILE SALES\nSUM UNIT_PRICE\nFOR UNITS NOPRINT 12 LABEL A OVER 19 TO 30 LABEL B OVER\n"
         "RECAP C = A + B; AS 'Both'\nBY REGION\nIF REGION NE 'EAST'\nEND",
         "SUM{UNIT_PRICE, BY REGION, FOR UNITS!np[12 LABEL A OVER 19 TO 30 LABEL B OVER RECAP C=A + B; AS 'Both']} "
         "<IF REGION NE 'EAST'>"},
        {"FOR on date tags with BAR, DATA, PAGE-BREAK and WHEN EXISTS; a later WHEN is the break's",
         "TABLE FILE SALES\nSUM UNITS BY CATEGORY\nFOR SALE_DATE\n19950101 LABEL D1 WHEN EXISTS OVER\nBAR AS '=' OVER\n"
         "DATA 5 AS 'Plan' OVER\nPAGE-BREAK\nON CATEGORY SUBFOOT\n\"End\"\nWHEN UNITS GT 3\nEND",
         "SUM{UNITS, BY CATEGORY subfoot[End WHEN UNITS GT 3], FOR SALE_DATE[19950101 LABEL D1 WHEN EXISTS OVER "
         "BAR AS '=' OVER DATA 5 AS 'Plan' OVER PAGE-BREAK]}"},
        {"FOR on packed fields with a pick-up and a post",
         "TABLE FILE LEDGER\nSUM AMOUNT\nFOR QUANTITY\n1 LABEL ONE POST TO BALPOST OVER\n"
         "DATA PICKUP FROM BALPOST ONE AS 'Posted'\nEND",
         "SUM{AMOUNT, FOR QUANTITY[1 LABEL ONE POST TO BALPOST OVER DATA PICKUP FROM BALPOST ONE AS 'Posted']}"},
    };
    for (const auto& c : cases) {
        // A new place for the row starts with no boxes, so the texts printed on failure belong to
        // this request alone.
        RequestPlace place;
        ParsedRequest parsed(QString::fromLatin1(c.text));
        // The texts of the boxes are added to the failure, because a refused request says there
        // why it was refused.
        EXPECT_EQ(parsed.result, 1) << c.name << ": " << place.texts().toStdString();
        // The comparison is an EXPECT, so one wrong model does not keep the later rows from
        // running.
        EXPECT_EQ(test::modelText(*parsed.request), QString::fromLatin1(c.model)) << c.name;
    }
}

// A refusal must give result 0 and exactly one box with the exact text. The number that opens many
// row names is the message's number. The rows marked unmodelled are refused by naming the word
// that is not supported.
TEST(TableRequestTest, RefusalsShowThePaintersMessage)
{
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    // Several rows sit just beyond something that is accepted. Seven SUM verbs exceed the limit of
    // six. A second verb sorted by CITY after one sorted by REGION is refused, as is one with no
    // sort field, while repeating REGION and adding CITY passes in the model test. CNT.SALES fails
    // under PRINT although PCT.SALES is accepted there. REVENUE is a known field, but the verb
    // does not list it, so it cannot be subtotalled. For an unknown prefix the message quotes the
    // whole reference, AB.SALES.
    const Case cases[] = {
        {"300 unknown field", "TABLE FILE SALES\nSUM NOSUCH\nEND", "Cannot find field 'NOSUCH'"},
        {"300 no operator", "TABLE FILE PCTS\nSUM AB.SALES\nEND", "Cannot find field 'AB.SALES'"},
        {"300 CNT under PRINT", "TABLE FILE PCTS\nPRINT CNT.SALES\nEND", "Cannot find field 'CNT.SALES'"},
        {"300 sort field", "TABLE FILE SALES\nSUM UNITS BY NOSUCH\nEND", "Cannot find field 'NOSUCH'"},
        {"300 define before its DEFINE FILE", "TABLE FILE SALES\nSUM NET_UNITS\nEND", "Cannot find field 'NET_UNITS'"},
        {"301", "TABLE FILE SALES\nPRINT UNITS\nSUM REVENUE\nEND", "An aggregate verb may not follow a singular verb"},
        {"302", "TABLE FILE SALES\nPRINT UNITS\nPRINT REVENUE\nEND", "Only 1 singular verb is allowed"},
        {"303", "TABLE FILE SALES\nSUM UNITS\nSUM UNITS\nSUM UNITS\nSUM UNITS\nSUM UNITS\nSUM UNITS\nSUM UNITS\nEND",
         "A maximum of 6 verbs is allowed"},
        {"304 other sort field", "TABLE FILE SALES\nSUM UNITS BY REGION\nSUM REVENUE BY CITY\nEND",
         "Multiple verb specification is invalid"},
        {"304 fewer sort fields", "TABLE FILE SALES\nSUM UNITS BY REGION\nSUM REVENUE\nEND",
         "Multiple verb specification is invalid"},
        {"305", "TABLE FILE SALES\nSUM UNITS BY REGION\nON CITY SUBTOTAL\nEND", "Field 'CITY' is not a by field"},
        {"306", "TABLE FILE SALES\nSUM UNITS BY REGION\nON REGION SUB-TOTAL REVENUE\nEND",
         "Field 'REVENUE' is not a verb field"},
        {"307 list", "TABLE FILE SALES\nLIST UNITS\nEND", "Error parsing report request"},
        {"307 grammar", "TABLE FILE SALES\nSUM UNITS BY\nEND", "Error parsing report request"},
        {"308", "TABLE FILE NOSUCH\nSUM UNITS\nEND", "Error parsing master file 'NOSUCH'"},
        {"309", "TABLE FILE SALES\nSUM UNITS\nON TABLE HOLD FORMAT WORDSTAR\nEND",
         "'WORDSTAR' is not a valid HOLD file format"},
        {"310", "TABLE FILE SALES\nSUM UNITS OVER REVENUE\nEND", "OVER is not currently supported."},
        {"311", "TABLE FILE SALES\nSUM UNITS\nON TABLE SET REPORTOUT NOPOINT\nEND", "Error parsing 'REPORTOUT'"},
        {"312 subfoot", "TABLE FILE SALES\nSUM UNITS\nON TABLE SUBFOOT\n\"note\"\nEND",
         "On Table Subhead/Subfoot Not Supported"},
        {"312 subhead", "TABLE FILE SALES\nSUM UNITS\nON TABLE SUBHEAD\n\"note\"\nEND",
         "On Table Subhead/Subfoot Not Supported"},
        {"unmodelled multi-pass", "TABLE FILE SALES\nMULTI-PASS UNITS BY REGION\nMORE PASS\nSUM UNITS BY REGION\nEND",
         "MULTI-PASS is not currently supported."},
        {"unmodelled fold-line", "TABLE FILE SALES\nSUM UNITS BY REGION FOLD-LINE\nEND",
         "FOLD-LINE is not currently supported."},
        {"unmodelled table recap", "TABLE FILE SALES\nSUM UNITS\nON TABLE RECAP X = UNITS;\nEND",
         "ON TABLE RECAP is not currently supported."},
        {"unmodelled ranked", "TABLE FILE SALES\nPRINT UNITS\nRANKED BY REGION\nEND",
         "RANKED is not currently supported."},
        {"307 FOR without rows", "TABLE FILE SALES\nSUM UNITS\nFOR REGION\nEND", "Error parsing report request"},
        {"307 FOR without rows before a sort phrase", "TABLE FILE SALES\nSUM UNITS\nFOR REGION NOPRINT BY CITY\nEND",
         "Error parsing report request"},
        {"300 FOR field", "TABLE FILE SALES\nSUM UNITS\nFOR NOSUCH\nEAST\nEND", "Cannot find field 'NOSUCH'"},
        {"a FOR row the rows cannot hold",
         "TABLE FILE SALES\nSUM UNITS\nFOR REGION\nEAST LABEL E OVER\nRECAP S(1,*) = E;\nEND",
         "RECAP S(1,*) is not currently supported in FOR rows."},
    };
    for (const auto& c : cases) {
        // The place is made anew for the row, so a box from an earlier refusal cannot be counted
        // here.
        RequestPlace place;
        ParsedRequest parsed(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.result, 0) << c.name;
        // Exactly one box is required, which also catches a second message caused by the same
        // error. It is an assertion because the first box is read next, and its failure ends the
        // test without the remaining rows.
        ASSERT_EQ(place.boxes.size(), 1u) << c.name << ": " << place.texts().toStdString();
        EXPECT_EQ(place.boxes[0].text, QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(place.boxes[0].caption, QStringLiteral("Report Painter")) << c.name;
        // The mask keeps the icon bits of the style. The test asks that some icon is set and
        // leaves open which one.
        EXPECT_NE(place.boxes[0].style & zolva::ui::MB_ICONMASK, 0u) << c.name;
    }
}

TEST(TableRequestTest, IncorrectPasswordAndMasterErrorsAreTold)
{
    // No request is parsed in this test, so the strings are registered here before the warning
    // looks up its text.
    RegisterRequestStrings();
    RequestPlace place;
    // The warning is raised directly by its message number, without a request that leads to it.
    PainterWarning(msg::kIncorrectPassword);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QStringLiteral("Incorrect Password"));
}

TEST(TableRequestTest, HoldWordsAndCodes)
{
    struct Code {
        const char* word;
        int code;
    };
    // DBASEIII and DBASE share code 5, while the lower-case dbase gives -1, so the lookup depends
    // on case. An unknown word gives -1 and not 0, because 0 is the code of ALPHA.
    const Code codes[] = {{"ALPHA", 0},     {"DBASEIII", 5}, {"DBASE", 5},   {"dbase", -1},
                          {"TERADATA", 27}, {"PARADOX", 28}, {"SAS", 29},    {"STATA", 30},
                          {"QUATTRO", 31},  {"SPSS", 32},    {"SYSTAT", 33}, {"NOSUCH", -1}};
    for (const auto& c : codes)
        EXPECT_EQ(GetHoldFormatCode(QString::fromLatin1(c.word)), c.code) << c.word;
    // The way back is not an exact inverse. Code 5 was reached from DBASEIII and DBASE, yet it is
    // written as DBASE3, which is also the form the model text shows for FORMAT DBASEIII.
    EXPECT_EQ(GetHoldFormatWord(5), QStringLiteral("DBASE3"));
    EXPECT_EQ(GetHoldFormatWord(4), QStringLiteral("DBASE2"));
    // A code without a word gives an empty string. Qt treats a null and an empty QString as equal,
    // so this does not tell the two apart.
    EXPECT_EQ(GetHoldFormatWord(99), QString());

    // The fields are the inputs of a CHoldSpec, followed by the phrase expected from them. An
    // empty text means that no phrase can be written.
    struct Phrase {
        const char* name;
        std::int16_t kind, format;
        const char* file;
        std::int16_t append;
        const char* text;
    };
    // The phrase leaves out what its kind already implies. A file named HOLD under kind 1 gets no
    // AS, format 0 gets no FORMAT, and kind 4 drops its format even though code 5 has a word. Code
    // 29 does give FORMAT SAS. With code 99, which has no word, the result is empty as a whole and
    // not a phrase without its format. Kind 0 gives an empty text too.
    const Phrase phrases[] = {
        {"hold alone", 1, 0, "", 0, "ON TABLE HOLD"},
        {"named as its kind", 1, 0, "HOLD", 0, "ON TABLE HOLD"},
        {"alpha has no format", 1, 0, "X", 0, "ON TABLE HOLD AS X"},
        {"savb has no format", 4, 5, "X", 0, "ON TABLE SAVB AS X"},
        {"pchold with format and append", 2, 7, "", 1, "ON TABLE PCHOLD FORMAT EXCEL APPEND"},
        {"statistics format", 1, 29, "OUT", 0, "ON TABLE HOLD AS OUT FORMAT SAS"},
        {"code without a word", 3, 99, "X", 0, ""},
        {"no kind", 0, 0, "X", 0, ""},
    };
    for (const auto& p : phrases) {
        // A new spec for the row keeps a name or an append flag from carrying over from the row
        // before.
        CHoldSpec spec;
        spec.kind = p.kind;
        spec.format = p.format;
        spec.name = QString::fromLatin1(p.file);
        spec.append = p.append;
        // The parts come in a fixed order after the kind: AS with the name, FORMAT with its word,
        // then APPEND.
        EXPECT_EQ(spec.GetRequestText(), QString::fromLatin1(p.text)) << p.name;
    }
}

}  // namespace
