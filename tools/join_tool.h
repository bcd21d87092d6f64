// The JOIN tool: the JOIN statements of a procedure chunk, one text per statement, listed in a
// page where they are added, modified, deleted and cleared; written back one line each, a long
// one in the JOIN ... END block form.
#pragma once

#include "tools/request_tool.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;

namespace zolva::tools {

class CJoinToolWnd;

namespace joinpage {
inline constexpr unsigned Id = 9760;
inline constexpr int List = 9762;
inline constexpr int Exit = 9764;
inline constexpr int Modify = 9765;
inline constexpr int New = 9766;
inline constexpr int Delete = 9767;
inline constexpr int Clear = 9768;
inline constexpr int Run = 9769;
}  // namespace joinpage

// The statements of a chunk: a line holding JOIN with more words is one statement as it is; a
// line of the word JOIN alone opens a block whose words, up to a line beginning with END, make one
// statement. A line the tool cannot keep (neither, or a block without its END) is named instead.
struct JoinSplit {
    QStringList statements;
    std::optional<QString> unreadable;
};
JoinSplit SplitJoinStatements(const QStringList& lines);
// The chunk's lines for the statements: one line each while it has at most 80 characters,
// otherwise its first word, its other words packed into lines of at most 80, and END.
QStringList CollectJoinLines(const QStringList& statements);
// Whether the statement is a JOIN CLEAR; its names (the text after "CLEAR" and one character).
bool IsJoinClear(const QString& statement, QString* names = nullptr);

class CJoinListPage : public CCommandToolPage {
    Q_OBJECT
public:
    CJoinListPage(CJoinToolWnd* tool, const QStringList& statements, const QString& applicationPath);
    ~CJoinListPage() override;

    QStringList statements() const;
    void newJoin();
    void modifyJoin();
    void deleteJoin();
    void clearJoin();

    QListWidget* list() const { return list_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }

    // Where New and Modify compose a statement (the Join dialog) and where Join Clear asks for
    // names (the prompt); tests replace them. Each answers the one set before.
    using Composer =
        std::function<std::optional<QString>(QWidget* parent, const QString& text, const QString& applicationPath)>;
    static Composer setComposer(Composer composer);
    using NamePrompt = std::function<std::optional<QString>(QWidget* parent, const QString& initial)>;
    static NamePrompt setNamePrompt(NamePrompt prompt);

protected:
    bool OnInitDialog() override;

private:
    void enableEditing(bool enable);
    QStringList initial_;
    QString application_;
    QListWidget* list_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
};

class CJoinToolWnd : public CRequestToolWnd {
    Q_OBJECT
public:
    CJoinToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                 CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CJoinToolWnd() override;

    CJoinListPage* joinPage() const { return static_cast<CJoinListPage*>(page()); }
    const QStringList& joins() const { return joins_; }

protected:
    CCommandToolPage* makePage() override;
    QStringList runLines() override;
    void takePendingEdit() override;

private:
    QStringList joins_;
};

}  // namespace zolva::tools
