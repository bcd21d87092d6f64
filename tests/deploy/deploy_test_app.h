// The packager tests' application folders: a copy of the sample application, or a folder of
// small procedures written for one case, each with its application file.
#pragma once

#include "tests/support/scratch_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zolva::deploy::testing {

inline QString qpath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// An application file listing the procedures and data descriptions, its paths left empty (the
// folder is the whole search path).
inline std::string applicationText(const std::vector<std::string>& tasks, const std::vector<std::string>& data)
{
    std::string text =
        "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"\"\nZOLDATA \"\"\n"
        "TASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\n";
    for (const auto& task : tasks)
        text += "TASK \"" + task + "\"\n";
    for (const auto& name : data)
        text += "DATA \"" + name + "\"\n";
    return text + "END\n";
}

// A copy of examples/ in a scratch folder.
inline std::filesystem::path copySample(const zolva::test::ScratchDir& dir, const std::string& sub = "app")
{
    const std::filesystem::path target = dir / sub;
    std::filesystem::create_directories(target);
    for (const auto& entry : std::filesystem::directory_iterator(ZOLVA_EXAMPLES))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), target / entry.path().filename());
    return target;
}

}  // namespace zolva::deploy::testing
