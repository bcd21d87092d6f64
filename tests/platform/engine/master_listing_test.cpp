// The engine program's listing of a master file names every segment, field
// and define with its formats.
#include "platform/engine/master_listing.h"

#include "platform/schema/master_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Reads two sample master files with CMASTERFILE, passes each to listMasterFields and looks for
// chosen lines in the text that comes back. The expected lines are a selection, so other lines in
// the listing do not fail the test.
TEST(MasterListing, ListsSegmentsFieldsAndDefinesOfTheSampleFiles)
{
    const std::filesystem::path examples = ZOLVA_EXAMPLES;
    struct Case {
        const char* master;
        std::vector<std::string> expectedLines;
    };
    const Case cases[] = {
        {"SALES.MAS",
         {"FILE SALES  SUFFIX FIX", "SEGMENT SALES  SEGTYPE S0  PARENT -", "  UNIT_PRICE   PRICE    D7.2       A7",
          "  DEFINE REVENUE/D12.2 = UNITS * UNIT_PRICE"}},
        {"EMPLOYEE.MAS",
         {"SEGMENT PAYREC  SEGTYPE S0  PARENT EMPLOYEE",
          "SEGMENT JOBSEG  SEGTYPE KU  PARENT EMPLOYEE  CRFILE JOBS  CRKEY JOBCODE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.master);
        const zolva::schema::CMASTERFILE master(examples / c.master, 0);
        // A master that does not parse ends the whole test here, since a listing of it would prove
        // nothing.
        ASSERT_EQ(master.GETERROR(), 0) << master.GETPARSEERRORMSG();
        const std::string listing = zolva::engine::listMasterFields(master);
        // The added line feed pins the end of the line, so extra text after the expected part
        // fails.
        for (const auto& line : c.expectedLines)
            EXPECT_NE(listing.find(line + "\n"), std::string::npos) << line << "\nin\n" << listing;
    }
}

}  // namespace
