// What an Application Viewer icon carries besides its picture: the tool its file is open in, the
// lines of a data description while the file tool edits them, and the name the application lists.
#pragma once

#include "shell/text_file.h"

#include <QString>

#include <memory>

namespace zolva::shell {
class CShellObject;
}

namespace zolva::appmgr {

struct CAppFileEntry {
    shell::CShellObject* tool = nullptr;         // null while the file is not open
    std::unique_ptr<shell::CTextFile> textFile;  // a data description open in the file tool, or an edited text
    QString name;                                // as the application lists it, with its extension
};

}  // namespace zolva::appmgr
