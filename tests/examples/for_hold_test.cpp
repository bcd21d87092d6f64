// FOR reports held: the values lines of the rows go to the HOLD file as the report prints them,
// text and bar rows stay out, and the held file is reported on again.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/examples/engine_run.h"

namespace zolva::examples {
namespace {

std::vector<std::string> forRequest(const std::string& hold)
{
    std::vector<std::string> lines = {"TABLE FILE LEDGER",
                                      "SUM AMOUNT QUANTITY",
                                      "FOR ACCOUNT",
                                      "\"Income\" OVER",
                                      "4010 AS 'Sales' LABEL SALES OVER",
                                      "4020 AS 'Service' LABEL SERV OVER",
                                      "BAR OVER",
                                      "50$0 OR 6010 AS 'Costs' LABEL COSTS OVER",
                                      "RECAP NET = SALES + SERV - COSTS; AS 'Net'"};
    if (!hold.empty())
        lines.push_back("ON TABLE " + hold);
    lines.push_back("END");
    return lines;
}

// The printed values lines of the FOR report, as label and figures.
std::vector<std::vector<std::string>> printedRows(const std::string& output)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 3 &&
            (words[0] == "Sales" || words[0] == "Service" || words[0] == "Costs" || words[0] == "Net"))
            rows.push_back(words);
    }
    return rows;
}

TEST(ForHoldTest, HeldRowsAreThePrintedValuesLines)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const Outcome printed = engine.run(forRequest(""));
    ASSERT_EQ(printed.status, 0) << printed.output;
    const auto rows = printedRows(printed.output);
    ASSERT_EQ(rows.size(), 4u) << printed.output;

    std::vector<std::string> lines = forRequest("HOLD AS FH FORMAT COMMA");
    const std::vector<std::string> fixed = forRequest("HOLD AS FX");
    lines.insert(lines.end(), fixed.begin(), fixed.end());
    for (const char* reread : {"TABLE FILE FX", "PRINT AMOUNT QUANTITY", "END"})
        lines.push_back(reread);
    const Outcome held = engine.run(lines);
    ASSERT_EQ(held.status, 0) << held.output;

    // Comma lines: the row's title quoted, then its figures; no "Income" text row, no bar.
    const std::vector<std::string> comma = linesOf(slurp(engine.directory() / "FH.PRN"));
    ASSERT_EQ(comma.size(), rows.size()) << slurp(engine.directory() / "FH.PRN");
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i][0]);
        const std::string title = comma[i].substr(0, comma[i].find(','));
        EXPECT_EQ(wordsOf(title.substr(1, title.size() - 2)), std::vector<std::string>{rows[i][0]});
        EXPECT_EQ(comma[i].substr(title.size()), "," + rows[i][1] + "," + rows[i][2]);
    }
    // Fixed records, one per values line, reported on again with the same figures.
    const std::vector<std::string> records = linesOf(slurp(engine.directory() / "FX.FTM"));
    ASSERT_EQ(records.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(wordsOf(records[i]), rows[i]);
    std::vector<std::vector<std::string>> again;
    for (const std::string& line : linesOf(held.output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 2 && words[0].find('.') != std::string::npos)
            again.push_back(words);
    }
    ASSERT_EQ(again.size(), rows.size()) << held.output;
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(again[i], (std::vector<std::string>{rows[i][1], rows[i][2]}));
}

}  // namespace
}  // namespace zolva::examples
