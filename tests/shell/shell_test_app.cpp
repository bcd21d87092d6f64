// The application object of the shell's service tests: the test program's QApplication with
// what the program's application object gives every part (the shell's strings, the services
// object).
#include "tests/shell/shell_test_app.h"

#include "shell/shell_object.h"
#include "shell/shell_strings.h"
#include "tests/support/qt_app.h"

#include <gtest/gtest.h>

#include <memory>

using zolva::shell::CShellServices;

namespace {

std::unique_ptr<CShellServices> services;

class ServicesAppEnvironment : public testing::Environment {
public:
    void SetUp() override { testApp(); }
    void TearDown() override { services.reset(); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ServicesAppEnvironment);

}  // namespace

QApplication& testApp()
{
    QApplication& app = zolva::test::qtApp();
    if (services == nullptr) {
        app.setQuitOnLastWindowClosed(false);
        zolva::shell::registerShellStrings();
        services = std::make_unique<CShellServices>();
    }
    return app;
}
