// The texts of the shell frame's string-table ids.
#include "shell/shell_strings.h"

#include "shell/shell_ids.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/strings.h"

#include <QStringList>

namespace zolva::shell {

void registerShellStrings()
{
    // The messages the frame shows (20647 ... 20874) are the engine-interface
    // library's (GETRESSTRING). The popup titles that the viewers find their
    // menus by are the shell's own, and must equal the menu texts.
    ui::registerStrings({
        // Equal to the popup titles of the Application Manager's menu.
        {str::FileMenu, "&File"},
        {str::EditMenu, "&Edit"},
        {str::ViewMenu, "&View"},
        {str::StyleMenu, "&Style"},
        {str::SortFileByMenu, "Sort File &by"},
        {str::SortOrderMenu, "Sort &Order"},
    });
    // The update question of a tool's owner, the names of the tool kinds
    // (its caption) and the About dialog's lines. The engine-interface
    // library's own texts of these ids, when it has them, come first.
    ui::registerStrings({
        {20498, "The contents of this tool have changed.\nDo you want to keep the changes?"},
        {20512, "Report Painter"},
        {20513, "Define Tool"},
        {20514, "Report Tool"},
        {20515, "Graph Tool"},
        {20516, "Form Tool"},
        {20517, "Filedef Tool"},
        {20518, "Join Tool"},
        {20519, "Set Tool"},
        {20520, "Use Tool"},
        {20521, "Let Tool"},
        {20522, "Workbench Tool"},
        {20523, "Procedure"},
        {20524, "Included Procedure"},
        {20525, "Task Viewer"},
        {20526, "File Tool"},
        {20527, "Host Link Tool"},
        {20528, "Text"},
        {20529, "ZOLVA Tool"},
        {20530, "Tool"},
        {20531, "Host Link Profile"},
        {20582, "Text Editor"},
        {20644, "Data Browser"},
        {20657, "System version "},
        {20658, "Free memory: "},
        {20659, "Free system resources: "},
        {20660, "Enhanced mode"},
        {20661, "Standard mode"},
        {20662, "%"},
        {20663, " KB"},
    });
}

QString shellText(int id)
{
    QString text = engineif::GETRESSTRING2(id);
    return text.isEmpty() ? ui::loadString(id) : text;
}

QString dialogFilter(const QString& systemFilter)
{
    if (systemFilter.isEmpty())
        return {};
    const QChar separator = systemFilter.back();
    const QStringList parts = systemFilter.left(systemFilter.size() - 1).split(separator);
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (trimmed == QLatin1String("*.*")) {
                patterns = QStringList{QStringLiteral("*")};
                break;
            }
            patterns << trimmed.toUpper();
            if (trimmed.toLower() != trimmed.toUpper())
                patterns << trimmed.toLower();
        }
        QString description = parts[i];
        const qsizetype bracket = description.indexOf(QLatin1Char('('));
        if (bracket > 0)
            description = description.left(bracket).trimmed();
        entries << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace zolva::shell
