// The one QApplication of the ui test program: made before the first test and
// destroyed after the last, before the program's exit handlers run.
#pragma once

#include "tests/support/qt_app.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace zolva::ui::testing {

inline QApplication& testApp()
{
    return zolva::test::qtApp();
}

// A first base for fixtures whose members are widgets.
struct WithApp {
    WithApp() { testApp(); }
};

}  // namespace zolva::ui::testing
