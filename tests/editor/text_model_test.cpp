// The text model: typing, line breaks and joins, deletions, the clipboard text with CR LF, the
// one-level undo, words and the whole text, on small texts and across chunk boundaries.
#include "test_app.h"

#include "editor/text_model.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using zolva::editor::CTextPos;

using zolva::editor::ClipboardText;
using zolva::editor::TextModel;
using zolva::editor::TextModelHost;

namespace {

class FakeClipboard final : public ClipboardText {
public:
    bool hasText() const override { return held.has_value(); }
    std::optional<std::string> text() const override { return held; }
    bool setText(std::string_view text) override
    {
        if (refuse) {
            return false;
        }
        held = std::string(text);
        return true;
    }
    std::optional<std::string> held;
    bool refuse = false;
};

class CountingHost final : public TextModelHost {
public:
    void beep(unsigned type) override { beeps.push_back(type); }
    void errorBox(std::string_view text, std::string_view) override { boxes.emplace_back(text); }
    void setBusy(bool) override {}
    std::vector<unsigned> beeps;
    std::vector<std::string> boxes;
};

struct ModelFixture {
    EditorTestPlace place;
    CountingHost host;
    FakeClipboard clipboard;
    TextModel model{&host, &clipboard};

    explicit ModelFixture(std::string_view text = {}) { model.SetText(text); }
    std::string text() const { return model.GetText(); }
};

}  // namespace

TEST(TextModelTest, TypingLineBreaksAndJoins)
{
    struct Case {
        const char* name;
        std::string text;
        CTextPos caret;
        std::vector<int> keys;
        bool insertMode;
        std::string after;
        CTextPos caretAfter;
    };
    const std::vector<Case> cases = {
        {"characters in the middle", "abcd", {0, 2}, {'x', 'y'}, true, "abxycd", {0, 4}},
        {"overwrite", "abcd", {0, 1}, {'x', 'y'}, false, "axyd", {0, 3}},
        {"overwrite past the end", "ab", {0, 1}, {'x', 'y', 'z'}, false, "axyz", {0, 4}},
        {"tab at column 0", "ab", {0, 0}, {9}, true, "        ab", {0, 8}},
        {"tab after two characters", "abcd", {0, 2}, {9}, true, "ab      cd", {0, 8}},
        {"tabs in the line are expanded before typing", "\tb", {0, 8}, {'x'}, true, "        xb", {0, 9}},
        {"enter in the middle splits", "abcd", {0, 2}, {13}, true, "ab\r\ncd", {1, 0}},
        {"enter at column 0 inserts above", "ab\r\ncd", {1, 0}, {13}, true, "ab\r\n\r\ncd", {2, 0}},
        {"enter in overwrite mode only moves", "ab\r\ncd", {0, 1}, {13}, false, "ab\r\ncd", {1, 0}},
        {"backspace in the line", "abcd", {0, 2}, {8}, true, "acd", {0, 1}},
        {"backspace at column 0 joins", "ab\r\ncd", {1, 0}, {8}, true, "abcd", {0, 2}},
        {"backspace at the very start does nothing", "ab", {0, 0}, {8}, true, "ab", {0, 0}},
        {"typing into an empty document", "", {0, 0}, {'a', 13, 'b'}, true, "a\r\nb", {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(c.text);
        f.model.setInsertMode(c.insertMode);
        f.model.SetSelection(c.caret, c.caret);
        for (const int key : c.keys) {
            f.model.OnChar(key);
        }
        EXPECT_EQ(f.text(), c.after);
        EXPECT_EQ(f.model.caret(), c.caretAfter);
        EXPECT_EQ(f.model.isModified(), c.after != c.text);
    }
}

TEST(TextModelTest, DeleteAtCaret)
{
    struct Case {
        const char* name;
        std::string text;
        CTextPos caret;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"character", "abc", {0, 1}, "ac"},
        {"end of a line joins the next", "ab\r\ncd", {0, 2}, "abcd"},
        {"end of the last line does nothing", "ab\r\ncd", {1, 2}, "ab\r\ncd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(c.text);
        f.model.SetSelection(c.caret, c.caret);
        f.model.DeleteAtCaret();
        EXPECT_EQ(f.text(), c.after);
        EXPECT_EQ(f.model.caret(), c.caret);
    }
}

// Copy, Cut and Delete act on the same text whichever end the selection was made from.
TEST(TextModelTest, SelectionInEitherDirection)
{
    struct Case {
        const char* name;
        CTextPos from;
        CTextPos to;
        std::string clipboard;
        std::string after;
    };
    const std::string text = "abcdef\r\nghij\r\nklm";
    const std::vector<Case> cases = {
        {"within a line", {0, 1}, {0, 3}, "bc", "adef\r\nghij\r\nklm"},
        {"to the end of a line copies its break", {0, 2}, {0, 6}, "cdef\r\n", "ab\r\nghij\r\nklm"},
        {"over three lines", {0, 4}, {2, 1}, "ef\r\nghij\r\nk", "abcdlm"},
        {"whole lines", {1, 0}, {2, 0}, "ghij\r\n", "abcdef\r\nklm"},
    };
    for (const auto& c : cases) {
        for (const bool backwards : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (backwards ? ", made leftwards" : ""));
            ModelFixture f(text);
            if (backwards) {
                f.model.SetSelection(c.from, c.to);
            } else {
                f.model.SetSelection(c.to, c.from);
            }
            ASSERT_TRUE(f.model.Copy());
            EXPECT_EQ(f.clipboard.held, c.clipboard);
            EXPECT_EQ(f.text(), text);
            f.clipboard.held.reset();
            ASSERT_TRUE(f.model.Cut());
            EXPECT_EQ(f.clipboard.held, c.clipboard);
            EXPECT_EQ(f.text(), c.after);
            EXPECT_EQ(f.model.caret(), c.from);
            EXPECT_FALSE(f.model.hasSelection());

            ModelFixture g(text);
            g.model.SetSelection(backwards ? c.to : c.from, backwards ? c.from : c.to);
            g.model.DeleteSelection();
            EXPECT_EQ(g.text(), c.after);
        }
    }
}

TEST(TextModelTest, PasteSplitsAtCrLf)
{
    struct Case {
        const char* name;
        std::string text;
        CTextPos caret;
        std::string clipboard;
        std::string after;
        CTextPos caretAfter;
    };
    const std::string longLine(5000, 'q');
    const std::vector<Case> cases = {
        {"two lines into a line", "ab", {0, 1}, "x\r\nyz", "ax\r\nyzb", {1, 2}},
        {"one piece leaves the caret", "ab", {0, 1}, "xy", "axyb", {0, 1}},
        {"ending in CR LF", "ab", {0, 1}, "x\r\n", "ax\r\nb", {1, 0}},
        {"a CR alone stays in the line", "ab", {0, 1}, "x\ry", "ax\ryb", {0, 1}},
        {"a line longer than the old paste buffer",
         "ab",
         {0, 2},
         "1\r\n" + longLine + "\r\n2",
         "ab1\r\n" + longLine + "\r\n2",
         {2, 1}},
        {"text ends at a NUL", "ab", {0, 0}, std::string("x\0y", 3), "xab", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(c.text);
        f.model.SetSelection(c.caret, c.caret);
        f.clipboard.held = c.clipboard;
        ASSERT_TRUE(f.model.Paste());
        EXPECT_EQ(f.text(), c.after);
        EXPECT_EQ(f.model.caret(), c.caretAfter);
        EXPECT_TRUE(f.model.isModified());
        // Undo takes the pasted text out again.
        f.model.Undo();
        EXPECT_EQ(f.text(), c.text);
    }
}

TEST(TextModelTest, UndoTakesBackTheLastStepAndRedoes)
{
    struct Case {
        const char* name;
        CTextPos caret;  // before the step; the anchor too unless anchor is given
        CTextPos anchor;
        std::function<void(ModelFixture&)> change;
        std::string changed;
    };
    const auto typing = [](std::string keys) {
        return [keys](ModelFixture& f) {
            for (const char key : keys) {
                f.model.OnChar(static_cast<unsigned char>(key));
            }
        };
    };
    const auto deletes = [](int times) {
        return [times](ModelFixture& f) {
            for (int i = 0; i < times; ++i) {
                f.model.DeleteAtCaret();
            }
        };
    };
    const std::string text = "abc\r\ndef\r\nghi";
    const std::vector<Case> cases = {
        {"cut", {2, 1}, {0, 1}, [](ModelFixture& f) { f.model.Cut(); }, "ahi"},
        {"delete key over a selection",
         {0, 3},
         {0, 0},
         [](ModelFixture& f) { f.model.DeleteSelection(); },
         "\r\ndef\r\nghi"},
        {"a word typed", {1, 1}, {1, 1}, typing("XYZ"), "abc\r\ndXYZef\r\nghi"},
        {"typing over a selection with the characters after it", {1, 2}, {0, 2}, typing("XY"), "abXYf\r\nghi"},
        {"typing with line breaks", {0, 3}, {0, 3}, typing("\rxy\rz"), "abc\r\nxy\r\nz\r\ndef\r\nghi"},
        {"a line break at column 0", {1, 0}, {1, 0}, typing("\r"), "abc\r\n\r\ndef\r\nghi"},
        {"a tab typed", {0, 1}, {0, 1}, typing("\t"), "a       bc\r\ndef\r\nghi"},
        {"backspaces over a line join", {1, 2}, {1, 2}, typing("\b\b\b\b"), "abf\r\nghi"},
        {"typing then backspacing over it and beyond", {1, 1}, {1, 1}, typing("XY\b\b\bZ"), "abc\r\nZef\r\nghi"},
        {"deletes over a line end", {0, 2}, {0, 2}, deletes(3), "abef\r\nghi"},
        {"typing then deleting after it",
         {1, 0},
         {1, 0},
         [&](ModelFixture& f) {
             typing("X")(f);
             deletes(2)(f);
         },
         "abc\r\nXf\r\nghi"},
        {"overwrite",
         {1, 1},
         {1, 1},
         [&](ModelFixture& f) {
             f.model.setInsertMode(false);
             typing("XYZW")(f);
         },
         "abc\r\ndXYZW\r\nghi"},
        {"paste over a selection",
         {1, 3},
         {0, 1},
         [](ModelFixture& f) {
             f.clipboard.held = "1\r\n2";
             f.model.Paste();
         },
         "a1\r\n2\r\nghi"},
        {"text inserted", {2, 0}, {2, 0}, [](ModelFixture& f) { f.model.InsertText("--"); }, "abc\r\ndef\r\n--ghi"},
        {"lines replaced",
         {0, 0},
         {0, 0},
         [](ModelFixture& f) {
             f.model.ReplaceLines(1, 2, {"x", "y", "z"});
         },
         "abc\r\nx\r\ny\r\nz"},
        {"lines put in before a line",
         {0, 0},
         {0, 0},
         [](ModelFixture& f) { f.model.ReplaceLines(1, 0, {"new"}); },
         "abc\r\nnew\r\ndef\r\nghi"},
        {"lines put in after the last",
         {0, 0},
         {0, 0},
         [](ModelFixture& f) {
             f.model.ReplaceLines(3, 0, {"x", "y"});
         },
         text + "\r\nx\r\ny"},
        {"lines taken out", {0, 0}, {0, 0}, [](ModelFixture& f) { f.model.ReplaceLines(0, 2, {}); }, "ghi"},
        {"the last lines taken out", {0, 0}, {0, 0}, [](ModelFixture& f) { f.model.ReplaceLines(1, 2, {}); }, "abc"},
        {"every line taken out", {0, 0}, {0, 0}, [](ModelFixture& f) { f.model.ReplaceLines(0, 3, {}); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(text);
        EXPECT_FALSE(f.model.CanUndo()) << "a new text has nothing to undo";
        f.model.SetSelection(c.caret, c.anchor);
        c.change(f);
        EXPECT_EQ(f.text(), c.changed);
        ASSERT_TRUE(f.model.CanUndo());
        const CTextPos caretAfter = f.model.caret();
        f.model.setModified(false);
        f.model.Undo();
        // The text, the caret and the selection are as before the step, and the text is modified.
        EXPECT_EQ(f.text(), text);
        EXPECT_EQ(f.model.caret(), c.caret);
        EXPECT_EQ(f.model.selectionStart(), c.anchor);
        EXPECT_EQ(f.model.selectionEnd(), c.caret);
        EXPECT_TRUE(f.model.isModified());
        // Undo again redoes the step, and once more takes it back.
        f.model.Undo();
        EXPECT_EQ(f.text(), c.changed);
        EXPECT_EQ(f.model.caret(), caretAfter);
        f.model.Undo();
        EXPECT_EQ(f.text(), text);
    }
}

// Only the last step goes: typing elsewhere, a copy or a paste start steps of their own.
TEST(TextModelTest, UndoIsOneLevelAndCopyLeavesIt)
{
    ModelFixture f("abc");
    f.model.SetSelection({0, 3}, {0, 3});
    f.model.OnChar('1');
    f.model.SetSelection({0, 0}, {0, 0});
    f.model.OnChar('2');
    f.model.SetSelection({0, 4}, {0, 1});
    ASSERT_TRUE(f.model.Copy());
    f.model.CollapseSelection();
    f.model.Undo();
    EXPECT_EQ(f.text(), "abc1");
    EXPECT_EQ(f.model.caret(), (CTextPos{0, 0}));

    f.clipboard.held = "P";
    f.model.SetSelection({0, 4}, {0, 4});
    ASSERT_TRUE(f.model.Paste());
    f.model.OnChar('t');  // a paste of one piece leaves the caret before it
    EXPECT_EQ(f.text(), "abc1tP");
    f.model.Undo();
    EXPECT_EQ(f.text(), "abc1P") << "typing after a paste is a step of its own";

    f.model.SetText("new");
    EXPECT_FALSE(f.model.CanUndo());
    f.model.Undo();
    EXPECT_EQ(f.text(), "new");
}

TEST(TextModelTest, DisplayOnlyModelBeepsAndChangesNothing)
{
    const std::string text = "abc\r\ndef";
    struct Case {
        const char* name;
        std::function<void(TextModel&)> operation;
    };
    const std::vector<Case> cases = {
        {"typing", [](TextModel& m) { m.OnChar('x'); }},
        {"enter", [](TextModel& m) { m.OnChar(13); }},
        {"backspace", [](TextModel& m) { m.OnChar(8); }},
        {"delete", [](TextModel& m) { m.DeleteAtCaret(); }},
        {"delete selection",
         [](TextModel& m) {
             m.SetSelection({1, 1}, {0, 1});
             m.DeleteSelection();
         }},
        {"cut",
         [](TextModel& m) {
             m.SetSelection({1, 1}, {0, 1});
             EXPECT_FALSE(m.Cut());
         }},
        {"paste", [](TextModel& m) { EXPECT_FALSE(m.Paste()); }},
        {"insert text", [](TextModel& m) { EXPECT_FALSE(m.InsertText("zz")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(text);
        f.clipboard.held = "clip";
        f.model.SetSelection({0, 1}, {0, 1});
        f.model.EnableCaret(false);
        c.operation(f.model);
        EXPECT_EQ(f.text(), text);
        EXPECT_FALSE(f.model.isModified());
        EXPECT_EQ(f.host.beeps, std::vector<unsigned>{zolva::editor::kBeepNotEditable});
    }
    // Copy still works.
    ModelFixture f(text);
    f.model.EnableCaret(false);
    f.model.SetSelection({0, 2}, {0, 0});
    EXPECT_TRUE(f.model.Copy());
    EXPECT_EQ(f.clipboard.held, "ab");
}

TEST(TextModelTest, CopyFailures)
{
    ModelFixture f("abc");
    EXPECT_FALSE(f.model.Copy());  // empty selection
    f.model.SetSelection({0, 2}, {0, 0});
    f.clipboard.refuse = true;
    EXPECT_FALSE(f.model.Copy());
    // A cut that cannot reach the clipboard keeps the text.
    EXPECT_FALSE(f.model.Cut());
    EXPECT_EQ(f.text(), "abc");
}

TEST(TextModelTest, Words)
{
    struct Case {
        const char* name;
        std::string line;
        std::int32_t column;
        std::int32_t right;
        std::int32_t left;
        std::string word;
    };
    const std::vector<Case> cases = {
        {"start of the first word", "abc def", 0, 4, 0, "abc"},
        {"end of the line", "abc def", 7, 0, 4, "def"},
        {"inside a word", "abc def", 5, 2, 2, "def"},
        {"on the blank", "abc def", 3, 4, 3, "abc"},
        {"punctuation separates", "a_1,b2", 0, 2, 0, "a_1"},
        {"inside the first word", "abc", 2, 1, 2, "abc"},
        {"no word", "  ", 1, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(c.line);
        EXPECT_EQ(f.model.WordOffset({0, c.column}, +1), c.right);
        EXPECT_EQ(f.model.WordOffset({0, c.column}, -1), c.left);
        f.model.SetSelection({0, c.column}, {0, c.column});
        EXPECT_EQ(f.model.GetWord(), c.word);
        f.model.SelectWord();
        EXPECT_EQ(f.model.hasSelection(), !c.word.empty());
        EXPECT_EQ(f.model.caret(), (CTextPos{0, c.column}));
    }
}

TEST(TextModelTest, WholeText)
{
    struct Case {
        const char* name;
        std::string text;
        std::int32_t lines;
        std::string back;
    };
    const std::vector<Case> cases = {
        {"empty", "", 1, ""},
        {"two lines", "a\r\nb", 2, "a\r\nb"},
        {"final CR LF adds no line", "a\r\nb\r\n", 2, "a\r\nb"},
        {"only a CR LF", "\r\n", 1, ""},
        {"CR without LF stays", "a\rb", 1, "a\rb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f;
        f.model.SetSelection({0, 1}, {0, 0});
        f.model.SetText(c.text);
        EXPECT_EQ(f.model.GetLineCount(), c.lines);
        EXPECT_EQ(f.model.GetText(), c.back);
        EXPECT_EQ(f.model.caret(), CTextPos{});
        EXPECT_FALSE(f.model.hasSelection());
    }
}

// The whole text of a large document comes back complete (the old GetText stopped at 32767
// bytes), and a selection over many chunks is deleted and restored whole.
TEST(TextModelTest, LargeTextAcrossChunks)
{
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "line number " + std::to_string(i) + " with some words in it\r\n";
    }
    text += "last";
    ModelFixture f(text);
    ASSERT_GT(text.size(), 100000u);
    EXPECT_GT(f.model.document().chunkCount(), 1);
    EXPECT_EQ(f.text(), text);

    f.model.SetSelection({2500, 3}, {10, 5});
    f.model.DeleteSelection();
    EXPECT_EQ(f.model.GetLineCount(), 3001 - 2490);
    f.model.Undo();
    EXPECT_EQ(f.text(), text);
    // Copy of the whole text matches it.
    f.model.SetSelection({3000, 4}, {0, 0});
    ASSERT_TRUE(f.model.Copy());
    EXPECT_EQ(f.clipboard.held, text + "\r\n");
}

// Inserted text with line breaks becomes several lines: a line never holds a CR LF.
TEST(TextModelTest, InsertTextWithLineBreaks)
{
    ModelFixture f("ab");
    f.model.SetSelection({0, 1}, {0, 1});
    ASSERT_TRUE(f.model.InsertText("x\r\ny"));
    EXPECT_EQ(f.model.GetLineCount(), 2);
    EXPECT_EQ(f.text(), "ax\r\nyb");
    EXPECT_EQ(f.model.caret(), (CTextPos{1, 1}));
    ASSERT_TRUE(f.model.InsertText("zz"));
    EXPECT_EQ(f.text(), "ax\r\nyzzb");
}

TEST(TextModelTest, SystemClipboardCarriesCrLf)
{
    EditorTestPlace place;
    ClipboardText& clipboard = zolva::editor::systemClipboard();
    ASSERT_TRUE(clipboard.setText("one\r\ntwo"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "one\r\ntwo");
    EXPECT_EQ(clipboard.text(), "one\r\ntwo");
    // Text from other programs with LF line ends comes in with CR LF.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\r\nc"));
    EXPECT_EQ(clipboard.text(), "a\r\nb\r\nc");
}
