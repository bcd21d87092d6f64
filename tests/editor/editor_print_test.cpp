// The title a WYD window prints under.
#include "editor/editor_print.h"

#include "tests/shell/shell_test_app.h"

#include <gtest/gtest.h>

using zolva::editor::EditorPrintTitle;

// Both slash and backslash end a directory part, whatever platform the test runs on; an empty
// title gets a fixed name.
TEST(EditorPrintTitle, FileNameWithoutDirectories)
{
    testApp();
    EXPECT_EQ(EditorPrintTitle("/home/u/apps/SALES.ZEX"), "SALES.ZEX");
    EXPECT_EQ(EditorPrintTitle("C:\\ZOLVA\\SALES.ZEX"), "SALES.ZEX");
    EXPECT_EQ(EditorPrintTitle(""), "UNTITLED.ZEX");
}
