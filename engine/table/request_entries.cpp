// The exported request entries TABCTL, XTABCTLD and REQCTL: the driver and the phrase
// dispatcher over the library's block table, statics and phases.
#include "engine/entry_points.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "engine/table/phrase_dispatcher.h"
#include "engine/table/request_driver.h"
#include "platform/engine/define_files.h"
#include "platform/engine/record_reader.h"
#include "platform/engine/work_file.h"

namespace zolva::engine::table {
namespace {

DriverState driverState;

// The data files a request read, its sort work file and the laid-out code of its DEFINE fields
// go when the request ends.
void endRequestFilesAndWorkFile()
{
    endRequestFiles();
    endRequestWorkFile();
    releaseFileDefinitions();
}
DispatcherState dispatcherState;

constexpr DriverPhases kLibraryPhases{
    .REQCTL = REQCTL,
    .FORSET = FORSET,
    .SETSRT = SETSRT,
    .GOSORT = GOSORT,
    .DMINIT = DMINIT,
    .TABPRT = TABPRT,
    .TABACT = TABACT,
    .ssSavePageSetup = ssSavePageSetup,
    .ssSelectStyledMode = ssSelectStyledMode,
    .ssRestorePageSetup = ssRestorePageSetup,
    .releasePartSymbols = releasePartSymbols,
    .messageBox = showMessageBox,
    .endRequestFiles = endRequestFilesAndWorkFile,
};

constexpr PhraseParsers kLibraryParsers{
    .VRBOBJ = VRBOBJ,
    .BYPHR = BYPHR,
    .ACRPHR = ACRPHR,
    .ONPHR = ONPHR,
    .RNKPHR = RNKPHR,
    .IFTEST = IFTEST,
    .WHRCMP = WHRCMP,
    .WHRTST = WHRTST,
    .FORPAR = FORPAR,
    .collectTextLines = collectTextLines,
    .compileComputedFields = compileComputedFields,
    .accessMethodType = accessMethodType,
};

}  // namespace
}  // namespace zolva::engine::table

extern "C" {

void TABCTL()
{
    using namespace zolva::engine;
    using namespace zolva::engine::table;
    runTableRequest(ENGSLOTS, kLibraryPhases, driverState);
}

void XTABCTLD(const uint8_t* flag)
{
    using namespace zolva::engine;
    using namespace zolva::engine::table;
    runViewerStep(ENGSLOTS, driverState, flag != nullptr && *flag != 0);
}

void REQCTL()
{
    using namespace zolva::engine;
    using namespace zolva::engine::table;
    compileRequest(ENGSLOTS, kLibraryParsers, dispatcherState);
}

}  // extern "C"
