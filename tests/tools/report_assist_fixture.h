// What the Report Assist tests share: the sample application's search path, its SALES fields,
// a folder of the test's own as the working directory, and an opener that saves.
#pragma once

#include "shell/field_list.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/tool_test_owner.h"

#include <QDir>
#include <QString>

#include <cstdlib>
#include <memory>
#include <string>

// ZOLPATH (the engine's search path) set for the object's life.
class AssistSearchPath {
public:
    explicit AssistSearchPath(const std::string& path = ZOLVA_EXAMPLES)
    {
        const char* old = std::getenv("ZOLPATH");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("ZOLPATH", path.c_str(), 1);
    }
    ~AssistSearchPath()
    {
        if (had_)
            setenv("ZOLPATH", old_.c_str(), 1);
        else
            unsetenv("ZOLPATH");
    }
    AssistSearchPath(const AssistSearchPath&) = delete;
    AssistSearchPath& operator=(const AssistSearchPath&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// The working directory moved into a scratch folder for the object's life (style sheets are
// listed, named and copied there).
class AssistWorkingDir {
public:
    AssistWorkingDir() : scratch_("zolva-assist"), old_(QDir::currentPath()) { QDir::setCurrent(path()); }
    ~AssistWorkingDir() { QDir::setCurrent(old_); }
    AssistWorkingDir(const AssistWorkingDir&) = delete;
    AssistWorkingDir& operator=(const AssistWorkingDir&) = delete;
    QString path() const { return QString::fromStdString(scratch_.str()); }
    const zolva::test::ScratchDir& scratch() const { return scratch_; }

private:
    zolva::test::ScratchDir scratch_;
    QString old_;
};

// The fields of the sample's SALES.
inline std::unique_ptr<zolva::shell::CFileFieldList> SalesFields()
{
    auto fields = std::make_unique<zolva::shell::CFileFieldList>();
    if (fields->FillFieldList(0, QStringLiteral("SALES")) != 0)
        return nullptr;
    return fields;
}

// An opener that saves into files the test names, with a first and a last line.
class AssistOwner : public TestOwner {
public:
    QString savePath;
    QString newName;
    QString renamed;
    QString path;
    QString first;
    QString last;
    bool force = false;
    bool CanGetToolFileName() override { return !savePath.isEmpty(); }
    bool GetToolFileName(CShellObject*, QString& name) override
    {
        name = savePath;
        return true;
    }
    bool CanPromptFileName() override { return !newName.isEmpty(); }
    bool CanRenameToolFile() override { return !newName.isEmpty(); }
    bool PromptFileName(CShellObject*, QString& name) override
    {
        name = newName;
        return true;
    }
    bool RenameToolFile(CShellObject*, const QString& name) override
    {
        renamed = name;
        return true;
    }
    QString GetPath() const override { return path; }
    bool GetHeaderLines(QString& text) override
    {
        text = first;
        return !first.isEmpty();
    }
    bool GetTrailerLines(QString& text) override
    {
        text = last;
        return !last.isEmpty();
    }
    bool ForceChanged() override { return force; }
};
