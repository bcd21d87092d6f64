// libFuzzer target on the icon file reader and the program-file walk.
#include "deploy/packager/fuzz/icon_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zolva::deploy::fuzz::runIconInput(data, size);
    return 0;
}
