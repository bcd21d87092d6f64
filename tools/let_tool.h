// The LET tool: the word substitutions of a procedure chunk (LET word = phrase, a phrase perhaps
// of several lines) and the LET CLEAR of single words, edited one entry at a time in a page that
// lists the words.
#pragma once

#include "tools/request_tool.h"

#include "shell/field_list.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace zolva::tools {

class CLetToolWnd;

namespace letpage {
inline constexpr unsigned Id = 10016;
inline constexpr int Words = 10018;
inline constexpr int List = 10019;
inline constexpr int Phrase = 10021;
inline constexpr int Clear = 10022;
inline constexpr int Exit = 9764;
inline constexpr int Run = 10023;
inline constexpr int New = 9766;
inline constexpr int Delete = 9767;
}  // namespace letpage

// One LET entry: a word and its phrase (lines separated by CR LF), or the clear of a word.
class CLetEntry : public zolva::shell::CObject {
public:
    CLetEntry() = default;
    CLetEntry(QString word, QString phrase, bool clear) : word(std::move(word)), phrase(std::move(phrase)), clear(clear)
    {
    }
    bool sameAs(const CLetEntry& other) const
    {
        return word == other.word && phrase == other.phrase && clear == other.clear;
    }
    QString word;
    QString phrase;
    bool clear = false;
};

// The entries in procedure order; the list owns them.
class CLetList : public zolva::shell::CPainterObList {
public:
    CLetList() = default;
    ~CLetList() override;
    // By index from 0; null outside the list.
    CLetEntry* entryAt(int index) const;
    void append(CLetEntry* entry) { AddTail(entry); }
    // The entry at the index replaced by the new one (the old one deleted), or removed.
    void replaceAt(int index, CLetEntry* entry);
    void removeAt(int index);
    void clearAll();

private:
    template <typename Change>
    void rebuild(Change change);
};

// The entries of a chunk, or the line the tool cannot read whole (a line without LET outside the
// block form, a definition without "=" or CLEAR, words beside the block's LET or END).
struct LetParse {
    std::vector<CLetEntry> entries;
    std::optional<QString> unreadable;
};
LetParse ParseLetLines(const QStringList& lines);
// The chunk's lines for the entries: "LET CLEAR word", "LET word = phrase", or for a phrase of
// several lines "LET", the lines (the first after "word = ", ";" after the last) and "END".
QStringList WriteLetLines(const CLetList& entries);

class CLetWordsPage : public CCommandToolPage {
    Q_OBJECT
public:
    CLetWordsPage(CLetToolWnd* tool, CLetList* entries);
    ~CLetWordsPage() override;

    // The controls become the current entry (or the first entry of an empty list).
    void StoreCurrentEntry();
    // Whether the controls differ from the current entry; sets the modified flag when they do.
    bool HasChanged();
    void newEntry();
    void deleteEntry();
    void exitPage();
    int current() const { return current_; }

    QLineEdit* wordsEdit() const { return words_; }
    QListWidget* list() const { return list_; }
    QPlainTextEdit* phraseEdit() const { return phrase_; }
    QCheckBox* clearBox() const { return clear_; }
    QPushButton* deleteButton() const { return delete_; }

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CLetEntry controlsEntry() const;
    void showEntry(int index);
    void selectionChanged();
    void wordsLeft();
    void selectRow(int row);

    CLetToolWnd* tool_;
    CLetList* entries_;
    int current_ = 0;
    bool loading_ = false;
    QLineEdit* words_ = nullptr;
    QListWidget* list_ = nullptr;
    QCheckBox* clear_ = nullptr;
    QPlainTextEdit* phrase_ = nullptr;
    QPushButton* delete_ = nullptr;
};

class CLetToolWnd : public CRequestToolWnd {
    Q_OBJECT
public:
    CLetToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CLetToolWnd() override;

    CLetWordsPage* letPage() const { return static_cast<CLetWordsPage*>(page()); }
    const CLetList& entries() const { return entries_; }

protected:
    CCommandToolPage* makePage() override;
    QStringList runLines() override;
    void takePendingEdit() override;
    bool requestChanged() override;
    void pageExit() override;

private:
    CLetList entries_;
};

}  // namespace zolva::tools
