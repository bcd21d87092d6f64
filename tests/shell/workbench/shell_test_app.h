// The frame's and program's tests: the program's application object, with every tool
// registered, and each test's private place.
#pragma once

#include "tests/shell/shell_test_place.h"

#include "shell/workbench/shell_app.h"

// The program's CShellApp, made before the first test (shell_app_test.cpp).
zolva::workbench::CShellApp& testApp();
