// The one QApplication of a Qt test program: the program's own where it made one, else a plain
// QApplication made on first use and destroyed after the last test, before the program's exit
// handlers run (where Qt's own objects would go first).
#pragma once

#include "tests/support/qt_settle.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace zolva::test {

inline std::unique_ptr<QApplication>& ownQtApp()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

inline QApplication& qtApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static int argc = 1;
    static char name[] = "zolva_tests";
    static char* argv[] = {name, nullptr};
    ownQtApp() = std::make_unique<QApplication>(argc, argv);
    return *ownQtApp();
}

// Makes the application before the first test and destroys it after the last.
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { qtApp(); }
    void TearDown() override { ownQtApp().reset(); }
};

inline ::testing::Environment* const qtAppEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace zolva::test
