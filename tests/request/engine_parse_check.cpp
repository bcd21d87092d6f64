// The painter's model against the engine's own parse of the same text: for the sample requests
// the painter holds and requests using every phrase of the model, the verb columns (field,
// prefix, NOPRINT) and the sort keys (field, order, NOPRINT) that the model gives equal what the
// engine's request parser (REQCTL) records in its blocks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/work_pool.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/qnparse/request_words.h"
#include "request_fixture.h"

// The call takes no arguments and returns nothing, so its input is the request text and blocks set
// up beforehand, and its results are read back from the blocks.
extern "C" void REQCTL();

namespace {

using namespace zolva;

// Removes blanks at the end only, so engine names compare equal to the model's. A name that is
// empty or all blanks gives an empty string.
std::string trimmed(std::string_view text)
{
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// Gives the number to compare with the engine's column operator. The table's words end in a
// period, so AVE is looked up as "AVE."; no prefix gives 0, and an unknown one gives -1, which
// goes into the compared text as it stands.
int prefixCode(const QString& prefix)
{
    if (prefix.isEmpty())
        return 0;
    const std::string written = prefix.toStdString() + ".";
    for (const auto& word : qnparse::kPrefixWords)
        if (word.word == written)
            return word.code;
    return -1;
}

// The engine's parse: verb columns as "PREFIX FIELD[!np]", then sort keys "BY FIELD[ high][!np]".
std::string engineParse(const QString& text)
{
    using namespace zolva::engine;
    // Block contents as they were on the first call, copied back at the start of each call so that
    // one request's parse leaves nothing behind for the next. The work pool is not in the copy and
    // is reset by its own call.
    static std::vector<std::pair<int, std::vector<std::byte>>> pristine;
    if (pristine.empty())
        for (const SlotMapEntry& entry : engineSlotMap()) {
            const std::byte* block = slotBlock(engineSlots(), entry.slot);
            if (block && entry.slot != kWorkPoolSlot)
                pristine.emplace_back(entry.slot, std::vector<std::byte>(block, block + entry.size));
        }
    for (const auto& [slot, bytes] : pristine)
        std::copy(bytes.begin(), bytes.end(), slotBlock(engineSlots(), slot));
    rtPoolReset();
    setTerminalDestination(TerminalKind::memory);
    std::vector<std::string> lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    const std::string& first = lines.front();
    // For "TABLE FILE SALES" the last blank is at 10, so the name is taken from 11, and the column
    // passed on below is 16, the end of that line. The first line of a request must therefore end
    // with the file name.
    engineBlock<FLDTAB>().setFileName(first.substr(first.rfind(' ') + 1));
    engineBlock<OUTKND>().setOutputKind(OUTKND::kScreen);
    // Read before the call below because first refers into lines, which is given away there.
    const size_t column = first.size();
    setRequestText(std::move(lines), 0, column);
    REQCTL();
    std::string out;
    // An engine error replaces the whole result and keeps the three loops from running. The
    // model's text is either empty or ends in ", ", so it can never equal "error" and the
    // comparison fails.
    if (engineBlock<REQSTS>().errorByte() != 0)
        out = "error";
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const FLDTAB fields = engineBlock<FLDTAB>();
    for (int j = 1; j <= hold.dataColumnCount() && out != "error"; ++j) {
        // Columns count from 1, and one without a positive field number is left out of the text.
        const int f = hold.columnField(j);
        if (f <= 0)
            continue;
        out += std::to_string(hold.columnOperator(j)) + " " + trimmed(fields.field(f).name()) +
               (hold.columnNoPrint(j) ? "!np" : "") + ", ";
    }
    const BRKBLK breaks = engineBlock<BRKBLK>();
    for (int k = 1; k <= breaks.sortKeyCount() && out != "error"; ++k) {
        const int order = breaks.keyOrder(k);
        // The engine's own counter key of a PRINT is no sort field of the request.
        const std::string name = trimmed(fields.field(breaks.keyField(k)).name());
        // Bit 1 of the order marks high, bit 2 NOPRINT, and a key with bit 4 is left out whatever
        // its name. LIST is dropped only when it is also NOPRINT, so a printed key of that name
        // stays in the comparison.
        if ((order & 4) != 0 || (name == "LIST" && (order & 2) != 0))
            continue;
        out += "BY " + name + ((order & 1) != 0 ? " high" : "") + ((order & 2) != 0 ? "!np" : "") + ", ";
    }
    const ACRBLK across = engineBlock<ACRBLK>();
    for (int n = 1; n <= across.acrossLevels() && out != "error"; ++n)
        out += "ACROSS " + trimmed(fields.field(across.levelField(n)).name()) + ", ";
    closeTerminalDestination();
    return out;
}

// The same from the painter's model.
std::string modelParse(const request::CTableRequest& r)
{
    std::string columns;
    std::string keys;
    std::string across;
    for (int g = 0; g < r.verbGroups.GetCount(); ++g) {
        const request::CVerbGroup* group = r.verbGroups.Item(g);
        for (int i = 0; i < group->verbFields.GetCount(); ++i) {
            const request::CVerbField* v = group->verbFields.Item(i);
            columns += std::to_string(prefixCode(v->prefix)) + " " + v->field->GetName().toStdString() +
                       (v->notPrinted != 0 ? "!np" : "") + ", ";
        }
        for (int i = 0; i < group->sortFields.GetCount(); ++i) {
            const request::CSortField* s = group->sortFields.Item(i);
            // Tested before the ACROSS case, so a merged key appears in neither list.
            if (s->merged != 0)
                continue;
            // ACROSS keys are compared by field and sequence only; neither side writes an order or
            // NOPRINT mark for them.
            if (s->isAcross != 0) {
                across += "ACROSS " + s->field->GetName().toStdString() + ", ";
                continue;
            }
            // Descending is the marked case, so BY HIGHEST GRADE gives "BY GRADE high, " and a
            // plain BY has no mark. The spelling must match engineParse exactly, since the two
            // texts are compared whole.
            keys += "BY " + s->field->GetName().toStdString() + (s->ascending == 0 ? " high" : "") +
                    (s->notPrinted != 0 ? "!np" : "") + ", ";
        }
    }
    return columns + keys + across;
}

TEST(EngineParseCheck, TheModelHoldsWhatTheEngineParses)
{
    const char* requests[] = {
        "TABLE FILE SALES\nSUM UNITS AND REVENUE\nBY REGION SUB-TOTAL PAGE-BREAK\nBY CITY SKIP-LINE\nBY PRODUCT\nEND",
        "TABLE FILE SALES\nSUM AVE.UNIT_PRICE AS 'Average,Price'\n    MIN.UNIT_PRICE AS 'Lowest,Price'\n"
        "    MAX.UNIT_PRICE AS 'Highest,Price'\n    CNT.PRODUCT AS 'Sale,Lines'\n    UNITS NOPRINT\nBY CATEGORY\nEND",
        "TABLE FILE LEDGER\nSUM AMOUNT QUANTITY AVE.AMOUNT\nBY BRANCH SUB-TOTAL\nBY ACCOUNT\nEND",
        "TABLE FILE LEDGER\nSUM MIN.AMOUNT MAX.AMOUNT CNT.AMOUNT\nBY ACCOUNT\nEND",
        "TABLE FILE SALES\nPRINT SALE_DATE PRODUCT UNITS UNIT_PRICE\nBY REGION NOPRINT\nBY STORE_CODE NOPRINT\n"
        "BY CITY NOPRINT\nON REGION SUBHEAD\n\"Region <REGION\"\nON STORE_CODE SUBFOOT\n\"End of <STORE_CODE>\"\n"
        "ON STORE_CODE SUB-TOTAL UNITS\nEND",
        "TABLE FILE EMPLOYEE\nPRINT LAST_NAME HIRE_DATE SALARY\nBY DEPT_CODE\nBY HIGHEST GRADE\nEND",
        "TABLE FILE SALES\nHEADING CENTER\n\"Sales\"\nFOOTING\n\"<REGION>\"\nSUM UNITS REVENUE\nBY REGION\n"
        "WHERE UNITS GT 2;\nIF CITY NE 'X'\nON TABLE HOLD AS OUT FORMAT COMMA\nEND",
        "TABLE FILE SALES\nCOUNT UNITS\nBY REGION\nEND",
        "TABLE FILE PCTS\nSUM PCT.CNT.SALES PCT.COUNTS\nBY AREA\nEND",
        "TABLE FILE SALES\nSUM UNITS\nBY REGION\nACROSS CATEGORY\nON TABLE ROW-TOTAL\nON TABLE COLUMN-TOTAL\nEND",
        "TABLE FILE SALES\nSUM UNITS\nBY REGION NOPRINT\nSUM REVENUE\nBY REGION\nBY CITY\nEND",
        "TABLE FILE SALES\nBY REGION\nSUM UNITS RETURNS\nEND",
    };
    for (const char* text : requests) {
        request::test::RequestPlace place;
        request::test::ParsedRequest parsed(QString::fromLatin1(text));
        // A request that the painter cannot parse ends the test here, before its model is
        // dereferenced. A mismatch below is only recorded, and the remaining requests still run.
        ASSERT_EQ(parsed.result, 1) << text << ": " << place.texts().toStdString();
        EXPECT_EQ(modelParse(*parsed.request), engineParse(QString::fromLatin1(text))) << text;
    }
}

}  // namespace
