// The sample application's master files read cleanly and every data record
// has the shape its master file gives it.
#include "platform/schema/master_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using zolva::schema::CMASTERFILE;
using zolva::schema::CMASTERSEGMENT;

namespace {

// Binary mode keeps the bytes as they are in the file, so a record's size can be compared with its
// field widths. A file that does not open gives empty text, not an error here.
std::vector<std::string> readLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return CMASTERFILE::splitLines(text.str());
}

// Sums the fields' actual widths with nothing added between them: widths 1, 4 and 10 give 15.
int recordLength(const CMASTERSEGMENT& segment)
{
    int length = 0;
    for (const auto* field : segment.fields())
        length += field->actualInfo().value().width;
    return length;
}

// Values of one comma-delimited record; double quotes enclose values that hold commas.
int commaValueCount(const std::string& line)
{
    // Commas separate values, so A,"B,C",D counts 3: the comma inside the quotes is skipped. An
    // empty line counts 1.
    int count = 1;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++count;
    }
    // An unclosed quote gives -1, which no field count equals, so the record fails.
    return quoted ? -1 : count;
}

struct Sample {
    const char* master;
    const char* data;
    // A lower bound, so that an empty or cut data file cannot pass merely because the record loop
    // finds nothing wrong.
    std::size_t minimumRecords;
};

TEST(SampleFiles, EveryMasterReadsAndEveryRecordFitsItsSegment)
{
    const Sample samples[] = {
        {"SALES.MAS", "SALES.FTM", 300},
        {"PRODUCTS.MAS", "PRODUCTS.FTM", 20},
        {"EMPLOYEE.MAS", "EMPLOYEE.FTM", 100},
        {"JOBS.MAS", "JOBS.FTM", 10},
    };
    const fs::path examples = ZOLVA_EXAMPLES;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.master);
        const CMASTERFILE master(examples / sample.master, 0);
        ASSERT_EQ(master.GETERROR(), 0) << master.GETPARSEERRORMSG();

        const auto segments = master.segments();
        std::map<std::string, const CMASTERSEGMENT*> byRecordType;
        for (const auto* segment : segments) {
            const auto* first = segment->GETNUMFIELDS() > 0 ? segment->fields().front() : nullptr;
            // The alias of a leading RECTYPE field is the value that marks the segment's records.
            if (first && first->GETNAME() == "RECTYPE")
                byRecordType[first->GETALIAS()] = segment;
        }

        const auto records = readLines(examples / sample.data);
        EXPECT_GE(records.size(), sample.minimumRecords);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::string& record = records[i];
            SCOPED_TRACE("record " + std::to_string(i + 1));
            if (master.GETSUFFIX() == "COM") {
                EXPECT_EQ(commaValueCount(record), segments.front()->GETNUMFIELDS());
                continue;
            }
            const CMASTERSEGMENT* segment = segments.front();
            if (!byRecordType.empty()) {
                // The key is one character, so only one-character aliases can match; an empty
                // record gives an empty key without throwing.
                const auto found = byRecordType.find(record.substr(0, 1));
                ASSERT_NE(found, byRecordType.end());
                segment = found->second;
            }
            EXPECT_EQ(static_cast<int>(record.size()), recordLength(*segment));
        }
    }
}

}  // namespace
