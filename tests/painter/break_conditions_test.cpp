// WHEN conditions on a sort field's breaks through the painter: read from the request, kept on
// the break items, written back, read again the same, and the written request run by the engine
// to the report of the request it was read from.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "tests/examples/engine_run.h"
#include "tests/request/request_fixture.h"
#include "tests/support/qt_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::painter {
namespace {

using request::test::ParsedRequest;
using request::test::RequestPlace;

// The request's text painted and written back (empty when the request is refused).
QString Repainted(const QString& text, RequestPlace& place)
{
    ParsedRequest parsed(text);
    // A refusal comes back as ordinary text that starts with "refused", followed by what the place
    // collected, so the caller must test that prefix before it compares anything.
    if (parsed.result != 1)
        return QStringLiteral("refused: ") + place.texts();
    // The canvas is given the raw request pointer that parsed owns; parsed is declared first, so
    // it is destroyed after the canvas.
    CReportWnd canvas(parsed.request.get());
    canvas.noStyle = true;
    canvas.BuildCanvasFromRequest();
    QString written;
    canvas.WriteTableRequest(written);
    return written;
}

// Splits at \r\n before trying \n: the painter writes \r\n and the cases are typed with \n, and a
// \r left at a line's end would reach the engine as part of the line.
std::vector<std::string> LinesOf(const QString& text)
{
    std::vector<std::string> out;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n"))))
        out.push_back(line.toStdString());
    return out;
}

// Takes a request through two rounds of Repainted: the first gives the written form, the second
// must reproduce it. The engine then runs the typed and the written request, so a condition that
// is written but placed where it means something else still shows up as a different report.
TEST(PainterBreakConditions, AWhenOnABreakComesBackAsItWasWritten)
{
    zolva::test::qtApp();
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    struct Case {
        const char* name;
        const char* breaks;  // the lines after BY REGION
        const char* condition;
    } const cases[] = {
        {"sub-footing", "ON REGION SUBFOOT\n\"End of <REGION\"\nWHEN UNITS GT 100", "WHEN UNITS GT 100"},
        {"sub-footing of two lines", "ON REGION SUBFOOT\n\"End\"\n\"of <REGION\"\nWHEN REGION EQ 'EAST'",
         "WHEN REGION EQ 'EAST'"},
        {"sub-heading", "ON REGION SUBHEAD\n\"Region <REGION\"\nWHEN REGION NE 'WEST'", "WHEN REGION NE 'WEST'"},
        {"subtotal", "ON REGION SUBTOTAL\nWHEN UNITS GT 100", "WHEN UNITS GT 100"},
        {"under-line", "ON REGION UNDER-LINE WHEN REGION EQ 'EAST'", "WHEN REGION EQ 'EAST'"},
        {"sub-footing, then a subtotal",
         "ON REGION SUBFOOT\n\"End of <REGION\"\nWHEN UNITS GT 100;\nON REGION SUBTOTAL", "WHEN UNITS GT 100"},
        {"sub-footing ended by a semicolon, then a sort field",
         "ON REGION SUBFOOT\n\"End of <REGION\"\nWHEN UNITS GT 100;\nBY CITY", "WHEN UNITS GT 100"},
        {"a sub-heading and a sub-footing, each with its own",
         "ON REGION SUBHEAD\n\"Region <REGION\"\nWHEN REGION NE 'WEST';\nON REGION SUBFOOT\n\"End\"\nWHEN UNITS GT 100",
         "WHEN UNITS GT 100"},
    };
    for (const auto& c : cases) {
        RequestPlace place;
        const QString original = QStringLiteral("TABLE FILE SALES\nSUM UNITS\nBY REGION\n") + QLatin1String(c.breaks) +
                                 QStringLiteral("\nEND");
        const QString once = Repainted(original, place);
        ASSERT_FALSE(once.startsWith(QLatin1String("refused"))) << c.name << ": " << once.toStdString();
        // The writer closes a condition with a semicolon even where the case has none: WHEN UNITS
        // GT 100 in the subtotal case must come back as WHEN UNITS GT 100; here.
        EXPECT_TRUE(once.contains(QLatin1String(c.condition) + QLatin1Char(';'))) << c.name << ":\n"
                                                                                  << once.toStdString();
        EXPECT_FALSE(once.contains(QRegularExpression(QStringLiteral("\r\n *\r\n"))))
            << c.name << ": no blank line before the condition:\n"
            << once.toStdString();
        const QString twice = Repainted(once, place);
        // Compared with the first written form, not with the typed text, which differs in line
        // ends and semicolons.
        EXPECT_EQ(twice.toStdString(), once.toStdString()) << c.name << ": read again, the same";
        const examples::Outcome before = engine.run(LinesOf(original));
        const examples::Outcome after = engine.run(LinesOf(once));
        EXPECT_EQ(before.status, 0) << c.name << "\n" << before.output;
        EXPECT_EQ(after.output, before.output) << c.name << "\nwritten:\n" << once.toStdString();
        // Both repaints share this place, so one check covers message boxes from either.
        EXPECT_TRUE(place.boxes.empty()) << c.name << ": " << place.texts().toStdString();
    }
}

}  // namespace
}  // namespace zolva::painter
