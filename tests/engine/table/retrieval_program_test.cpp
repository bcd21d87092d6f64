// Tests of the data-source set-up: whole requests over the sample files run through REQCTL and
// SETSRT, the retrieval program read back from FORLAB and the record layout from FLDTAB and
// SEGTAB, checked against the masters' own ACTUAL lengths and record types.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/blocks/fldtab.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/tstblk.h"
#include "platform/engine/data_files.h"
#include "platform/engine/record_reader.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

extern "C" {
void REQCTL();
void SETSRT();
}

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

// One instruction of the program: its index and its words.
struct Instruction {
    int32_t at = 0;
    std::vector<int32_t> words;
};

int32_t programWord(int32_t w)
{
    const auto program = engineBlock<FORLAB>().retrievalProgram();
    int16_t v = 0;
    std::memcpy(&v, program.data() + 2 * (w - 1), 2);
    return v;
}

// The instructions from word 4 to the terminator, each taken by its opcode's length. The
// record-type instruction takes its segment table and value area along.
std::vector<Instruction> decode()
{
    std::vector<Instruction> out;
    int32_t w = 4;
    const int32_t end = programWord(3);
    while (w < end && w <= FORLAB::kSize / 2) {
        const int32_t op = programWord(w);
        int32_t length = 0;
        switch (op) {
            case kOpHeader:
                length = 3;
                break;
            case kOpField:
                length = kFieldElementWords;
                break;
            case kOpRecordType:
                length = 7 + programWord(w + 5) + (programWord(w + 1) * programWord(w + 5) + 1) / 2;
                break;
            case kOpScreen:
                length = 3;
                break;
            case kOpSegmentEnd:
                length = 2;
                break;
            case kOpSegment:
                length = 5;
                break;
            case kOpRetrieved:
                length = 1;
                break;
            case kOpEpilogue:
                length = 3;
                break;
            case kOpTypeTest:
                length = 5;
                break;
            case kOpTypeField:
                length = 4;
                break;
            default:
                ADD_FAILURE() << "unknown opcode " << op << " at word " << w;
                return out;
        }
        Instruction i{w, {}};
        for (int32_t k = 0; k < length; ++k)
            i.words.push_back(programWord(w + k));
        out.push_back(i);
        w += length;
    }
    return out;
}

// The opcodes in order, a compact picture of the program's shape.
std::vector<int32_t> shape(const std::vector<Instruction>& program)
{
    std::vector<int32_t> ops;
    for (const Instruction& i : program)
        ops.push_back(i.words[0]);
    return ops;
}

// A master read independently of the engine: per segment, its fields' names and ACTUAL lengths
// and the alias of its RECTYPE field.
struct MasterSegment {
    std::string name;
    std::vector<std::pair<std::string, int32_t>> fields;
    std::string recordType;
};

std::vector<MasterSegment> readMaster(const std::string& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<MasterSegment> segments;
    const std::regex segment(R"(SEGNAME=(\w+))");
    const std::regex field(R"(FIELDNAME=(\w+),\s*ALIAS=(\w*),[^$]*?ACTUAL=A(\d+))");
    std::vector<std::pair<size_t, std::string>> marks;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), segment); it != std::sregex_iterator(); ++it)
        marks.emplace_back(static_cast<size_t>(it->position()), (*it)[1]);
    for (size_t k = 0; k < marks.size(); ++k) {
        const size_t end = k + 1 < marks.size() ? marks[k + 1].first : text.size();
        const std::string body = text.substr(marks[k].first, end - marks[k].first);
        MasterSegment s{marks[k].second, {}, {}};
        for (auto it = std::sregex_iterator(body.begin(), body.end(), field); it != std::sregex_iterator(); ++it) {
            s.fields.emplace_back((*it)[1], std::stoi((*it)[3]));
            if ((*it)[1] == "RECTYPE")
                s.recordType = (*it)[2];
        }
        segments.push_back(s);
    }
    return segments;
}

class RetrievalProgramTest : public RequestFixture {
protected:
    static void SetUpTestSuite()
    {
        RequestFixture::SetUpTestSuite();
        scratch() = std::make_unique<zolva::test::ScratchDir>("retrieval-program");
        directory() = scratch()->path();
        const std::string path = std::string(ZOLVA_EXAMPLES) + ":" + directory().string();
        setenv("ZOLPATH", path.c_str(), 1);
    }
    static void TearDownTestSuite() { scratch().reset(); }

    void SetUp() override
    {
        RequestFixture::SetUp();
        for (const char* ddname : {"SALES", "EMPLOYEE", "PRODUCTS", "JOBS", "ROUTINE", "NODATA", "OLDDATA"})
            clearDefinition(ddname);
    }
    void TearDown() override
    {
        endRequestFiles();
        RequestFixture::TearDown();
    }

    static std::unique_ptr<zolva::test::ScratchDir>& scratch()
    {
        static std::unique_ptr<zolva::test::ScratchDir> made;
        return made;
    }
    static std::filesystem::path& directory()
    {
        static std::filesystem::path path;
        return path;
    }

    static void clearDefinition(std::string_view ddname)
    {
        const std::array<std::string_view, 3> words{"FILEDEF", ddname, "CLEAR"};
        rtCommand(words);
    }

    // A master of the test's own: one segment of two fields, with the suffix given.
    static void writeMaster(const std::string& name, const std::string& suffix)
    {
        std::ofstream out(directory() / (name + ".MAS"));
        out << "FILENAME=" << name << ", SUFFIX=" << suffix << ", $\n"
            << "SEGNAME=ONLY, SEGTYPE=S0, $\n"
            << "FIELDNAME=CODE, ALIAS=C, USAGE=A4, ACTUAL=A4, $\n"
            << "FIELDNAME=AMOUNT, ALIAS=AMT, USAGE=I5, ACTUAL=A5, $\n";
    }

    void run(std::vector<std::string> lines)
    {
        prepare(std::move(lines));
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        SETSRT();
    }

    static int32_t field(std::string_view name) { return rtFieldLookup(name, 1, 0); }

    // The field numbers of the elements of the program, in order.
    static std::vector<int32_t> elementFields(const std::vector<Instruction>& program)
    {
        std::vector<int32_t> out;
        for (const Instruction& i : program)
            if (i.words[0] == kOpField)
                out.push_back(i.words[1]);
        return out;
    }
};

TEST_F(RetrievalProgramTest, OneSegmentFixedFileIsReadByTheEngine)
{
    run({"TABLE FILE SALES", "SUM UNITS BY REGION", "END"});
    ASSERT_EQ(error(), 0) << terminalText();

    // The layout follows the ACTUAL lengths of the master, and the record is 55 bytes long.
    const auto master = readMaster(std::string(ZOLVA_EXAMPLES) + "/SALES.MAS");
    ASSERT_EQ(master.size(), 1u);
    const auto fldtab = engineBlock<FLDTAB>();
    int32_t position = 0;
    for (const auto& [name, length] : master[0].fields) {
        EXPECT_EQ(fldtab.field(field(name)).recordPosition(), position) << name;
        position += length;
    }
    EXPECT_EQ(position, 55);
    EXPECT_EQ(engineBlock<SEGTAB>().segment(1).recordLength(), 55);
    EXPECT_TRUE(engineBlock<SEGTAB>().segmentUsed(1));

    // Header 1, 0 (the engine reads), the terminator's index; the segment, the two referenced
    // fields in the record's order, the retrieved mark, the segment end and the program end.
    EXPECT_EQ(programWord(1), 1);
    EXPECT_EQ(programWord(2), 0);
    const auto program = decode();
    EXPECT_EQ(shape(program), (std::vector<int32_t>{7, 2, 2, 9, 6, 9, 6}));
    EXPECT_EQ(programWord(programWord(3)), 0);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program[0].words, (std::vector<int32_t>{7, 1, 0, 55, engineBlock<SEGTAB>().segment(1).useEntry()}));
    EXPECT_EQ(elementFields(program), (std::vector<int32_t>{field("REGION"), field("UNITS")}));
    EXPECT_EQ(program[2].words[2], 40) << "UNITS starts after 40 bytes";

    // No definition existed: the FTM file of the ddname was defined, and said so.
    EXPECT_EQ(rtFiledefQuery("SALES   "), 1);
    EXPECT_TRUE(printed({"DEFAULT FILEDEF ISSUED FOR", "SALES FTM"})) << terminalText();
}

TEST_F(RetrievalProgramTest, AnExistingDefinitionIsKept)
{
    const std::array<std::string_view, 6> words{"FILEDEF", "SALES", "DISK", "SALES", "FTM", "A"};
    ASSERT_EQ(rtCommand(words), kCommandDone);
    run({"TABLE FILE SALES", "PRINT CITY", "END"});
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_FALSE(printed({"DEFAULT FILEDEF"})) << terminalText();
    EXPECT_EQ(elementFields(decode()), (std::vector<int32_t>{field("CITY")}));
}

TEST_F(RetrievalProgramTest, HierarchicalFileIsToldApartByRecordTypes)
{
    run({"TABLE FILE EMPLOYEE", "SUM GROSS BY DEPT_NAME BY LAST_NAME", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto master = readMaster(std::string(ZOLVA_EXAMPLES) + "/EMPLOYEE.MAS");
    const auto segtab = engineBlock<SEGTAB>();
    const int32_t segments = segtab.segmentCount();
    ASSERT_EQ(segments, 4) << "DEPT, EMPLOYEE, PAYREC and the cross-referenced JOBSEG";

    // Each own segment's record is as long as its fields' ACTUAL lengths.
    for (size_t s = 0; s < master.size(); ++s) {
        int32_t length = 0;
        for (const auto& f : master[s].fields)
            length += f.second;
        if (!master[s].fields.empty()) {
            EXPECT_EQ(segtab.segment(static_cast<int32_t>(s + 1)).recordLength(), length) << master[s].name;
        }
    }

    // The engine reads the file and segments carry record types: kind 50.
    EXPECT_EQ(programWord(2), 50);
    const auto program = decode();
    ASSERT_FALSE(program.empty());
    // The record-type instruction: the first RECTYPE field, one byte, four segments.
    const Instruction& type = program[program[0].words[0] == kOpField ? 1 : 0];
    ASSERT_EQ(type.words[0], kOpRecordType);
    EXPECT_EQ(type.words[1], 1);
    EXPECT_EQ(type.words[2], engineBlock<FLDTAB>().field(rtFieldFind("RECTYPE", 0)).valueOffset());
    EXPECT_EQ(type.words[4], 72);
    EXPECT_EQ(type.words[5], segments);
    // Its value area holds each own segment's record type; the cross-referenced one none.
    const int32_t valueArea = type.words[3];
    const auto bytes = engineBlock<FORLAB>().retrievalProgram().subspan(static_cast<size_t>(2 * (valueArea - 1)), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 3), "DEP");
    EXPECT_EQ(bytes[3], std::byte{0});
    // The segment table names each segment's start instruction.
    for (int32_t s = 1; s <= segments; ++s) {
        const int32_t start = programWord(type.at + 7 + s - 1);
        EXPECT_EQ(programWord(start), kOpSegment) << "segment " << s;
        EXPECT_EQ(programWord(start + 1), s);
    }

    // Every segment with a record type is framed by its type test; GROSS (PAYREC) is the
    // lowest segment read, so it alone is marked retrieved.
    int32_t frames = 0, marks = 0;
    for (size_t k = 0; k < program.size(); ++k) {
        if (program[k].words[0] == kOpTypeField) {
            ++frames;
            ASSERT_LT(k + 2, program.size());
            EXPECT_EQ(program[k].words[3], program[k + 2].at) << "the 12 links past its 1";
            EXPECT_EQ(program[k + 1].words, (std::vector<int32_t>{1, 0, 1}));
            EXPECT_EQ(program[k + 2].words[0], kOpTypeTest);
        }
        if (program[k].words[0] == kOpRetrieved)
            ++marks;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(marks, 2) << "PAYREC's mark and the program end";
    // The elements are the referenced fields and the record-type fields of the framed segments.
    const auto elements = elementFields(program);
    for (const char* name : {"DEPT_NAME", "LAST_NAME", "GROSS"})
        EXPECT_NE(std::find(elements.begin(), elements.end(), field(name)), elements.end()) << name;
    EXPECT_EQ(std::find(elements.begin(), elements.end(), field("SALARY")), elements.end());
}

// The retrieved mark goes to the lowest segments the request's own fields need. The fields the
// set-up reads only to tell the records apart (each RECTYPE) or to find a cross-referenced
// record (JOBCODE) are read in every segment but make none of them retrieved.
TEST_F(RetrievalProgramTest, OnlyTheSegmentsTheRequestNamesAreRetrieved)
{
    struct Case {
        std::string request;
        std::vector<int32_t> retrieved;  // DEPT 1, EMPLOYEE 2, PAYREC 3, JOBSEG 4
    };
    const std::vector<Case> cases = {
        {"SUM CNT.DEPT_CODE BY DEPT_CODE", {1}},
        {"SUM CNT.EMP_ID BY DEPT_CODE", {2}},
        {"SUM GROSS BY DEPT_CODE", {3}},
        {"SUM CNT.JOB_DESC BY DEPT_CODE", {4}},
        {"SUM CNT.JOB_DESC GROSS BY DEPT_CODE", {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        again();
        run({"TABLE FILE EMPLOYEE", c.request, "END"});
        ASSERT_EQ(error(), 0) << terminalText();
        const auto program = decode();
        std::vector<int32_t> marked;
        int32_t segment = 0;
        for (const Instruction& i : program) {
            if (i.words[0] == kOpSegment)
                segment = i.words[1];
            else if (i.words[0] == kOpRetrieved && segment != 0)
                marked.push_back(segment);
            else if (i.words[0] == kOpSegmentEnd)
                segment = 0;
        }
        EXPECT_EQ(marked, c.retrieved);
        // Each own segment's RECTYPE is still read, to recognise its records.
        const auto elements = elementFields(program);
        const auto fldtab = engineBlock<FLDTAB>();
        for (int32_t s = 1; s <= 3; ++s) {
            const int32_t rectype = -engineBlock<SEGTAB>().segment(s).recordTypeWord();
            ASSERT_GT(rectype, 0) << s;
            EXPECT_EQ(fldtab.field(rectype).segment(), s);
            EXPECT_NE(std::find(elements.begin(), elements.end(), rectype), elements.end()) << s;
        }
    }
}

TEST_F(RetrievalProgramTest, EpilogueLinksReachBackToTheTypeTest)
{
    run({"TABLE FILE EMPLOYEE", "PRINT LAST_NAME", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto program = decode();
    for (size_t k = 0; k < program.size(); ++k) {
        if (program[k].words[0] != kOpTypeTest)
            continue;
        const int32_t link = program[k].at + 4;
        // The 10 that closes this segment is the first after it.
        size_t e = k + 1;
        while (e < program.size() && program[e].words[0] != kOpEpilogue)
            ++e;
        ASSERT_LT(e, program.size());
        const int32_t after = program[e].at + 3;
        EXPECT_EQ(programWord(link), after - link + 3) << "distance link at " << link;
        EXPECT_EQ(program[e].words[1], program[e].at - link + 5);
        EXPECT_EQ(program[e].words[2], 1);
        // The segment ends; a following framed segment takes its end back and starts its own
        // type test there.
        ASSERT_LT(e + 1, program.size());
        const int32_t next = program[e + 1].words[0];
        EXPECT_TRUE(next == kOpSegmentEnd || next == kOpTypeField) << next;
    }
}

TEST_F(RetrievalProgramTest, CommaFileTakesSegmentNumbersAsRecordTypes)
{
    run({"TABLE FILE PRODUCTS", "PRINT PROD_NAME", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(programWord(2), 2);
    // RECTYPE was defined as I4 and its place in the record is its value slot.
    const int32_t rectype = rtFieldFind("RECTYPE", 0);
    ASSERT_GT(rectype, 0);
    const auto entry = engineBlock<FLDTAB>().field(rectype);
    EXPECT_EQ(entry.internalLength(), 4);
    EXPECT_EQ(entry.recordPosition(), entry.valueOffset());
    const auto program = decode();
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(program[0].words[0], kOpRecordType);
    EXPECT_EQ(program[0].words[1], 4);
    // The value of segment 1 is the int32 1; no field elements on this road.
    const int32_t valueArea = program[0].words[3];
    EXPECT_EQ(programWord(valueArea), 1);
    EXPECT_EQ(programWord(valueArea + 1), 0);
    EXPECT_TRUE(elementFields(program).empty());
}

TEST_F(RetrievalProgramTest, FilesReadByRoutinesAreRefused)
{
    struct Case {
        const char* suffix;
        const char* routine;
    };
    const std::vector<Case> cases = {
        {"VSAM", "ZOLSAM"}, {"JFIX", "ZOLSAM"}, {"XDB", "JOININT"}, {"MYREAD", "MYREAD"}, {"OVSAM", "OVSAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        again();
        writeMaster("ROUTINE", c.suffix);
        run({"TABLE FILE ROUTINE", "PRINT CODE", "END"});
        EXPECT_EQ(error(), 1);
        EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 81);
        EXPECT_TRUE(printed({"(ZOL081)", c.routine})) << terminalText();
        EXPECT_EQ(engineBlock<REQSTS>().word().substr(0, std::string_view(c.routine).size()), c.routine);
    }
}

TEST_F(RetrievalProgramTest, DefaultDefinitionTakesTheFirstFileFound)
{
    struct Case {
        const char* name;
        std::vector<const char*> files;  // types of the files of OLDDATA that exist
        bool defined;
        const char* line;  // the file named in the default definition's line
    };
    const std::vector<Case> cases = {
        {"a DATA file alone", {"DATA"}, true, "OLDDATA DATA"},
        {"FTM before DATA", {"DATA", "FTM"}, true, "OLDDATA FTM"},
        // The DBF call refuses the file (this engine does not read dBASE files): the request
        // stops with the call's message and no definition.
        {"DBF before DATA", {"DATA", "DBF"}, false, nullptr},
    };
    writeMaster("OLDDATA", "FIX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        clearDefinition("OLDDATA");
        for (const char* type : {"FTM", "DBF", "DATA"})
            std::filesystem::remove(directory() / (std::string("OLDDATA.") + type));
        for (const char* type : c.files) {
            std::ofstream data(directory() / (std::string("OLDDATA.") + type));
            data << "A001   12\n";
        }
        run({"TABLE FILE OLDDATA", "PRINT AMOUNT", "END"});
        EXPECT_EQ(error(), c.defined ? 0 : 1) << terminalText();
        EXPECT_EQ(rtFiledefQuery("OLDDATA "), c.defined ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(printed({"DEFAULT FILEDEF ISSUED FOR", c.line})) << terminalText();
        } else {
            EXPECT_FALSE(printed({"DEFAULT FILEDEF"})) << terminalText();
        }
    }
}

TEST_F(RetrievalProgramTest, MissingDataFileIsReported)
{
    // (With files that must be defined first, read mode 2, the request stops earlier: the user
    // read-routine interface it primes does not exist here.)
    writeMaster("NODATA", "FIX");
    run({"TABLE FILE NODATA", "PRINT CODE", "END"});
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 226);
    EXPECT_EQ(engineBlock<REQSTS>().word(), "NODATA  ");
    EXPECT_TRUE(printed({"(ZOL226)", "NODATA"})) << terminalText();
    EXPECT_EQ(rtFiledefQuery("NODATA  "), 0);
}

// In a file that tells its segments apart by record type, a segment of its own without a
// RECTYPE field cannot be recognised: the set-up names its first field.
TEST_F(RetrievalProgramTest, SegmentWithoutRecordTypeIsRefused)
{
    {
        std::ofstream out(directory() / "TWOSEG.MAS");
        out << "FILENAME=TWOSEG, SUFFIX=FIX, $\n"
            << "SEGNAME=TOP, SEGTYPE=S0, $\n"
            << "FIELDNAME=RECTYPE, ALIAS=T, USAGE=A1, ACTUAL=A1, $\n"
            << "FIELDNAME=CODE, ALIAS=C, USAGE=A4, ACTUAL=A4, $\n"
            << "SEGNAME=LOW, SEGTYPE=S0, PARENT=TOP, $\n"
            << "FIELDNAME=AMOUNT, ALIAS=AMT, USAGE=I5, ACTUAL=A5, $\n";
        std::ofstream data(directory() / "TWOSEG.FTM");
        data << "TA001\n";
    }
    clearDefinition("TWOSEG");
    run({"TABLE FILE TWOSEG", "PRINT AMOUNT BY CODE", "END"});
    EXPECT_EQ(error(), 1) << terminalText();
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 32);
    const std::string first = std::to_string(field("AMOUNT"));
    EXPECT_EQ(engineBlock<REQSTS>().word().substr(0, first.size()), first);
    EXPECT_TRUE(printed({"(ZOL032)", first})) << terminalText();
    clearDefinition("TWOSEG");
    std::filesystem::remove(directory() / "TWOSEG.MAS");
    std::filesystem::remove(directory() / "TWOSEG.FTM");
}

TEST_F(RetrievalProgramTest, ScreenedFieldsComeFirstAndGetTheirValueOffsets)
{
    run({"TABLE FILE SALES", "PRINT CITY", "IF UNITS GT 10", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto program = decode();
    // The screened field's element, then the screening step, then the other fields.
    EXPECT_EQ(shape(program), (std::vector<int32_t>{7, 2, 5, 2, 9, 6, 9, 6}));
    EXPECT_EQ(elementFields(program), (std::vector<int32_t>{field("UNITS"), field("CITY")}));
    const auto retsta = engineBlock<RETSTA>();
    const int32_t node = retsta.screeningChain(1);
    ASSERT_GT(node, 0);
    EXPECT_EQ(retsta.testWord(node + 3), engineBlock<FLDTAB>().field(field("UNITS")).valueOffset());
    // Without a type test there is no 10 to link to.
    EXPECT_EQ(program[2].words[2], 1);
}

TEST_F(RetrievalProgramTest, RefusedScreeningKindsAndAFullProgram)
{
    // A node of kind 11 on the segment.
    prepare({"TABLE FILE SALES", "PRINT CITY", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0);
    auto retsta = engineBlock<RETSTA>();
    const int32_t node = std::max(retsta.testWordsUsed(), 1);
    retsta.setTestWord(node, static_cast<int16_t>(field("UNITS")));
    retsta.setTestWord(node + 1, 11);
    retsta.setTestWord(node + 6, 0);
    retsta.setScreeningChain(1, static_cast<int16_t>(node));
    retsta.setTestWordsUsed(node + 8);
    SETSRT();
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 28);

    // Every field of a wide file referenced: the elements no longer fit.
    again();
    {
        std::ofstream out(directory() / "NODATA.MAS");
        out << "FILENAME=NODATA, SUFFIX=FIX, $\nSEGNAME=ONLY, SEGTYPE=S0, $\n";
        for (int i = 1; i <= 800; ++i)
            out << "FIELDNAME=F" << i << ", ALIAS=A" << i << ", USAGE=A1, ACTUAL=A1, $\n";
        std::ofstream data(directory() / "NODATA.FTM");
        data << std::string(800, 'x') << "\n";
    }
    prepare({"TABLE FILE NODATA", "PRINT F1", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0) << terminalText();
    for (int32_t f = 1; f <= 800; ++f)
        engineBlock<RETSTA>().setFieldReferenced(f, true);
    SETSRT();
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 207);
    std::filesystem::remove(directory() / "NODATA.MAS");
    std::filesystem::remove(directory() / "NODATA.FTM");
}

// A group field whose record holds its components apart is read as those components; the
// group gives its own record position to its first component.
TEST_F(RetrievalProgramTest, GroupFieldsAreReadAsTheirComponents)
{
    struct Case {
        const char* name;
        bool apart;  // flag 15 of the group
        std::vector<const char*> components;
        std::vector<const char*> elements;
    };
    const std::vector<Case> cases = {
        {"components held apart", true, {"CITY", "PRODUCT"}, {"CITY", "PRODUCT"}},
        {"components end at the first field without the flag", true, {"CITY"}, {"CITY"}},
        {"group read whole", false, {"CITY", "PRODUCT"}, {"STORE_CODE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        prepare({"TABLE FILE SALES", "PRINT STORE_CODE", "END"});
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        auto fldtab = engineBlock<FLDTAB>();
        auto group = fldtab.field(field("STORE_CODE"));
        group.setMarkBit(16, true);
        group.setMarkBit(15, c.apart);
        for (const char* name : c.components)
            fldtab.field(field(name)).setMarkBit(12, true);
        SETSRT();
        ASSERT_EQ(error(), 0) << terminalText();
        std::vector<int32_t> expected;
        for (const char* name : c.elements)
            expected.push_back(field(name));
        EXPECT_EQ(elementFields(decode()), expected);
        // STORE_CODE starts after REGION's 5 bytes and CITY where STORE_CODE does.
        EXPECT_EQ(group.recordPosition(), 5);
        EXPECT_EQ(fldtab.field(field("CITY")).recordPosition(), 5);
        EXPECT_EQ(fldtab.field(field("PRODUCT")).recordPosition(), 17);
    }
}

// The program is what the engine's reader follows: over it the reader takes every record of
// the file and finds the referenced values where the program put them.
TEST_F(RetrievalProgramTest, TheReaderFollowsTheProgramThroughTheFile)
{
    struct Case {
        const char* name;
        std::vector<std::string> request;
        const char* dataFile;
        char recordType;        // the records counted, 0 = all
        const char* summed;     // the field summed over them
        size_t column;          // its place in the data file's records (npos: the last value of a
        size_t width;           // comma-delimited record)
        double above = -1e300;  // only records whose summed value is above it count
    };
    const std::vector<Case> cases = {
        {"flat file", {"TABLE FILE SALES", "SUM UNITS BY REGION", "END"}, "SALES.FTM", 0, "UNITS", 40, 5},
        {"records told apart by type",
         {"TABLE FILE EMPLOYEE", "SUM GROSS BY LAST_NAME", "END"},
         "EMPLOYEE.FTM",
         'P',
         "GROSS",
         9,
         9},
        {"comma-delimited file",
         {"TABLE FILE PRODUCTS", "SUM REORDER_QTY BY CATEGORY", "END"},
         "PRODUCTS.FTM",
         0,
         "REORDER_QTY",
         std::string::npos,
         0},
        {"screened records",
         {"TABLE FILE SALES", "SUM UNITS BY REGION", "IF UNITS GT 10", "END"},
         "SALES.FTM",
         0,
         "UNITS",
         40,
         5,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        // The expectation, from the data file itself.
        std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/" + c.dataFile);
        int32_t expectedCount = 0;
        double expectedSum = 0;
        for (std::string line; std::getline(in, line);) {
            if (c.recordType != 0 && (line.empty() || line[0] != c.recordType))
                continue;
            const double value = c.column == std::string::npos ? std::stod(line.substr(line.rfind(',') + 1))
                                                               : std::stod(line.substr(c.column, c.width));
            if (value <= c.above)
                continue;
            ++expectedCount;
            expectedSum += value;
        }
        ASSERT_GT(expectedCount, 0);

        run(c.request);
        ASSERT_EQ(error(), 0) << terminalText();
        const int32_t summed = field(c.summed);
        const auto entry = engineBlock<FLDTAB>().field(summed);
        const int32_t segment = entry.segment();
        int32_t count = 0;
        double sum = 0;
        for (int32_t guard = 0; guard < 100000; ++guard) {
            OUTREC();
            ASSERT_EQ(error(), 0) << terminalText();
            const auto tstblk = engineBlock<TSTBLK>();
            if (tstblk.segment() == 0)
                break;
            if (tstblk.segment() != segment || !tstblk.pathSegment(segment))
                continue;
            ++count;
            const auto value = engineBlock<FORVAL>().valueAt(entry.valueOffset(), entry.internalLength());
            ASSERT_FALSE(value.empty());
            if (entry.dataType() == 1) {
                int32_t v = 0;
                std::memcpy(&v, value.data(), 4);
                sum += v;
            } else {
                double v = 0;
                std::memcpy(&v, value.data(), 8);
                sum += v;
            }
        }
        EXPECT_EQ(count, expectedCount);
        EXPECT_NEAR(sum, expectedSum, 0.005);
    }
}

}  // namespace
}  // namespace zolva::engine::table
