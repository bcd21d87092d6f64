// The one QApplication of the ui test program: made before the first test and
// destroyed after the last, before the program's exit handlers run.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace zolva::ui::testing {

class AppEnvironment : public ::testing::Environment {
public:
    static std::unique_ptr<QApplication>& app() {
        static std::unique_ptr<QApplication> instance;
        return instance;
    }
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        if (!app()) app() = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app().reset(); }
};

inline ::testing::Environment* const appEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

inline QApplication& testApp() { return *AppEnvironment::app(); }

// A first base for fixtures whose members are widgets.
struct WithApp {
    WithApp() { testApp(); }
};

}  // namespace zolva::ui::testing
