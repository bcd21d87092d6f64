// The workbench's notice that a data description was written: the tools that save a master file
// report it, and the tools that show the fields of one (the report painters) take it up.
#pragma once

#include <QObject>
#include <QString>

namespace zolva::shell {

class CMasterNotice : public QObject {
    Q_OBJECT
public:
    // The one notice of the program.
    static CMasterNotice& instance();

    // A master file was written at path (a file name ending in .MAS, any case); anything else is
    // passed over.
    void ReportSaved(const QString& path);
    // Whether path names the master file of the data description called name.
    static bool IsMasterOf(const QString& path, const QString& name);

signals:
    void masterSaved(const QString& path);
};

}  // namespace zolva::shell
