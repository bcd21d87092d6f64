// The WYD editor's tab expansion and its Print and printer-port commands.
#include "editor/editor_print.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/strings.h"
#include "shell/shell_ids.h"
#include "shell/text_file.h"

#include <QFileInfo>
#include <QWidget>

namespace zolva::editor {

QString EditorPrintTitle(const QString& windowTitle)
{
    const QString title = windowTitle.left(127).trimmed();
    if (title.isEmpty())
        return zolva::ui::loadString(shell::ved::Untitled);
    // DOS-style names keep their drive and backslashes.
    QString name = title;
    const qsizetype cut = std::max({name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'), name.lastIndexOf(u':')});
    if (cut >= 0)
        name = name.mid(cut + 1);
    return name.isEmpty() ? zolva::ui::loadString(shell::ved::Untitled) : name;
}

QString PrintEditorLines(QWidget* frame, const QString& windowTitle, const QStringList& lines)
{
    if (frame != nullptr)
        frame->setEnabled(false);
    const shell::PrintResult result = shell::PrintStringArray(EditorPrintTitle(windowTitle), lines);
    if (frame != nullptr) {
        frame->setEnabled(true);
        frame->setFocus();
    }
    return result.message;
}

void SetupEditorPrinterPort(QWidget* frame)
{
    // The engine's own printer set-up stands in for its Windows library's.
    zolva::engineif::CZOLVA().SETUPPRINTERPORT();
    if (frame != nullptr)
        frame->setFocus();
}

}  // namespace zolva::editor
