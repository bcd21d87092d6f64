// The pane tests' one application object (made before the first test) and a private Windows
// directory for the tests that read ZAVIZE.INI.
#pragma once

#include "tests/support/qt_app.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Points ZOLVA_WINDIR at a new directory for the test's life and collects the message boxes
// shown meanwhile (answering OK).
class PaneTestPlace {
public:
    PaneTestPlace()
    {
        hadWindir_ = qEnvironmentVariableIsSet("ZOLVA_WINDIR");
        oldWindir_ = qgetenv("ZOLVA_WINDIR");
        qputenv("ZOLVA_WINDIR", root_.path().toLocal8Bit());
        oldHandler_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes.push_back(request);
            return zolva::ui::IDOK;
        });
    }
    ~PaneTestPlace()
    {
        zolva::ui::setMessageBoxHandler(oldHandler_);
        if (hadWindir_)
            qputenv("ZOLVA_WINDIR", oldWindir_);
        else
            qunsetenv("ZOLVA_WINDIR");
    }
    PaneTestPlace(const PaneTestPlace&) = delete;
    PaneTestPlace& operator=(const PaneTestPlace&) = delete;

    QString iniPath() const { return QDir(root_.path()).filePath(QStringLiteral("ZAVIZE.INI")); }

    std::vector<zolva::ui::MessageBoxRequest> boxes;

private:
    QTemporaryDir root_;
    QByteArray oldWindir_;
    bool hadWindir_ = false;
    zolva::ui::MessageBoxHandler oldHandler_;
};
