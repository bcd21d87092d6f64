// The launcher and Application Editor tests' application object, a private place for each test
// (Windows directory, TEMP, message boxes answered and noted), and an engine program of the
// test's own that notes every request it is sent.
#pragma once

#include "tests/support/qt_app.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace launchtest {

template <typename Done>
bool waitFor(Done done, int ms = 10000)
{
    return QTest::qWaitFor(done, ms);
}

// ZOLVA_WINDIR (also the folder of application files) and TEMP in a new temporary directory;
// the message boxes shown meanwhile are noted and answered with answer.
class TestPlace {
public:
    TestPlace()
    {
        hadWindir_ = qEnvironmentVariableIsSet("ZOLVA_WINDIR");
        oldWindir_ = qgetenv("ZOLVA_WINDIR");
        hadTemp_ = qEnvironmentVariableIsSet("TEMP");
        oldTemp_ = qgetenv("TEMP");
        QDir(root_.path()).mkpath(QStringLiteral("windows"));
        QDir(root_.path()).mkpath(QStringLiteral("temp"));
        qputenv("ZOLVA_WINDIR", windowsDir().toLocal8Bit());
        qputenv("TEMP", path(QStringLiteral("temp")).toLocal8Bit());
        oldHandler_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes.push_back(request);
            return answer;
        });
    }
    ~TestPlace()
    {
        zolva::ui::setMessageBoxHandler(oldHandler_);
        if (hadWindir_)
            qputenv("ZOLVA_WINDIR", oldWindir_);
        else
            qunsetenv("ZOLVA_WINDIR");
        if (hadTemp_)
            qputenv("TEMP", oldTemp_);
        else
            qunsetenv("TEMP");
    }
    TestPlace(const TestPlace&) = delete;
    TestPlace& operator=(const TestPlace&) = delete;

    QString path(const QString& name) const { return QDir(root_.path()).filePath(name); }
    QString windowsDir() const { return path(QStringLiteral("windows")); }
    // Writes the bytes to the file (its folders made), relative to the place.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        out.write(bytes);
        return file;
    }
    QByteArray read(const QString& name) const
    {
        QFile in(QFileInfo(name).isAbsolute() ? name : path(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto& box : boxes)
            texts << box.text;
        return texts;
    }

    std::vector<zolva::ui::MessageBoxRequest> boxes;
    int answer = zolva::ui::IDOK;

private:
    QTemporaryDir root_;
    bool hadWindir_ = false;
    bool hadTemp_ = false;
    QByteArray oldWindir_;
    QByteArray oldTemp_;
    zolva::ui::MessageBoxHandler oldHandler_;
};

// An engine program that writes every line it is sent into a log before it answers: "EX slow"
// keeps it busy for a while, "EX pause" pauses for the shell (the answer line is logged too),
// (four seconds), LINES blocks are read to their "." line; every request gets its DONE (a CLEAR
// order none).
class RecordingEngine {
public:
    explicit RecordingEngine(const TestPlace& place) : log_(place.path(QStringLiteral("engine.log")))
    {
        const QString script = place.write(
            QStringLiteral("engine.sh"),
            QStringLiteral("#!/bin/sh\n"
                           "log='%1'\n"
                           "while IFS= read -r line; do\n"
                           "  printf '%s\\n' \"$line\" >> \"$log\"\n"
                           "  case \"$line\" in\n"
                           "    'EX slow') sleep 4; echo 'ENGINE DONE 0';;\n"
                           "    'EX pause') echo 'ENGINE RUNTOOL 1'; IFS= read -r answer;\n"
                           "                printf 'answer %s\\n' \"$answer\" >> \"$log\";\n"
                           "                echo 'ENGINE RUNTOOL 0'; echo 'ENGINE DONE 0';;\n"
                           "    LINES*) while IFS= read -r body && [ \"$body\" != . ]; do\n"
                           "              printf '%s\\n' \"$body\" >> \"$log\"; done; echo 'ENGINE DONE 0';;\n"
                           "    CLEAR*) ;;\n"
                           "    *) echo 'ENGINE DONE 0';;\n"
                           "  esac\n"
                           "done\n")
                .arg(log_)
                .toUtf8());
        QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process.setProgram(script);
        process.setShellArguments({});
        EXPECT_TRUE(process.start());
    }

    // The requests the engine has read (as text), once it has answered them all.
    QStringList requests()
    {
        EXPECT_TRUE(waitFor([this] { return !process.busy(); }));
        QFile in(log_);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        // The engine is sent its OEM form of the text.
        const QByteArray bytes = in.readAll();
        return QString::fromStdString(zolva::win::oemToUtf8(bytes.toStdString())).split(u'\n', Qt::SkipEmptyParts);
    }
    void makeBusy() { process.runFile(QStringLiteral("slow")); }
    bool pause()
    {
        process.runFile(QStringLiteral("pause"));
        return waitFor([this] { return process.runToolFlag() == 1; });
    }

    zolva::engineif::EngineProcess process;

private:
    QString log_;
};

}  // namespace launchtest
