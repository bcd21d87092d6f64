// The Define dialog and the Define editor under the offscreen platform, driven by keys and
// clicks: the model's copies; the mode layouts and captions; the keypad; field-name typing; New,
// Delete, choosing an entry, OK and Cancel as an owner's WM_TOOLNOTIFY handler and a client see
// them, with the end codes of the modeless editor; the Fields and Functions windows feeding the
// expression (the line-length refusal among them), the Format button, Assist, Run, and
// screenshots.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include "platform/ui/command.h"
#include "platform/ui/strings.h"
#include "request/define_dlg.h"
#include "request/expr_fields_dlg.h"
#include "request/format_dlg.h"
#include "request_fixture.h"
#include "shell/field_list.h"
#include "shell/shell_object.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

namespace {

using namespace zolva::request;
namespace ui = zolva::ui;
using zolva::shell::WM_TOOLNOTIFY;

// Lets a released dialog go.
void release()
{
    zolva::test::settle();
    // Processing events by hand outside a running event loop does not deliver Qt's deferred
    // deletions, so they are sent here explicitly. Without this line the isNull() checks after
    // release() would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The set's entries as "NAME/FORMAT=EXPR; ...".
QString dump(const CDefineSet& set)
{
    // Empty parts leave their marks in place: an entry with no name, format or expression reads
    // "/=", while a list with no entries gives an empty string. The expected texts of the tests
    // tell the two apart.
    QStringList out;
    const CDefineFieldList* list = set.GetFieldList();
    for (int i = 0; i < list->GetCount(); ++i) {
        const CDefineField* f = list->GetField(i);
        out << f->GetName() + QLatin1Char('/') + f->GetFormat() + QLatin1Char('=') + f->GetExpression();
    }
    return out.join(QStringLiteral("; "));
}

// Each triple is name, format and expression. The entries are made with new and pass to the set's
// list, so nobody here deletes them.
std::unique_ptr<CDefineSet> makeSet(std::int16_t mode, std::initializer_list<std::array<const char*, 3>> entries,
                                    const char* fileName = "")
{
    auto set = std::make_unique<CDefineSet>();
    set->SetMode(mode);
    set->SetFileName(QString::fromLatin1(fileName));
    for (const auto& e : entries)
        set->GetFieldList()->AddTail(
            new CDefineField(QString::fromLatin1(e[0]), QString::fromLatin1(e[1]), QString::fromLatin1(e[2])));
    return set;
}

// A window that takes the dialog's WM_TOOLNOTIFY and the tool window's File Run.
class Owner : public QWidget, public ui::CommandTarget {
public:
    // Returning true reports the command as handled. The Run button of the editor is tested
    // through this list.
    bool onCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
    // The entries are kept as text and not as a pointer, so a note still shows what the set held
    // at the moment of the message, whatever happens to the set later.
    struct Note {
        std::intptr_t wParam;
        QString entries;
    };
    std::vector<Note> notes;
    std::vector<int> commands;

protected:
    bool event(QEvent* e) override
    {
        // The message carries the set's address in its lParam, which is why the cast is needed.
        // The event is taken here, and all others go on to QWidget.
        if (ui::PostedEvent::is(e, WM_TOOLNOTIFY)) {
            const auto* posted = static_cast<ui::PostedEvent*>(e);
            notes.push_back({posted->wParam(), dump(*reinterpret_cast<CDefineSet*>(posted->lParam()))});
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }
};

// Records each call of Done() with the entries as they stood then. Tests that give the dialog a
// client expect the owner to get no WM_TOOLNOTIFY.
struct Client : CExprEditClient {
    void Done(int status, CDefineSet* set) override
    {
        statuses.push_back(status);
        entries << dump(*set);
    }
    std::vector<int> statuses;
    QStringList entries;
};

// An owner that also answers the question about changes itself. With such an owner the editor is
// expected to call ConfirmUpdate() and to show no message box.
struct Confirming : Owner, CDefineToolConfirm {
    int ConfirmUpdate(unsigned type) override
    {
        types.push_back(type);
        return answer;
    }
    int answer = ui::IDYES;
    std::vector<unsigned> types;
};

// An open dialog of a set, shown (as a modal dialog is) and driven by events.
struct Open {
    // The answer is what a message box returns during the test. A test passes names to fill the
    // Fields window directly; without them the names come from the set's master file.
    Open(std::unique_ptr<CDefineSet> s, const QStringList* names = nullptr, CExprEditClient* client = nullptr,
         int answer = ui::IDOK)
        : place(answer),
          set(std::move(s))
    {
        owner.resize(300, 200);
        owner.show();
        // The dialog gets a bare pointer to the set, which stays with this struct, so that tests
        // can still look at the set after the dialog has closed.
        dialog = new CDefineDlg(&owner, set.get(), nullptr, names, client, 0, 0, 0, 0);
        dialog->show();
        zolva::test::settle();
    }
    ~Open()
    {
        // The dialog deletes itself after OK or Cancel, and the QPointer is then null. If it is
        // still there it must go now, before the set and the owner are destroyed.
        if (dialog != nullptr)
            delete dialog.data();
    }
    // The result is null when the dialog has no control of this id or the control is of another
    // type. The check that a plain dialog has no Run button relies on it.
    template <typename T = QWidget>
    T* at(int id)
    {
        return qobject_cast<T*>(dialog->control(id));
    }
    void click(int id)
    {
        // A missing control ends only this helper, since ASSERT_NE returns from click() and the
        // calling test goes on.
        QWidget* w = dialog->control(id);
        ASSERT_NE(w, nullptr) << id;
        // The click lands near the left edge, at half height. A check box or radio button reacts
        // on its mark and label only, so the centre of a wide one could miss.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
        zolva::test::settle();
    }
    QPlainTextEdit* expression() { return dialog->expressionEdit(); }
    void typeName(const QString& text)
    {
        // The text is typed key by key and not set, so that the filter for names and the tracking
        // of changes run as they do for a user. An empty text just clears the field.
        QLineEdit* edit = dialog->fieldCombo()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    void typeExpression(const QString& text)
    {
        // Select all and Backspace remove the old expression by keys, so clearing it counts as an
        // edit too. The caret is left at the end of the typing.
        expression()->setFocus();
        expression()->selectAll();
        QTest::keyClick(expression(), Qt::Key_Backspace);
        QTest::keyClicks(expression(), text);
    }

    zolva::request::test::RequestPlace place;
    Owner owner;
    std::unique_ptr<CDefineSet> set;
    QPointer<CDefineDlg> dialog;
};

// A double-click as a user makes it: a click, then the second press.
void doubleClickRow(QListWidget* list, int row)
{
    // The position is in the viewport's coordinates, and the events go to the viewport, because
    // that is the widget of a list that takes the mouse.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    zolva::test::settle();
}

// Three names that need no master file. Tests count on this number and order: row 0 is REGION and
// row 1 is UNITS.
const QStringList kNames{QStringLiteral("REGION"), QStringLiteral("UNITS"), QStringLiteral("UNIT_PRICE")};

TEST(DefineModel, ListsCopyDeeplyAndTheSetOwnsItsEntries)
{
    CDefineSet set;
    // A new set starts in Define mode with an empty file name, no add flag and a list that already
    // exists, so entries can be added at once.
    EXPECT_EQ(set.GetMode(), definemode::Define);
    EXPECT_TRUE(set.GetFileName().isEmpty());
    EXPECT_EQ(set.GetAddFlag(), 0);
    ASSERT_NE(set.GetFieldList(), nullptr);
    set.GetFieldList()->AddTail(new CDefineField(QStringLiteral("A"), QStringLiteral("I5"), QStringLiteral("1")));
    set.GetFieldList()->AddTail(new CDefineField(QStringLiteral("B"), QString(), QStringLiteral("A * 2")));
    CDefineFieldList copy(*set.GetFieldList());
    ASSERT_EQ(copy.GetCount(), 2);
    // Different addresses show that the entries themselves were copied. Renaming the copy's first
    // entry to Z must then leave the set's entry as A.
    EXPECT_NE(copy.GetField(0), set.GetFieldList()->GetField(0));
    EXPECT_EQ(copy.GetField(1)->GetExpression(), QStringLiteral("A * 2"));
    copy.GetField(0)->SetName(QStringLiteral("Z"));
    EXPECT_EQ(set.GetFieldList()->GetField(0)->GetName(), QStringLiteral("A"));

    CDefineField assigned;
    assigned = *copy.GetField(0);
    EXPECT_EQ(assigned.GetName(), QStringLiteral("Z"));
    EXPECT_EQ(assigned.GetFormat(), QStringLiteral("I5"));

    // ReplaceAt() hands back the entry it displaced and the caller must delete it; RemoveAt()
    // below works alike.
    delete copy.ReplaceAt(1, new CDefineField(QStringLiteral("C"), QString(), QStringLiteral("3")));
    EXPECT_EQ(copy.GetField(1)->GetName(), QStringLiteral("C"));
    // The list has two entries, so index 2 is just past the end: nothing is replaced and the
    // result is null.
    EXPECT_EQ(copy.ReplaceAt(2, nullptr), nullptr);
    delete copy.RemoveAt(0);
    EXPECT_EQ(copy.GetCount(), 1);
    // This frees the entry left in the copy. The set's own entries are separate objects and are
    // not affected.
    zolva::shell::DeleteObListContents(&copy);

    // A new list replaces the old one and its entries.
    auto* fresh = new CDefineFieldList;
    fresh->AddTail(new CDefineField(QStringLiteral("X"), QString(), QStringLiteral("1")));
    // The new list passes to the set, so it is not deleted here.
    set.SetFieldList(fresh);
    EXPECT_EQ(dump(set), QStringLiteral("X/=1"));
}

TEST(DefineDlg, ModeLayoutsAndCaptions)
{
    struct Case {
        std::int16_t mode;
        const char* caption;
        bool fieldRow, add, expressionCombo, assist, newEnabled;
    };
    // The name and format row is hidden for WHERE and WHEN, whose entries are conditions without a
    // name. Only DEFINE offers the Add box, only WHERE has the list of expressions, and WHEN alone
    // has New and Delete disabled. The caption of a Master File Define takes in the file name
    // given to the set.
    const Case cases[] = {
        {definemode::Define, "DEFINE", true, true, false, false, true},
        {definemode::Compute, "COMPUTE", true, false, false, false, true},
        {definemode::Where, "WHERE", false, false, true, true, true},
        {definemode::When, "WHEN", false, false, false, true, false},
        {definemode::Recap, "RECAP", true, false, false, false, true},
        {definemode::MasterDefine, "Master File Define in Segment SALES", true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The same unnamed entry is used in every mode, so any difference comes from the mode
        // alone.
        Open o(makeSet(c.mode, {{"", "", "UNITS GT 5"}}, "SALES"), &kNames);
        EXPECT_EQ(o.dialog->windowTitle(), QString::fromLatin1(c.caption));
        for (int id : {defineids::FieldLabel, defineids::FieldCombo, defineids::FormatLabel, defineids::FormatEdit,
                       defineids::Format})
            EXPECT_EQ(o.at(id)->isVisible(), c.fieldRow) << id;
        EXPECT_EQ(o.at(defineids::AddCheck)->isVisible(), c.add);
        EXPECT_EQ(o.at(defineids::ExpressionCombo)->isVisible(), c.expressionCombo);
        EXPECT_EQ(o.at(defineids::Assist)->isVisible(), c.assist);
        EXPECT_EQ(o.at(defineids::New)->isEnabled(), c.newEnabled);
        EXPECT_EQ(o.at(defineids::Delete)->isEnabled(), c.newEnabled);
        EXPECT_TRUE(o.expression()->isVisible());
        EXPECT_EQ(o.expression()->toPlainText(), QStringLiteral("UNITS GT 5"));
        EXPECT_TRUE(o.at(defineids::Functions)->isEnabled());
        EXPECT_TRUE(o.at(defineids::Ok)->isVisible());
        EXPECT_TRUE(o.at(defineids::Cancel)->isVisible());
        // The Run button belongs to the modeless editor; in the plain dialog the control does not
        // exist at all, rather than being hidden.
        EXPECT_EQ(o.at(defineids::Run), nullptr);
        // Filling the controls from the set while opening must not count as a change by the user.
        EXPECT_FALSE(o.dialog->IsModified());
    }
}

TEST(DefineDlg, KeypadInsertsAroundTheSelection)
{
    struct Case {
        int key;
        const char* text;
        int start, end;  // the selection
        const char* result;
        int caret;
    };
    // An operator key replaces the selection and leaves the caret behind what it inserted: on
    // "ABC" with B selected, " + " goes in at 1 and the caret lands at 1 + 3 = 4. Parentheses and
    // quotes enclose a selection instead: "x+y*2" with 2 to 5 selected becomes "x+ ( y*2 ) " with
    // the caret at 11. With nothing selected the caret goes inside the pair, ready for typing.
    const Case cases[] = {
        {8241, "A", 1, 1, "A + ", 4},
        {8241, "ABC", 1, 2, "A + C", 4},
        {8252, "X", 1, 1, "X AND ", 6},
        {8269, "A", 1, 1, "A || ", 5},
        {8268, "", 0, 0, " | ", 3},
        {8256, "1", 1, 1, "11", 2},
        {8264, "", 0, 0, "9", 1},
        {8265, "1", 1, 1, "1.", 2},
        {8270, "", 0, 0, " IF ", 4},
        {defineids::ParenKey, "X", 1, 1, "X (   ) ", 4},
        {defineids::ParenKey, "AB", 0, 2, " ( AB ) ", 8},
        {defineids::ParenKey, "x+y*2", 2, 5, "x+ ( y*2 ) ", 11},
        {defineids::QuoteKey, "", 0, 0, " '' ", 2},
        {defineids::QuoteKey, "ab", 0, 2, " 'ab' ", 6},
        {defineids::UpperKey, "xabcy", 1, 4, "xABCy", 4},
        {defineids::UpperKey, "abc", 1, 1, "abc", 1},
    };
    Open o(makeSet(definemode::Compute, {{"X", "", ""}}), &kNames);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " on " + c.text);
        // One dialog serves all rows, so the text is replaced each time before the selection is
        // set.
        o.expression()->setPlainText(QString::fromLatin1(c.text));
        QTextCursor cursor = o.expression()->textCursor();
        // The first call places the anchor and the second moves the caret away from it, which
        // makes the selection. Where start and end are equal there is only a caret.
        cursor.setPosition(c.start);
        cursor.setPosition(c.end, QTextCursor::KeepAnchor);
        o.expression()->setTextCursor(cursor);
        o.click(c.key);
        EXPECT_EQ(o.expression()->toPlainText(), QString::fromLatin1(c.result));
        EXPECT_EQ(o.expression()->textCursor().position(), c.caret);
        // The click on a key must give the focus back to the expression, so that typing can go on
        // where the key left off.
        EXPECT_TRUE(o.expression()->hasFocus());
    }
    EXPECT_TRUE(o.dialog->IsModified());
}

TEST(DefineDlg, FieldNamesAreFilteredAndUpperCasedAsTyped)
{
    Open o(makeSet(definemode::Define, {}), &kNames);
    QLineEdit* edit = o.dialog->fieldCombo()->lineEdit();
    // Between the letters stand the operators and punctuation that a name may not hold, a blank
    // among them. All are dropped and the letters become capitals.
    o.typeName(QStringLiteral("ab-c d|e'f\"g+h*i=j/k&l:m,n"));
    EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGHIJKLMN"));
    // A removed character leaves the caret where it was.
    edit->setCursorPosition(2);
    // The minus sign is typed at position 2 and removed again. Rewriting the whole text would send
    // the caret to the end, and this guards against that.
    QTest::keyClick(edit, Qt::Key_Minus);
    EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGHIJKLMN"));
    EXPECT_EQ(edit->cursorPosition(), 2);
    // The x goes in at position 2 as a capital and moves the caret to 3; the blank after it is
    // dropped and moves nothing.
    QTest::keyClicks(edit, QStringLiteral("x "));
    EXPECT_EQ(edit->text(), QStringLiteral("ABXCDEFGHIJKLMN"));
    EXPECT_EQ(edit->cursorPosition(), 3);
    // Digits and the underscore stay.
    o.typeName(QStringLiteral("net_rev2"));
    EXPECT_EQ(edit->text(), QStringLiteral("NET_REV2"));
    o.typeExpression(QStringLiteral("UNITS * 2"));
    o.click(defineids::Ok);
    ASSERT_EQ(o.owner.notes.size(), 1u);
    // The set was empty, so the entry is made from the typing. Its format was left alone and is
    // stored as D12.2, the one shown by default.
    EXPECT_EQ(o.owner.notes[0].entries, QStringLiteral("NET_REV2/D12.2=UNITS * 2"));
    // The same rule for a text as a whole, without a dialog.
    EXPECT_EQ(CleanDefineName(QStringLiteral("a-b c")), QStringLiteral("ABC"));
}

// New, Delete, OK and Cancel: what the owner's handler and a client are told.
TEST(DefineDlg, OwnersAndClientsSeeTheEntries)
{
    // The two receivers use opposite codes: the owner's wParam is 1 for OK and 0 for Cancel, while
    // a client gets status 0 for OK and 1 for Cancel.
    struct Case {
        const char* name;
        bool client;
        std::function<void(Open&)> steps;
        int endButton;
        std::intptr_t wParam;  // to the owner
        int status;            // to a client
        const char* entries;
    };
    // An entry is written back only when something has changed. After a plain OK, B keeps its
    // empty format, but after A is deleted B is the entry shown and OK stores it with the D12.2 on
    // display. Cancel drops typing that was not yet stored, yet it does not take back an entry
    // that New has added, hence the "/=" at the end of that row.
    const Case cases[] = {
        {"OK unchanged", false, [](Open&) {}, defineids::Ok, 1, 0, "A/I5=1; B/=A * 2"},
        {"New then OK", false,
         [](Open& o) {
             o.click(defineids::New);
             o.typeName(QStringLiteral("c"));
             o.typeExpression(QStringLiteral("B + 1"));
         },
         defineids::Ok, 1, 0, "A/I5=1; B/=A * 2; C/D12.2=B + 1"},
        // The entry shown is stored with the format shown.
        {"Delete then OK", true, [](Open& o) { o.click(defineids::Delete); }, defineids::Ok, 1, 0, "B/D12.2=A * 2"},
        {"typing then Cancel", true, [](Open& o) { o.typeExpression(QStringLiteral("99")); }, defineids::Cancel, 0, 1,
         "A/I5=1; B/=A * 2"},
        {"New then Cancel", false, [](Open& o) { o.click(defineids::New); }, defineids::Cancel, 0, 1,
         "A/I5=1; B/=A * 2; /="},
        {"edit then OK", true, [](Open& o) { o.typeExpression(QStringLiteral("7")); }, defineids::Ok, 1, 0,
         "A/I5=7; B/=A * 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        Open o(makeSet(definemode::Compute, {{"A", "I5", "1"}, {"B", "", "A * 2"}}), &kNames,
               c.client ? &client : nullptr);
        c.steps(o);
        o.click(c.endButton);
        EXPECT_FALSE(o.dialog->isVisible());
        // The dialog's result follows the button pressed, whoever is told about the entries.
        EXPECT_EQ(o.dialog->result(), c.endButton == defineids::Ok ? ui::IDOK : ui::IDCANCEL);
        if (c.client) {
            // With a client the owner hears nothing, and without one the owner gets a single
            // message: exactly one of them is told.
            EXPECT_TRUE(o.owner.notes.empty());
            ASSERT_EQ(client.statuses.size(), 1u);
            EXPECT_EQ(client.statuses[0], c.status);
            EXPECT_EQ(client.entries[0], QString::fromLatin1(c.entries));
        } else {
            ASSERT_EQ(o.owner.notes.size(), 1u);
            EXPECT_EQ(o.owner.notes[0].wParam, c.wParam);
            EXPECT_EQ(o.owner.notes[0].entries, QString::fromLatin1(c.entries));
        }
        // The dialog releases itself once its result is given.
        release();
        EXPECT_TRUE(o.dialog.isNull());
    }
}

TEST(DefineDlg, SetOwnerReplacesTheClient)
{
    Client first, second;
    Open o(makeSet(definemode::When, {{"", "", "SALES GT 0"}}), &kNames, &first);
    // The second client takes over after the dialog has opened. The one given at construction must
    // then get no call at all.
    o.dialog->SetOwner(&second);
    o.click(defineids::Ok);
    EXPECT_TRUE(first.statuses.empty());
    EXPECT_EQ(second.statuses, std::vector<int>{0});
    EXPECT_EQ(second.entries, QStringList{QStringLiteral("/=SALES GT 0")});
}

TEST(DefineDlg, DeletingTheOnlyEntryLeavesAnEmptyList)
{
    Open o(makeSet(definemode::Compute, {{"A", "", "1"}}), &kNames);
    o.click(defineids::Delete);
    // With nothing left to delete, the button is disabled.
    EXPECT_FALSE(o.at(defineids::Delete)->isEnabled());
    // The index is 0 although the list is empty, so code that uses it has to check the count
    // first.
    EXPECT_EQ(o.dialog->GetCurrentIndex(), 0);
    EXPECT_EQ(o.dialog->fieldCombo()->count(), 0);
    // With no entry to show, the format goes back to the default and not to the deleted entry's
    // value.
    EXPECT_EQ(o.dialog->formatEdit()->text(), QStringLiteral("D12.2"));
    o.click(defineids::Ok);
    ASSERT_EQ(o.owner.notes.size(), 1u);
    // Nothing was typed after the deletion, so OK makes no new entry from the empty controls.
    EXPECT_EQ(o.owner.notes[0].entries, QString());
}

TEST(DefineDlg, NewWithoutANameIsRefused)
{
    Open o(makeSet(definemode::Compute, {}), &kNames);
    // The set is empty and no name has been typed, so there is nothing New could store before it
    // moves on. It refuses, and the focus goes to the field that needs filling.
    o.click(defineids::New);
    ASSERT_EQ(o.place.boxes.size(), 1u);
    EXPECT_EQ(o.place.boxes[0].text, QStringLiteral("Not a legal field name"));
    EXPECT_EQ(o.place.boxes[0].caption, QStringLiteral("COMPUTE"));
    EXPECT_TRUE(o.dialog->fieldCombo()->lineEdit()->hasFocus());
    // The first entry is made from the typing when New is pressed.
    o.typeName(QStringLiteral("first"));
    o.typeExpression(QStringLiteral("1"));
    o.click(defineids::New);
    // New stores what was typed as FIRST and then adds an empty entry, which becomes current at
    // index 1.
    EXPECT_EQ(dump(*o.set), QStringLiteral("FIRST/D12.2=1; /="));
    EXPECT_EQ(o.dialog->GetCurrentIndex(), 1);
    EXPECT_TRUE(o.at(defineids::Delete)->isEnabled());
    // OK with an empty name after a change stays open.
    o.typeExpression(QStringLiteral("2"));
    o.click(defineids::Ok);
    // The count includes the refusal at the start, so 2 means one more message for the missing
    // name. The owner hears nothing, since the dialog did not end.
    EXPECT_EQ(o.place.boxes.size(), 2u);
    EXPECT_TRUE(o.dialog->isVisible());
    EXPECT_TRUE(o.owner.notes.empty());
}

TEST(DefineDlg, ChoosingAnotherEntryKeepsTheTyping)
{
    Open o(makeSet(definemode::Compute, {{"A", "I5", "1"}, {"B", "", "2"}}), &kNames);
    QComboBox* combo = o.dialog->fieldCombo();
    // Typing, then Down in the closed combo: the typing is stored before B is shown.
    o.typeExpression(QStringLiteral("UNITS + 1"));
    combo->lineEdit()->setFocus();
    // Down moves to the next entry although the list of the combo is not open.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
    zolva::test::settle();
    EXPECT_EQ(o.dialog->GetCurrentIndex(), 1);
    EXPECT_EQ(o.expression()->toPlainText(), QStringLiteral("2"));
    // B has no format of its own, so the default is displayed. Showing it does not write it: the
    // set still holds "B/=2" on the next line.
    EXPECT_EQ(o.dialog->formatEdit()->text(), QStringLiteral("D12.2"));
    EXPECT_EQ(dump(*o.set), QStringLiteral("A/I5=UNITS + 1; B/=2"));
    // A renamed entry keeps its new name in the list.
    o.typeName(QStringLiteral("bee"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Up);
    zolva::test::settle();
    EXPECT_EQ(o.dialog->GetCurrentIndex(), 0);
    // The combo's own list must take the new name as well, or it would offer B for an entry now
    // called BEE.
    EXPECT_EQ(combo->itemText(1), QStringLiteral("BEE"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("A"));
    // Leaving B after its name was changed stores the whole entry, so the displayed D12.2 now
    // becomes its format.
    EXPECT_EQ(dump(*o.set), QStringLiteral("A/I5=UNITS + 1; BEE/D12.2=2"));
    EXPECT_TRUE(o.dialog->IsModified());
}

TEST(DefineDlg, FieldsDoubleClickInsertsTheNameWithBlanks)
{
    Open o(makeSet(definemode::Compute, {{"A", "", ""}}), &kNames);
    CExprFieldsDlg* fields = o.dialog->GetFieldsDlg();
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->isVisible());
    // The user may not close the Fields window while it stands beside the dialog.
    EXPECT_FALSE(fields->IsClosable());
    EXPECT_EQ(fields->items(), kNames);
    QListWidget* list = fields->list();
    auto doubleClick = [&](int row) { doubleClickRow(list, row); };
    o.typeExpression(QStringLiteral("2 *"));
    doubleClick(1);
    // The name is inserted at the caret with a blank on each side, so "2 *" becomes "2 * UNITS ".
    EXPECT_EQ(o.expression()->toPlainText(), QStringLiteral("2 * UNITS "));
    EXPECT_TRUE(o.dialog->IsModified());

    // Past 78 characters on the line: refused, nothing inserted.
    struct Case {
        int lineLength;
        bool inserted;
    };
    // Only the name itself is added to the length, not the blanks around it: 73 + 5 = 78 is
    // allowed and 74 + 5 = 79 is refused. The row with 60 shows that insertion works again after a
    // refusal.
    for (const Case c : {Case{73, true}, Case{74, false}, Case{60, true}}) {
        SCOPED_TRACE(c.lineLength);
        o.place.boxes.clear();
        const QString line(c.lineLength, QLatin1Char('x'));
        // The line in front shows that the limit is for the line with the caret and not for the
        // whole expression.
        o.expression()->setPlainText(QStringLiteral("first line\n") + line);
        o.expression()->moveCursor(QTextCursor::End);
        doubleClick(1);  // "UNITS": 5 characters
        if (c.inserted) {
            EXPECT_TRUE(o.place.boxes.empty());
            EXPECT_EQ(o.expression()->toPlainText(), QStringLiteral("first line\n") + line + QStringLiteral(" UNITS "));
        } else {
            ASSERT_EQ(o.place.boxes.size(), 1u);
            EXPECT_EQ(o.place.boxes[0].text, QStringLiteral("Line will exceed the Max Line Length for expression"));
            EXPECT_EQ(o.expression()->toPlainText(), QStringLiteral("first line\n") + line);
        }
    }
    // A selection's characters do not count: they are replaced.
    o.place.boxes.clear();
    // Six of the 76 characters are selected, so the sum is 70 + 6 = 76 and the name fits. With the
    // selected ones counted it would be 82 and refused.
    o.expression()->setPlainText(QString(76, QLatin1Char('y')));
    QTextCursor cursor = o.expression()->textCursor();
    cursor.setPosition(70);
    cursor.setPosition(76, QTextCursor::KeepAnchor);
    o.expression()->setTextCursor(cursor);
    doubleClick(0);  // "REGION": 6 + 70 unselected
    EXPECT_TRUE(o.place.boxes.empty());
    EXPECT_EQ(o.expression()->toPlainText(), QString(70, QLatin1Char('y')) + QStringLiteral(" REGION "));
}

TEST(DefineDlg, FieldsWindowKeepsTheComputedNamesInStep)
{
    Open o(makeSet(definemode::Define, {{"A", "", "1"}, {"B", "", "2"}, {"C", "", "3"}}), &kNames);
    CExprFieldsDlg* fields = o.dialog->GetFieldsDlg();
    ASSERT_NE(fields, nullptr);
    // The base count covers the names given to the dialog and leaves out the computed ones that
    // are added behind them.
    EXPECT_EQ(fields->GetBaseCount(), 3);
    QComboBox* combo = o.dialog->fieldCombo();
    // Moves to an entry one key at a time, so each step goes through the dialog's own change of
    // entry, as it would for a user.
    auto choose = [&](int index) {
        combo->lineEdit()->setFocus();
        while (combo->currentIndex() < index) {
            QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
            zolva::test::settle();
        }
        while (combo->currentIndex() > index) {
            QTest::keyClick(combo->lineEdit(), Qt::Key_Up);
            zolva::test::settle();
        }
    };
    choose(2);
    // An entry may build on those defined before it, so with C current the window offers A and B
    // but neither C itself nor anything later.
    EXPECT_EQ(fields->items(), (kNames + QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    choose(0);
    EXPECT_EQ(fields->items(), kNames);
    choose(2);
    o.click(defineids::New);
    // New makes a fourth entry current, and C is now before it and joins the list.
    EXPECT_EQ(fields->items(), (kNames + QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

TEST(DefineDlg, FieldsWindowFromTheMasterFile)
{
    struct Case {
        std::int16_t mode;
        std::int16_t addFlag;
    };
    for (const Case c : {Case{definemode::Define, 1}, Case{definemode::Define, 0}, Case{definemode::Compute, 0}}) {
        SCOPED_TRACE(c.mode);
        auto set = makeSet(c.mode, {}, "SALES");
        set->SetAddFlag(c.addFlag);
        // No names are given, so the dialog reads them from the master file SALES.
        Open o(std::move(set));
        CExprFieldsDlg* fields = o.dialog->GetFieldsDlg();
        ASSERT_NE(fields, nullptr);
        EXPECT_TRUE(o.place.boxes.empty()) << o.place.texts().toStdString();
        const QStringList items = fields->items();
        EXPECT_TRUE(items.contains(QStringLiteral("UNIT_PRICE")));
        EXPECT_TRUE(items.contains(QStringLiteral("REGION")));
        // The set has no entries, so all the names shown are from the file and none is computed.
        EXPECT_EQ(fields->GetBaseCount(), items.size());
        // The Add box takes its state from the set's flag when the dialog opens.
        EXPECT_EQ(static_cast<QCheckBox*>(o.at(defineids::AddCheck))->isChecked(), c.addFlag != 0);
        EXPECT_EQ(fields->windowTitle(), QStringLiteral("SALES"));
        EXPECT_NE(fields->GetFileFieldList(), nullptr);
    }
}

TEST(DefineDlg, MasterThatCannotBeReadClosesTheFieldsWindow)
{
    Open o(makeSet(definemode::Compute, {}, "NOSUCH"));
    // Opening the dialog already fills the Fields window, so the message has come before the test
    // does anything.
    ASSERT_EQ(o.place.boxes.size(), 1u);
    EXPECT_EQ(o.place.boxes[0].text, QStringLiteral("Can not find master file"));
    EXPECT_EQ(o.place.boxes[0].caption, QStringLiteral("COMPUTE"));
    zolva::test::settle();
    // Only the Fields window goes. The dialog stays usable, since an expression can be typed
    // without it.
    EXPECT_EQ(o.dialog->GetFieldsDlg(), nullptr);
    EXPECT_TRUE(o.dialog->isVisible());
}

TEST(DefineDlg, FunctionsWindowListsTheTemplatesSorted)
{
    Open o(makeSet(definemode::Compute, {{"A", "", ""}}), &kNames);
    o.click(defineids::Functions);
    CExprFunctionsDlg* functions = o.dialog->GetFunctionsDlg();
    ASSERT_NE(functions, nullptr);
    QListWidget* list = functions->list();
    ASSERT_EQ(list->count(), 60);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    // The function's own order is not relied on: its result is sorted here in the same way as the
    // window should show it.
    QStringList sorted = FunctionTemplates();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);
    // The templates carry their own blanks at both ends, so they go into the expression as they
    // are.
    EXPECT_EQ(shown.first(), QStringLiteral(" ABS ( field ) "));
    doubleClickRow(list, 0);
    EXPECT_EQ(o.expression()->toPlainText(), QStringLiteral(" ABS ( field ) "));

    // Closed, it goes; Functions opens a new one.
    functions->close();
    zolva::test::settle();
    // The dialog has to forget a closed window, or the next click on Functions would work with one
    // that is gone.
    EXPECT_EQ(o.dialog->GetFunctionsDlg(), nullptr);
    o.click(defineids::Functions);
    ASSERT_NE(o.dialog->GetFunctionsDlg(), nullptr);
    EXPECT_TRUE(o.dialog->GetFunctionsDlg()->isVisible());

    // Resizing keeps the list filling it, one pixel in.
    o.dialog->GetFunctionsDlg()->resize(400, 300);
    zolva::test::settle();
    const QRect inside = o.dialog->GetFunctionsDlg()->list()->geometry();
    EXPECT_EQ(inside.topLeft(), QPoint(1, 1));
    // One pixel is left free on each side, so the list is 2 narrower than its window.
    EXPECT_EQ(inside.width(), o.dialog->GetFunctionsDlg()->width() - 2);
}

TEST(DefineDlg, FormatButtonRunsTheFormatDialog)
{
    Open o(makeSet(definemode::Compute, {{"A", "", "1"}}), &kNames);
    EXPECT_EQ(o.dialog->formatEdit()->text(), QStringLiteral("D12.2"));
    bool ran = false;
    // The click on Format returns only when the Format dialog has ended. The steps inside it are
    // therefore queued beforehand and run from that dialog's own event loop.
    QTimer::singleShot(0, o.dialog, [&] {
        CFormatDlg* format = o.dialog->GetFormatDlg();
        ASSERT_NE(format, nullptr);
        ran = true;
        QTest::mouseClick(format->control(formatids::Integer), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(format->control(ui::IDOK), Qt::LeftButton);
    });
    o.click(defineids::Format);
    // Without this check the test could pass over a dialog that never opened, as the expectations
    // in the queued steps would not have run.
    EXPECT_TRUE(ran);
    // The pointer is valid only while the Format dialog runs.
    EXPECT_EQ(o.dialog->GetFormatDlg(), nullptr);
    EXPECT_EQ(o.dialog->formatEdit()->text(), QStringLiteral("I5"));
    o.click(defineids::Ok);
    EXPECT_EQ(o.owner.notes.at(0).entries, QStringLiteral("A/I5=1"));
}

TEST(DefineDlg, AssistRunsTheBuilderAndTheList)
{
    Open none(makeSet(definemode::Where, {}), &kNames);
    // No assist functions are installed yet, so the button has nothing to run and is disabled.
    EXPECT_FALSE(none.at(defineids::Assist)->isEnabled());

    std::vector<QString> seen;
    // The functions are installed for the program as a whole and refer to the local list of calls.
    // That is why they are taken out again at the end of the test. Each returns 1, which the
    // dialog takes as acceptance of the text.
    setExpressionAssist({[&](QWidget*, zolva::shell::CFileFieldList* fields, QString* text, std::uint32_t help) {
                             seen.push_back(QStringLiteral("builder %1 %2").arg(fields != nullptr).arg(help, 0, 16));
                             *text = QStringLiteral("UNITS GT 5");
                             return 1;
                         },
                         [&](QWidget*, zolva::shell::CFileFieldList*, QString* text) {
                             seen.push_back(QStringLiteral("list ") + *text);
                             return 1;
                         }});
    {
        Open o(makeSet(definemode::Where, {}, "SALES"));
        ASSERT_TRUE(o.at(defineids::Assist)->isEnabled());
        o.click(defineids::Assist);
        // With an empty expression the builder runs first. Its text is put in parentheses and then
        // handed to the list, whose result goes both into the expression and into the combo.
        EXPECT_EQ(seen,
                  (std::vector<QString>{QStringLiteral("builder 1 80016338"), QStringLiteral("list ( UNITS GT 5 )")}));
        EXPECT_EQ(o.expression()->toPlainText(), QStringLiteral("( UNITS GT 5 )"));
        EXPECT_EQ(o.dialog->expressionCombo()->currentText(), QStringLiteral("( UNITS GT 5 )"));
        // A written expression goes to the list alone, its line ends as blanks.
        seen.clear();
        o.typeExpression(QStringLiteral("A EQ 1"));
        QTest::keyClick(o.expression(), Qt::Key_Return);
        QTest::keyClicks(o.expression(), QStringLiteral("OR B EQ 2"));
        o.click(defineids::Assist);
        // The builder is skipped because an expression is already there. The line end typed with
        // Return reaches the list as a blank, which keeps "1" and "OR" apart.
        EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("list A EQ 1 OR B EQ 2")});
        o.click(defineids::Ok);
        EXPECT_EQ(o.owner.notes.at(0).entries, QStringLiteral("/=A EQ 1 OR B EQ 2"));
    }
    // Empty functions replace those above, which hold references to variables that end with this
    // test.
    setExpressionAssist({});
}

TEST(DefineEditor, EndCodesOfTheModelessEditor)
{
    struct Case {
        const char* name;
        bool change;
        int answer;  // to the question
        bool confirmingOwner;
        bool asked;
        std::intptr_t wParam;  // -1: the editor stays open
        const char* entries;
    };
    // Without a change the editor ends without a question. After a change, Yes stores the typing
    // along with the displayed format, No leaves the entry as it was, and Cancel keeps the editor
    // open, marked by -1. Both No and an unchanged exit reach the owner as wParam 0.
    const Case cases[] = {
        {"Exit unchanged: code 8", false, ui::IDYES, false, false, 0, "A/=1"},
        {"Exit, Yes: code 1", true, ui::IDYES, false, true, 1, "A/D12.2=UNITS"},
        {"Exit, No: code 0", true, ui::IDNO, false, true, 0, "A/=1"},
        {"Exit, Cancel stays", true, ui::IDCANCEL, false, true, -1, ""},
        {"the tool asks, Yes", true, ui::IDYES, true, true, 1, "A/D12.2=UNITS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zolva::request::test::RequestPlace place(c.answer);
        auto set = makeSet(definemode::Define, {{"A", "", "1"}});
        Confirming confirming;
        Owner plain;
        // Both owners exist in every row, and the row picks the one that becomes the editor's
        // parent. Only the confirming one can answer the question itself.
        Owner& owner = c.confirmingOwner ? static_cast<Owner&>(confirming) : plain;
        confirming.answer = c.answer;
        owner.resize(700, 500);
        owner.show();
        QPointer<CDefineEditorDlg> editor = new CDefineEditorDlg(&owner, set.get(), nullptr, &kNames, nullptr);
        ASSERT_TRUE(editor->CreateModeless());
        zolva::test::settle();
        EXPECT_FALSE(editor->IsModal());
        // The editor is a child that lies inside its owner at the top left corner, not a window of
        // its own. It has no Cancel button, and OK is labelled as Exit.
        EXPECT_FALSE(editor->isWindow());
        EXPECT_EQ(editor->pos(), QPoint(0, 0));
        EXPECT_EQ(editor->control(defineids::Cancel), nullptr);
        EXPECT_EQ(qobject_cast<QPushButton*>(editor->control(defineids::Ok))->text(), QStringLiteral("E&xit"));
        ASSERT_NE(editor->control(defineids::Run), nullptr);
        if (c.change) {
            editor->expressionEdit()->setFocus();
            editor->expressionEdit()->selectAll();
            // The old expression is selected, so the first typed character replaces it.
            QTest::keyClicks(editor->expressionEdit(), QStringLiteral("UNITS"));
        }
        QTest::mouseClick(editor->control(defineids::Ok), Qt::LeftButton);
        zolva::test::settle();
        if (c.asked && !c.confirmingOwner) {
            ASSERT_EQ(place.boxes.size(), 1u);
            EXPECT_EQ(place.boxes[0].text, QStringLiteral("Update ZOLEXEC with Changes?"));
            EXPECT_EQ(place.boxes[0].caption, QStringLiteral("DEFINE"));
            // The style may carry other flags as well, so only the bits for the buttons are
            // compared.
            EXPECT_EQ(place.boxes[0].style & ui::MB_TYPEMASK, ui::MB_YESNOCANCEL);
        } else {
            // The box must be missing in two cases: nothing was changed, or the owner has asked in
            // its place.
            EXPECT_TRUE(place.boxes.empty());
        }
        if (c.confirmingOwner) {
            EXPECT_EQ(confirming.types, std::vector<unsigned>{ui::MB_YESNOCANCEL});
        }
        if (c.wParam < 0) {
            EXPECT_TRUE(owner.notes.empty());
            EXPECT_TRUE(editor->isVisible());
            // An editor that stays open does not release itself, so it is deleted here before its
            // set and owner go out of scope.
            delete editor.data();
            continue;
        }
        ASSERT_EQ(owner.notes.size(), 1u);
        EXPECT_EQ(owner.notes[0].wParam, c.wParam);
        EXPECT_EQ(owner.notes[0].entries, QString::fromLatin1(c.entries));
        release();
        EXPECT_TRUE(editor.isNull());
    }
}

TEST(DefineEditor, ClientStatusesAndRun)
{
    struct Case {
        const char* name;
        bool change;
        int answer;
        bool escape;
        int status;
    };
    // A client can tell an exit without changes, 2, from one where the changes were stored, 0, or
    // dropped, 1. Escape gives 1 even though nothing was changed.
    const Case cases[] = {
        {"unchanged: 2", false, ui::IDYES, false, 2},
        {"Yes: 0", true, ui::IDYES, false, 0},
        {"No: 1", true, ui::IDNO, false, 1},
        {"Escape: 1", false, ui::IDYES, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zolva::request::test::RequestPlace place(c.answer);
        auto set = makeSet(definemode::Define, {{"A", "", "1"}});
        Owner owner;
        owner.resize(700, 500);
        owner.show();
        Client client;
        QPointer<CDefineEditorDlg> editor = new CDefineEditorDlg(&owner, set.get(), nullptr, &kNames, &client);
        editor->CreateModeless();
        zolva::test::settle();
        // Run passes its command to the owner and leaves the editor open, since the steps below
        // still use it. It is pressed in every row to show that it does not affect the status.
        QTest::mouseClick(editor->control(defineids::Run), Qt::LeftButton);
        zolva::test::settle();
        EXPECT_EQ(owner.commands, std::vector<int>{defineids::FileRunCommand});
        if (c.change) {
            editor->expressionEdit()->setFocus();
            QTest::keyClicks(editor->expressionEdit(), QStringLiteral("+2"));
        }
        if (c.escape)
            QTest::keyClick(editor->expressionEdit(), Qt::Key_Escape);
        else
            QTest::mouseClick(editor->control(defineids::Ok), Qt::LeftButton);
        zolva::test::settle();
        // A single status shows that Done() was called just once.
        EXPECT_EQ(client.statuses, std::vector<int>{c.status});
        EXPECT_TRUE(owner.notes.empty());
        release();
        EXPECT_TRUE(editor.isNull());
    }
}

TEST(DefineEditor, FieldsButtonOpensTheWindowAgain)
{
    zolva::request::test::RequestPlace place;
    auto set = makeSet(definemode::Define, {{"A", "", "1"}, {"B", "", "2"}});
    Owner owner;
    owner.resize(700, 500);
    owner.show();
    QPointer<CDefineEditorDlg> editor = new CDefineEditorDlg(&owner, set.get(), nullptr, &kNames, nullptr);
    editor->CreateModeless();
    zolva::test::settle();
    ASSERT_NE(editor->GetFieldsDlg(), nullptr);
    // Closing it is not offered while the editor stands.
    editor->GetFieldsDlg()->close();
    zolva::test::settle();
    // The window refuses to close, so it is still there and still visible after close().
    ASSERT_NE(editor->GetFieldsDlg(), nullptr);
    EXPECT_TRUE(editor->GetFieldsDlg()->isVisible());
    // Closing is allowed here by hand, the only way for the test to reach the state in which the
    // Fields button has to make a new window.
    editor->GetFieldsDlg()->SetClosable(true);
    editor->GetFieldsDlg()->close();
    zolva::test::settle();
    EXPECT_EQ(editor->GetFieldsDlg(), nullptr);
    // Entry B is current: Fields... lists the names and A.
    editor->fieldCombo()->lineEdit()->setFocus();
    QTest::keyClick(editor->fieldCombo()->lineEdit(), Qt::Key_Down);
    zolva::test::settle();
    QTest::mouseClick(editor->control(defineids::Fields), Qt::LeftButton);
    zolva::test::settle();
    ASSERT_NE(editor->GetFieldsDlg(), nullptr);
    // The new window is filled for the entry that is current now, so it has A in addition to the
    // given names, as the old one would.
    EXPECT_EQ(editor->GetFieldsDlg()->items(), kNames + QStringList{QStringLiteral("A")});
    delete editor.data();
}

TEST(DefineDlg, FieldPaneStandsAsideWhileTheDialogIsOpen)
{
    zolva::request::test::RequestPlace place;
    zolva::shell::CFileFieldList master;
    // The return value 0 stands for success; the rest of the test needs the fields of SALES.
    ASSERT_EQ(master.FillFieldList(0, QStringLiteral("SALES")), 0);
    QWidget pane;
    auto* paneList = new QListWidget(&pane);
    auto* box = new zolva::shell::CFieldListBox(paneList);
    // The list box helper gets the list as its parent and is destroyed along with it.
    box->setParent(paneList);
    // A computed field of the painter's request stands in its list; COMPUTE cannot use it.
    master.fields()->AddTail(new zolva::shell::CZolField(QStringLiteral("MARGIN"), QStringLiteral("D12.2"),
                                                         QStringLiteral("UNIT_PRICE - 1")));
    box->Fill(master.fields());
    pane.setGeometry(40, 60, 200, 300);
    pane.show();
    zolva::test::settle();
    // This row is the one that the Fields window must take over from the pane when it opens.
    paneList->setCurrentRow(2);

    auto set = makeSet(definemode::Compute, {{"A", "", "1"}}, "SALES");
    Owner owner;
    owner.show();
    QPointer<CDefineDlg> dialog = new CDefineDlg(&owner, set.get(), &pane, nullptr, nullptr, 0, 0, 0, 0);
    dialog->show();
    zolva::test::settle();
    // The pane does not repaint while the dialog is open, because the Fields window takes its
    // place.
    EXPECT_FALSE(pane.updatesEnabled());
    CExprFieldsDlg* fields = dialog->GetFieldsDlg();
    ASSERT_NE(fields, nullptr);
    // The window works on the pane's own list of fields and not on a copy, so a field added to
    // that list can show up after a refresh. MARGIN is in the list but left out of the display for
    // COMPUTE.
    EXPECT_EQ(fields->GetFieldList(), master.fields());
    EXPECT_FALSE(fields->items().contains(QStringLiteral("MARGIN")));
    EXPECT_TRUE(fields->items().contains(QStringLiteral("UNITS")));
    EXPECT_EQ(fields->list()->currentRow(), 2);
    // The painter's fields changed: the window follows.
    master.fields()->AddTail(new zolva::shell::CZolField(QStringLiteral("EXTRA"), QStringLiteral("EX"),
                                                         QStringLiteral("A4"), QString(), 0, 6, 0));
    // The window does not notice the added field by itself and has to be told to fill again.
    fields->RefreshList(1);
    EXPECT_TRUE(fields->items().contains(QStringLiteral("EXTRA")));
    // The selection travels both ways: row 2 came from the pane, and row 4 must be set in the pane
    // after the dialog has gone, along with its painting.
    fields->list()->setCurrentRow(4);
    QTest::mouseClick(dialog->control(defineids::Cancel), Qt::LeftButton);
    release();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(pane.updatesEnabled());
    EXPECT_TRUE(pane.isVisible());
    EXPECT_EQ(paneList->currentRow(), 4);

    // DEFINE may use the painter's computed fields.
    auto define = makeSet(definemode::Define, {}, "SALES");
    QPointer<CDefineDlg> second = new CDefineDlg(&owner, define.get(), &pane, nullptr, nullptr, 0, 0, 0, 0);
    second->show();
    zolva::test::settle();
    ASSERT_NE(second->GetFieldsDlg(), nullptr);
    // The list still holds MARGIN, so its presence here and its absence above depend only on the
    // mode.
    EXPECT_TRUE(second->GetFieldsDlg()->items().contains(QStringLiteral("MARGIN")));
    QTest::mouseClick(second->control(defineids::Cancel), Qt::LeftButton);
    release();
    EXPECT_TRUE(second.isNull());
}

TEST(DefineDlg, Screenshots)
{
    Open o(makeSet(definemode::Compute, {{"REVENUE", "D12.2", "UNITS * UNIT_PRICE"}}, "SALES"));
    o.click(defineids::Functions);
    const QImage dialog = o.dialog->grab().toImage();
    // A dialog that came out blank would also save without error. The count of drawn pixels guards
    // against that.
    EXPECT_GT(zolva::test::drawnPixels(dialog), 1000);
    EXPECT_TRUE(zolva::test::saveShot(dialog, QStringLiteral("define_dialog.png")));
    ASSERT_NE(o.dialog->GetFieldsDlg(), nullptr);
    const QImage fields = o.dialog->GetFieldsDlg()->grab().toImage();
    EXPECT_GT(zolva::test::drawnPixels(fields), 200);
    EXPECT_TRUE(zolva::test::saveShot(fields, QStringLiteral("define_fields.png")));
    ASSERT_NE(o.dialog->GetFunctionsDlg(), nullptr);
    EXPECT_TRUE(zolva::test::saveShot(o.dialog->GetFunctionsDlg()->grab(), QStringLiteral("define_functions.png")));

    Open where(makeSet(definemode::Where, {{"", "", "UNITS GT 5"}}), &kNames);
    EXPECT_TRUE(zolva::test::saveShot(where.dialog->grab(), QStringLiteral("define_where.png")));

    zolva::request::test::RequestPlace place;
    auto set = makeSet(definemode::Define, {{"MARGIN", "D12.2", "UNIT_PRICE - 1"}});
    Owner owner;
    owner.resize(760, 420);
    owner.show();
    auto* editor = new CDefineEditorDlg(&owner, set.get(), nullptr, &kNames, nullptr);
    editor->CreateModeless();
    zolva::test::settle();
    // The picture is taken of the owner, because the editor is a child lying inside it.
    EXPECT_TRUE(zolva::test::saveShot(owner.grab(), QStringLiteral("define_editor.png")));
    // The editor is deleted before the set it points to and the owner that is its parent.
    delete editor;
}

}  // namespace

namespace {

TEST(DefineDlg, AddCheckReloadsTheFieldsAndIsKept)
{
    Open o(makeSet(definemode::Define, {{"A", "", "1"}, {"B", "", "2"}}, "SALES"));
    CExprFieldsDlg* fields = o.dialog->GetFieldsDlg();
    ASSERT_NE(fields, nullptr);
    // The number of names from the master file is taken as a base, so the test does not depend on
    // how many fields SALES has.
    const int base = fields->GetBaseCount();
    QComboBox* combo = o.dialog->fieldCombo();
    combo->lineEdit()->setFocus();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
    zolva::test::settle();
    // The move to B has added A, the one entry before it.
    EXPECT_EQ(fields->items().size(), base + 1);
    o.click(defineids::AddCheck);
    EXPECT_TRUE(static_cast<QCheckBox*>(o.at(defineids::AddCheck))->isChecked());
    // Parsed again, with the names before the current entry added back.
    ASSERT_EQ(o.dialog->GetFieldsDlg(), fields);
    // Reloading must neither lose the computed name nor add it twice. The window itself is kept,
    // as the pointer from before still matches.
    EXPECT_EQ(fields->items().size(), base + 1);
    EXPECT_EQ(fields->items().last(), QStringLiteral("A"));
    EXPECT_TRUE(o.dialog->IsModified());
    o.click(defineids::Ok);
    // The box is written to the set's flag when OK is pressed.
    EXPECT_EQ(o.set->GetAddFlag(), 1);
    EXPECT_TRUE(o.place.boxes.empty()) << o.place.texts().toStdString();
}

TEST(DefineDlg, ModalRunReleasesTheDialogAfterItReturns)
{
    zolva::request::test::RequestPlace place;
    auto set = makeSet(definemode::Where, {{"", "", "UNITS GT 1"}, {"", "", "REGION EQ 'EAST'"}});
    Owner owner;
    owner.show();
    QPointer<CDefineDlg> dialog = new CDefineDlg(&owner, set.get(), nullptr, &kNames, nullptr, 0, 0, 0, 0);
    // DoModal() does not return until the dialog ends, so the steps are queued first and run from
    // its event loop. Using the dialog as context drops them should it be deleted earlier.
    QTimer::singleShot(0, dialog, [&] {
        // The second expression, chosen by keys, then changed by typing.
        QComboBox* combo = dialog->expressionCombo();
        combo->setFocus();
        // WHERE has no names to choose by, so its expressions are picked from the combo, and Down
        // moves to the second one.
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(dialog->expressionEdit()->toPlainText(), QStringLiteral("REGION EQ 'EAST'"));
        dialog->expressionEdit()->setFocus();
        dialog->expressionEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog->expressionEdit(), QStringLiteral(" OR REGION EQ 'WEST'"));
        QTest::mouseClick(dialog->control(defineids::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(dialog->DoModal(), ui::IDOK);
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].wParam, 1);
    // Only the chosen entry has changed; the first is passed on as it was.
    EXPECT_EQ(owner.notes[0].entries, QStringLiteral("/=UNITS GT 1; /=REGION EQ 'EAST' OR REGION EQ 'WEST'"));
    // Still there when the run returns; gone once the owner's loop runs on.
    EXPECT_FALSE(dialog.isNull());
    release();
    EXPECT_TRUE(dialog.isNull());
}

TEST(DefineEditor, SubWindowsStandBesideTheToolWindow)
{
    zolva::request::test::RequestPlace place;
    struct Case {
        int left;
        bool clamped;  // the Fields window would reach past the screen's right edge
    };
    // With the owner at 50 there is room for the Fields window to its right; with the owner at 500
    // it would reach past the edge and is moved back to end on it.
    for (const Case c : {Case{50, false}, Case{500, true}}) {
        SCOPED_TRACE(c.left);
        auto set = makeSet(definemode::Define, {{"A", "", "1"}}, "SALES");
        Owner owner;
        owner.setGeometry(c.left, 80, 300, 300);
        owner.show();
        zolva::test::settle();
        auto* editor = new CDefineEditorDlg(&owner, set.get(), nullptr, nullptr);
        editor->CreateModeless();
        zolva::test::settle();
        QTest::mouseClick(editor->control(defineids::Functions), Qt::LeftButton);
        zolva::test::settle();
        ASSERT_NE(editor->GetFieldsDlg(), nullptr);
        ASSERT_NE(editor->GetFunctionsDlg(), nullptr);
        const QRect frame = owner.frameGeometry();
        const int screenRight = QGuiApplication::primaryScreen()->geometry().right();
        CExprFieldsDlg* fields = editor->GetFieldsDlg();
        if (c.clamped)
            EXPECT_EQ(fields->frameGeometry().right(), screenRight);
        else
            EXPECT_EQ(fields->pos().x(), frame.right() + 1);
        EXPECT_EQ(fields->pos().y(), frame.top());
        // The Functions window is set lower by half of the frame's top: with a top of 80 it stands
        // at 120.
        EXPECT_EQ(editor->GetFunctionsDlg()->pos().y(), frame.top() + frame.top() / 2);
        // Hidden and shown with the editor.
        editor->hide();
        // Both windows follow the editor when it is hidden and come back with it, without being
        // made anew, as the same pointer is used on both sides.
        EXPECT_FALSE(fields->isVisible());
        EXPECT_FALSE(editor->GetFunctionsDlg()->isVisible());
        editor->show();
        zolva::test::settle();
        EXPECT_TRUE(fields->isVisible());
        EXPECT_TRUE(editor->GetFunctionsDlg()->isVisible());
        // The editor is deleted within the round, before the set and the owner made for it are
        // destroyed.
        delete editor;
    }
}

}  // namespace

namespace {

// A condition typed into an empty WHEN or WHERE set is the set's one entry; a computed field
// needs its name too.
TEST(DefineDlg, TypingIntoAnEmptySetMakesItsEntry)
{
    struct Case {
        std::int16_t mode;
        const char* name;
        const char* expression;
        const char* entries;
    };
    // The expression decides whether there is an entry: with an empty one the set stays empty,
    // even if a name such as "net" was typed. Conditions are stored without name and format,
    // whereas a computed field gets the default D12.2.
    const Case cases[] = {
        {definemode::When, "", "SALES GT 100", "/=SALES GT 100"},
        {definemode::Where, "", "UNITS LT 3", "/=UNITS LT 3"},
        {definemode::Where, "", "", ""},
        {definemode::Compute, "net", "UNITS - RETURNS", "NET/D12.2=UNITS - RETURNS"},
        {definemode::Compute, "net", "", ""},
        {definemode::MasterDefine, "TAX", "UNIT_PRICE * 0.2", "TAX/D12.2=UNIT_PRICE * 0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.expression);
        Client client;
        Open o(makeSet(c.mode, {}), &kNames, &client);
        // The name is typed only where a row has one, as WHEN and WHERE do not show the field for
        // it.
        if (*c.name != 0)
            o.typeName(QString::fromLatin1(c.name));
        o.typeExpression(QString::fromLatin1(c.expression));
        o.click(defineids::Ok);
        // OK succeeds in every row, also where no entry results. An empty set is a valid outcome
        // and not an error.
        EXPECT_EQ(client.statuses, std::vector<int>{0});
        EXPECT_EQ(client.entries, QStringList{QString::fromLatin1(c.entries)});
    }
}

TEST(DefineDlg, MessagesTakeTheirArgumentsAndTheModesCaption)
{
    zolva::request::test::RequestPlace place;
    // The text is registered under a number of its own for this test, with one string and one
    // number to fill in.
    zolva::ui::registerStrings({{9990, "Field %s is %d long"}});
    auto set = makeSet(definemode::MasterDefine, {});
    // This dialog is a local variable and is not shown. It is declared after the set it points to,
    // so it is destroyed first.
    CDefineDlg dialog(nullptr, set.get(), nullptr, &kNames, nullptr, 0, 0, 0, 0);
    // The arguments are strings and fill the marks in order, %d included. The caption comes from
    // the mode passed in the call, so it reads WHEN although the set is a Master File Define.
    EXPECT_EQ(dialog.ShowMessage(ui::MB_OK, definemode::When, 9990, {QStringLiteral("UNITS"), QStringLiteral("5")}),
              ui::IDOK);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QStringLiteral("Field UNITS is 5 long"));
    EXPECT_EQ(place.boxes[0].caption, QStringLiteral("WHEN"));
    // The dialog adds the task modal flag to whatever style the caller asks for.
    EXPECT_EQ(place.boxes[0].style, ui::MB_OK | ui::MB_TASKMODAL);
}

}  // namespace

namespace {

TEST(DefineDlg, WithoutASetItDoesNotOpen)
{
    zolva::request::test::RequestPlace place;
    Owner owner;
    QPointer<CDefineDlg> dialog = new CDefineDlg(&owner, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    // With no set to edit, the run ends at once with 0, which is the result of neither button, and
    // the owner gets no message.
    EXPECT_EQ(dialog->DoModal(), 0);
    EXPECT_TRUE(owner.notes.empty());
    release();
    // Even a dialog that did not open releases itself, so the caller need not delete it.
    EXPECT_TRUE(dialog.isNull());
}

}  // namespace
