// The common window of the tools that edit one request chunk of a procedure (the Define, JOIN and
// LET tools): the window sits at the top-left corner of the work area fitted around its page, its
// page tells it when the user finished, Run hands a copy of the tool's lines to the engine (the
// chunk changes only when the user keeps the changes), and the line helpers their writers share.
#pragma once

#include "tools/command_tool_frame.h"

#include <QString>
#include <QStringList>

namespace zolva::tools {

// The longest line the writers put into a chunk.
inline constexpr int kRequestLineLimit = 78;

// The text without the blanks at its start (other white space stays).
QString TrimLeadingBlanks(const QString& text);
// Appends the text as lines of at most limit characters, each broken after the last blank or
// comma at an index from limit - 1 down to 1; a text without such a break point is cut at the
// limit.
void AppendSplitLine(QStringList& lines, const QString& text, int limit = kRequestLineLimit);
// Appends a text of several lines (separated by CR LF or LF): its first line after the prefix,
// each further line by itself, ";" after the last; lines longer than the limit are split.
void AppendContinuedText(QStringList& lines, const QString& prefix, const QString& text, int limit = kRequestLineLimit);

// The line of a chunk that a tool cannot read as a whole, said in a box captioned with the tool's
// name; the tool does not open and the chunk keeps its lines.
void SayUnreadableLine(const QString& toolName, const QString& line);

class CRequestToolWnd : public CCommandToolWnd {
    Q_OBJECT
public:
    CRequestToolWnd(const CommandToolShape& shape, QStringList* lines, CToolDocument* owner, const QString& procedure,
                    const QString& application, CCommentChunk* chunk);
    ~CRequestToolWnd() override;

    // The window title: prefix + "ZolExec " + procedure + " Application " + application, or the
    // AdhocView title when the setting is on and the tool has one.
    static QString RequestToolTitle(const QString& prefix, const QString& adhocTitle, const QString& procedure,
                                    const QString& application);

    // The page finished: keep (true) writes the tool's lines into the chunk; then the owner is
    // told and the window goes when the owner lets it.
    void ToolNotify(bool keep);
    bool pageClosed() const { return pageClosed_; }

    // The slot the opener asks whether the tool's request changed.
    bool IsModified() override;

    bool onCommand(int id) override;

protected:
    // Makes the window at the top-left corner of the MDI area; false when it cannot be made.
    bool createRequestTool(const QString& title, QMdiArea* area);
    // The page's Exit (the Exit command hands over to it).
    virtual void pageExit();

private:
    bool pageClosed_ = false;
};

}  // namespace zolva::tools
