// The notice that a data description was written.
#include "shell/master_notice.h"

#include <QFileInfo>

namespace zolva::shell {

// Filters saved paths by their suffix and announces master files through masterSaved; a receiver
// can pass the path to IsMasterOf to see whether it concerns its own description.
CMasterNotice& CMasterNotice::instance()
{
    static CMasterNotice notice;
    return notice;
}

void CMasterNotice::ReportSaved(const QString& path)
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("MAS"), Qt::CaseInsensitive) != 0)
        return;
    emit masterSaved(path);
}

bool CMasterNotice::IsMasterOf(const QString& path, const QString& name)
{
    // completeBaseName cuts only the last suffix: a.b.mas belongs to a.b.
    const QFileInfo file(path);
    return !name.isEmpty() && file.suffix().compare(QStringLiteral("MAS"), Qt::CaseInsensitive) == 0 &&
           file.completeBaseName().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace zolva::shell
