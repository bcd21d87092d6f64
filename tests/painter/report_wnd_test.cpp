// The layout canvas's model: a parsed request painted and written back, the written request run
// through the engine against the request as read, the deferred recalculation and the repetitions
// limit.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "painter/text_items.h"
#include "tests/examples/engine_run.h"
#include "tests/request/request_fixture.h"
#include "tests/support/qt_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::painter {
namespace {

using request::test::ParsedRequest;
using request::test::RequestPlace;

// A parsed request with its canvas built from it.
struct Painted {
    // Parses first and makes a canvas only when the parser gives result 1, so after a refusal the
    // canvas pointer stays null. With build false the canvas exists but is not painted from the
    // request, which lets a test place the columns itself.
    explicit Painted(const QString& text, bool build = true) : parsed(text)
    {
        if (parsed.result == 1) {
            canvas = std::make_unique<CReportWnd>(parsed.request.get());
            canvas->noStyle = true;
            if (build)
                canvas->BuildCanvasFromRequest();
        }
    }
    // Dereferences the canvas unchecked, so a caller must first make sure that parsed.result is 1.
    // The text comes back with \r\n between its lines and none after the last.
    QString written() const
    {
        QString text;
        canvas->WriteTableRequest(text);
        return text;
    }
    shell::CZolField* field(const char* name) const { return parsed.fields.FindField(QString::fromLatin1(name)); }
    // Must stay declared before the canvas. The canvas is given a raw pointer to this request, and
    // members are destroyed in reverse order, so the canvas goes first.
    ParsedRequest parsed;
    std::unique_ptr<CReportWnd> canvas;
};

// One request cut out of a sample procedure. The whole procedure is kept beside it, since the
// engine has to run the request among its surrounding lines.
struct SampleRequest {
    QString file;
    int index = 0;  // from 1 within its file
    QStringList procedure;
    // Both ends are inclusive and count from 0: first 3 and last 5 make text() take 5 - 3 + 1 = 3
    // lines.
    int first = 0, last = 0;  // the request's lines within the procedure
    QString text() const { return procedure.mid(first, last - first + 1).join(QLatin1Char('\n')); }
};

// Scans each sample file line by line and collects the stretches from a TABLE FILE line to the END
// or RUN that closes them. Files come sorted by name and requests in file order, and the
// round-trip test relies on that order when it compares its list of names.
std::vector<SampleRequest> sampleRequests()
{
    std::vector<SampleRequest> requests;
    const QDir examples(QStringLiteral(ZOLVA_EXAMPLES));
    for (const QString& name : examples.entryList({QStringLiteral("*.ZEX")}, QDir::Files, QDir::Name)) {
        QFile file(examples.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Carriage returns are dropped so that files with either line ending split alike, and END
        // compares equal without a trailing \r.
        QStringList lines = QString::fromLatin1(file.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        // A file that ends in a newline splits into one extra empty string, which would otherwise
        // be run as a blank last line.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        // The index restarts with each file, and first is -1 while no request is open.
        int index = 0, first = -1;
        for (int i = 0; i < lines.size(); ++i) {
            const QString word = lines[i].trimmed();
            if (first < 0 && word.startsWith(QLatin1String("TABLE FILE")))
                first = i;
            // END and RUN count only while a request is open, so one that closes something else in
            // the procedure is passed over. A request that is never closed is not collected.
            if (first >= 0 && (word == QLatin1String("END") || word == QLatin1String("RUN"))) {
                requests.push_back({name, ++index, lines, first, i});
                first = -1;
            }
        }
    }
    return requests;
}

std::vector<std::string> toLines(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(line.toStdString());
    return out;
}

// Each accepted sample is painted, written back and put into its procedure in place of the lines
// it came from. The engine then runs both procedures, and status and output must agree, so the
// written text may differ in layout as long as the report does not.
TEST(ReportCanvasRoundTrip, EverySampleRequestPaintedAndWrittenGivesTheOriginalReport)
{
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    // The requests the painter takes, and the two it refuses with the painter's message.
    const QStringList taken = {
        QStringLiteral("BALANCE.ZEX #2"),  QStringLiteral("BRANCHES.ZEX #1"), QStringLiteral("BRANCHES.ZEX #2"),
        QStringLiteral("CATEGORY.ZEX #1"), QStringLiteral("CATEGORY.ZEX #2"), QStringLiteral("LEDGER.ZEX #1"),
        QStringLiteral("LEDGER.ZEX #2"),   QStringLiteral("LEDGER.ZEX #3"),   QStringLiteral("ONEREGION.ZEX #1"),
        QStringLiteral("PAYROLL.ZEX #2"),  QStringLiteral("PICKUP.ZEX #1"),   QStringLiteral("PRICES.ZEX #1"),
        QStringLiteral("REGIONS.ZEX #1"),  QStringLiteral("STYLED.ZEX #1"),   QStringLiteral("SUBHEADS.ZEX #1"),
    };
    // The message must match in full, not just in part. A name here is the file name, then # and
    // the request's number within that file, counted from 1.
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"BALANCE.ZEX #1", "RECAP SHARE(1,*) is not currently supported in FOR rows."},
        {"MARGINS.ZEX #1", "On Table Subhead/Subfoot Not Supported"},
        {"PASSES.ZEX #1", "MULTI-PASS is not currently supported."},
    };
    QStringList compared;
    for (const SampleRequest& sample : sampleRequests()) {
        const QString name = sample.file + QStringLiteral(" #") + QString::number(sample.index);
        // Made anew for each sample and before the parse, because it gathers the messages shown
        // while parsing. A shared one would carry a refusal's text over to the next sample.
        RequestPlace place;
        Painted painted(sample.text());
        for (const auto& r : refused) {
            if (name == QLatin1String(r.name)) {
                EXPECT_EQ(painted.parsed.result, 0) << r.name;
                EXPECT_EQ(place.texts(), QLatin1String(r.message)) << r.name;
                EXPECT_EQ(painted.canvas, nullptr) << r.name;
            }
        }
        // Refused requests have no canvas and stop here. The others are noted by name, so a newly
        // added sample that parses must also be entered in the taken list.
        if (painted.parsed.result != 1)
            continue;
        compared << name;
        const QString written = painted.written();
        QString why;
        EXPECT_TRUE(painted.canvas->ValidateRequest(&why)) << name.toStdString() << ": " << why.toStdString();
        QStringList procedure = sample.procedure;
        // The end of an erase range is exclusive, hence the + 1 to take out the closing END or RUN
        // too.
        procedure.erase(procedure.begin() + sample.first, procedure.begin() + sample.last + 1);
        const QStringList writtenLines = written.split(QStringLiteral("\r\n"));
        // Inserting at first + i keeps the written lines in order, and their number need not match
        // what was removed. With first 2 and last 5, four lines go; three written ones land at 2,
        // 3 and 4, and the rest of the procedure follows.
        for (qsizetype i = 0; i < writtenLines.size(); ++i)
            procedure.insert(sample.first + i, writtenLines[i]);
        // Both runs get the same parameters, so a difference in output can come only from the
        // rewritten request.
        const std::string parameters = examples::sampleParameters(sample.file.toStdString());
        const examples::Outcome original = engine.run(toLines(sample.procedure), parameters);
        const examples::Outcome again = engine.run(toLines(procedure), parameters);
        EXPECT_TRUE(again.exited) << name.toStdString();
        EXPECT_EQ(again.status, original.status) << name.toStdString();
        EXPECT_EQ(again.output, original.output) << name.toStdString() << "\nwritten:\n"
                                                 << written.toStdString() << "\n";
        // Painting, validating and writing an accepted request must not put up a message either.
        EXPECT_TRUE(place.boxes.empty()) << name.toStdString() << ": " << place.texts().toStdString();
    }
    // Compares order as well as content, so a sample that stops parsing shows up here although the
    // loop merely skipped it.
    EXPECT_EQ(compared, taken);
}

TEST(ReportCanvasWriter, RequestsWrittenBackFromTheCanvas)
{
    // Each case fixes the exact text the writer gives. In the limits case, READLIMIT EQ 100 and IF
    // RECORDLIMIT EQ 5 move behind the other selection lines and both come out as WHERE, while
    // READLIMIT GT 7 is no plain limit and stays among the conditions with a semicolon.
    struct Case {
        const char* name;
        const char* request;
        const char* written;
    } const cases[] = {
        {"no column-total phrase totals as the engine does", "TABLE FILE SALES\nSUM UNITS BY REGION\nEND",
         "TABLE FILE SALES\r\nSUM UNITS BY REGION\r\nEND"},
        {"NOTOTAL kept", "TABLE FILE SALES\nSUM UNITS BY REGION\nON TABLE NOTOTAL\nEND",
         "TABLE FILE SALES\r\nSUM UNITS BY REGION\r\nON TABLE NOTOTAL\r\nEND"},
        {"bare COLUMN-TOTAL kept", "TABLE FILE SALES\nSUM UNITS AND UNIT_PRICE\nON TABLE COLUMN-TOTAL\nRUN",
         "TABLE FILE SALES\r\nSUM UNITS AND UNIT_PRICE\r\nON TABLE COLUMN-TOTAL\r\nRUN"},
        {"listed totals", "TABLE FILE SALES\nSUM UNITS AND UNIT_PRICE BY REGION\nON TABLE COLUMN-TOTAL UNITS\nEND",
         "TABLE FILE SALES\r\nSUM UNITS AND UNIT_PRICE BY REGION\r\nON TABLE COLUMN-TOTAL UNITS\r\nEND"},
        {"detail columns, descending sort, hidden column and a title",
         "TABLE FILE SALES\nPRINT UNITS AS 'Sold' AND CITY NOPRINT\nBY HIGHEST REGION\nEND",
         "TABLE FILE SALES\r\nPRINT UNITS AS 'Sold' AND CITY NOPRINT BY HIGHEST REGION\r\nEND"},
        {"ACROSS after the sort phrases", "TABLE FILE SALES\nSUM UNITS\nBY REGION\nACROSS CATEGORY\nEND",
         "TABLE FILE SALES\r\nSUM UNITS BY REGION ACROSS CATEGORY\r\nEND"},
        {"limits taken out of the selection lines",
         "TABLE FILE SALES\nPRINT UNITS\nWHERE READLIMIT EQ 100\nWHERE UNITS GT 3\nIF RECORDLIMIT EQ 5\n"
         "WHERE READLIMIT GT 7\nEND",
         "TABLE FILE SALES\r\nPRINT UNITS\r\nWHERE UNITS GT 3;\r\nWHERE READLIMIT GT 7;\r\n"
         "WHERE READLIMIT EQ 100\r\nWHERE RECORDLIMIT EQ 5\r\nEND"},
        {"a subtotal carries the totalled names when some are not totalled",
         "TABLE FILE SALES\nSUM UNITS AND UNIT_PRICE\nBY REGION SUBTOTAL UNITS\nEND",
         "TABLE FILE SALES\r\nSUM UNITS AND UNIT_PRICE BY REGION\r\nON REGION SUBTOTAL UNITS\r\nEND"},
        {"two verb commands", "TABLE FILE SALES\nSUM UNITS BY REGION\nPRINT UNIT_PRICE BY REGION BY PRODUCT\nEND",
         "TABLE FILE SALES\r\nSUM UNITS BY REGION\r\nPRINT UNIT_PRICE BY REGION BY PRODUCT\r\nEND"},
        {"limits, groups and prefixes",
         "TABLE FILE SALES\nSUM CNT.PRODUCT AND MAX.UNIT_PRICE/D9.2\nBY LOWEST 2 REGION\nBY UNITS IN-GROUPS-OF 10\nEND",
         "TABLE FILE SALES\r\nSUM CNT.PRODUCT AND MAX.UNIT_PRICE/D9.2 BY LOWEST 2 REGION BY UNITS IN-GROUPS-OF "
         "10\r\nEND"},
        {"break options with conditions",
         "TABLE FILE SALES\nPRINT UNITS AND SALE_DATE AND RETURNS\nBY REGION\nON REGION UNDER-LINE\n"
         "ON REGION SUBFOOT\n\"Last <REGION\"\nON REGION RECOMPUTE MULTILINES\nEND",
         "TABLE FILE SALES\r\nPRINT UNITS AND SALE_DATE AND RETURNS BY REGION\r\nON REGION RECOMPUTE MULTILINES\r\n"
         "ON REGION SUBFOOT\r\n\"Last <REGION\"\r\n\r\nON REGION UNDER-LINE\r\nEND"},
    };
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    for (const auto& c : cases) {
        RequestPlace place;
        Painted painted(QString::fromLatin1(c.request));
        // Has to be an ASSERT, because written() would dereference a null canvas after a failed
        // parse.
        ASSERT_EQ(painted.parsed.result, 1) << c.name << ": " << place.texts().toStdString();
        const QString written = painted.written();
        EXPECT_EQ(written.toStdString(), c.written) << c.name;
        // The engine makes the same report of both.
        const examples::Outcome original = engine.run(toLines(QString::fromLatin1(c.request).split(QLatin1Char('\n'))));
        const examples::Outcome again = engine.run(toLines(written.split(QStringLiteral("\r\n"))));
        EXPECT_EQ(again.output, original.output) << c.name;
    }
}

TEST(ReportCanvasWriter, ALaterCommandWithoutAVerbColumnRepeatsTheEarlierOneOrIsRefused)
{
    RequestPlace place;
    // Only the field list of this request is wanted: the canvas is not built, so its UNITS and
    // REGION do not appear until they are created by hand.
    Painted painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS BY REGION\nEND"), false);
    ASSERT_EQ(painted.parsed.result, 1) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    // As the written text shows, 2 as first argument makes a BY column and 1 a verb column, while
    // the last argument is the command number. Here REGION goes to command 1 and CITY to command
    // 2, with no verb column in either.
    canvas.CreateColumn(2, painted.field("REGION"), 1);
    canvas.CreateColumn(2, painted.field("CITY"), 2);
    QString why;
    EXPECT_FALSE(canvas.ValidateRequest(&why)) << "nothing to repeat in command 2";
    EXPECT_TRUE(why.contains(QLatin1String("no field to show"))) << why.toStdString();
    const QString before = painted.written();
    EXPECT_EQ(before.toStdString(), "TABLE FILE SALES\r\n BY REGION BY CITY\r\nEND")
        << "written all the same for the request pane";

    // The same sort columns again, now with UNITS in command 1, so command 2 has something to
    // repeat.
    Painted borrowing(QStringLiteral("TABLE FILE SALES\nSUM UNITS BY REGION\nEND"), false);
    CReportWnd& other = *borrowing.canvas;
    other.CreateColumn(2, borrowing.field("REGION"), 1);
    auto* units = other.CreateColumn(1, borrowing.field("UNITS"), 1);
    other.CreateColumn(2, borrowing.field("CITY"), 2);
    EXPECT_TRUE(other.ValidateRequest());
    // Command 2 holds only CITY. The writer fills it up with the earlier sort REGION and with
    // UNITS, marked NOPRINT so that the value is not shown twice.
    EXPECT_EQ(borrowing.written().toStdString(),
              "TABLE FILE SALES\r\nSUM UNITS BY REGION\r\nSUM UNITS NOPRINT BY REGION BY CITY\r\n"
              "ON TABLE COLUMN-TOTAL UNITS\r\nEND");
    // Checked after writing on purpose: the NOPRINT belongs to the written text only and must not
    // stay on the canvas's own column.
    EXPECT_TRUE(units->IsVisible()) << "the repeated column is shown again";
}

TEST(ReportCanvasModel, BreakItemsAndPageTextsComeFromTheRequest)
{
    RequestPlace place;
    Painted painted(
        QStringLiteral("TABLE FILE SALES\nHEADING\n\"Sales <REGION\"\nFOOTING\n\"End\"\n"
                       "SUM UNITS\nBY REGION\nON REGION SUBHEAD\n\"Region <REGION\"\n"
                       "ON REGION SKIP-LINE\nON REGION PAGE-BREAK REPAGE\nON TABLE ROW-TOTAL\nEND"));
    ASSERT_EQ(painted.parsed.result, 1) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    // Guards the index 0 access below; the sort column and the summed one make at least two.
    ASSERT_GE(canvas.DefaultColumns().size(), 2u);
    auto* region = dynamic_cast<CByItem*>(canvas.DefaultColumns()[0]);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->GetSubheadList().size(), 1u);
    EXPECT_NE(region->skipline(), nullptr);
    // An ASSERT because the next line dereferences the item.
    ASSERT_NE(region->pagebreak(), nullptr);
    EXPECT_TRUE(region->pagebreak()->repage());
    EXPECT_TRUE(canvas.ShowsRowTotals());
    // The row total sits in the same list as the ordinary columns and must be its last entry.
    EXPECT_EQ(canvas.DefaultColumns().back(), static_cast<CColumnItem*>(canvas.RowTotalItem()));
    EXPECT_FALSE(canvas.PageHeadItem()->text().isEmpty());
    EXPECT_EQ(canvas.CurrentItem(), canvas.PageHeadItem());
    const QString written = painted.written();
    // The leading \r\n in each part demands that the phrase starts a line of its own. The order of
    // the phrases among themselves is not checked.
    for (const char* part : {"\r\nHEADING\r\n\"Sales <REGION\"", "\r\nFOOTING\r\n\"End\"", "\r\nON REGION SUBHEAD",
                             "\r\nON REGION SKIP-LINE", "\r\nON REGION PAGE-BREAK REPAGE", "\r\nON TABLE ROW-TOTAL"})
        EXPECT_TRUE(written.contains(QLatin1String(part))) << part << " in " << written.toStdString();
}

TEST(ReportCanvasModel, SeveralRequestsInOneTurnGiveOneRecalculation)
{
    // Recalculations are delivered as posted events, which need an application object.
    zolva::test::qtApp();
    RequestPlace place;
    Painted painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS BY REGION\nEND"));
    ASSERT_EQ(painted.parsed.result, 1);
    CReportWnd& canvas = *painted.canvas;
    // Delivers what painting may have queued, so that the count taken next is a steady base for
    // the sums below.
    QCoreApplication::sendPostedEvents(&canvas);
    const int before = canvas.RecalcCount();
    EXPECT_FALSE(canvas.IsRecalcPending());

    // Two setters and an explicit request come before any event is delivered, yet the count may
    // rise by only one.
    canvas.SetRowTotals(true);
    canvas.SetColumnTotalMode(2);
    canvas.RequestRecalc();
    EXPECT_TRUE(canvas.IsRecalcPending());
    QCoreApplication::sendPostedEvents(&canvas);
    EXPECT_EQ(canvas.RecalcCount(), before + 1);
    EXPECT_FALSE(canvas.IsRecalcPending());

    // Flushing recalculates without waiting for the event loop and must also cancel the queued
    // event, or the next delivery would count a third time.
    canvas.RequestRecalc();
    canvas.FlushRecalc();
    EXPECT_EQ(canvas.RecalcCount(), before + 2) << "flushed at once";
    QCoreApplication::sendPostedEvents(&canvas);
    EXPECT_EQ(canvas.RecalcCount(), before + 2) << "the queued one was taken away";

    canvas.RequestRecalc();
    canvas.DropRecalc();
    QCoreApplication::sendPostedEvents(&canvas);
    EXPECT_EQ(canvas.RecalcCount(), before + 2) << "dropped";
    // A flush does work only while a request is pending, and the drop has cleared that.
    canvas.FlushRecalc();
    EXPECT_EQ(canvas.RecalcCount(), before + 2) << "nothing pending to flush";

    // Turning row totals off must take their item out of the column list again once the
    // recalculation has run.
    canvas.SetRowTotals(false);
    canvas.FlushRecalc();
    EXPECT_EQ(std::count(canvas.DefaultColumns().begin(), canvas.DefaultColumns().end(),
                         static_cast<CColumnItem*>(canvas.RowTotalItem())),
              0);
}

TEST(ReportCanvasModel, TheRepetitionsLimit)
{
    zolva::test::qtApp();
    RequestPlace place;
    // The repetitions are raised to the number of BY columns and held against 128: 3 to the 5th is
    // 243 and too many, 2 to the 5th is 32 and fits, 2 to the 8th is 256 and too many. Break texts
    // count separately: three subtotalled columns at 3 give only 27, yet are refused.
    struct Case {
        const char* name;
        const char* sorts;
        int repetitions;
        bool tooMany;
        int after;  // Repetitions after one recalculation
    } const cases[] = {
        {"one repetition is never too many", "BY REGION BY CITY BY PRODUCT BY CATEGORY BY STORE_CODE", 1, false, 1},
        {"3 to the 5th is above 128", "BY REGION BY CITY BY PRODUCT BY CATEGORY BY STORE_CODE", 3, true, 2},
        {"2 to the 5th is within", "BY REGION BY CITY BY PRODUCT BY CATEGORY BY STORE_CODE", 2, false, 2},
        {"8 BY columns", "BY REGION BY CITY BY PRODUCT BY CATEGORY BY STORE_CODE BY SALE_DATE BY UNIT_PRICE BY RETURNS",
         2, true, 1},
        {"break texts above the sum", "BY REGION SUBTOTAL BY CITY SUBTOTAL BY PRODUCT SUBTOTAL", 3, true, 2},
        {"few break texts", "BY REGION SUBTOTAL", 3, false, 3},
    };
    for (const auto& c : cases) {
        Painted painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS\n") + QLatin1String(c.sorts) +
                        QStringLiteral("\nEND"));
        ASSERT_EQ(painted.parsed.result, 1) << c.name << ": " << place.texts().toStdString();
        CReportWnd& canvas = *painted.canvas;
        // Painting's own recalculation is delivered first, so the result below comes from the one
        // requested after the repetitions are set.
        QCoreApplication::sendPostedEvents(&canvas);
        canvas.SetRepetitions(c.repetitions);
        // Asked before the recalculation, which lowers a number that is too high: 3 becomes 2 and
        // 2 becomes 1 in these cases, while one within the limit is kept.
        EXPECT_EQ(canvas.TooManyRepetitions(), c.tooMany) << c.name;
        canvas.RequestRecalc();
        canvas.FlushRecalc();
        EXPECT_EQ(canvas.GetRepetitions(), c.after) << c.name;
    }
}

}  // namespace
}  // namespace zolva::painter
