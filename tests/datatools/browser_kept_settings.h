// The BROWSER settings of ZAVIZE.INI for the browser's tests: the file is shared by the tests of
// one run, so a test that changes it keeps it first and puts it back after.
#pragma once

#include "datatools/browser/browse_layout.h"
#include "platform/win/profile.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zolva::test {

// The BROWSER settings of ZAVIZE.INI are shared by the tests of one run: kept before a test and
// put back after it, the file removed again when there was none.
class KeptSettings {
public:
    KeptSettings()
    {
        const auto where = zolva::win::profileFilePath("ZAVIZE.INI");
        path_ = where.path;
        if (std::filesystem::exists(path_)) {
            std::ifstream in(path_, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            bytes_ = bytes.str();
        }
    }
    ~KeptSettings()
    {
        if (path_.empty())
            return;
        if (bytes_)
            std::ofstream(path_, std::ios::binary | std::ios::trunc) << *bytes_;
        else {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;

    // Sets the two editing flags before a browser starts.
    static void set(int editKeyFields, int allowMixedCase)
    {
        zolva::datatools::CBrowseFile ini("ZAVIZE.INI");
        ini.WriteInt("BROWSER", "EditKeyFields", editKeyFields);
        ini.WriteInt("BROWSER", "AllowMixedCase", allowMixedCase);
    }

    // Sets the segment chooser's placement ("" for none).
    static void setChooser(const char* placement)
    {
        zolva::datatools::CBrowseFile ini("ZAVIZE.INI");
        ini.WriteString("BROWSER", "chooser", QString::fromLatin1(placement));
    }

private:
    std::string path_;
    std::optional<std::string> bytes_;
};

}  // namespace zolva::test
