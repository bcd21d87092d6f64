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
