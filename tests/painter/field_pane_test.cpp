// The painter's Fields pane and the busy cursor offscreen: the list ends in the page number, each
// painter's place is kept, a double-click tells the shown painter.
#include "painter/field_pane.h"

#include "painter/text_panes.h"
#include "shell/field_list.h"
#include "tests/request/request_fixture.h"
#include "tests/support/qt_app.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

TEST(PainterFieldPane, TheListEndsInThePageNumberAlsoWhenEmpty)
{
    qRegisterMetaType<shell::CZolField*>();
    request::test::RequestPlace place;
    shell::CFileFieldList sales;
    ASSERT_EQ(sales.FillFieldList(1, QStringLiteral("SALES")), 0);
    shell::CFileFieldList empty;
    // Plain QObjects stand for the painters: the pane needs them just to tell one from another.
    QObject first, second;
    CPainterListPane pane(nullptr);
    struct Case {
        const char* name;
        QObject* painter;
        shell::CFileFieldList* fields;
        // The page number row comes on top of the fields, hence the count + 1, and an empty field
        // list still has that 1 row.
        int count;
    } const cases[] = {{"SALES", &first, &sales, sales.fields()->GetCount() + 1}, {"no fields", &second, &empty, 1}};
    for (const auto& c : cases) {
        pane.ShowFields(c.painter, c.fields);
        ASSERT_EQ(pane.list()->count(), c.count) << c.name;
        EXPECT_EQ(pane.list()->item(c.count - 1)->text(), QStringLiteral("TABPAGENO")) << c.name;
    }
    pane.ShowFields(&first, &sales);
    EXPECT_EQ(pane.windowTitle(), QStringLiteral("SALES")) << "the caption names the data description";
}

TEST(PainterFieldPane, EachPainterKeepsItsPlaceAndADoubleClickTellsIt)
{
    request::test::RequestPlace place;
    shell::CFileFieldList sales;
    ASSERT_EQ(sales.FillFieldList(1, QStringLiteral("SALES")), 0);
    QObject first, second;
    CPainterListPane pane(nullptr);
    // A pane 60 pixels high cannot hold the whole list, so the list has to scroll and topIndex can
    // be above 0 later.
    pane.resize(200, 60);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.ShowFields(&first, &sales);
    const int last = pane.list()->count() - 1;
    pane.list()->setCurrentRow(last - 1);
    pane.list()->scrollToItem(pane.list()->item(last), QAbstractItemView::PositionAtBottom);
    QString text;
    ASSERT_NE(pane.GetSelectedText(text), nullptr);
    // Kept in a variable of its own because text is filled again after the switch of painters.
    const QString chosen = text;

    pane.ShowFields(&second, &sales);
    EXPECT_EQ(pane.list()->currentRow(), -1) << "a new painter starts with nothing selected";
    EXPECT_EQ(pane.GetSelectedField(), nullptr);
    pane.ShowFields(&first, &sales);
    ASSERT_NE(pane.GetSelectedText(text), nullptr);
    EXPECT_EQ(text, chosen) << "the first painter's selection comes back";
    const CFieldPaneState* state = pane.StateOf(&first);
    ASSERT_NE(state, nullptr);
    EXPECT_GT(state->topIndex, 0) << "and its scroll place";

    // Registered so that a CZolField pointer can travel in a signal argument that QSignalSpy
    // records.
    qRegisterMetaType<shell::CZolField*>();
    QSignalSpy told(&pane, &CPainterListPane::fieldChosen);
    // The last row must be in view for the clicks to reach it, which relies on the scroll place
    // that came back with the first painter.
    const QRect rect = pane.list()->visualItemRect(pane.list()->item(last));
    // A double-click as a user makes it: a click, then the second press.
    QTest::mouseClick(pane.list()->viewport(), Qt::LeftButton, Qt::ShiftModifier, rect.center());
    QTest::mouseDClick(pane.list()->viewport(), Qt::LeftButton, Qt::ShiftModifier, rect.center());
    // Two presses give one signal: argument 0 is the shown painter and argument 2 the row's text.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.at(0).at(0).value<QObject*>(), &first);
    EXPECT_EQ(told.at(0).at(2).toString(), QStringLiteral("TABPAGENO"));

    // Forgetting the painter that is shown also empties the pane; the record of its place is gone
    // too.
    pane.ForgetPainter(&first);
    EXPECT_EQ(pane.shownPainter(), nullptr);
    EXPECT_EQ(pane.StateOf(&first), nullptr);
    EXPECT_EQ(pane.list()->count(), 0);
}

TEST(PainterFieldPane, ThePanesShowTheBusyCursorOnlyWhileTheEngineRunsForNoTool)
{
    zolva::test::qtApp();
    bool busy = false;
    // The probe holds the local busy by reference, which is why it is taken out again before the
    // test returns.
    SetPainterBusyProbe([&busy] { return busy; });
    CPainterListPane fields(nullptr);
    CPainterPane text(nullptr, QStringLiteral("Style Sheet"),
                      [](QWidget* parent) { return new CPainterTextPane(parent, QRect()); });
    struct Case {
        bool busy;
        Qt::CursorShape shape;
    } const cases[] = {{true, Qt::BusyCursor}, {false, Qt::ArrowCursor}};
    for (const auto& c : cases) {
        busy = c.busy;
        for (QWidget* widget : {static_cast<QWidget*>(fields.list()), static_cast<QWidget*>(text.content())}) {
            // The cursor is chosen as the pointer enters a widget, so a change of busy needs a new
            // Enter event before the shape is read.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(widget, &enter);
            EXPECT_EQ(widget->cursor().shape(), c.shape) << widget->metaObject()->className() << " busy " << c.busy;
        }
    }
    SetPainterBusyProbe(nullptr);
}

TEST(PainterTextPaneFrame, ShowsItsSourceUntilGivenATextOfItsOwn)
{
    zolva::test::qtApp();
    QString source = QStringLiteral("TABLE FILE SALES\r\nPRINT UNITS\r\nEND");
    CPainterPane pane(nullptr, QStringLiteral("ZOLEXEC"),
                      [](QWidget* parent) { return new CPainterTextPane(parent, QRect()); });
    // The source is a function called by GetText, not a text copied once; a change to the string
    // therefore shows at the next GetText, until SetContent puts a fixed text in its place.
    pane.SetSource([&source] { return source; });
    QString text;
    pane.GetText(text);
    EXPECT_EQ(text, source);
    source.replace(QStringLiteral("UNITS"), QStringLiteral("REVENUE"));
    pane.GetText(text);
    EXPECT_EQ(text, source) << "a changed source is read again";
    pane.SetContent(QStringLiteral("shown"));
    // Changed after SetContent to prove that the function is no longer asked.
    source = QStringLiteral("ignored");
    pane.GetText(text);
    EXPECT_EQ(text, QStringLiteral("shown")) << "the source is forgotten";
    pane.resize(300, 100);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.content()->size(), QSize(300, 100)) << "the content fills the pane";
}

}  // namespace
}  // namespace zolva::painter
