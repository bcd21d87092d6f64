// The canvas's commands: the menu states the item kinds answer, the sort columns' prompts, the
// verb changes, Delete Object, the output switches and the editor-count limit, checked through
// the request the canvas writes and, where the report matters, through the engine.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/grid_dlgs.h"
#include "painter/page_setup_dlg.h"
#include "painter/title_dialog.h"
#include "editor/edit_pane.h"
#include "painter/item_prompts.h"
#include "painter/report_wnd.h"
#include "tests/examples/engine_run.h"
#include "tests/request/request_fixture.h"
#include "tests/support/qt_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::painter {
namespace {

using request::test::ParsedRequest;
using request::test::RequestPlace;

// Test harness that parses a request text and builds the canvas from it, so a test can select
// columns, send commands and compare the text the canvas writes back. When parsing does not give
// result 1, canvas stays null; tests should assert on it before calling written, column or select,
// which dereference it unchecked.
struct Painted {
    explicit Painted(const char* text) : parsed(QString::fromLatin1(text))
    {
        if (parsed.result == 1) {
            canvas = std::make_unique<CReportWnd>(parsed.request.get());
            canvas->noStyle = true;
            canvas->BuildCanvasFromRequest();
        }
    }
    // The request as the canvas writes it now. Lines come back separated by CR LF although the
    // tests pass in plain LF, so expected texts are spelled with \r\n.
    std::string written() const
    {
        QString text;
        canvas->WriteTableRequest(text);
        return text.toStdString();
    }
    // The column of the field with the item kind.
    CColumnItem* column(const char* name, int kind) const
    {
        // Name and kind must both match, since a field can be a verb column in one place and a
        // sort column in another, and a verb change moves it between them. The first match wins.
        for (CColumnItem* c : canvas->DefaultColumns())
            if (c->GetFieldName() == QLatin1String(name) && c->GetItemType() == kind)
                return c;
        return nullptr;
    }
    // Makes the found column the sole selected item. When nothing matches, the previous selection
    // stays as it was, so a caller that ignores a null result would send its command to the wrong
    // item.
    CColumnItem* select(const char* name, int kind) const
    {
        CColumnItem* c = column(name, kind);
        if (c != nullptr)
            canvas->SetSelectedItems({c});
        return c;
    }
    // Owns the request the canvas holds by raw pointer. It is declared before canvas because
    // members are destroyed in reverse order, so the canvas goes first and its pointer never
    // outlives the request.
    ParsedRequest parsed;
    std::unique_ptr<CReportWnd> canvas;
};

// Splits the text into the lines the engine takes. Empty pieces are kept, and a text without the
// separator gives one element. The separator must not be empty: the step would be 0 and the loop
// would never advance.
std::vector<std::string> lines(const std::string& text, const char* separator)
{
    std::vector<std::string> out;
    size_t at = 0;
    const size_t step = std::string(separator).size();
    // For "A\r\nB" the first find gives 1, "A" is stored and at becomes 1 + 2 = 3, past both
    // separator characters.
    for (size_t next; (next = text.find(separator, at)) != std::string::npos; at = next + step)
        out.push_back(text.substr(at, next - at));
    // The rest after the last separator, here END, has no separator behind it and would be lost
    // without this push.
    out.push_back(text.substr(at));
    return out;
}

// Table of command states asked of two canvases: a detail report for PRINT and BY answers, a
// matrix for SUM and ACROSS. Asking for a state changes no report, so both canvases serve the
// whole table and only the selection is set anew per case.
TEST(CanvasCommandStates, ItemKindsAnswerTheirMenuEntriesAndKindButtons)
{
    struct Case {
        const char* name;
        const char* field;  // null: nothing selected, the whole report answers
        int kind;
        int command;
        // A sum of flags, as the case names show: 0 enabled, 1 grayed, 2 disabled, 8 checked.
        // Checked and grayed is therefore 8 + 1 = 9.
        std::uint16_t state;
        int request;  // 0 the detail report, 1 the matrix
    } const cases[] = {
        {"a PRINT column's button is checked", "UNITS", kind::kPrint, 3101, 8, 0},
        {"a PRINT column offers SUM", "UNITS", kind::kPrint, 3102, 0, 0},
        {"a PRINT column's FOR button is disabled", "UNITS", kind::kPrint, 3105, 2, 0},
        {"a SUM column's button is checked", "UNITS", kind::kSum, 3102, 8, 1},
        {"a BY column's button is checked", "REGION", kind::kBy, 3103, 8, 0},
        {"a BY column offers FOR", "REGION", kind::kBy, 3105, 0, 0},
        {"a BY column without subtotals", "REGION", kind::kBy, 303, 0, 0},
        {"a BY column's under-line is checked", "REGION", kind::kBy, 308, 8, 0},
        {"a BY column without a page-break", "REGION", kind::kBy, 310, 0, 0},
        {"an ACROSS column's button is checked", "CATEGORY", kind::kAcross, 3104, 8, 1},
        {"an ACROSS column offers BY", "CATEGORY", kind::kAcross, 3103, 0, 1},
        {"an ACROSS column's FOR button is disabled", "CATEGORY", kind::kAcross, 3105, 2, 1},
        {"a column can be cut", "UNITS", kind::kPrint, 201, 0, 0},
        {"an ACROSS column cannot be copied", "CATEGORY", kind::kAcross, 202, 1, 1},
        {"a column can be deleted", "UNITS", kind::kPrint, 3000, 0, 0},
        {"the whole report checks the insertion kind", nullptr, 0, 3101, 8, 0},
        {"the whole report leaves the other kinds", nullptr, 0, 3103, 0, 0},
        {"the whole report's FOR button is grayed", nullptr, 0, 3105, 1, 0},
        {"the whole report cannot be deleted", nullptr, 0, 3000, 1, 0},
        {"Page Setup is enabled", nullptr, 0, 457, 0, 0},
        {"default placement is checked and grayed", nullptr, 0, 602, 9, 0},
        {"custom placement is enabled", nullptr, 0, 603, 0, 0},
        {"the current repetitions are checked and grayed", nullptr, 0, 721, 9, 0},
        {"two repetitions are enabled", nullptr, 0, 722, 0, 0},
        {"an unknown command is grayed", nullptr, 0, 9999, 1, 0},
    };
    RequestPlace place;
    // UNDER-LINE on REGION is what makes 308 answer checked. The request has no subtotal and no
    // page-break, so 303 and 310 answer 0 for the same column.
    Painted detail("TABLE FILE SALES\nPRINT UNITS\nBY REGION\nON REGION UNDER-LINE\nEND");
    Painted matrix("TABLE FILE SALES\nSUM UNITS\nBY REGION\nACROSS CATEGORY\nEND");
    ASSERT_NE(detail.canvas, nullptr) << place.texts().toStdString();
    ASSERT_NE(matrix.canvas, nullptr) << place.texts().toStdString();
    for (const Case& c : cases) {
        const Painted& painted = c.request == 0 ? detail : matrix;
        if (c.field != nullptr) {
            ASSERT_NE(painted.select(c.field, c.kind), nullptr) << c.name;
        } else {
            // The canvases are shared between cases, so a column selected by an earlier case has
            // to be dropped explicitly before the whole report can answer.
            painted.canvas->SetSelectedItems({});
            painted.canvas->SelectItem(nullptr);
        }
        EXPECT_EQ(painted.canvas->SendCommandState(c.command), c.state) << c.name;
    }
    // Several selected: the kind buttons answer as the last one does.
    const Painted& painted = matrix;
    // The order matters: REGION first, UNITS last. FOR tells the two apart, because a BY column
    // alone answers 0 for 3105 while a verb column answers 2, and 2 is expected here.
    painted.canvas->SetSelectedItems({painted.column("REGION", kind::kBy), painted.column("UNITS", kind::kSum)});
    EXPECT_EQ(painted.canvas->SendCommandState(3102), 8);
    EXPECT_EQ(painted.canvas->SendCommandState(3101), 0);
    EXPECT_EQ(painted.canvas->SendCommandState(3105), 2);
}

// Eight BY columns make even two repetitions too many, whereas the reports with a single BY column
// in the previous test leave 722 enabled. The current setting, 721, still answers 9.
TEST(CanvasCommandStates, RepetitionsTooLargeAreGrayed)
{
    RequestPlace place;
    Painted painted(
        "TABLE FILE SALES\nSUM UNITS\nBY REGION BY CITY BY PRODUCT BY CATEGORY BY STORE_CODE\n"
        "BY SALE_DATE BY UNIT_PRICE BY RETURNS\nEND");
    ASSERT_NE(painted.canvas, nullptr) << place.texts().toStdString();
    painted.canvas->SelectItem(nullptr);
    EXPECT_EQ(painted.canvas->SendCommandState(721), 9);
    EXPECT_EQ(painted.canvas->SendCommandState(722), 1);
    EXPECT_EQ(painted.canvas->SendCommandState(723), 1);
}

// Checks a sort or prefix command twice over: the written text must match exactly, and the engine
// must give the same output for it as for the expected text. Besides descending order the table
// covers the way back to ascending and two prefixes on a SUM column.
TEST(CanvasCommands, SortDescendingWritesHighestAndTheEngineFollows)
{
    examples::EngineRun engine;
    // Without an engine the test fails here instead of being skipped, since the comparison of
    // outputs is half of what it checks.
    ASSERT_TRUE(engine.available());
    struct Case {
        const char* name;
        const char* request;
        const char* field;
        int kind;
        int command;
        const char* written;
    } const cases[] = {
        {"alpha BY descending", "TABLE FILE SALES\nSUM UNITS BY REGION\nEND", "REGION", kind::kBy, 3022,
         "TABLE FILE SALES\r\nSUM UNITS BY HIGHEST REGION\r\nEND"},
        {"integer BY descending", "TABLE FILE SALES\nPRINT REGION BY UNITS\nEND", "UNITS", kind::kBy, 3022,
         "TABLE FILE SALES\r\nPRINT REGION BY HIGHEST UNITS\r\nEND"},
        {"decimal BY descending", "TABLE FILE SALES\nSUM UNITS BY UNIT_PRICE\nEND", "UNIT_PRICE", kind::kBy, 3022,
         "TABLE FILE SALES\r\nSUM UNITS BY HIGHEST UNIT_PRICE\r\nEND"},
        {"date BY back to ascending", "TABLE FILE SALES\nSUM UNITS BY HIGHEST SALE_DATE\nEND", "SALE_DATE", kind::kBy,
         3021, "TABLE FILE SALES\r\nSUM UNITS BY SALE_DATE\r\nEND"},
        {"ACROSS descending", "TABLE FILE SALES\nSUM UNITS BY REGION ACROSS CATEGORY\nEND", "CATEGORY", kind::kAcross,
         3022, "TABLE FILE SALES\r\nSUM UNITS BY REGION ACROSS HIGHEST CATEGORY\r\nEND"},
        {"a prefix on a SUM column", "TABLE FILE SALES\nSUM UNITS BY REGION\nEND", "UNITS", kind::kSum, 3038,
         "TABLE FILE SALES\r\nSUM MAX.UNITS BY REGION\r\nEND"},
        {"PCT on a SUM column", "TABLE FILE SALES\nSUM UNITS BY REGION\nEND", "UNITS", kind::kSum, 3039,
         "TABLE FILE SALES\r\nSUM PCT.UNITS BY REGION\r\nEND"},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        Painted painted(c.request);
        ASSERT_NE(painted.canvas, nullptr) << c.name << place.texts().toStdString();
        ASSERT_NE(painted.select(c.field, c.kind), nullptr) << c.name;
        EXPECT_EQ(painted.canvas->SendCommand(c.command), 1) << c.name;
        const std::string written = painted.written();
        EXPECT_EQ(written, c.written) << c.name;
        // Neither parsing the request nor carrying out the command may have raised a message box;
        // place collects them.
        EXPECT_TRUE(place.boxes.empty()) << c.name << place.texts().toStdString();
        // The text checks above are EXPECTs and do not stop the case, so on a mismatch the engine
        // still shows whether the difference matters to the output.
        const examples::Outcome expected = engine.run(lines(c.written, "\r\n"));
        const examples::Outcome again = engine.run(lines(written, "\r\n"));
        EXPECT_EQ(again.output, expected.output) << c.name;
        // Two runs that both produced nothing would compare equal, so an empty output has to be
        // ruled out separately.
        EXPECT_FALSE(again.output.empty()) << c.name;
    }
}

TEST(CanvasCommands, AVerbChangeThatChangesNothingAsksForNoRecalculation)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nSUM UNITS BY REGION\nEND");
    ASSERT_NE(painted.canvas, nullptr);
    // Clears whatever building the canvas may have left pending. Without it, the checks below
    // could not tell an old recalculation from one asked for by the commands.
    painted.canvas->FlushRecalc();
    painted.select("REGION", kind::kBy);
    painted.canvas->SendCommand(3021);  // already ascending
    EXPECT_FALSE(painted.canvas->IsRecalcPending());
    painted.select("UNITS", kind::kSum);
    painted.canvas->SendCommand(3031);  // already SUM
    EXPECT_FALSE(painted.canvas->IsRecalcPending());
    EXPECT_EQ(painted.written(), "TABLE FILE SALES\r\nSUM UNITS BY REGION\r\nEND");
}

// A computed field may be summed but not sorted on. Both attempts must raise exactly one message
// box and leave the written request unchanged.
TEST(CanvasCommands, ASortVerbOnAComputedFieldIsRefused)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nSUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2;\nBY REGION\nEND");
    ASSERT_NE(painted.canvas, nullptr) << place.texts().toStdString();
    const std::string before = painted.written();
    CColumnItem* twice = painted.select("TWICE", kind::kSum);
    ASSERT_NE(twice, nullptr) << before;
    // Makes sure the setup really produced a field of the computed kind; with an ordinary field
    // the refusal below would be tested on the wrong thing.
    ASSERT_EQ(twice->field()->GetKind(), 1);
    // The pair 2, 16 is the change to BY, the same one the next test uses successfully on an
    // ordinary field.
    painted.canvas->ChangeSelectedVerb(2, 16);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text,
              QStringLiteral("A sort field or across field may not be based upon a computed value"));
    EXPECT_EQ(painted.written(), before);
    // Empties the collected boxes so that the count of 1 below belongs to the second attempt
    // alone.
    place.boxes.clear();
    painted.canvas->ChangeSelectedVerb(3, 18);
    EXPECT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(painted.written(), before);
}

// Changes one selected column and checks where it lands. UNITS turned into BY goes behind the
// existing REGION; REGION turned into SUM goes ahead of UNITS. Changing UNITS to PRINT takes
// UNIT_PRICE along although it is not selected, because the verb columns share one verb.
TEST(CanvasCommands, AColumnChangesKindAtItsPlace)
{
    struct Case {
        const char* name;
        const char* field;
        int kind;
        int type, code;
        const char* written;
    } const cases[] = {
        {"SUM to BY", "UNITS", kind::kSum, 2, 16, "TABLE FILE SALES\r\nSUM UNIT_PRICE BY REGION BY UNITS\r\nEND"},
        {"SUM to PRINT", "UNITS", kind::kSum, 0, 21, "TABLE FILE SALES\r\nPRINT UNITS AND UNIT_PRICE BY REGION\r\nEND"},
        {"BY to SUM", "REGION", kind::kBy, 1, 2, "TABLE FILE SALES\r\nSUM REGION AND UNITS AND UNIT_PRICE\r\nEND"},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        // Built anew per case, as the verb change rewrites the report and the next case starts
        // from the original columns.
        Painted painted("TABLE FILE SALES\nSUM UNITS AND UNIT_PRICE BY REGION\nEND");
        ASSERT_NE(painted.select(c.field, c.kind), nullptr) << c.name;
        painted.canvas->ChangeSelectedVerb(c.type, c.code);
        EXPECT_EQ(painted.written(), c.written) << c.name;
    }
}

// Answers the prompt that opens next with the text, by keys, and OK.
void answerPrompt(const QString& text, QString* caption)
{
    // Must be set up before the command is sent: the command opens a modal dialog and does not
    // return until it closes, so the zero timer fires inside the dialog's own event loop. The text
    // is copied because this function has returned by then; caption must point to something that
    // lives until the dialog is answered.
    QTimer::singleShot(0, [text, caption] {
        // Null when no modal dialog is open. The ASSERTs in here leave just the lambda, not the
        // test, which goes on with its own checks afterwards.
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        *caption = dialog->windowTitle();
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The prompt may open with the present value, such as 2 for LOWEST 2. Selecting and
        // deleting it first keeps the typed digits from being added to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        // Return in the edit field accepts the dialog, which ends its event loop and lets the
        // waiting SendCommand continue.
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Runs the two number prompts of a sort column to the end. Text without leading digits is refused
// with a message and the old value kept; "3xy" counts as 3. A limit of 0 removes LOWEST from the
// request, and a limit on a plain BY column adds it.
TEST(CanvasPrompts, LimitAndInGroupsOfTakeNumbersOnly)
{
    struct Case {
        const char* name;
        const char* request;
        const char* field;
        int command;
        const char* typed;
        const char* caption;
        bool refused;
        const char* written;
    } const cases[] = {
        {"letters refused, old limit kept", "TABLE FILE SALES\nSUM UNITS BY LOWEST 2 REGION\nEND", "REGION", 3023,
         "abc", "Limit", true, "TABLE FILE SALES\r\nSUM UNITS BY LOWEST 2 REGION\r\nEND"},
        {"0 stored, no limit", "TABLE FILE SALES\nSUM UNITS BY LOWEST 2 REGION\nEND", "REGION", 3023, "0", "Limit",
         false, "TABLE FILE SALES\r\nSUM UNITS BY REGION\r\nEND"},
        {"digits then letters keep the digits", "TABLE FILE SALES\nSUM UNITS BY REGION\nEND", "REGION", 3023, "3xy",
         "Limit", false, "TABLE FILE SALES\r\nSUM UNITS BY LOWEST 3 REGION\r\nEND"},
        {"date column limit", "TABLE FILE SALES\nSUM UNITS BY SALE_DATE\nEND", "SALE_DATE", 3023, "4", "Limit", false,
         "TABLE FILE SALES\r\nSUM UNITS BY LOWEST 4 SALE_DATE\r\nEND"},
        {"integer groups", "TABLE FILE SALES\nPRINT REGION BY UNITS\nEND", "UNITS", 3024, "10", "In Groups Of", false,
         "TABLE FILE SALES\r\nPRINT REGION BY UNITS IN-GROUPS-OF 10\r\nEND"},
        {"decimal groups refused", "TABLE FILE SALES\nSUM UNITS BY UNIT_PRICE IN-GROUPS-OF 5\nEND", "UNIT_PRICE", 3024,
         "x", "In Groups Of", true, "TABLE FILE SALES\r\nSUM UNITS BY UNIT_PRICE IN-GROUPS-OF 5\r\nEND"},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        Painted painted(c.request);
        ASSERT_NE(painted.canvas, nullptr) << c.name << place.texts().toStdString();
        ASSERT_NE(painted.select(c.field, kind::kBy), nullptr) << c.name;
        QString caption;
        // Has to come before SendCommand, which blocks while the prompt is open.
        answerPrompt(QString::fromLatin1(c.typed), &caption);
        painted.canvas->SendCommand(c.command);
        // Also shows that the prompt appeared: caption is filled in by the timer's code and would
        // otherwise still be empty.
        EXPECT_EQ(caption, QLatin1String(c.caption)) << c.name;
        EXPECT_EQ(painted.written(), c.written) << c.name;
        ASSERT_EQ(place.boxes.size(), c.refused ? 1u : 0u) << c.name << place.texts().toStdString();
        if (c.refused) {
            EXPECT_EQ(place.boxes[0].text, QStringLiteral("Please Enter A Numeric Value")) << c.name;
            EXPECT_EQ(place.boxes[0].caption, QStringLiteral("Message")) << c.name;
        }
        // Holds for accepted and refused values alike: a new limit or group size changes the
        // request text but leaves no recalculation waiting.
        EXPECT_FALSE(painted.canvas->IsRecalcPending()) << c.name;
    }
}

// The parsing behind the prompts, without a dialog. Leading blanks are skipped, a sign is taken,
// and reading stops at the first other character, so "5x" gives 5. "0" is a number, but "00" is
// not, nor is an empty text.
TEST(CanvasPrompts, PromptNumbers)
{
    struct Case {
        const char* text;
        int value;  // -1: not a number
    } const cases[] = {{"0", 0}, {"12", 12}, {" 7", 7}, {"5x", 5}, {"abc", -1}, {"00", -1}, {"-3", -3}, {"", -1}};
    for (const Case& c : cases) {
        const auto value = PromptNumber(QString::fromLatin1(c.text));
        // A missing value is mapped to -1 for the comparison. A real -1 would look the same, so
        // the table must not use that number as an input.
        EXPECT_EQ(value.has_value() ? *value : -1, c.value) << c.text;
    }
}

// Deletes one or several columns with a single command. Removing the BY column must also remove ON
// REGION SKIP-LINE, which would otherwise refer to a sort field the request no longer has.
TEST(CanvasCommands, DeleteObjectDeletesTheSelection)
{
    struct Case {
        const char* name;
        std::vector<const char*> fields;
        const char* written;
    } const cases[] = {
        {"one verb column",
         {"UNITS"},
         "TABLE FILE SALES\r\nPRINT UNIT_PRICE AND SALE_DATE BY REGION\r\nON REGION SKIP-LINE\r\nEND"},
        {"a BY column with its break items",
         {"REGION"},
         "TABLE FILE SALES\r\nPRINT UNITS AND UNIT_PRICE AND SALE_DATE\r\nEND"},
        {"two at once",
         {"UNIT_PRICE", "SALE_DATE"},
         "TABLE FILE SALES\r\nPRINT UNITS BY REGION\r\nON REGION SKIP-LINE\r\nEND"},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        Painted painted(
            "TABLE FILE SALES\nPRINT UNITS AND UNIT_PRICE AND SALE_DATE\nBY REGION\nON REGION SKIP-LINE\nEND");
        ASSERT_NE(painted.canvas, nullptr) << c.name << place.texts().toStdString();
        std::vector<CReportItem*> items;
        for (const char* field : c.fields)
            for (CColumnItem* column : painted.canvas->DefaultColumns())
                if (column->GetFieldName() == QLatin1String(field))
                    items.push_back(column);
        // Catches both a field that was not found and one that matched more than one column, since
        // the loop above compares names and not kinds.
        ASSERT_EQ(items.size(), c.fields.size()) << c.name;
        painted.canvas->SetSelectedItems(items);
        EXPECT_EQ(painted.canvas->SendCommand(3000), 1) << c.name;
        EXPECT_EQ(painted.written(), c.written) << c.name;
        // The deleted items may not linger in the selection, yet the canvas must still have a
        // current item for the commands that follow.
        EXPECT_TRUE(painted.canvas->SelectedItems().empty()) << c.name;
        EXPECT_NE(painted.canvas->CurrentItem(), nullptr) << c.name;
    }
}

// Printer and screen output form one setting with three values. Sending the active switch again
// returns to "not given", which must restore the original text exactly; sending the other switch
// goes straight across, as from screen to printer at the end.
TEST(CanvasCommands, OutputSwitchesToggleBackToNotGiven)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nPRINT UNITS\nEND");
    ASSERT_NE(painted.canvas, nullptr);
    const std::string plain = painted.written();
    painted.canvas->SelectItem(nullptr);
    painted.canvas->SendCommand(452);
    EXPECT_EQ(painted.canvas->outputMode, CReportWnd::kPrinterOutput);
    EXPECT_NE(painted.written(), plain);
    painted.canvas->SendCommand(452);
    EXPECT_EQ(painted.canvas->outputMode, CReportWnd::kOutputNotGiven);
    EXPECT_EQ(painted.written(), plain);
    painted.canvas->SendCommand(453);
    EXPECT_EQ(painted.canvas->outputMode, CReportWnd::kScreenOutput);
    painted.canvas->SendCommand(452);
    EXPECT_EQ(painted.canvas->outputMode, CReportWnd::kPrinterOutput);
}

// Commands only mark the layout as due, and the work is done later from the event loop. Two
// commands sent without returning to the loop must therefore share one recalculation, while both
// changes reach the request.
TEST(CanvasCommands, TwoCommandsInOneTurnGiveOneLayout)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nSUM UNITS BY REGION\nEND");
    ASSERT_NE(painted.canvas, nullptr);
    // Lets the layout left over from building the canvas finish first, so that it is already
    // included in the count taken next.
    zolva::test::settle();
    const int before = painted.canvas->RecalcCount();
    painted.canvas->SelectItem(nullptr);
    painted.canvas->SendCommand(3014);  // row totals
    painted.select("REGION", kind::kBy);
    painted.canvas->SendCommand(3022);  // descending
    EXPECT_TRUE(painted.canvas->IsRecalcPending());
    zolva::test::settle();
    // One more than before, not two: the second command found a recalculation already pending.
    EXPECT_EQ(painted.canvas->RecalcCount(), before + 1);
    EXPECT_EQ(painted.written(), "TABLE FILE SALES\r\nSUM UNITS BY HIGHEST REGION\r\nON TABLE ROW-TOTAL\r\nEND");
}

// Covers both outcomes of the limit of 30 editors. With several repetitions, adding an editor
// lowers the setting to make room; at one repetition there is nothing left to lower, and the
// command is refused with a message.
TEST(CanvasCommands, TheEditorCountLimitLowersRepetitionsOrRefuses)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nSUM UNITS BY REGION BY CATEGORY BY PRODUCT\nON REGION SUBTOTAL\nEND");
    ASSERT_NE(painted.canvas, nullptr) << place.texts().toStdString();
    // The cast relies on a column of kind kBy being a CByItem. A null result stays null through
    // the cast, so the check below still works.
    auto* product = static_cast<CByItem*>(painted.select("PRODUCT", kind::kBy));
    ASSERT_NE(product, nullptr);
    // 1 x 3 + 3^3 + 2 reaches 30: the setting goes down to 2 and the subtotal is added.
    painted.canvas->SetRepetitions(3);
    // Goes to PRODUCT, still selected from above. The sum is 3 + 27 + 2 = 32 at three repetitions,
    // but 2 + 8 + 2 = 12 at two, so one step down is enough.
    painted.canvas->SendCommand(303);
    EXPECT_EQ(painted.canvas->GetRepetitions(), 2);
    EXPECT_EQ(product->GetSubtotalList().size(), 1u);
    EXPECT_TRUE(place.boxes.empty());
    // At one repetition editors are refused once the sum reaches the limit.
    painted.canvas->SetRepetitions(1);
    // Ends at the first message box; the bound of 40 merely keeps the test finite if the refusal
    // never comes. PRODUCT is selected again on each pass so that the subhead goes to it whatever
    // the previous command left selected.
    for (int i = 0; i < 40 && place.boxes.empty(); ++i) {
        painted.canvas->SetSelectedItems({product});
        painted.canvas->SendCommand(301);
    }
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QStringLiteral("Can not create any more editors"));
    // Two subtotals and n subheads, plus 1 + 2, stay below 30 up to the 25th subhead.
    EXPECT_EQ(product->GetSubheadList().size(), 25u);
}

// Types a limit into the first of the dialog's two fields and leaves the second alone. The value
// must arrive both in the canvas's recordLimit and in the written request.
TEST(CanvasCommands, RetrievalLimitsAreWrittenIntoTheRequest)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nPRINT UNITS\nEND");
    ASSERT_NE(painted.canvas, nullptr);
    painted.canvas->SelectItem(nullptr);
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        const auto edits = dialog->findChildren<QLineEdit*>();
        // Guards the index below, and notices a field added to the dialog, which could shift the
        // order in which the edits are found.
        ASSERT_EQ(edits.size(), 2);
        QTest::keyClicks(edits[0], QStringLiteral("12"));
        QTest::keyClick(edits[0], Qt::Key_Return);
    });
    painted.canvas->SendCommand(502);
    EXPECT_EQ(painted.canvas->recordLimit, 12);
    EXPECT_NE(painted.written().find("RECORDLIMIT EQ 12"), std::string::npos) << painted.written();
}

// Accepting the dialog must set the report's grid and make the columns follow it; cancelling after
// the same option was clicked must change neither.
TEST(CanvasCommands, TheGlobalGridMakesEveryItemFollowTheReportsGrid)
{
    struct Case {
        const char* name;
        bool ok;
        int hGrid, vGrid;
        bool follows;
    } const cases[] = {{"both on", true, 1, 1, true}, {"cancelled", false, 0, 0, false}};
    for (const Case& c : cases) {
        RequestPlace place;
        Painted painted("TABLE FILE SALES\nPRINT UNITS BY REGION\nEND");
        ASSERT_NE(painted.canvas, nullptr) << c.name;
        // Clears the follow flags first, so that finding them set afterwards can be put down to
        // the command.
        for (CColumnItem* column : painted.canvas->DefaultColumns())
            column->SetFlags(0);
        painted.canvas->SelectItem(nullptr);
        bool seen = false;
        // Capturing by reference is fine here because the locals stay alive while SendCommand
        // waits for the dialog to close.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CGridOptionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            QTest::mouseClick(dialog->control(gridids::OptionNone + 1), Qt::LeftButton);
            QTest::mouseClick(dialog->control(c.ok ? ui::IDOK : ui::IDCANCEL), Qt::LeftButton);
        });
        painted.canvas->SendCommand(473);
        // Needed above all for the cancelled case, whose other expectations would also hold if no
        // dialog had opened.
        EXPECT_TRUE(seen) << c.name;
        EXPECT_EQ(painted.canvas->GetReportHGrid(), c.hGrid) << c.name;
        EXPECT_EQ(painted.canvas->GetReportVGrid(), c.vGrid) << c.name;
        for (CColumnItem* column : painted.canvas->DefaultColumns())
            EXPECT_EQ(column->flags() == (CReportItem::kFollowHGrid | CReportItem::kFollowVGrid), c.follows)
                << c.name << " " << column->GetFieldName().toStdString();
    }
}

// Sets the grid for columns yet to be inserted, then inserts one and looks at what it received.
// Columns already present must not change.
TEST(CanvasCommands, TheInsertionKindsGridGoesToItsNewColumns)
{
    struct Case {
        const char* name;
        int command;
        // The grid values expected in the insertion style; -1 is what remains in the part the
        // command does not address.
        int titleGrid, dataGrid;
    } const cases[] = {
        {"data and title", 458, 1, 1},
        {"title only", 459, 1, -1},
        {"data only", 460, -1, 1},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        Painted painted("TABLE FILE SALES\nPRINT UNITS BY REGION\nEND");
        ASSERT_NE(painted.canvas, nullptr) << c.name;
        painted.canvas->SelectItem(nullptr);
        // Kind 0 makes the field chosen below come in as a PRINT column, which is how it is looked
        // up afterwards.
        painted.canvas->insertionKind = 0;
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CGridOptionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->control(gridids::OptionNone + 1), Qt::LeftButton);
            QTest::mouseClick(dialog->control(ui::IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(painted.canvas->SendCommand(c.command), 1) << c.name;
        // The style is checked for the title's horizontal and the data's vertical grid; the new
        // column further down is checked for the opposite two, so both directions are covered.
        EXPECT_EQ(painted.canvas->InsertionStyle().titleHGrid, c.titleGrid) << c.name;
        EXPECT_EQ(painted.canvas->InsertionStyle().dataVGrid, c.dataGrid) << c.name;
        // A new PRINT column takes them; the columns there keep theirs.
        CColumnItem* units = painted.column("UNITS", kind::kPrint);
        const int before = units->GetOwnHGrid();
        // With UNITS selected and insert mode on, the chosen field goes in right behind it, giving
        // PRINT UNITS AND CITY.
        painted.canvas->SetSelectedItems({units});
        painted.canvas->insertMode = true;
        painted.canvas->OnFieldChosen(painted.parsed.fields.FindField(QStringLiteral("CITY")), QStringLiteral("CITY"),
                                      false);
        CColumnItem* city = painted.column("CITY", kind::kPrint);
        ASSERT_NE(city, nullptr) << c.name;
        EXPECT_EQ(city->GetOwnHGrid(), c.dataGrid) << c.name;
        EXPECT_EQ(city->title()->GetOwnVGrid(), c.titleGrid) << c.name;
        EXPECT_EQ(units->GetOwnHGrid(), before) << c.name;
        EXPECT_EQ(painted.written(), "TABLE FILE SALES\r\nPRINT UNITS AND CITY BY REGION\r\nEND") << c.name;
    }
}

// The request carries a custom title on UNITS and a custom format on UNIT_PRICE. Each command must
// remove its own override and leave the one on the other column in place.
TEST(CanvasCommands, TitleAndFormatCommandsOfAVerbColumn)
{
    struct Case {
        const char* name;
        int command;
        const char* written;
    } const cases[] = {
        {"the title back to the field's", 3005, "TABLE FILE SALES\r\nSUM UNITS AND UNIT_PRICE/D9.2 BY REGION\r\nEND"},
        {"the format back to the field's", 3007,
         "TABLE FILE SALES\r\nSUM UNITS AS 'Sold' AND UNIT_PRICE BY REGION\r\nEND"},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        Painted painted("TABLE FILE SALES\nSUM UNITS AS 'Sold' AND UNIT_PRICE/D9.2 BY REGION\nEND");
        ASSERT_NE(painted.canvas, nullptr) << c.name << place.texts().toStdString();
        painted.select(c.command == 3005 ? "UNITS" : "UNIT_PRICE", kind::kSum);
        EXPECT_EQ(painted.canvas->SendCommand(c.command), 1) << c.name;
        EXPECT_EQ(painted.written(), c.written) << c.name;
    }
}

// Edits a title through the dialog's pane. The column starts with the field's own title, which has
// the two lines Units and Sold, and the request writes title lines separated by commas, so the
// line added here gives 'Units,Sold,Today'.
TEST(CanvasCommands, TheTitleDialogEditsTheColumnsTitle)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nPRINT UNITS BY REGION\nEND");
    ASSERT_NE(painted.canvas, nullptr);
    painted.select("UNITS", kind::kPrint);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CColumnTitleDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        editor::TWpEditPane* pane = dialog->pane();
        pane->setFocus();
        // Moves behind the last line first, as typing elsewhere would split the existing title.
        // Return then starts a new line inside the pane, so the dialog is closed through its
        // button instead.
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(pane, Qt::Key_Return);
        QTest::keyClicks(pane, QStringLiteral("Today"));
        QTest::mouseClick(dialog->button(1), Qt::LeftButton);
    });
    painted.canvas->SendCommand(3004);
    EXPECT_TRUE(seen);
    EXPECT_EQ(painted.written(), "TABLE FILE SALES\r\nPRINT UNITS AS 'Units,Sold,Today' BY REGION\r\nEND");
}

// Margins are kept at 96 screen pixels to the inch: 12.48 / 96 = 0.13 inches, or 0.13 * 2.54 =
// 0.3302 centimetres. Typing 1 inch or 2.54 centimetres must therefore both store 96.
TEST(CanvasCommands, PageSetupShowsTheSideMarginsInTheUnitAndKeepsThemInScreenPixels)
{
    struct Case {
        const char* name;
        std::int16_t units;
        const char* shownLeft;
        const char* typedLeft;  // null: cancelled
        double left, right;     // screen pixels at 100 % afterwards
    } const cases[] = {
        {"inches", 0, "0.130000", "1", 96.0, 12.48},
        {"centimetres", 1, "0.330200", "2.54", 96.0, 12.48},
        {"cancelled", 0, "0.130000", nullptr, 12.48, 12.48},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        Painted painted("TABLE FILE SALES\nPRINT UNITS\nEND");
        ASSERT_NE(painted.canvas, nullptr) << c.name;
        painted.canvas->pageSettings.units = c.units;
        // Both sides start equal and only the left one is edited, so the right one shows whether
        // an untouched margin survives the conversion to text and back.
        painted.canvas->marginLeft = painted.canvas->marginRight = 12.48;
        painted.canvas->SelectItem(nullptr);
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CPageSetupDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* left = qobject_cast<QLineEdit*>(dialog->control(pagesetupids::LeftMargin));
            ASSERT_NE(left, nullptr);
            // Read before typing, to capture what the dialog itself displayed for the stored
            // margin.
            shown = left->text();
            if (c.typedLeft == nullptr) {
                QTest::keyClick(left, Qt::Key_Escape);
                return;
            }
            left->selectAll();
            QTest::keyClicks(left, QString::fromLatin1(c.typedLeft));
            QTest::keyClick(left, Qt::Key_Return);
        });
        painted.canvas->SendCommand(457);
        EXPECT_EQ(shown, QLatin1String(c.shownLeft)) << c.name;
        EXPECT_NEAR(painted.canvas->marginLeft, c.left, 0.01) << c.name;
        EXPECT_NEAR(painted.canvas->marginRight, c.right, 0.01) << c.name;
        // Only an accepted dialog asks for a new layout; after Escape nothing may be pending.
        EXPECT_EQ(painted.canvas->IsRecalcPending(), c.typedLeft != nullptr) << c.name;
    }
}

}  // namespace
}  // namespace zolva::painter
