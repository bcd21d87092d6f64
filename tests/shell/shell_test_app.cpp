// The application object of the shell's service tests: a plain QApplication with what the
// program's application object gives every part (the shell's strings, the services object).
#include "tests/shell/shell_test_app.h"

#include "shell/shell_object.h"
#include "shell/shell_strings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<QApplication> ownApp;
std::unique_ptr<CShellServices> services;

class ServicesAppEnvironment : public testing::Environment {
public:
    void SetUp() override { testApp(); }
    void TearDown() override
    {
        services.reset();
        ownApp.reset();
    }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ServicesAppEnvironment);

}  // namespace

QApplication& testApp()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        static int argc = 1;
        static char name[] = "shell_tests";
        static char* argv[] = {name, nullptr};
        ownApp = std::make_unique<QApplication>(argc, argv);
        app = ownApp.get();
    }
    if (services == nullptr) {
        app->setQuitOnLastWindowClosed(false);
        zolva::shell::registerShellStrings();
        services = std::make_unique<CShellServices>();
    }
    return *app;
}
