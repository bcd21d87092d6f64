// The report painter's services that the shell frame calls.
#include "shell/painter_services.h"

namespace zolva::shell {

QString& TrimTrailingBlanks(QString& text)
{
    qsizetype end = text.size();
    // Testing end first keeps the index in range, so an empty or all-blank string stops at 0;
    // "ab", a space and Ctrl-Z, size 4, is cut to 2.
    while (end > 0 && (text[end - 1].isSpace() || text[end - 1] == QChar(26)))
        --end;
    text.truncate(end);
    return text;
}

namespace {
PainterWindowsDeleter& deleter()
{
    static PainterWindowsDeleter current = nullptr;
    return current;
}
}  // namespace

void DestroyPainterSharedWindows()
{
    if (deleter() != nullptr)
        deleter()();
}

PainterWindowsDeleter SetPainterSharedWindowsDeleter(PainterWindowsDeleter next)
{
    // Taken first, since deleter() refers to the one variable that the assignment overwrites.
    const PainterWindowsDeleter previous = deleter();
    deleter() = next;
    return previous;
}

}  // namespace zolva::shell
