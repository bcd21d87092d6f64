// Tests of WYD's search and replace over a text, and of its line dialogs.
#include "editor/editor_search.h"

#include "tests/shell/shell_test_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

using zolva::editor::CFindReplaceDialog;
using zolva::editor::CGotoLineDlg;
using zolva::editor::CSelectLinesDlg;
using zolva::editor::EditorSearchTarget;
using zolva::editor::EditorTextPos;
using zolva::editor::FindInText;
using zolva::editor::GetSelectedLineText;
using zolva::editor::ReplaceAllInText;
using zolva::editor::ReplaceSelection;

namespace {
// A text of lines with a selection, as the editor pane offers it.
class FakeText : public EditorSearchTarget {
public:
    explicit FakeText(QStringList lines) : lines_(std::move(lines)) {}
    int LineCount() const override { return static_cast<int>(lines_.size()); }
    // value() gives an empty string for a line outside the list, so asking past the end does no
    // harm here.
    QString Line(int line) const override { return lines_.value(line); }
    int TabSize() const override { return tabSize; }
    EditorTextPos SelectionStart() const override { return start; }
    EditorTextPos SelectionEnd() const override { return end; }
    void Select(EditorTextPos s, EditorTextPos e) override
    {
        start = s;
        end = e;
    }
    // Overwrites lines in place and cannot add or remove any, so first plus the number of new
    // lines must stay within the text. The selection collapses to the caret, and steps goes up by
    // one per call, however many lines the call brings.
    void ReplaceLines(int first, const QStringList& lines, EditorTextPos caret) override
    {
        for (qsizetype i = 0; i < lines.size(); ++i)
            lines_[first + i] = lines[i];
        start = end = caret;
        modified = true;
        ++steps;
    }
    // Keeps the number exactly as it was passed, so a test can see how the caller counts lines.
    void MoveCaretToLine(int line) override { caretLine = line; }

    QStringList lines_;
    int tabSize = 8;
    EditorTextPos start, end;
    bool modified = false;
    int steps = 0;  // calls of ReplaceLines
    int caretLine = 0;
};
}  // namespace

TEST(FindInText, Cases)
{
    struct Case {
        const char* name;
        EditorTextPos from;
        const char* find;
        int direction;
        bool matchCase;
        bool found;
        EditorTextPos matchStart;
    } cases[] = {
        {"forward on the caret line", {0, 0}, "abc", 1, false, true, {0, 4}},
        {"forward to a later line", {0, 5}, "abc", 1, false, true, {2, 0}},
        {"without match case finds upper case", {1, 0}, "abc", 1, false, true, {2, 0}},
        {"with match case skips upper case", {1, 0}, "abc", 1, true, true, {3, 2}},
        {"backward", {3, 0}, "abc", -1, false, true, {2, 0}},
        {"backward takes the last on a line", {0, 9}, "abc", -1, false, true, {0, 4}},
        {"no wrap at the end", {3, 5}, "abc", 1, false, false, {3, 5}},
        {"columns with tabs expanded", {3, 0}, "end", 1, false, true, {4, 8}},
        {"empty find text", {0, 0}, "", 1, false, false, {0, 0}},
    };
    // Each case gets a new text and starts with an empty selection at from. Columns count with
    // tabs expanded: in "\tend" the tab fills columns 0 to 7, so "end" is found at column 8.
    for (const Case& c : cases) {
        FakeText text({"xyz abc", "nothing", "ABC", "x abc", "\tend"});
        text.Select(c.from, c.from);
        EXPECT_EQ(FindInText(QString::fromLatin1(c.find), c.direction, c.matchCase, text), c.found) << c.name;
        // A failed search must leave the selection where it was, which is why the two cases that
        // find nothing expect their own starting point.
        EXPECT_EQ(text.start, c.matchStart) << c.name;
        if (c.found) {
            // A match is left selected, so its end lies the length of the search text further on:
            // 8 plus 3 gives 11 for "end".
            EXPECT_EQ(text.end.column, c.matchStart.column + static_cast<int>(strlen(c.find))) << c.name;
        }
    }
}

TEST(FindInText, TabSizeZeroFindsNothing)
{
    FakeText text({"\tabc"});
    // Without a tab width no column can be worked out, so the search gives up although the letters
    // are in the line.
    text.tabSize = 0;
    EXPECT_FALSE(FindInText("abc", 1, false, text));
}

TEST(FindInText, AfterSelectionOfSeveralLinesMatchGoesWhereFound)
{
    FakeText text({"abc", "x", "y abc"});
    text.Select({0, 0}, {2, 1});
    ASSERT_TRUE(FindInText("abc", 1, false, text));
    EXPECT_EQ(text.start, (EditorTextPos{2, 2}));
}

TEST(ReplaceSelection, ReplacesOnTheLineAndStoresTabsAsBlanks)
{
    FakeText text({"a\tfoo bar"});
    // The "a" takes column 0 and the tab runs up to column 8, so "foo" covers columns 8 to 11, the
    // end not included.
    text.Select({0, 8}, {0, 11});
    EXPECT_EQ(GetSelectedLineText(text), "foo");
    ReplaceSelection("baz!", text);
    // The line is stored in its expanded form: the tab has become 7 blanks. The caret ends behind
    // the new text, at 8 plus 4, which is 12.
    EXPECT_EQ(text.lines_[0], "a       baz! bar");
    EXPECT_EQ(text.start, (EditorTextPos{0, 12}));
    EXPECT_TRUE(text.modified);
    text.Select({0, 0}, {1, 0});
    // A selection that reaches into another line gives an empty text, not the part on its first
    // line.
    EXPECT_EQ(GetSelectedLineText(text), "");
}

TEST(GotoLineDialog, LegalAndIllegalNumbers)
{
    testApp();
    ShellTestPlace place;
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {{"0", false}, {"-1", false}, {"4", false}, {"x", false}, {"1", true}, {"3", true}};
    for (const Case& c : cases) {
        // Three lines make 1 to 3 the legal numbers; 0 and 4 test the values just outside.
        FakeText text({"a", "b", "c"});
        CGotoLineDlg dialog(nullptr, text);
        dialog.open();
        QTest::keyClicks(dialog.edit(), c.text);
        place.boxes.clear();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        if (c.accepted) {
            // The number goes to MoveCaretToLine as it was typed, counted from 1, while Line() and
            // the text positions count from 0.
            EXPECT_EQ(text.caretLine, QString(c.text).toInt()) << c.text;
        } else {
            ASSERT_EQ(place.boxes.size(), 1u) << c.text;
            EXPECT_EQ(place.boxes[0].text, "Not a legal line number");
        }
    }
}

TEST(SelectLinesDialog, FromAboveToSelectsInOrder)
{
    testApp();
    ShellTestPlace place;
    FakeText text({"1", "22", "333", "4444", "5\t5"});
    CSelectLinesDlg dialog(nullptr, text);
    dialog.open();
    // The larger number is in the From field on purpose; the dialog must swap the two instead of
    // refusing them or selecting backwards.
    QTest::keyClicks(dialog.fromEdit(), "5");
    QTest::keyClicks(dialog.toEdit(), "2");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(text.start, (EditorTextPos{1, 0}));
    EXPECT_EQ(text.end, (EditorTextPos{4, 9}));
}

TEST(FindReplaceDialog, ButtonsNotifyAndCancelCloses)
{
    testApp();
    std::vector<CFindReplaceDialog::Action> seen;
    // Made with new and not on the stack, because Cancel makes the dialog destroy itself; the
    // QPointer below watches for that.
    auto* dialog = new CFindReplaceDialog(CFindReplaceDialog::Kind::Replace, "old", "new", true, nullptr);
    QObject::connect(dialog, &CFindReplaceDialog::notify,
                     [&](CFindReplaceDialog*, CFindReplaceDialog::Action a) { seen.push_back(a); });
    dialog->show();
    EXPECT_EQ(dialog->findEdit()->text(), "old");
    EXPECT_TRUE(dialog->matchCase());
    EXPECT_TRUE(dialog->searchDown());
    QTest::mouseClick(dialog->findNextButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->replaceButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->replaceAllButton(), Qt::LeftButton);
    QPointer<CFindReplaceDialog> watch(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return watch.isNull(); }));
    // The actions arrive in the order of the clicks, and Closing comes last and once, so a
    // listener can let go of the dialog there.
    EXPECT_EQ(seen, (std::vector<CFindReplaceDialog::Action>{
                        CFindReplaceDialog::Action::FindNext, CFindReplaceDialog::Action::Replace,
                        CFindReplaceDialog::Action::ReplaceAll, CFindReplaceDialog::Action::Closing}));
}

TEST(ReplaceAllInText, EveryMatchInOneStep)
{
    testApp();
    ShellTestPlace place;
    struct Case {
        const char* name;
        QStringList lines;
        const char* find;
        const char* replacement;
        bool matchCase;
        int replaced;
        QStringList after;
        int steps;
        EditorTextPos caret;
    } cases[] = {
        {"every line from the first",
         {"abc x", "none", "ABC abc"},
         "abc",
         "yz",
         false,
         3,
         {"yz x", "none", "yz yz"},
         1,
         {2, 5}},
        {"match case", {"abc x", "ABC abc"}, "abc", "yz", true, 2, {"yz x", "ABC yz"}, 1, {1, 6}},
        {"the search goes on after the text put in", {"aaa"}, "a", "aa", false, 3, {"aaaaaa"}, 1, {0, 6}},
        {"matches do not overlap", {"aaaa a"}, "aa", "b", false, 2, {"bb a"}, 1, {0, 2}},
        {"a replaced line keeps its tabs as blanks, others keep them",
         {"\tab", "\tcd"},
         "ab",
         "X",
         false,
         1,
         {"        X", "\tcd"},
         1,
         {0, 9}},
        {"nothing found changes nothing", {"abc"}, "zz", "y", false, 0, {"abc"}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        FakeText text(c.lines);
        // The caret stands behind the start of the first match in several cases, yet that match is
        // replaced as well: Replace All works on the whole text, wherever the caret is.
        text.Select({0, 1}, {0, 1});
        // The count is of matches, not of lines. With "a" replaced by "aa" in "aaa" it is 3 and
        // the result has 6 letters, because text just put in is not searched again; otherwise the
        // loop would not end.
        EXPECT_EQ(ReplaceAllInText(c.find, c.replacement, c.matchCase, text), c.replaced) << c.name;
        EXPECT_EQ(text.lines_, c.after) << c.name;
        // One call of ReplaceLines covers all the matches, even over several lines, which lets a
        // single Undo take them back. With no match there is no call at all.
        EXPECT_EQ(text.steps, c.steps) << c.name;
        // The caret goes behind the last replacement, for example to column 5 of "yz yz". Without
        // a match it still ends at the start of the text and not at the column 1 set above.
        EXPECT_EQ(text.start, c.caret) << c.name;
    }
    EXPECT_TRUE(place.boxes.empty());
}

TEST(ReplaceAllInText, EmptyReplacementAsksFirst)
{
    testApp();
    ShellTestPlace place;
    int answer = zolva::ui::IDNO;
    int asked = 0;
    const zolva::ui::MessageBoxHandler old = zolva::ui::setMessageBoxHandler([&](const auto&) {
        ++asked;
        return answer;
    });
    FakeText text({"one abc", "abc"});
    // No counts as nothing replaced: the result is 0, the lines stay and no step is made, although
    // there are two matches.
    EXPECT_EQ(ReplaceAllInText("abc", "", false, text), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text.lines_, (QStringList{"one abc", "abc"}));
    EXPECT_EQ(text.steps, 0);
    answer = zolva::ui::IDYES;
    EXPECT_EQ(ReplaceAllInText("abc", "", false, text), 2);
    EXPECT_EQ(text.lines_, (QStringList{"one ", ""}));
    // Nothing to delete: nothing to ask.
    EXPECT_EQ(ReplaceAllInText("abc", "", false, text), 0);
    // The third call had no matches left, so the count stays at the two questions asked before.
    EXPECT_EQ(asked, 2);
    zolva::ui::setMessageBoxHandler(old);
}

// Tab goes from the texts to the options and then to the buttons; the labels' keys move to
// their texts.
TEST(FindReplaceDialog, TabOrderAndLabelKeys)
{
    testApp();
    struct Case {
        CFindReplaceDialog::Kind kind;
        const char* name;
    } cases[] = {{CFindReplaceDialog::Kind::Replace, "Replace"}, {CFindReplaceDialog::Kind::Find, "Find"}};
    for (const Case& c : cases) {
        CFindReplaceDialog dialog(c.kind, "old", "new", false, nullptr);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << c.name;
        dialog.findEdit()->setFocus();
        std::vector<QWidget*> expected{dialog.findEdit()};
        // A Find dialog has no replace field and no replace buttons, and their getters give null.
        // The expected order is therefore built from what the dialog has: 9 stops for Replace and
        // 6 for Find, the return to the start included.
        if (dialog.replaceEdit() != nullptr)
            expected.push_back(dialog.replaceEdit());
        // The direction buttons are one stop (the arrow keys move between them): null stands for it.
        expected.insert(expected.end(), {dialog.matchCaseBox(), nullptr, dialog.findNextButton()});
        if (dialog.replaceButton() != nullptr)
            expected.insert(expected.end(), {dialog.replaceButton(), dialog.replaceAllButton()});
        expected.push_back(dialog.cancelButton());
        expected.push_back(dialog.findEdit());  // round again
        // Starts with the widget that really has the focus, so a setFocus that did not work shows
        // up in the comparison. The loop starts at 1 for that reason and presses Tab once less
        // than there are stops.
        std::vector<QWidget*> seen{QApplication::focusWidget()};
        for (std::size_t i = 1; i < expected.size(); ++i) {
            // Each Tab goes to whatever widget has the focus by now, as a real key press would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            const bool direction = focus == dialog.upButton() || focus == dialog.downButton();
            seen.push_back(direction ? nullptr : focus);
        }
        EXPECT_EQ(seen, expected) << c.name;

        if (dialog.replaceEdit() != nullptr) {
            QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), dialog.replaceEdit()) << "Re&place with:";
        }
        // In the Replace dialog the focus stands in the replace field at this point, so the key
        // has to bring it back to the find field.
        QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), dialog.findEdit()) << "Fi&nd what:";
    }
}

TEST(EditorDialogs, EveryLabelWithAMnemonicLeadsToItsField)
{
    testApp();
    ShellTestPlace place;
    // Declared before the cases because two of the dialogs work on it; it is then destroyed after
    // them.
    FakeText text({"a", "b", "c"});
    struct Case {
        const char* what;
        std::unique_ptr<QDialog> dialog;
        QString label;  // a label whose mnemonic is pressed
        QChar letter;
    };
    // The unique_ptr makes a Case movable but not copyable, so the loop below has to go through
    // the array by reference.
    Case cases[] = {
        {"Find", std::make_unique<CFindReplaceDialog>(CFindReplaceDialog::Kind::Find, "", "", false, nullptr),
         "Fi&nd what:", u'n'},
        {"Replace", std::make_unique<CFindReplaceDialog>(CFindReplaceDialog::Kind::Replace, "", "", false, nullptr),
         "Re&place with:", u'p'},
        {"Go to line", std::make_unique<CGotoLineDlg>(nullptr, text), "&Line:", u'l'},
        {"Select lines", std::make_unique<CSelectLinesDlg>(nullptr, text), "&To:", u't'},
    };
    for (Case& c : cases) {
        // Adds the dialog's name to every failure reported in this pass, so the checks need not
        // repeat it.
        SCOPED_TRACE(c.what);
        c.dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog.get()));
        QLabel* pressed = nullptr;
        for (QLabel* label : c.dialog->findChildren<QLabel*>()) {
            // A label without a buddy would show its "&" as it stands.
            if (label->text().contains(u'&')) {
                // An EXPECT, so that all labels of the dialog are looked at and every one without
                // a field is reported, before the ASSERTs below check the label that the key press
                // depends on.
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
            if (label->text() == c.label)
                pressed = label;
        }
        ASSERT_NE(pressed, nullptr);
        ASSERT_NE(pressed->buddy(), nullptr);
        // The key goes to the dialog and not to the field, so the focus can get there only through
        // the label's mnemonic and its buddy.
        QTest::keyClick(c.dialog.get(), c.letter.toLatin1(), Qt::AltModifier);
        EXPECT_TRUE(pressed->buddy()->hasFocus()) << "Alt+" << c.letter.toLatin1() << " goes to the field";
        // Hidden so that the next dialog can become the active window, which its pass waits for.
        c.dialog->hide();
    }
}
