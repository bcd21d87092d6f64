// The editor tests' one application object (made before the first test) and a private place
// for each test: a TEMP directory of its own (home of the private directory and its swap files)
// and a folder for the test's files.
#pragma once

#include "tests/support/qt_app.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Points TEMP into a new temporary directory for the test's life and collects the message boxes
// shown meanwhile (answering OK).
class EditorTestPlace {
public:
    EditorTestPlace()
    {
        hadTemp_ = qEnvironmentVariableIsSet("TEMP");
        oldTemp_ = qgetenv("TEMP");
        QDir(root_.path()).mkdir(QStringLiteral("temp"));
        QDir(root_.path()).mkdir(QStringLiteral("files"));
        qputenv("TEMP", QDir(root_.path()).filePath(QStringLiteral("temp")).toLocal8Bit());
        oldHandler_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes.push_back(request);
            return zolva::ui::IDOK;
        });
    }
    ~EditorTestPlace()
    {
        zolva::ui::setMessageBoxHandler(oldHandler_);
        if (hadTemp_) {
            qputenv("TEMP", oldTemp_);
        } else {
            qunsetenv("TEMP");
        }
    }
    EditorTestPlace(const EditorTestPlace&) = delete;
    EditorTestPlace& operator=(const EditorTestPlace&) = delete;

    // A path in the test's files folder.
    std::string file(const std::string& name) const
    {
        return QDir(root_.path()).filePath(QStringLiteral("files/") + QString::fromStdString(name)).toStdString();
    }
    // Files in the TEMP directory tree (the private directory and what it holds).
    std::vector<std::string> tempFiles() const
    {
        std::vector<std::string> found;
        const std::filesystem::path temp = QDir(root_.path()).filePath(QStringLiteral("temp")).toStdString();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp)) {
            if (entry.is_regular_file()) {
                found.push_back(entry.path().filename().string());
            }
        }
        return found;
    }

    std::vector<zolva::ui::MessageBoxRequest> boxes;

private:
    QTemporaryDir root_;
    QByteArray oldTemp_;
    bool hadTemp_ = false;
    zolva::ui::MessageBoxHandler oldHandler_;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
