// The request tools' common window and their line helpers.
#include "tools/request_tool.h"

#include "platform/ui/message_box.h"
#include "shell/shell_ids.h"

#include <QFileInfo>
#include <QMdiArea>

namespace zolva::tools {

namespace cmd = zolva::shell::cmd;

// Breaks request text into lines of limited length and runs the closing of the window that edits
// them. AppendContinuedText() cuts the text at its line ends and leaves parts over the limit to
// AppendSplitLine(). When the page is finished, ToolNotify() replaces the request's lines if the
// changes are kept, and then finishClose() takes over. The Exit command goes instead through
// pageExit(), which a derived tool can override.
QString TrimLeadingBlanks(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u' ')
        ++at;
    return text.mid(at);
}

void AppendSplitLine(QStringList& lines, const QString& text, int limit)
{
    QString rest = text;
    while (rest.size() > limit) {
        qsizetype cut = -1;
        // Searching from the right gives the longest line that fits, and the blank or comma stays
        // at its end. With limit 10, "SET A, B, C" (11 characters) breaks at index 9 into "SET A,
        // B, " and "C". The limit must be at least 1, or the loop never shortens the rest.
        for (qsizetype at = limit - 1; at >= 1; --at) {
            if (rest[at] == u' ' || rest[at] == u',') {
                cut = at;
                break;
            }
        }
        // No break point: the line is cut at the limit.
        const qsizetype length = cut >= 0 ? cut + 1 : limit;
        lines.append(rest.left(length));
        rest = rest.mid(length);
    }
    lines.append(rest);
}

void AppendContinuedText(QStringList& lines, const QString& prefix, const QString& text, int limit)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList parts = normal.split(u'\n');
    // split() returns at least one part, so front() and back() hold even for an empty text, which
    // becomes the prefix and ";". Both are added before the length test so that they count towards
    // the limit.
    parts.front().prepend(prefix);
    parts.back().append(u';');
    for (const QString& part : parts) {
        if (part.size() > limit)
            AppendSplitLine(lines, part, limit);
        else
            lines.append(part);
    }
}

void SayUnreadableLine(const QString& toolName, const QString& line)
{
    zolva::ui::messageBox(QStringLiteral("The %1 cannot read this line of the procedure:\n\n%2\n\n"
                                         "The tool is not opened; the procedure keeps its lines.")
                              .arg(toolName, line),
                          zolva::ui::MB_OK | zolva::ui::MB_ICONEXCLAMATION, toolName);
}

CRequestToolWnd::CRequestToolWnd(const CommandToolShape& shape, QStringList* lines, CToolDocument* owner,
                                 const QString& procedure, const QString& application, CCommentChunk* chunk)
    : CCommandToolWnd(shape, lines, owner, procedure, application, chunk)
{
}

CRequestToolWnd::~CRequestToolWnd() = default;

QString CRequestToolWnd::RequestToolTitle(const QString& prefix, const QString& adhocTitle, const QString& procedure,
                                          const QString& application)
{
    if (adhocView() && !adhocTitle.isEmpty())
        return adhocTitle;
    // Without a title of its own the tool keeps the plain title in the AdhocView setting too.
    return prefix + QStringLiteral("ZolExec ") + QFileInfo(procedure).completeBaseName() +
           QStringLiteral(" Application ") + QFileInfo(application).completeBaseName();
}

bool CRequestToolWnd::createRequestTool(const QString& title, QMdiArea* area)
{
    if (!createTool(title, area))
        return false;
    move(0, 0);
    return true;
}

void CRequestToolWnd::ToolNotify(bool keep)
{
    pageClosed_ = true;
    if (keep && requestLines() != nullptr) {
        // The new text is fetched before the list is cleared, so requestText() can still read the
        // old lines.
        const QStringList text = requestText();
        requestLines()->clear();
        requestLines()->append(text);
    }
    finishClose();
}

bool CRequestToolWnd::IsModified()
{
    return requestChanged();
}

void CRequestToolWnd::pageExit()
{
    CloseTool(CloseMode::Exit);
}

bool CRequestToolWnd::onCommand(int id)
{
    if (id == cmd::Exit) {
        pageExit();
        return true;
    }
    return CCommandToolWnd::onCommand(id);
}

}  // namespace zolva::tools
