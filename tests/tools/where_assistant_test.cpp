// Record selection: statements split and joined, comparisons built and taken apart for every kind
// of field, the dialogs driven by clicks and keys, and the value pick-list against a recorded
// engine and against the engine program itself.
#include "tools/where_assistant.h"
#include "tests/tools/tool_test_owner.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"
#include "shell/field_list.h"
#include "tests/shell/shell_test_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"
#include "tests/support/test_place.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

using namespace zolva::tools;
using zolva::shell::CFileFieldList;

namespace {

// ZOLPATH along the sample application for the test's life.
// The message boxes asked for, answered OK.
struct Boxes {
    // The handler captures this, so the object has to stay where it was built. The box handler is
    // shared by the whole program: the one found in place is kept in before, and the new one
    // answers IDOK at once so that no test stops on a box.
    Boxes()
    {
        before = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& r) {
            asked.push_back(r);
            return zolva::ui::IDOK;
        });
    }
    // The earlier handler goes back here, which means that nested Boxes have to end in the reverse
    // order of their making.
    ~Boxes() { zolva::ui::setMessageBoxHandler(before); }
    std::vector<zolva::ui::MessageBoxRequest> asked;
    zolva::ui::MessageBoxHandler before;
};

// The sample path is held only while the list is filled and is given up on return. A failed fill
// is reported through EXPECT, because ASSERT cannot be used in a function that returns a value;
// the caller still gets a list and never null.
std::unique_ptr<CFileFieldList> fieldsOf(const char* data)
{
    SamplePath path;
    auto fields = std::make_unique<CFileFieldList>();
    EXPECT_EQ(fields->FillFieldList(0, QString::fromLatin1(data)), 0) << data;
    return fields;
}

// An ASSERT that fails here leaves only this helper, and the calling test goes on. The text has to
// match in full, trailing blanks included, and the first of several equal items is the one
// clicked.
void clickItem(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    // The click goes to the middle of the item's rectangle in the viewport. For an item scrolled
    // out of sight that point lies outside the viewport, and the click would miss it.
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

// Controls carry their numeric id, written in decimal, as their object name. An id the dialog does
// not have gives null, which callers pass on or dereference without a check, so use ids that the
// form really holds. Id 1 is the button that accepts an expression list.
QPushButton* buttonOf(QWidget* dialog, int id)
{
    return dialog->findChild<QPushButton*>(QString::number(id));
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int n = 0; n < list->count(); ++n)
        out.append(list->item(n)->text());
    return out;
}

// A builder shown as the user sees it, with nothing given.
struct Builder {
    explicit Builder(CFileFieldList* fields, unsigned form = whereids::FullBuilder, std::int16_t mixedCase = 1,
                     const QString& given = {})
        : expression(given),
          dialog(form, nullptr, fields, &expression, 0, mixedCase)
    {
        testApp();
        dialog.show();
        zolva::test::settle();
    }
    // Declared before the dialog because the dialog is given its address: it is built first and
    // destroyed last. OK writes the finished comparison here, and the tests read it from here.
    QString expression;
    CExprBuilderDlg dialog;
};

// Splitting drops the blanks after an opening parenthesis but keeps those before the closing one,
// so "( A EQ 1 )" gives "A EQ 1 ". Joining gives a lone comparison back without parentheses.
// Several get "( " before the first, "(" before the others and ") " after the last, which is where
// the trailing blank of the three-part case comes from.
TEST(WhereStatements, SplitAndJoin)
{
    struct Case {
        const char* name;
        const char* statement;
        bool ok;
        QStringList comparisons;
        QStringList connectors;
        const char* joined;  // null: not joined back
    };
    const Case cases[] = {
        {"one comparison", "( A EQ 1 )", true, {"A EQ 1 "}, {}, "A EQ 1 "},
        {"three joined",
         "( A EQ 1) AND (B EQ 2) OR (C EQ 3)",
         true,
         {"A EQ 1", "B EQ 2", "C EQ 3"},
         {"AND", "OR"},
         "( A EQ 1) AND (B EQ 2) OR (C EQ 3) "},
        {"a literal holding a parenthesis", "( NAME EQ 'A)B' )", true, {"NAME EQ 'A)B' "}, {}, nullptr},
        {"a doubled quote in a literal", "( NAME EQ 'O''B)' )", true, {"NAME EQ 'O''B)' "}, {}, nullptr},
        {"a plain last part", "(A EQ 1) OR B EQ 2", true, {"A EQ 1", "B EQ 2"}, {"OR"}, nullptr},
        {"an unknown connector", "( A EQ 1 ) XOR ( B EQ 2 )", false, {}, {}, nullptr},
        {"an unclosed part", "( A EQ 1", false, {}, {}, nullptr},
        {"a parenthesis in a plain part", "A EQ (1)", false, {}, {}, nullptr},
        {"blanks only", "   ", true, {}, {}, ""},
    };
    for (const Case& c : cases) {
        QStringList comparisons, connectors;
        const bool ok = CExprListDlg::SplitStatement(QString::fromLatin1(c.statement), comparisons, connectors);
        EXPECT_EQ(ok, c.ok) << c.name;
        // For a refused statement only the result is checked; what the two lists then hold is not
        // part of the rule.
        if (!c.ok)
            continue;
        EXPECT_EQ(comparisons, c.comparisons) << c.name;
        EXPECT_EQ(connectors, c.connectors) << c.name;
        if (c.joined != nullptr) {
            EXPECT_EQ(CExprListDlg::JoinStatement(comparisons, connectors), QString::fromLatin1(c.joined)) << c.name;
        }
    }
}

// There is one connector fewer than comparisons, and a deletion has to keep it so. The first row
// takes the connector after it; any other row takes the one before it. From A AND B OR C, deleting
// B removes AND and leaves A OR C, while deleting C removes OR and leaves A AND B.
TEST(WhereStatements, TheListDeletesWithItsConnectors)
{
    testApp();
    struct Case {
        const char* name;
        int row;
        QStringList comparisons;
        QStringList connectors;
    };
    const Case cases[] = {
        {"the first", 0, {"B EQ 2", "C EQ 3"}, {"OR"}},
        {"the middle", 1, {"A EQ 1", "C EQ 3"}, {"OR"}},
        {"the last", 2, {"A EQ 1", "B EQ 2"}, {"AND"}},
    };
    for (const Case& c : cases) {
        QString statement = QStringLiteral("( A EQ 1) AND (B EQ 2) OR (C EQ 3)");
        CExprListDlg dialog(whereids::ExpressionList, nullptr, nullptr, &statement);
        dialog.show();
        zolva::test::settle();
        clickItem(dialog.comparisonList(), dialog.comparisonList()->item(c.row)->text());
        QTest::mouseClick(buttonOf(&dialog, whereids::DeleteComparison), Qt::LeftButton);
        EXPECT_EQ(texts(dialog.comparisonList()), c.comparisons) << c.name;
        EXPECT_EQ(texts(dialog.connectorList()), c.connectors) << c.name;
        dialog.reject();
    }
    // Down to one comparison: no connector is left.
    QString statement = QStringLiteral("( A EQ 1) AND (B EQ 2)");
    CExprListDlg dialog(whereids::ExpressionList, nullptr, nullptr, &statement);
    dialog.show();
    zolva::test::settle();
    clickItem(dialog.comparisonList(), QStringLiteral("A EQ 1"));
    QTest::mouseClick(buttonOf(&dialog, whereids::DeleteComparison), Qt::LeftButton);
    EXPECT_EQ(dialog.connectorList()->count(), 0);
    // Accepting the dialog writes the joined text back through the pointer. With a single
    // comparison left there are no parentheses, hence the bare "B EQ 2".
    QTest::mouseClick(buttonOf(&dialog, 1), Qt::LeftButton);
    EXPECT_EQ(statement, QStringLiteral("B EQ 2"));
}

TEST(WhereStatements, TheListTogglesAndRefuses)
{
    testApp();
    QString statement = QStringLiteral("( A EQ 1) AND (B EQ 2) OR (C EQ 3)");
    {
        CExprListDlg dialog(whereids::ExpressionList, nullptr, nullptr, &statement);
        dialog.show();
        zolva::test::settle();
        zolva::test::saveShot(dialog.grab(), QStringLiteral("expression-list.png"));
        // Nothing is selected when the dialog opens, and Toggle needs a selected connector to work
        // on.
        EXPECT_FALSE(buttonOf(&dialog, whereids::Toggle)->isEnabled());
        clickItem(dialog.connectorList(), QStringLiteral("OR"));
        QTest::mouseClick(buttonOf(&dialog, whereids::Toggle), Qt::LeftButton);
        // Cancelling the builder after "AND another expression" leaves the lists as they were.
        QTimer::singleShot(0, [] {
            // This runs inside the builder's own event loop. The click on AndAnother does not
            // return until the builder closes, so the key press has to be queued before that click
            // or the test would wait for ever.
            if (QWidget* modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        QTest::mouseClick(buttonOf(&dialog, whereids::AndAnother), Qt::LeftButton);
        // The second AND is the toggled OR. The cancelled builder has added neither a connector
        // nor a comparison.
        EXPECT_EQ(texts(dialog.connectorList()), (QStringList{"AND", "AND"}));
        EXPECT_EQ(dialog.comparisonList()->count(), 3);
        QTest::mouseClick(buttonOf(&dialog, 1), Qt::LeftButton);
    }
    EXPECT_EQ(statement, QStringLiteral("( A EQ 1) AND (B EQ 2) AND (C EQ 3) "));

    Boxes boxes;
    for (const char* refused : {"( A EQ 1 ) XOR ( B EQ 2 )", "( A EQ 1"}) {
        QString text = QString::fromLatin1(refused);
        CExprListDlg dialog(whereids::ExpressionList, nullptr, nullptr, &text);
        // The statement is parsed before the dialog is put up, so a refusal comes back as 0 with
        // no event loop to close. The caller's text is left as it was.
        EXPECT_EQ(dialog.DoModal(), 0) << refused;
        EXPECT_EQ(text, QString::fromLatin1(refused)) << refused;
    }
    // One box for each refused statement. This is an ASSERT because the next lines index into the
    // list.
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[0].text, QStringLiteral("Cannot parse this expression"));
    EXPECT_EQ(boxes.asked[0].caption, QStringLiteral("Where Error"));
}

// How a comparison is composed in the full builder.
enum class Mode { Value, Parameter, Field };

// Each row is entered by clicks and keys and then accepted. Alphanumeric values and dates are
// quoted, and a quote inside a value is doubled; other numbers stay bare. Several values are
// joined by OR, for NE as well as EQ. A parameter gets an ampersand, inside quotes only when the
// field is alphanumeric: '&CTRY' for CATEGORY but &CTRY for UNITS.
TEST(ExpressionBuilder, WritesEveryKindOfField)
{
    auto sales = fieldsOf("SALES");
    auto ledger = fieldsOf("LEDGER");
    struct Case {
        const char* name;
        CFileFieldList* fields;
        const char* field;
        const char* relation;
        Mode mode;
        QStringList added;  // through Add
        // In Field mode this is not typed: it names the entry to choose in the pick box.
        const char* typed;  // left in the value box at OK
        const char* expected;
    };
    const Case cases[] = {
        {"alphanumeric values",
         sales.get(),
         "CATEGORY",
         "Is EQUAL to",
         Mode::Value,
         {"PAPER", "FILING"},
         "",
         "CATEGORY EQ 'PAPER' OR 'FILING'"},
        {"a typed value joins the list",
         sales.get(),
         "CATEGORY",
         "Is NOT EQUAL to",
         Mode::Value,
         {"PAPER"},
         "DESK",
         "CATEGORY NE 'PAPER' OR 'DESK'"},
        {"a quote in a value", sales.get(), "CITY", "Is EQUAL to", Mode::Value, {}, "O'BRIEN", "CITY EQ 'O''BRIEN'"},
        {"an integer", sales.get(), "UNITS", "Is GREATER THAN", Mode::Value, {}, "100", "UNITS GT 100"},
        {"a single value is not checked", sales.get(), "UNITS", "Is LESS THAN", Mode::Value, {}, "-5", "UNITS LT -5"},
        {"a decimal",
         sales.get(),
         "UNIT_PRICE",
         "Is LESS THAN or EQUAL to",
         Mode::Value,
         {},
         "9.99",
         "UNIT_PRICE LE 9.99"},
        {"a date in an integer field is quoted",
         sales.get(),
         "SALE_DATE",
         "Is EQUAL to",
         Mode::Value,
         {"19950103"},
         "",
         "SALE_DATE EQ '19950103'"},
        {"packed values",
         ledger.get(),
         "QUANTITY",
         "Is NOT EQUAL to",
         Mode::Value,
         {"5", "7"},
         "",
         "QUANTITY NE 5 OR 7"},
        {"missing", sales.get(), "RETURNS", "Is MISSING", Mode::Value, {}, "", "RETURNS EQ MISSING "},
        {"not missing", sales.get(), "CATEGORY", "Is NOT MISSING", Mode::Value, {}, "", "CATEGORY NE MISSING "},
        {"an alphanumeric parameter",
         sales.get(),
         "CATEGORY",
         "Is EQUAL to",
         Mode::Parameter,
         {},
         "CTRY",
         "CATEGORY EQ '&CTRY'"},
        {"a numeric parameter", sales.get(), "UNITS", "Is GREATER THAN", Mode::Parameter, {}, "CTRY", "UNITS GT &CTRY"},
        {"another field", sales.get(), "UNITS", "Is GREATER THAN", Mode::Field, {}, "RETURNS", "UNITS GT RETURNS"},
        {"contains", sales.get(), "CITY", "CONTAINS the characters", Mode::Value, {}, "TON", "CITY CONTAINS 'TON'"},
    };
    for (const Case& c : cases) {
        Builder b(c.fields);
        clickItem(b.dialog.fieldList(), QString::fromLatin1(c.field));
        clickItem(b.dialog.relationList(), QString::fromLatin1(c.relation));
        if (c.mode == Mode::Parameter)
            QTest::mouseClick(b.dialog.findChild<QRadioButton*>(QString::number(whereids::ParameterMode)),
                              Qt::LeftButton);
        for (const QString& value : c.added) {
            QTest::keyClicks(b.dialog.valueEdit(), value);
            QTest::mouseClick(buttonOf(&b.dialog, whereids::AddValue), Qt::LeftButton);
        }
        if (c.mode == Mode::Field) {
            QTest::mouseClick(b.dialog.findChild<QRadioButton*>(QString::number(whereids::FieldMode)), Qt::LeftButton);
            // Field mode offers its choices in the pick box. A popup still open would be in the
            // way of the click on OK.
            b.dialog.pickBox()->hidePopup();
            // findText gives -1 for an entry that is not there. For the numeric field UNITS the
            // box has to offer the numeric RETURNS and leave out the alphanumeric CATEGORY.
            ASSERT_GE(b.dialog.pickBox()->findText(QString::fromLatin1(c.typed)), 0) << c.name;
            EXPECT_LT(b.dialog.pickBox()->findText(QStringLiteral("CATEGORY")), 0) << c.name;
            b.dialog.pickBox()->setCurrentIndex(b.dialog.pickBox()->findText(QString::fromLatin1(c.typed)));
        } else {
            // An empty string sends no keys. OK then finds the edit empty and must not add an
            // empty value after those already in the list.
            QTest::keyClicks(b.dialog.valueEdit(), QString::fromLatin1(c.typed));
        }
        // A click on a disabled button does nothing, so this is checked first. The two MISSING
        // rows get here without any value.
        ASSERT_TRUE(b.dialog.okButton()->isEnabled()) << c.name;
        QTest::mouseClick(b.dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(b.dialog.result(), 1) << c.name;
        EXPECT_EQ(b.expression, QString::fromLatin1(c.expected)) << c.name;
    }
}

// The numeric check belongs to the value list, not to the edit. With "Is EQUAL to" a typed value
// has to enter the list, so -5 is refused, while "Is LESS THAN" takes the same -5 straight from
// the edit in the test above. Signs and exponents are refused as well as letters.
TEST(ExpressionBuilder, RefusesNonNumericValues)
{
    auto sales = fieldsOf("SALES");
    auto ledger = fieldsOf("LEDGER");
    struct Case {
        const char* name;
        CFileFieldList* fields;
        const char* field;
        const char* value;
    };
    const Case cases[] = {{"a minus sign", sales.get(), "UNITS", "-5"},
                          {"an exponent", sales.get(), "UNIT_PRICE", "1E3"},
                          {"letters in a packed field", ledger.get(), "QUANTITY", "ABC"}};
    for (const Case& c : cases) {
        // Made anew for each case so that the count starts at zero, and declared before the
        // builder so that the handler outlives the dialog.
        Boxes boxes;
        Builder b(c.fields);
        clickItem(b.dialog.fieldList(), QString::fromLatin1(c.field));
        clickItem(b.dialog.relationList(), QStringLiteral("Is EQUAL to"));
        QTest::keyClicks(b.dialog.valueEdit(), QString::fromLatin1(c.value));
        QTest::mouseClick(buttonOf(&b.dialog, whereids::AddValue), Qt::LeftButton);
        EXPECT_EQ(b.dialog.valueList()->count(), 0) << c.name;
        // OK adds the typed value first, is refused the same way, and the dialog stays open.
        QTest::mouseClick(b.dialog.okButton(), Qt::LeftButton);
        EXPECT_TRUE(b.dialog.isVisible()) << c.name;
        EXPECT_EQ(b.dialog.valueEdit()->text(), QString::fromLatin1(c.value)) << c.name;
        // One box from the Add button and one from OK. The refused text stays in the edit, so it
        // can be corrected there.
        ASSERT_EQ(boxes.asked.size(), 2u) << c.name;
        EXPECT_EQ(boxes.asked[0].text, QStringLiteral("Data must be numeric")) << c.name;
        EXPECT_EQ(boxes.asked[0].caption, QStringLiteral("Where Error")) << c.name;
        b.dialog.reject();
    }
}

// This is the way back from text to controls. Literals after EQ go into the value list with their
// quotes undone, so 'O''BRIEN' becomes O'BRIEN; the operand of GT goes into the edit. A parameter
// loses its quotes and ampersand, and the label shows which mode was found. Values may be joined
// only by OR, the field and operator have to be known, and a missing operand is refused. Empty
// text is accepted.
TEST(ExpressionBuilder, TakesExpressionsApart)
{
    auto sales = fieldsOf("SALES");
    struct Case {
        const char* text;
        bool ok;
        QStringList values;  // the value list
        const char* edit;    // the value edit
        const char* label;   // the value label after it
    };
    const Case cases[] = {
        {"CATEGORY EQ 'A' OR 'B'", true, {"A", "B"}, "", "Value:"},
        {"CITY EQ 'O''BRIEN'", true, {"O'BRIEN"}, "", "Value:"},
        {"CATEGORY EQ 'A' AND 'B'", false, {}, "", nullptr},
        {"UNITS GT 100", true, {}, "100", "Value:"},
        {"RETURNS EQ MISSING", true, {}, "", nullptr},
        {"CATEGORY EQ '&CTRY'", true, {}, "CTRY", "Parameter:"},
        {"UNITS GT &CTRY", true, {}, "CTRY", "Parameter:"},
        {"UNITS GT RETURNS", true, {}, "", "Field:"},
        {"SALE_DATE EQ '19950103'", true, {"19950103"}, "", "Value:"},
        {"NOSUCH EQ 1", false, {}, "", nullptr},
        {"UNITS XX 1", false, {}, "", nullptr},
        {"UNITS GT", false, {}, "", nullptr},
        {"", true, {}, "", nullptr},
    };
    for (const Case& c : cases) {
        // A new builder for each row, so that values or modes from the row before cannot leak into
        // the next.
        Builder b(sales.get());
        EXPECT_EQ(b.dialog.ParseExpression(QString::fromLatin1(c.text), true), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(texts(b.dialog.valueList()), c.values) << c.text;
        EXPECT_EQ(b.dialog.valueEdit()->text(), QString::fromLatin1(c.edit)) << c.text;
        if (c.label != nullptr) {
            EXPECT_EQ(b.dialog.valueLabel()->text(), QString::fromLatin1(c.label)) << c.text;
        }
        b.dialog.pickBox()->hidePopup();
    }
    // A given expression that cannot be taken apart ends the dialog with 0 and is kept.
    Boxes boxes;
    QString given = QStringLiteral("CATEGORY EQ 'A' AND 'B'");
    // Built directly because Builder would show it. DoModal itself has to parse the given text and
    // refuse it.
    CExprBuilderDlg refused(whereids::FullBuilder, nullptr, sales.get(), &given, 0, 1);
    EXPECT_EQ(refused.DoModal(), 0);
    EXPECT_EQ(given, QStringLiteral("CATEGORY EQ 'A' AND 'B'"));
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, QStringLiteral("Cannot parse this expression"));
    // Taken apart and written back unchanged.
    Builder again(sales.get(), whereids::FullBuilder, 1, QStringLiteral("CITY EQ 'O''BRIEN' OR 'ASH'"));
    // The given text was taken apart as the dialog came up, so OK with no other input has to
    // rebuild it exactly, with the quote in O'BRIEN doubled again.
    QTest::mouseClick(again.dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(again.expression, QStringLiteral("CITY EQ 'O''BRIEN' OR 'ASH'"));
}

// Choosing a field changes the relation list in place. A numeric field takes the two character
// relations out, 12 down to 10, and an alphanumeric field puts them back at rows 10 and 11. The
// operator written must therefore follow the item and not a row number remembered from an earlier
// list.
TEST(ExpressionBuilder, RelationsFollowTheField)
{
    auto sales = fieldsOf("SALES");
    Builder b(sales.get());
    zolva::test::saveShot(b.dialog.grab(), QStringLiteral("builder-full.png"));
    EXPECT_FALSE(b.dialog.relationList()->isEnabled());
    EXPECT_EQ(b.dialog.relationList()->count(), 12);
    clickItem(b.dialog.fieldList(), QStringLiteral("UNITS"));
    QStringList numeric = texts(b.dialog.relationList());
    EXPECT_FALSE(numeric.contains(QStringLiteral("CONTAINS the characters")));
    EXPECT_FALSE(numeric.contains(QStringLiteral("OMITS the characters")));
    EXPECT_EQ(numeric.size(), 10);
    clickItem(b.dialog.fieldList(), QStringLiteral("CITY"));
    const QStringList alpha = texts(b.dialog.relationList());
    ASSERT_EQ(alpha.size(), 12);
    EXPECT_EQ(alpha[10], QStringLiteral("CONTAINS the characters"));
    EXPECT_EQ(alpha[11], QStringLiteral("OMITS the characters"));
    // Each relation still writes its own operator from where it stands now.
    clickItem(b.dialog.relationList(), QStringLiteral("Is MISSING"));
    // A MISSING comparison is complete without a value: OK is open at once and the edit is hidden.
    // A relation that needs a value, such as OMITS below, closes OK again until something is
    // typed.
    EXPECT_TRUE(b.dialog.okButton()->isEnabled());
    EXPECT_FALSE(b.dialog.valueEdit()->isVisible());
    clickItem(b.dialog.relationList(), QStringLiteral("OMITS the characters"));
    EXPECT_FALSE(b.dialog.okButton()->isEnabled());
    QTest::keyClicks(b.dialog.valueEdit(), QStringLiteral("X"));
    QTest::mouseClick(b.dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(b.expression, QStringLiteral("CITY OMITS 'X'"));
    // The value edit is as wide as the field's display.
    Builder widths(sales.get());
    clickItem(widths.dialog.fieldList(), QStringLiteral("CATEGORY"));
    // The limit is set anew with each field chosen. The 8 for CATEGORY equals the width of its
    // column in the sample data.
    EXPECT_EQ(widths.dialog.valueEdit()->maxLength(), 8);
    clickItem(widths.dialog.fieldList(), QStringLiteral("SALE_DATE"));
    EXPECT_EQ(widths.dialog.valueEdit()->maxLength(), 20);
}

TEST(ExpressionBuilder, SmallFormAndUpperCase)
{
    auto sales = fieldsOf("SALES");
    {
        Builder b(sales.get(), whereids::SmallBuilder, 0);
        zolva::test::saveShot(b.dialog.grab(), QStringLiteral("builder-small.png"));
        // The small form has no value list, pick box or Values button, and these accessors give
        // null for it. Code that serves both forms has to test for that before using them.
        EXPECT_EQ(b.dialog.valueList(), nullptr);
        EXPECT_EQ(b.dialog.pickBox(), nullptr);
        EXPECT_EQ(b.dialog.valuesButton(), nullptr);
        clickItem(b.dialog.fieldList(), QStringLiteral("CATEGORY"));
        clickItem(b.dialog.relationList(), QStringLiteral("Is EQUAL to"));
        QTest::keyClicks(b.dialog.valueEdit(), QStringLiteral("paper"));
        // With the mixed-case argument 0 the letters turn to capitals as they are typed, so the
        // edit already shows what will be written. With 1, as in the builder below, they are kept
        // as typed.
        EXPECT_EQ(b.dialog.valueEdit()->text(), QStringLiteral("PAPER"));
        QTest::mouseClick(b.dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(b.expression, QStringLiteral("CATEGORY EQ 'PAPER'"));
    }
    Builder mixed(sales.get(), whereids::SmallBuilder, 1);
    clickItem(mixed.dialog.fieldList(), QStringLiteral("CITY"));
    clickItem(mixed.dialog.relationList(), QStringLiteral("Is EQUAL to"));
    QTest::keyClicks(mixed.dialog.valueEdit(), QStringLiteral("Leeds"));
    EXPECT_EQ(mixed.dialog.valueEdit()->text(), QStringLiteral("Leeds"));
}

TEST(WhereAssistant, EditsTheStatements)
{
    auto sales = fieldsOf("SALES");
    const QStringList given = {"( REGION EQ 'EAST' )", "( UNITS GT 5 )", "( CITY EQ 'LEEDS' )"};
    {
        // The dialog works on its caller's list through a pointer, so each dialog gets a copy and
        // given stays as the text to compare with.
        QStringList lines = given;
        CWhereAssistantDlg where(whereids::WhereAssistant, nullptr, sales.get(), &lines, 0);
        where.show();
        zolva::test::settle();
        zolva::test::saveShot(where.grab(), QStringLiteral("where-assistant.png"));
        EXPECT_EQ(texts(where.statementList()), given);
        // OK opens only after a change, and Change needs a selected statement. Neither is the case
        // when the dialog has just come up.
        EXPECT_FALSE(where.okButton()->isEnabled());
        EXPECT_FALSE(buttonOf(&where, whereids::Change)->isEnabled());
        QTest::keyClick(&where, Qt::Key_Escape);
        // Escape ends the dialog with 2, and the caller's list is untouched; edits reach it only
        // through OK.
        EXPECT_EQ(where.result(), 2);
        EXPECT_EQ(lines, given);
    }
    QStringList lines = given;
    CWhereAssistantDlg where(whereids::WhereAssistant, nullptr, sales.get(), &lines, 0);
    where.show();
    zolva::test::settle();
    clickItem(where.statementList(), given[1]);
    QTest::mouseClick(buttonOf(&where, whereids::Delete), Qt::LeftButton);
    EXPECT_TRUE(where.okButton()->isEnabled());

    // New: the builder, then the expression list on "( comparison )".
    QTimer::singleShot(0, [] {
        // This runs in the builder's event loop, started by the click on New further down. The
        // second timer is queued before the builder's OK is clicked, because New opens the
        // expression list as soon as the builder has closed and returns only when both are done.
        auto* builder = qobject_cast<CExprBuilderDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(builder, nullptr);
        clickItem(builder->fieldList(), QStringLiteral("CATEGORY"));
        clickItem(builder->relationList(), QStringLiteral("Is EQUAL to"));
        QTest::keyClicks(builder->valueEdit(), QStringLiteral("PAPER"));
        QTimer::singleShot(0, [] {
            auto* list = qobject_cast<CExprListDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(list, nullptr);
            // The builder's text was wrapped as "( CATEGORY EQ 'PAPER' )" before being split. The
            // blank before the closing parenthesis is kept, so the comparison now ends in one.
            EXPECT_EQ(texts(list->comparisonList()), QStringList{"CATEGORY EQ 'PAPER' "});
            QTest::mouseClick(buttonOf(list, 1), Qt::LeftButton);
        });
        QTest::mouseClick(builder->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(buttonOf(&where, whereids::New), Qt::LeftButton);
    // Change: every comparison deleted removes the statement.
    clickItem(where.statementList(), given[0]);
    QTimer::singleShot(0, [] {
        auto* list = qobject_cast<CExprListDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        // The statement holds this one comparison. Deleting it leaves nothing to join, and an
        // empty result makes the assistant drop the whole line instead of keeping a blank one.
        clickItem(list->comparisonList(), list->comparisonList()->item(0)->text());
        QTest::mouseClick(buttonOf(list, whereids::DeleteComparison), Qt::LeftButton);
        QTest::mouseClick(buttonOf(list, 1), Qt::LeftButton);
    });
    QTest::mouseClick(buttonOf(&where, whereids::Change), Qt::LeftButton);
    QTest::mouseClick(where.okButton(), Qt::LeftButton);
    // Of the three given lines UNITS was deleted, PAPER was added at the end and REGION was
    // emptied by Change. The lines left keep their order, and the new one has no parentheses
    // because it was joined from a single comparison.
    EXPECT_EQ(lines, (QStringList{"( CITY EQ 'LEEDS' )", "CATEGORY EQ 'PAPER' "}));

    // A long statement gets a scroll bar wide enough for its text.
    QStringList longOne = {QStringLiteral("( CITY EQ '%1' )").arg(QString(200, u'W'))};
    CWhereAssistantDlg wide(whereids::WhereAssistant, nullptr, sales.get(), &longOne, 0);
    wide.show();
    zolva::test::settle();
    // A maximum above 0 means that the contents are wider than the view; the 200 wide letters make
    // sure of that.
    EXPECT_GT(wide.statementList()->horizontalScrollBar()->maximum(), 0);
}

// ---- the value pick-list ----------------------------------------------------------------------

// An engine that records the requests and writes the extract the request names, busy for a few
// polls as the engine program is while it runs.
struct RecordedEngine {
    // The hooks capture this and replace the ones in use, so the object must not move and has to
    // outlive the dialogs that fetch through it. Declare it before the builder.
    explicit RecordedEngine(QStringList values, bool failTimers = false) : values(std::move(values))
    {
        PickListEngine hooks;
        // Each poll uses up one count: after a run sets busyPolls to 3 the answers are 1, 1, 1 and
        // then 0. Before a run the engine is free, unless refuse is set, which keeps it busy for
        // good.
        hooks.busy = [this] { return busyPolls > 0 ? (--busyPolls, 1) : refuse ? 1 : 0; };
        hooks.runTool = [] { return 0; };
        hooks.run = [this](const QStringList& request) {
            requests.append(request);
            // The extract's path is cut out of the first request line, right after the fixed
            // prefix. If the wording of that line changes, this has to change with it.
            const QString path = request.first().mid(QStringLiteral("FILEDEF D_WHERE DISK ").size());
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                for (const QString& v : this->values)
                    out.write(v.toLatin1() + '\n');
            busyPolls = 3;
        };
        hooks.timersFail = failTimers;
        before = setPickListEngine(hooks);
    }
    ~RecordedEngine()
    {
        setPickListEngine(before);
        // The extract lies in the shared temporary folder under a fixed name, so it is removed to
        // keep one test's values from the next.
        QFile::remove(zolva::engineif::CDOSENV().PREPENDTEMPDIRPATH(QStringLiteral("D_WHERE.FTM")));
    }
    QStringList values;
    QList<QStringList> requests;
    int busyPolls = 0;
    // Set by a test after construction and before the button is pressed.
    bool refuse = false;
    PickListEngine before;
};

bool waitForValues(CExprBuilderDlg& dialog)
{
    // At most 60 waits of 50 ms, about three seconds. qWait keeps the event loop running, without
    // which the dialog's polling would never advance; false means that the time ran out.
    for (int n = 0; n < 60 && dialog.waiting(); ++n)
        QTest::qWait(50);
    return !dialog.waiting();
}

TEST(ValuePickList, TheRequest)
{
    const QStringList request =
        PickListRequest(QStringLiteral("CAR"), QStringLiteral("COUNTRY"), QStringLiteral("/t/D_WHERE.FTM"));
    // The order of the lines matters to the other tests: the recorded engine reads the path from
    // the first line, and the fetch test looks for the file at index 1 and the field at index 2.
    EXPECT_EQ(request, (QStringList{"FILEDEF D_WHERE DISK /t/D_WHERE.FTM", "TABLE FILE CAR",
                                    "SUM MAX.COUNTRY BY COUNTRY NOPRINT", "ON TABLE SAVE AS D_WHERE",
                                    "ON TABLE SET MSG OFF", "IF RECORDLIMIT EQ 5000", "END"}));
}

TEST(ValuePickList, FetchesOncePerField)
{
    auto sales = fieldsOf("SALES");
    RecordedEngine engine({"DESK    ", "PAPER   "});
    Builder b(sales.get());
    clickItem(b.dialog.fieldList(), QStringLiteral("CATEGORY"));
    clickItem(b.dialog.relationList(), QStringLiteral("Is EQUAL to"));
    QTest::mouseClick(b.dialog.valuesButton(), Qt::LeftButton);
    // The press only starts the fetch. The values arrive later through polling, with the progress
    // window up in the meantime.
    ASSERT_TRUE(b.dialog.waiting());
    ASSERT_NE(b.dialog.progress(), nullptr);
    zolva::test::saveShot(b.dialog.progress()->grab(), QStringLiteral("retrieving.png"));
    EXPECT_EQ(b.dialog.progress()->windowTitle(), QStringLiteral("Where"));
    // Pressed again while the fetch is watched: nothing, and the fetch goes on.
    QTest::mouseClick(b.dialog.valuesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForValues(b.dialog));
    // Two presses, one request: the second press during the fetch must not start another run.
    EXPECT_EQ(engine.requests.size(), 1);
    EXPECT_EQ(engine.requests[0][1], QStringLiteral("TABLE FILE SALES"));
    EXPECT_EQ(engine.requests[0][2], QStringLiteral("SUM MAX.CATEGORY BY CATEGORY NOPRINT"));
    EXPECT_EQ(b.dialog.progress(), nullptr);
    ASSERT_TRUE(b.dialog.pickMode());
    b.dialog.pickBox()->hidePopup();
    EXPECT_EQ(b.dialog.pickBox()->count(), 2);
    // The pick box takes the place of the edit, so the two are not shown together.
    EXPECT_FALSE(b.dialog.valueEdit()->isVisible());
    // Again for the same field: the values stay, no second run.
    QTest::mouseClick(b.dialog.valuesButton(), Qt::LeftButton);
    EXPECT_EQ(engine.requests.size(), 1);
    EXPECT_EQ(b.dialog.pickBox()->count(), 2);
    // A picked entry is added by a double-click's activation, and OK writes it.
    b.dialog.pickBox()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // signal is sent by hand. The value enters the list with its padding, as the engine wrote it.
    emit b.dialog.pickBox()->activated(1);
    EXPECT_EQ(texts(b.dialog.valueList()), QStringList{"PAPER   "});
    // Another field fetches anew.
    clickItem(b.dialog.fieldList(), QStringLiteral("REGION"));
    // The values held belong to CATEGORY and would be wrong for REGION, so choosing another field
    // goes back to the edit.
    EXPECT_FALSE(b.dialog.pickMode());
    QTest::mouseClick(b.dialog.valuesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForValues(b.dialog));
    EXPECT_EQ(engine.requests.size(), 2);
    EXPECT_EQ(engine.requests[1][2], QStringLiteral("SUM MAX.REGION BY REGION NOPRINT"));
    b.dialog.pickBox()->hidePopup();
    b.dialog.reject();
}

TEST(ValuePickList, RefusalsAndEmptyExtracts)
{
    auto sales = fieldsOf("SALES");
    {
        // The engine is busy with something else.
        Boxes boxes;
        RecordedEngine engine({});
        // The first poll already answers busy, so the request is not sent at all and only the box
        // appears.
        engine.refuse = true;
        Builder b(sales.get());
        clickItem(b.dialog.fieldList(), QStringLiteral("CATEGORY"));
        clickItem(b.dialog.relationList(), QStringLiteral("Is EQUAL to"));
        QTest::mouseClick(b.dialog.valuesButton(), Qt::LeftButton);
        EXPECT_TRUE(engine.requests.isEmpty());
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0].text, zolva::engineif::GETRESSTRING(20504));
        EXPECT_EQ(boxes.asked[0].caption, zolva::engineif::GETRESSTRING(20501));
    }
    {
        // An empty extract keeps the edit, and a later press for the field fetches again.
        RecordedEngine engine({});
        Builder b(sales.get());
        clickItem(b.dialog.fieldList(), QStringLiteral("CATEGORY"));
        clickItem(b.dialog.relationList(), QStringLiteral("Is EQUAL to"));
        QTest::keyClicks(b.dialog.valueEdit(), QStringLiteral("PAP"));
        QTest::mouseClick(b.dialog.valuesButton(), Qt::LeftButton);
        ASSERT_TRUE(waitForValues(b.dialog));
        EXPECT_FALSE(b.dialog.pickMode());
        EXPECT_TRUE(b.dialog.valueEdit()->isVisible());
        EXPECT_EQ(b.dialog.valueEdit()->text(), QStringLiteral("PAP"));
        // An empty name means that no field counts as fetched. Keeping CATEGORY here would make
        // the next press reuse an empty list.
        EXPECT_TRUE(b.dialog.valuesField().isEmpty());
    }
    {
        // No timer: the fetch is left to the engine and not watched.
        Boxes boxes;
        RecordedEngine engine({"X"}, true);
        // Read before the press because the check below is on the increase and not on the count
        // itself.
        const int before = zolva::engineif::kxFlagCount();
        Builder b(sales.get());
        clickItem(b.dialog.fieldList(), QStringLiteral("CATEGORY"));
        clickItem(b.dialog.relationList(), QStringLiteral("Is EQUAL to"));
        QTest::mouseClick(b.dialog.valuesButton(), Qt::LeftButton);
        // The request is already out when the timer fails, so the engine still does the work; only
        // the watching is given up, and the box says so.
        EXPECT_EQ(engine.requests.size(), 1);
        EXPECT_FALSE(b.dialog.waiting());
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0].text, zolva::engineif::GETRESSTRING(20709));
        EXPECT_EQ(boxes.asked[0].caption, QStringLiteral("Where"));
        EXPECT_EQ(zolva::engineif::kxFlagCount(), before + 1);
    }
    {
        // Cancel in the middle of a fetch stops it cleanly.
        RecordedEngine engine({"X"});
        // Held by pointer so that the dialog can be destroyed in the middle of the test, while the
        // engine hooks are still in place.
        auto b = std::make_unique<Builder>(sales.get());
        clickItem(b->dialog.fieldList(), QStringLiteral("CATEGORY"));
        clickItem(b->dialog.relationList(), QStringLiteral("Is EQUAL to"));
        QTest::mouseClick(b->dialog.valuesButton(), Qt::LeftButton);
        ASSERT_TRUE(b->dialog.waiting());
        QTest::keyClick(b->dialog.progress(), Qt::Key_Escape);
        // Escape in the progress window does not stop the fetch. Only Escape in the builder does,
        // and that also takes the progress window away.
        EXPECT_TRUE(b->dialog.waiting());
        QTest::keyClick(&b->dialog, Qt::Key_Escape);
        EXPECT_FALSE(b->dialog.waiting());
        EXPECT_EQ(b->dialog.progress(), nullptr);
        b.reset();
        // The event loop runs on for a while after the dialog is gone. A poll still scheduled
        // would fire now, on a deleted object.
        QTest::qWait(700);
    }
}

TEST(ValuePickList, TheValuesComeFromTheEngine)
{
    if (!std::filesystem::exists(ZOLVA_BINDIR "/zavize"))
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    auto sales = fieldsOf("SALES");
    // The path held by fieldsOf ended with that call. The engine needs it too, so a second one is
    // set before the process starts and lasts until after it has ended.
    SamplePath path;
    zolva::engineif::EngineProcess process;
    process.setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
    process.setShellArguments({});
    ASSERT_TRUE(process.start()) << process.lastError().toStdString();
    std::set<QString> expected;
    std::ifstream data(ZOLVA_EXAMPLES "/SALES.FTM");
    // The expected values come straight from the data file. CATEGORY fills columns 24 to 31
    // counted from 0, so a line needs at least 24 + 8 = 32 characters. The padding is kept because
    // the pick box keeps it.
    for (std::string line; std::getline(data, line);)
        if (line.size() >= 32)
            expected.insert(QString::fromStdString(line.substr(24, 8)));
    {
        Builder b(sales.get());
        clickItem(b.dialog.fieldList(), QStringLiteral("CATEGORY"));
        clickItem(b.dialog.relationList(), QStringLiteral("Is EQUAL to"));
        QTest::mouseClick(b.dialog.valuesButton(), Qt::LeftButton);
        // Up to 200 waits of 50 ms, ten seconds, as a real program is at work here and not the
        // recorded one.
        for (int n = 0; n < 200 && b.dialog.waiting(); ++n)
            QTest::qWait(50);
        ASSERT_FALSE(b.dialog.waiting());
        ASSERT_TRUE(b.dialog.pickMode());
        b.dialog.pickBox()->hidePopup();
        std::set<QString> got;
        for (int n = 0; n < b.dialog.pickBox()->count(); ++n)
            got.insert(b.dialog.pickBox()->itemText(n));
        EXPECT_EQ(got, expected);
        b.dialog.reject();
    }
    process.stop();
    QFile::remove(zolva::engineif::CDOSENV().PREPENDTEMPDIRPATH(QStringLiteral("D_WHERE.FTM")));
}

// The dialog is left out here: the request is written to a procedure file and run by a separate
// engine process, whose extract is compared with the data file. This shows that the engine accepts
// the request's wording, which the recorded engine cannot show.
TEST(ValuePickList, TheEngineProgramAnswersTheRequest)
{
    if (!std::filesystem::exists(ZOLVA_BINDIR "/zavize"))
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    zolva::test::ScratchDir folder("pick-list");
    const QString extract = QString::fromStdString(folder.str()) + QStringLiteral("/D_WHERE.FTM");
    struct Case {
        const char* field;
        int from, width;  // the field's columns in SALES.FTM
    };
    const Case cases[] = {{"CATEGORY", 24, 8}, {"REGION", 0, 5}, {"UNITS", 40, 5}};
    for (const Case& c : cases) {
        const QStringList request = PickListRequest(QStringLiteral("SALES"), QString::fromLatin1(c.field), extract);
        // The engine is given only the name "pick" and runs in this folder, so the file has to lie
        // here. The last line gets a newline of its own, since join puts them only between the
        // lines.
        folder.write("pick.zex", request.join(u'\n').toStdString() + "\n");
        QProcess engine;
        engine.setWorkingDirectory(QString::fromStdString(folder.str()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set for the child process only, so this test's own environment stays as it was.
        env.insert(QStringLiteral("ZOLPATH"), QStringLiteral(ZOLVA_EXAMPLES));
        engine.setProcessEnvironment(env);
        engine.start(QStringLiteral(ZOLVA_BINDIR "/zavize"), {QStringLiteral("pick")});
        ASSERT_TRUE(engine.waitForFinished(30000)) << c.field;
        EXPECT_EQ(engine.exitCode(), 0) << c.field << engine.readAllStandardError().toStdString();
        std::set<std::string> expected;
        std::ifstream data(ZOLVA_EXAMPLES "/SALES.FTM");
        // A line too short for the field is skipped; for UNITS that means fewer than 40 + 5 = 45
        // characters. The set keeps each value once, as the extract should.
        for (std::string line; std::getline(data, line);)
            if (line.size() >= static_cast<size_t>(c.from + c.width))
                expected.insert(line.substr(c.from, c.width));
        std::ifstream got(extract.toStdString());
        std::vector<std::string> lines;
        for (std::string line; std::getline(got, line);)
            lines.push_back(line);
        // The character fields have to come back sorted and with the same padded text as in the
        // data. For UNITS only the count is compared: one extract line for each different text in
        // its five columns.
        if (std::string(c.field) != "UNITS") {
            EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << c.field;
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected) << c.field;
        } else {
            EXPECT_EQ(lines.size(), expected.size()) << c.field;
        }
    }
}

}  // namespace
