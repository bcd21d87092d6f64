// The private place of a shell test.
#include "tests/shell/shell_test_place.h"

#include <QDir>

// Points two environment variables into a fresh temporary directory and captures message boxes for
// the object's life; the destructor puts both variables and the previous handler back. The
// presence flags are kept beside the old values because qgetenv gives an empty array for an unset
// variable as well as for an empty one.
ShellTestPlace::ShellTestPlace()
{
    hadWindir_ = qEnvironmentVariableIsSet("ZOLVA_WINDIR");
    oldWindir_ = qgetenv("ZOLVA_WINDIR");
    hadTemp_ = qEnvironmentVariableIsSet("TEMP");
    oldTemp_ = qgetenv("TEMP");
    QDir(root_.path()).mkdir(QStringLiteral("windows"));
    QDir(root_.path()).mkdir(QStringLiteral("temp"));
    qputenv("ZOLVA_WINDIR", windowsDir().toLocal8Bit());
    qputenv("TEMP", tempDir().toLocal8Bit());
    // The lambda holds this, so it may stay installed only until the destructor puts the old
    // handler back.
    oldHandler_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
        boxes.push_back(request);
        return zolva::ui::IDOK;
    });
}

ShellTestPlace::~ShellTestPlace()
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

QString ShellTestPlace::windowsDir() const
{
    return root_.filePath(QStringLiteral("windows"));
}

QString ShellTestPlace::tempDir() const
{
    return root_.filePath(QStringLiteral("temp"));
}

QString ShellTestPlace::iniPath() const
{
    return QDir(windowsDir()).filePath(QStringLiteral("ZAVIZE.INI"));
}
