// The shell's service tests: their application object and each test's private place.
#pragma once

#include "tests/shell/shell_test_place.h"

#include <QApplication>

// The test program's application object (the one it has, else one made on first use and deleted
// after the last test), with the shell's strings and services object in place.
QApplication& testApp();
