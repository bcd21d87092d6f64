// The help text files the help window shows: topics keyed by help context,
// command id and key word, read from a plain UTF-8 text of our own format.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace zolva::ui {

// The format, one directive or text line a line (LF or CR LF):
//
//   # a comment (any line that starts with "#")
//   @topic <name>          starts a topic; the name (letters, digits, "-", "_")
//                          is what links name it
//   @title <text>          the topic's title, once in every topic
//   @context <n> ...       help contexts that show the topic (decimal or 0x hex)
//   @dialog <n> ...        dialog template ids: the context is the id with the
//                          top bit set, as the dialogs make it current
//   @command <n> ...       menu commands the topic tells of; "a-b" is a range
//   @keywords <word> ...   words that word help looks up
//
// Every other line is the topic's text: paragraphs are separated by blank
// lines, a line that starts with "- " is a list item, and [[name]] or
// [[name|text]] links to another topic. One topic must be called "contents":
// it is shown for a context no topic claims.
class HelpFile {
public:
    struct Topic {
        QString name;
        QString title;
        std::vector<std::uint32_t> contexts;
        std::vector<int> commands;
        QStringList keywords;
        QStringList lines;  // the text lines as written
    };

    static constexpr const char* kContentsTopic = "contents";
    static constexpr const char* kUsingHelpTopic = "using-help";
    // A larger file is refused unread.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    // The file's topics, or nothing with error() saying what is wrong and on
    // which line (the first fault found).
    static std::optional<HelpFile> parse(const QByteArray& bytes, QString* error);
    // Reads and parses the file at path (a Qt resource path too).
    static std::optional<HelpFile> load(const QString& path, QString* error);

    const std::vector<Topic>& topics() const { return topics_; }
    const Topic* topic(const QString& name) const;
    // The topic of a help context; null when no topic claims it.
    const Topic* topicForContext(std::uint32_t context) const;
    // The first topic that tells of the command, or null.
    const Topic* topicForCommand(int command) const;
    // The topic of a key word (without regard to case); partial takes the
    // first key word that begins with it. Null when none matches.
    const Topic* topicForKeyword(const QString& word, bool partial) const;
    const Topic& contents() const;

    // The topic as HTML: its title, paragraphs, lists and links
    // ("topic:<name>" addresses, showing the linked topic's title unless the
    // link has a text). All text of the file is escaped.
    QString toHtml(const Topic& topic) const;
    // The topic as plain text (title, then the text with the links' texts).
    QString toPlainText(const Topic& topic) const;

private:
    std::vector<Topic> topics_;
    std::map<std::uint32_t, std::size_t> byContext_;
};

}  // namespace zolva::ui
