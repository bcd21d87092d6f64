// The texts the shell frame shows and the file-dialog filters made from them.
#include "shell_test_app.h"

#include "shell/shell_ids.h"
#include "shell/shell_strings.h"

#include <gtest/gtest.h>

namespace {

namespace sh = zolva::shell;
namespace str = zolva::shell::str;

TEST(ShellStringsTest, EveryTextTheFrameShowsIsThere)
{
    testApp();
    for (int id : {str::WydFilter, str::ExecFilter, str::SharingCaption, str::NoSharing, str::LoadError,
                   str::UnknownCommandCaption, str::UnknownCommand, str::FrameCaption, str::AdhocViewCaption,
                   str::ApplicationViewCaption, str::EngineActive, str::EngineIdle}) {
        // A failure names the id, as the loop would otherwise not tell which text is missing.
        SCOPED_TRACE(id);
        EXPECT_FALSE(sh::shellText(id).isEmpty());
    }
}

TEST(ShellStringsTest, PopupTitleTextsEqualTheMenuTitles)
{
    testApp();
    // The & is part of the text: it marks the letter that opens the menu from the keyboard.
    const struct {
        int id;
        const char* title;
    } cases[] = {{str::FileMenu, "&File"},
                 {str::EditMenu, "&Edit"},
                 {str::ViewMenu, "&View"},
                 {str::StyleMenu, "&Style"},
                 {str::SortFileByMenu, "Sort File &by"},
                 {str::SortOrderMenu, "Sort &Order"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(sh::shellText(c.id), QString::fromLatin1(c.title));
    }
}

TEST(ShellStringsTest, ModeTextsBeginWhereTheViewSwitchCutsTheCaption)
{
    testApp();
    // The frame caption has no " - " and each mode text starts with one. In a caption joined from
    // both, the first " - " is therefore where the mode begins, and cutting there leaves the frame
    // caption whole.
    EXPECT_FALSE(sh::shellText(str::FrameCaption).contains(QStringLiteral(" - ")));
    for (int id : {str::AdhocViewCaption, str::ApplicationViewCaption})
        EXPECT_TRUE(sh::shellText(id).startsWith(QStringLiteral(" - "))) << id;
}

TEST(ShellStringsTest, SystemFiltersBecomeQtFilters)
{
    struct Case {
        const char* system;
        const char* qt;
    };
    // A system filter is a row of descriptions and patterns, parted by | or here also by #. Each
    // pattern is given in upper and lower case for file systems that tell them apart:
    // "*.txt;*.lst" becomes "*.TXT *.txt *.LST *.lst". A pattern already in the description is
    // replaced, not repeated, and *.* becomes *, since Qt would match only names with a dot.
    const Case cases[] = {
        {"Procedures (*.ZEX)|*.ZEX|All files (*.*)|*.*|", "Procedures (*.ZEX *.zex);;All files (*)"},
        {"Texts|*.txt;*.lst|", "Texts (*.TXT *.txt *.LST *.lst)"},
        {"Any#*#", "Any (*)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(sh::dialogFilter(QString::fromLatin1(c.system)), QString::fromLatin1(c.qt));
    }
}

}  // namespace
