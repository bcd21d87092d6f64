// The one QApplication of the engine-interface test program, made before the
// first test and destroyed after the last; and waiting on the event loop.
#pragma once

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zolva::engineif::testing {

class AppEnvironment : public ::testing::Environment {
public:
    static std::unique_ptr<QApplication>& app()
    {
        static std::unique_ptr<QApplication> instance;
        return instance;
    }
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "engineif_tests";
        static char* argv[] = {name, nullptr};
        if (!app())
            app() = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app().reset(); }
};

inline ::testing::Environment* const appEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Runs the event loop until done() holds, ten seconds at most.
template <typename Done>
bool waitUntil(Done done)
{
    return QTest::qWaitFor(done, 10000);
}

}  // namespace zolva::engineif::testing
