// The help text files: what a good file gives, and a clear message with the
// line for every kind of malformed one.
#include "platform/ui/help_file.h"

#include <gtest/gtest.h>

namespace zolva::ui {
namespace {

// Sample file that the first test below looks up and renders. It mixes a comment, blank lines,
// both line endings (the find topic ends its lines with CRLF), decimal and hex numbers, and links
// to topics that are defined further down, so links can be resolved only once the whole text has
// been read. The cases depend on its order: find stands before tabs, and both claim command 16409.
const char* const kGood =
    "# a comment\n"
    "\n"
    "@topic contents\n"
    "@title All Topics\n"
    "@context 0 0x11\n"
    "Start here: [[find]] or [[tabs|the tab stops]].\n"
    "\n"
    "- first item\n"
    "  goes on here\n"
    "- <b>not bold</b> & more\n"
    "@topic find\r\n"
    "@title Find & Replace\r\n"
    "@dialog 1540 16392\r\n"
    "@command 16408-16410 16417\r\n"
    "@keywords TABLE TABULATE\r\n"
    "Looks for text.\r\n"
    "@topic tabs\n"
    "@title Tab Size\n"
    "@keywords tab\n"
    "@command 16409\n";

TEST(HelpFileTest, AGoodFileAnswersItsLookUps)
{
    QString error;
    // The parse result is tested before it is used, and a failure prints the parser's own message,
    // so a sample broken by an edit names its line.
    const auto file = HelpFile::parse(kGood, &error);
    ASSERT_TRUE(file) << error.toStdString();
    ASSERT_EQ(file->topics().size(), 3u);
    EXPECT_EQ(file->contents().title, QStringLiteral("All Topics"));

    struct Case {
        const char* what;
        const HelpFile::Topic* found;
        const char* topic;  // null: none
    };
    // The @dialog directive stores an id with the top bit set: 1540 becomes 0x80000604, so the
    // bare 1540 finds nothing. The range 16408-16410 covers 16409, which tabs names too, and the
    // earlier topic wins. With partial matching on, "TAB" could match TABLE in find, which comes
    // first, yet the exact key word "tab" of the later topic is preferred. The blank word must
    // find nothing even with partial matching, since an empty string is part of any word.
    const Case cases[] = {
        {"context 0", file->topicForContext(0), "contents"},
        {"a hex context", file->topicForContext(0x11), "contents"},
        {"a dialog's context has the top bit", file->topicForContext(0x80000000u | 1540), "find"},
        {"the bare dialog id is no context", file->topicForContext(1540), nullptr},
        {"an unknown context", file->topicForContext(0x80004028u), nullptr},
        {"a command of a range", file->topicForCommand(16410), "find"},
        {"a command two topics name: the first", file->topicForCommand(16409), "find"},
        {"an unknown command", file->topicForCommand(1), nullptr},
        {"a key word without regard to case", file->topicForKeyword(QStringLiteral("table"), false), "find"},
        {"a whole word before a partial one", file->topicForKeyword(QStringLiteral("TAB"), true), "tabs"},
        {"a partial word", file->topicForKeyword(QStringLiteral("tabul"), true), "find"},
        {"a partial word, asked whole", file->topicForKeyword(QStringLiteral("tabul"), false), nullptr},
        {"no word", file->topicForKeyword(QStringLiteral("  "), true), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing topic has to be handled apart, because the other branch reads the name through
        // the pointer.
        if (c.topic == nullptr) {
            EXPECT_EQ(c.found, nullptr);
        } else {
            ASSERT_NE(c.found, nullptr);
            EXPECT_EQ(c.found->name, QString::fromLatin1(c.topic));
        }
    }

    // The text: escaped, links with the linked topic's title or their own text,
    // a continuation line joined to its item.
    const QString html = file->toHtml(file->contents());
    EXPECT_TRUE(html.contains(QStringLiteral("<h2>All Topics</h2>"))) << html.toStdString();
    // A link without its own text takes the title of its target, and that title is escaped on the
    // way: "Find & Replace" arrives as "Find &amp; Replace".
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"topic:find\">Find &amp; Replace</a>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"topic:tabs\">the tab stops</a>"))) << html.toStdString();
    // The indented second line of the item is joined with one blank, so neither the line break nor
    // the indent gets into the list item.
    EXPECT_TRUE(html.contains(QStringLiteral("<li>first item goes on here</li>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; &amp; more"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    // Plain text is the title, an empty line and the body, with "&" left unescaped. The comparison
    // is exact, so a carriage return left over from the CRLF lines of this topic would fail it.
    EXPECT_EQ(file->toPlainText(*file->topic(QStringLiteral("find"))),
              QStringLiteral("Find & Replace\n\nLooks for text.\n"));
}

TEST(HelpFileTest, AMalformedFileGetsAClearMessageWithItsLine)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    const QByteArray contents = "@topic contents\n@title C\n";
    const Case cases[] = {
        {"empty", "", "the file has no \"contents\" topic"},
        {"plain text", "Welcome to the workbench.\n", "line 1: text before the first @topic"},
        {"binary", QByteArray("?_\x03\0\0\0", 6), "the file is not a text file"},
        {"not UTF-8", contents + "caf\xe9\n", "the file is not UTF-8 text"},
        {"too large", QByteArray(HelpFile::kMaxBytes + 1, 'a'), "the file is larger than 4 MiB"},
        {"a directive before a topic", "@title T\n" + contents, "line 1: @title before the first @topic"},
        {"an unknown directive", contents + "@see other\n", "line 3: the directive \"@see\" is not known"},
        {"a topic without a name", contents + "@topic\n", "line 3: @topic needs one name"},
        {"a topic name with a blank", contents + "@topic a b\n", "line 3: @topic needs one name"},
        {"a topic twice", contents + "@topic contents\n", "line 3: the topic \"contents\" is there twice"},
        {"a topic without a title", "@topic contents\ntext\n@topic b\n@title B\n",
         "line 1: the topic \"contents\" has no @title"},
        {"the last topic without a title", contents + "@topic last\n", "line 3: the topic \"last\" has no @title"},
        {"two titles", contents + "@title D\n", "line 3: a second @title in the topic \"contents\""},
        {"an empty title", "@topic contents\n@title   \n", "line 2: @title without a title"},
        {"a context that is no number", contents + "@context 12x\n", "line 3: \"12x\" is not a help context number"},
        {"a context beyond 32 bits", contents + "@context 0x100000000\n",
         "line 3: \"0x100000000\" is not a help context number"},
        {"a dialog id beyond 16 bits", contents + "@dialog 65536\n", "line 3: \"65536\" is not a dialog id"},
        {"a context twice", contents + "@context 5\n@topic b\n@title B\n@context 0x5\n",
         "line 6: the context 0x5 was given on line 3 already"},
        {"a dialog and the same context", contents + "@dialog 1\n@context 0x80000001\n",
         "line 4: the context 0x80000001 was given on line 3 already"},
        {"a command range backwards", contents + "@command 9-3\n", "line 3: \"9-3\" is not a command id"},
        {"a command range of three", contents + "@command 1-2-3\n", "line 3: \"1-2-3\" is not a command id"},
        {"no command", contents + "@command\n", "line 3: @command without a number"},
        {"no key word", contents + "@keywords \n", "line 3: @keywords without a word"},
        {"an unclosed link", contents + "see [[other\n", "line 3: a link \"[[\" without its closing \"]]\""},
        {"an empty link", contents + "see [[ |text]]\n", "line 3: a link without a topic name"},
        {"a link to no topic", contents + "see [[nowhere]]\n",
         "line 3: a link to the topic \"nowhere\", which is not in the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so a case that sets no message fails instead of passing on the
        // text of the one before.
        QString error;
        EXPECT_FALSE(HelpFile::parse(c.bytes, &error));
        // The beginning alone is compared, which leaves the parser free to add an explanation
        // after the expected words.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
    }
}

}  // namespace
}  // namespace zolva::ui
