// The data browser's record access: the record routines of libzvroot.so, loaded once from the
// program's directory by their path, on one file control block and one request block.
#include "datatools/browser/browse_record_access.h"

#include "platform/win/codepage.h"
#include "platform/win/modules.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zolva::datatools {
namespace {

namespace bb = browseblock;

// Turns the browser's record operations into calls of engine routines, which are looked up by name
// once and kept in one table. Open fills the file control block; reads, updates, includes and
// deletes then fill the request block and go through request(), and rule() folds the return code
// and the block's status into one answer. Filter lines become a list of tests with a pool of
// values, which install() hands to the engine; Locate swaps in a list of its own for one read. The
// layout is asked of the engine each time and not kept here, so it can be had only while a file is
// open.
struct RecordEntries {
    decltype(&QMFOPN) open = nullptr;
    decltype(&QMFCRT) create = nullptr;
    decltype(&QMFCLO) close = nullptr;
    decltype(&QMFINT) request = nullptr;
    decltype(&QMFSCR) screen = nullptr;
    decltype(&QMFGETREC) getRecord = nullptr;
    decltype(&QMFPUTREC) putRecord = nullptr;
    decltype(&QMFCOUNTS) counts = nullptr;
    decltype(&QMFFIELD) field = nullptr;
    decltype(&QMFSEGMENT) segment = nullptr;
    decltype(&QMFCOUNT) count = nullptr;
    decltype(&QMFORDINAL) ordinal = nullptr;
    decltype(&QMFMESSAGE) message = nullptr;
    decltype(&QMFMASTER) master = nullptr;
    decltype(&ZOLFIELDVALIDATION) validation = nullptr;
    decltype(&ZOLACCEPTNEXT) acceptNext = nullptr;
    decltype(&PFCV) pfcv = nullptr;
    decltype(&PCHARC) pcharc = nullptr;
    std::string error;

    // An empty error is the one sign that the load and all lookups succeeded. A slot may be null
    // otherwise, so callers ask this before they use one.
    bool ready() const { return error.empty(); }
};

// The table is filled on the first call and the same one is answered from then on. A failed load
// is kept too: it is not tried again while the program runs.
const RecordEntries& entries()
{
    static const RecordEntries loaded = [] {
        RecordEntries out;
        const win::ModuleLoad module = win::LoadLibrary("ZVROOT");
        if (!module) {
            out.error = module.error.empty() ? std::string("the engine library is not found") : module.error;
            return out;
        }
        // Looks up one routine and stores it in the slot. The slot's type comes from the routine's
        // own declaration, so a changed signature in the header carries over to the calls made
        // here.
        const auto entry = [&](auto& slot, const char* name) {
            std::string error;
            void* address = win::GetProcAddress(module.handle, name, &error);
            // Only the first failure is kept, so the error names the routine that was missing
            // first; the lookups after it still run.
            if (address == nullptr && out.error.empty())
                out.error = error.empty() ? std::string(name) + " is missing" : error;
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
        };
        entry(out.open, "QMFOPN");
        entry(out.create, "QMFCRT");
        entry(out.close, "QMFCLO");
        entry(out.request, "QMFINT");
        entry(out.screen, "QMFSCR");
        entry(out.getRecord, "QMFGETREC");
        entry(out.putRecord, "QMFPUTREC");
        entry(out.counts, "QMFCOUNTS");
        entry(out.field, "QMFFIELD");
        entry(out.segment, "QMFSEGMENT");
        entry(out.count, "QMFCOUNT");
        entry(out.ordinal, "QMFORDINAL");
        entry(out.message, "QMFMESSAGE");
        entry(out.master, "QMFMASTER");
        entry(out.validation, "ZOLFIELDVALIDATION");
        entry(out.acceptNext, "ZOLACCEPTNEXT");
        entry(out.pfcv, "PFCV");
        entry(out.pcharc, "PCHARC");
        // The library stays loaded for the program's life.
        return out;
    }();
    return loaded;
}

// The first characters of a name, at most 8, blank-padded.
std::string padded8(const QString& name)
{
    // Converted before it is cut, because the 8 places in the control block are OEM bytes and not
    // UTF-8 bytes: one accented letter takes two bytes in UTF-8 but one in an OEM page that has
    // it.
    std::string text = win::utf8ToOem(name.toStdString());
    text.resize(8, ' ');
    return text.substr(0, 8);
}

}  // namespace

// The comparison is exact, so "eq" is not found and gives 0.
int CBrowseFilterTests::OperatorCode(const QString& op)
{
    static const std::pair<const char*, int> codes[] = {{"EQ", bb::kEq},
                                                        {"NE", bb::kNe},
                                                        {"GT", bb::kGt},
                                                        {"LT", bb::kLt},
                                                        {"GE", bb::kGe},
                                                        {"LE", bb::kLe},
                                                        {"CONTAINS", bb::kContains},
                                                        {"OMITS", bb::kOmits}};
    for (const auto& [text, code] : codes)
        if (op == QLatin1String(text))
            return code;
    return 0;
}

// Writes the test's fixed part and links it into the chain of its segment; the values follow
// through StoreValue with the index answered here. The links are one-based positions, 7 * n + 1
// for test n, so that 0 can mean "none". With tests 0 and 2 on segment 0 and test 1 on segment 3,
// heads[0] is 1, heads[3] is 8 and the link of test 0 is 15.
int CBrowseFilterTests::Add(const BrowseFieldLayout& field, int fieldNumber, const QString& op)
{
    // Checked before anything is written, so a refused test leaves the list as it was.
    if (count_ >= bb::kMaxTests || field.segment < 0 || field.segment >= bb::kMaxTestSegments)
        return -1;
    const int n = count_;
    BrowseTest& test = screen_.tests[n];
    test.bytes.fill(0);
    bb::put<int16_t>(test.bytes, BrowseTest::kField, static_cast<int16_t>(fieldNumber + 1));
    test.bytes[BrowseTest::kOperator] = static_cast<unsigned char>(OperatorCode(op));
    test.bytes[BrowseTest::kType] = static_cast<unsigned char>(field.type);
    bb::put<int16_t>(test.bytes, BrowseTest::kOffset, field.offset);
    // The length is kept less one, so a field of 8 bytes is stored as 7; a length of 0 is raised
    // to 1 first, or it would wrap to 255 in the byte.
    test.bytes[BrowseTest::kLength] = static_cast<unsigned char>(std::max(field.length, int16_t(1)) - 1);
    // The full length is kept beside the block because StoreValue cuts and pads by it.
    lengths_[static_cast<std::size_t>(n)] = field.length;
    // Chained behind the segment's last test, or the segment's first.
    int previous = -1;
    // The search runs backwards to find the latest test of the segment, which is the end of its
    // chain. Linking to an earlier one would overwrite a link and drop the tests behind it.
    for (int i = n - 1; i >= 0 && previous < 0; --i)
        if (segments_[static_cast<std::size_t>(i)] == field.segment)
            previous = i;
    segments_[static_cast<std::size_t>(n)] = field.segment;
    if (previous >= 0)
        bb::put<int16_t>(screen_.tests[previous].bytes, BrowseTest::kLink, static_cast<int16_t>(7 * n + 1));
    else
        screen_.heads[field.segment] = static_cast<int16_t>(7 * n + 1);
    count_ = n + 1;
    return n;
}

// Fits the value to the field's length and adds it to the pool. An index that names no test, such
// as the -1 of a refused Add, is ignored.
void CBrowseFilterTests::StoreValue(int test, const std::string& bytes)
{
    if (test < 0 || test >= count_)
        return;
    BrowseTest& t = screen_.tests[test];
    const auto length = static_cast<std::size_t>(lengths_[static_cast<std::size_t>(test)]);
    std::string value = bytes.substr(0, length);
    value.resize(length, ' ');
    // A test's values lie one after the other in the pool: a second value of a test moves the
    // test's values to the end.
    const int16_t values = bb::get<int16_t>(t.bytes, BrowseTest::kValues);
    // Example with a length of 4: test A has its value at 0 and test B at 4. A second value for A
    // copies the first to 8, moves A's index to 8 and puts the new value at 12, so A's two values
    // are adjacent again. The bytes at 0 stay in the pool, but no test points to them.
    if (values > 0) {
        const std::string earlier = values_.substr(static_cast<std::size_t>(t.valueIndex()), length * values);
        t.setValueIndex(static_cast<int32_t>(values_.size()));
        values_ += earlier;
    } else {
        t.setValueIndex(static_cast<int32_t>(values_.size()));
    }
    values_ += value;
    // The count goes up last, as the move above needs the number of values stored before this one.
    bb::put<int16_t>(t.bytes, BrowseTest::kValues, static_cast<int16_t>(values + 1));
}

CBrowseRecordAccess::CBrowseRecordAccess() = default;

CBrowseRecordAccess::~CBrowseRecordAccess()
{
    if (open_)
        Close();
}

QString CBrowseRecordAccess::LibraryError()
{
    const RecordEntries& library = entries();
    return library.ready()
               ? QString()
               : QStringLiteral("The engine library cannot be used: %1").arg(QString::fromStdString(library.error));
}

// A failing return code must not pass as success: with rc 3 and status 0 the status becomes 700,
// while with rc 3 and status 16 the engine's own 16 stays. With rc 0 the status is answered as it
// is, which can still be an error.
int CBrowseRecordAccess::rule(int32_t rc)
{
    if (rc != 0 && fcb_.status() == 0)
        fcb_.setStatus(kUnexplainedStatus);
    return fcb_.status();
}

// Starts from fresh blocks, so no status, request field or change mark of an earlier file carries
// over. The answer is the status, and the object counts as open only when the return code and the
// status are both 0.
int CBrowseRecordAccess::Open(const QString& fileName, bool readOnly)
{
    const RecordEntries& library = entries();
    changed_.clear();
    request_.bytes.fill(0);
    fcb_.bytes.fill(0);
    // The leading 88 bytes are text and must be blank where nothing is filled in; the rest of the
    // block stays binary zero.
    std::memset(fcb_.bytes.data(), ' ', 88);
    const std::string name = padded8(fileName);
    std::memcpy(fcb_.bytes.data() + BrowseFcb::kName, name.data(), 8);
    std::memcpy(fcb_.bytes.data() + BrowseFcb::kNameAgain, name.data(), 8);
    // The password bytes stay blank: the data files read here take none.
    if (!library.ready()) {
        fcb_.setStatus(kUnexplainedStatus);
        return Status();
    }
    int32_t rc = 0;
    library.open(&rc, &fcb_, readOnly ? 1 : 0);
    rule(rc);
    open_ = rc == 0 && Status() == 0;
    // One change mark per field. This has to come after open_ is set, because FieldCount answers 0
    // for a file that is not open and the vector would stay empty.
    if (open_)
        changed_.assign(static_cast<std::size_t>(FieldCount()), 0);
    return Status();
}

// Prepares the control block as Open does, has the engine make the file and then opens it for
// writing. When the making fails, its status is answered and Open is not tried.
int CBrowseRecordAccess::Create(const QString& fileName)
{
    const RecordEntries& library = entries();
    if (!library.ready()) {
        fcb_.setStatus(kUnexplainedStatus);
        return Status();
    }
    fcb_.bytes.fill(0);
    std::memset(fcb_.bytes.data(), ' ', 88);
    const std::string name = padded8(fileName);
    std::memcpy(fcb_.bytes.data() + BrowseFcb::kName, name.data(), 8);
    std::memcpy(fcb_.bytes.data() + BrowseFcb::kNameAgain, name.data(), 8);
    int32_t rc = 0;
    library.create(&rc, &fcb_);
    if (rule(rc) != 0)
        return Status();
    return Open(fileName);
}

int CBrowseRecordAccess::Close()
{
    // Taken back before the engine is called, so that later record calls are refused even when the
    // engine's close fails.
    open_ = false;
    changed_.clear();
    const RecordEntries& library = entries();
    if (!library.ready())
        return kUnexplainedStatus;
    int32_t rc = 0;
    library.close(&rc, &fcb_);
    return rule(rc);
}

// A segment number the engine does not know gives an empty layout, and so false.
bool CBrowseRecordAccess::IsEncrypted(int segment) const
{
    return open_ && Segment(segment).encrypted != 0;
}

bool CBrowseRecordAccess::IsEncrypted() const
{
    for (int s = 0; s < SegmentCount(); ++s)
        if (IsEncrypted(s))
            return true;
    return false;
}

// The common step of the record operations. It answers the engine's raw return code, which callers
// pass on to rule(); the kTarget field is left to the caller, as its use differs by operation.
int CBrowseRecordAccess::request(int16_t code, int segment, std::int32_t skip)
{
    const RecordEntries& library = entries();
    // The status is set as well as answered, so rule() in the caller finds 700 in place and leaves
    // it.
    if (!library.ready() || !open_) {
        fcb_.setStatus(kUnexplainedStatus);
        return kUnexplainedStatus;
    }
    request_.put32(BrowseRequest::kSegment, segment + 1);
    // The end mark is cleared before each call, so a mark found afterwards belongs to this request
    // and not to an earlier one.
    request_.put32(BrowseRequest::kEnd, 0);
    request_.put32(BrowseRequest::kSkip, skip);
    int32_t rc = 0;
    library.request(&rc, code, &request_, &fcb_);
    return rc;
}

// Fetches the record just read into the caller's buffer, which must hold the segment's whole
// length. A null destination skips the copy but still sets the count and lengths, which lets
// Locate move to a record without taking it.
int CBrowseRecordAccess::copyRecord(int segment, std::byte* destination)
{
    const int length = SEGMENTLENGTH(segment);
    if (destination)
        entries().getRecord(&fcb_, static_cast<int16_t>(segment), destination, length);
    browseblock::put<int32_t>(fcb_.bytes, BrowseFcb::kCount, 1);
    browseblock::put<int32_t>(fcb_.bytes, BrowseFcb::kLength, length);
    browseblock::put<int32_t>(fcb_.bytes, BrowseFcb::kTotal, length);
    return 0;
}

// Goes to the segment's first position and then reads on with n records skipped; a negative n
// reads the first. Past the last record the status is still 0, so a caller tells the end from a
// record by the count in the control block: 0 at the end, 1 when a record was read.
int CBrowseRecordAccess::ReadNth(int segment, std::int32_t n, std::byte* destination)
{
    request_.put32(BrowseRequest::kTarget, 0);
    int32_t rc = request(bb::kPositionFirst, segment);
    // When the positioning already reports the end, the read is left out and the end mark stays
    // for the test below.
    if (rc == 0 && request_.get32(BrowseRequest::kEnd) == 0 && Status() == 0) {
        request_.put32(BrowseRequest::kTarget, filters_ && filters_->HasTests(segment) ? 0 : segment + 1);
        // The engine passes over the n records before the one wanted by itself.
        rc = request(bb::kReadNext, segment, std::max<std::int32_t>(n, 0));
        if (rc == 0 && request_.get32(BrowseRequest::kEnd) == 0 && Status() == 0)
            copyRecord(segment, destination);
    }
    rule(rc);
    if (Status() == 0 && request_.get32(BrowseRequest::kEnd) != 0)
        browseblock::put<int32_t>(fcb_.bytes, BrowseFcb::kCount, 0);
    return Status();
}

int CBrowseRecordAccess::ReadFirst(int segment, std::byte* destination)
{
    return ReadNth(segment, 0, destination);
}

// Reads on from where the engine stands, so a read or a Locate on this file has to come first. As
// in ReadNth, the end shows as status 0 with a count of 0.
int CBrowseRecordAccess::ReadNext(int segment, std::byte* destination)
{
    request_.put32(BrowseRequest::kTarget, segment + 1);
    const int32_t rc = request(bb::kReadNext, segment);
    if (rc == 0 && request_.get32(BrowseRequest::kEnd) == 0 && Status() == 0)
        copyRecord(segment, destination);
    else if (rc == 0)
        browseblock::put<int32_t>(fcb_.bytes, BrowseFcb::kCount, 0);
    return rule(rc);
}

// Hands over the whole record together with two sets of field bits: the fields marked as changed,
// then all fields of the segment. The marks are not cleared here; that is left to the caller
// through ClearChanged.
int CBrowseRecordAccess::Update(int segment, const std::byte* record)
{
    const BrowseSegmentLayout layout = Segment(segment);
    // request() refuses when no file is open and sets the status, so the refusal is reported in
    // the same way as other failures.
    if (!open_)
        return request(bb::kUpdate, segment);
    entries().putRecord(&fcb_, static_cast<int16_t>(segment), record, layout.length);
    browseblock::put<int32_t>(fcb_.bytes, BrowseFcb::kLength, layout.length);
    std::fill(request_.bytes.begin() + BrowseRequest::kSegmentBits,
              request_.bytes.begin() + BrowseRequest::kSegmentBits + 8, 0);
    request_.setBit(BrowseRequest::kSegmentBits, segment + 1);
    std::fill(request_.bytes.begin() + BrowseRequest::kFieldSets, request_.bytes.end(), 0);
    // Bytes in one set, at a bit per field rounded up: 20 fields take 3 bytes. The cap at half the
    // area leaves room for the second set directly behind the first.
    const int setSize = std::min<int>((FieldCount() + 7) / 8, BrowseRequest::kFieldSetBytes / 2);
    request_.put32(BrowseRequest::kSetSize, setSize);
    // Bits are numbered from 1. With 20 fields, a segment of fields 4 to 9 and only field 5
    // changed, the first set has bit 6 and the second, 3 bytes further on, has bits 5 to 10. The
    // limit on f keeps the first set from running into the second.
    for (int f = layout.firstField; f <= layout.lastField && f < setSize * 8; ++f) {
        if (IsChanged(f))
            request_.setBit(BrowseRequest::kFieldSets, f + 1);
        request_.setBit(BrowseRequest::kFieldSets + static_cast<std::size_t>(setSize), f + 1);
    }
    return rule(request(bb::kUpdate, segment));
}

int CBrowseRecordAccess::Include(int segment, const std::byte* record)
{
    const BrowseSegmentLayout layout = Segment(segment);
    if (!open_)
        return request(bb::kInclude, segment);
    entries().putRecord(&fcb_, static_cast<int16_t>(segment), record, layout.length);
    browseblock::put<int32_t>(fcb_.bytes, BrowseFcb::kLength, layout.length);
    std::fill(request_.bytes.begin() + BrowseRequest::kSegmentBits,
              request_.bytes.begin() + BrowseRequest::kSegmentBits + 8, 0);
    // Marks the segment and its ancestors. For segment 3 under 1 under 0, s runs 4, 2, 1 and then
    // 0, since a parent of -1 ends the climb. The limit of 64 is the number of bits in the 8 bytes
    // cleared above.
    for (int s = segment + 1; s != 0 && s <= 64;) {
        request_.setBit(BrowseRequest::kSegmentBits, s);
        s = Segment(s - 1).parent + 1;
    }
    return rule(request(bb::kInclude, segment));
}

int CBrowseRecordAccess::Delete(int segment)
{
    // Zeroed first because the engine's answer is read from the same field: if it is still 0 after
    // a call with status 0, nothing was confirmed as deleted and 700 is reported.
    request_.put32(BrowseRequest::kTarget, 0);
    rule(request(bb::kDelete, segment));
    if (Status() == 0 && request_.get32(BrowseRequest::kTarget) == 0)
        fcb_.setStatus(kUnexplainedStatus);
    return Status();
}

// Makes the given tests the ones the engine reads by; null takes all tests away. Without an open
// file it answers 700 and leaves the stored status alone.
int CBrowseRecordAccess::install(const CBrowseFilterTests* tests)
{
    const RecordEntries& library = entries();
    if (!library.ready() || !open_)
        return kUnexplainedStatus;
    int32_t rc = 0;
    if (tests)
        library.screen(&rc, &fcb_, &tests->Screen(), tests->Values().data(),
                       static_cast<int32_t>(tests->Values().size()));
    else
        library.screen(&rc, &fcb_, nullptr, nullptr, 0);
    return rule(rc);
}

// Finds the record by a filtered read: one EQ test per field, holding the bytes at the field's
// offset in the record, then a read of the first match without copying it.
int CBrowseRecordAccess::Locate(int segment, const std::byte* record, std::int32_t* row)
{
    if (row)
        *row = -1;
    const BrowseSegmentLayout layout = Segment(segment);
    CBrowseFilterTests tests;
    // While the locate reads, the tests are every field's value; the filter tests come back after.
    for (int f = layout.firstField; f <= layout.lastField; ++f) {
        const BrowseFieldLayout field = Field(f);
        const int test = tests.Add(field, f, QStringLiteral("EQ"));
        tests.StoreValue(test, std::string(reinterpret_cast<const char*>(record) + field.offset,
                                           static_cast<std::size_t>(field.length)));
    }
    if (install(&tests) != 0)
        return Status();
    ReadFirst(segment, nullptr);
    // Status and end mark are taken now, because putting the filter tests back is an engine call
    // that can change the status.
    const int status = Status();
    const bool found = status == 0 && request_.get32(BrowseRequest::kEnd) == 0;
    install(filters_.get());
    fcb_.setStatus(status);
    // Asked only after the filter tests are back, so that the number counts the rows the browser
    // shows and not the matches of the locate.
    if (found && row)
        *row = entries().ordinal(&fcb_, static_cast<int16_t>(segment));
    if (status == 0 && !found)
        browseblock::put<int32_t>(fcb_.bytes, BrowseFcb::kCount, 0);
    return status;
}

// Builds the new tests aside and swaps them in only after the last line has passed, so a refusal
// at any line leaves the old ones in force. A line is cut at its first two blanks, and what
// follows is the value with its own blanks: "NAME EQ 'A B'" gives NAME, EQ and 'A B'.
bool CBrowseRecordAccess::SetFilters(const QStringList& lines, QString* error)
{
    auto tests = std::make_unique<CBrowseFilterTests>();
    const auto refuse = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int blank = line.indexOf(QLatin1Char(' '));
        const QString name = blank < 0 ? line : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
        const int second = rest.indexOf(QLatin1Char(' '));
        const QString op = second < 0 ? rest : rest.left(second);
        QString value = second < 0 ? QString() : rest.mid(second + 1);
        const int field = FindField(name);
        if (field < 0)
            return refuse(QStringLiteral("Filter line %1 names %2, which is not a field of this file: the filter "
                                         "is not changed.")
                              .arg(i + 1)
                              .arg(name));
        const BrowseFieldLayout layout = Field(field);
        const int test = tests->Add(layout, field, op);
        if (test < 0)
            return refuse(QStringLiteral("Filter line %1 is one test too many: the filter is not changed.").arg(i + 1));
        // The outermost apostrophes count, so those inside stay: 'IT'S' gives IT'S. A value
        // without a pair of them becomes empty.
        if (layout.type == 6) {
            const int first = value.indexOf(QLatin1Char('\''));
            const int last = value.lastIndexOf(QLatin1Char('\''));
            value = first >= 0 && last > first ? value.mid(first + 1, last - first - 1) : QString();
        }
        // The value is stored in the field's own form, since the engine's tests compare stored
        // bytes and not typed text.
        std::string stored(static_cast<std::size_t>(layout.length), ' ');
        if (!ParseFieldText(layout, reinterpret_cast<std::byte*>(stored.data()), value))
            return refuse(QStringLiteral("Filter line %1 has the value %2, which field %3 cannot hold: the filter "
                                         "is not changed.")
                              .arg(i + 1)
                              .arg(value, name));
        tests->StoreValue(test, stored);
    }
    // The old list is destroyed here, so a pointer taken earlier from Filters() must not be used
    // after this.
    filters_ = std::move(tests);
    install(filters_.get());
    return true;
}

// Here i counts within the segment, while the marks and IsChanged use the file's field numbers:
// with a first field of 4, an i of 1 marks field 5. Numbers beyond the marks are ignored, as they
// are when no file is open.
void CBrowseRecordAccess::MarkChanged(int segment, int i)
{
    const auto f = static_cast<std::size_t>(Segment(segment).firstField + i);
    if (f < changed_.size())
        changed_[f] = 1;
}

void CBrowseRecordAccess::ClearChanged(int segment)
{
    const BrowseSegmentLayout layout = Segment(segment);
    for (int f = layout.firstField; f <= layout.lastField; ++f)
        if (static_cast<std::size_t>(f) < changed_.size())
            changed_[static_cast<std::size_t>(f)] = 0;
}

bool CBrowseRecordAccess::IsChanged(int field) const
{
    return field >= 0 && static_cast<std::size_t>(field) < changed_.size() && changed_[static_cast<std::size_t>(field)];
}

QString CBrowseRecordAccess::StatusText() const
{
    return QStringLiteral("FCB Status Code: %1").arg(Status());
}

QString CBrowseRecordAccess::StatusReport() const
{
    const QString engine = EngineMessage();
    return engine.isEmpty() ? StatusText() : StatusText() + QStringLiteral("\n") + engine;
}

// Falls back to the load error when the library is unusable, as there is then no routine to ask.
// The engine's text is OEM and is converted for display.
QString CBrowseRecordAccess::EngineMessage() const
{
    const RecordEntries& library = entries();
    if (!library.ready())
        return LibraryError();
    return QString::fromStdString(win::oemToUtf8(library.message(&fcb_)));
}

QString CBrowseRecordAccess::MasterPath() const
{
    const RecordEntries& library = entries();
    if (!library.ready() || !open_)
        return {};
    // The path is read in the system's local encoding, unlike field names and messages, which are
    // OEM.
    return QString::fromLocal8Bit(library.master(&fcb_));
}

// Answers 0 without an open file, so loops over the fields then do nothing. The engine gives both
// counts in one call, and the other is dropped.
int CBrowseRecordAccess::FieldCount() const
{
    int16_t fields = 0, segments = 0;
    if (entries().ready() && open_)
        entries().counts(&fcb_, &fields, &segments);
    return fields;
}

int CBrowseRecordAccess::SegmentCount() const
{
    int16_t fields = 0, segments = 0;
    if (entries().ready() && open_)
        entries().counts(&fcb_, &fields, &segments);
    return segments;
}

BrowseFieldLayout CBrowseRecordAccess::Field(int field) const
{
    BrowseFieldLayout out{};
    // On failure a fresh empty layout is answered, not whatever the engine may have left in out.
    // Its type of 0 is one that ParseFieldText refuses.
    if (!entries().ready() || !open_ || entries().field(&fcb_, static_cast<int16_t>(field), &out) == 0)
        return BrowseFieldLayout{};
    return out;
}

BrowseSegmentLayout CBrowseRecordAccess::Segment(int segment) const
{
    BrowseSegmentLayout out{};
    out.parent = -1;
    if (!entries().ready() || !open_ || entries().segment(&fcb_, static_cast<int16_t>(segment), &out) == 0) {
        // The empty layout is shaped for the loops that use it: a last field of -1 behind a first
        // field of 0 gives no passes, and a parent of -1 ends the climb in Include.
        BrowseSegmentLayout none{};
        none.parent = -1;
        none.lastField = -1;
        return none;
    }
    return out;
}

int CBrowseRecordAccess::FindField(const QString& name) const
{
    // Compared in the engine's code page, so the wanted name is converted once instead of each
    // field's name.
    const std::string wanted = win::utf8ToOem(name.toStdString());
    const int count = FieldCount();
    for (int f = 0; f < count; ++f)
        if (wanted == Field(f).name)
            return f;
    return -1;
}

bool CBrowseRecordAccess::FieldValid(int field, const std::byte* value) const
{
    if (!entries().ready() || !open_)
        return false;
    // The engine's routine takes a writable control block, while this method is const for its
    // callers.
    auto& self = const_cast<CBrowseRecordAccess&>(*this);
    return entries().validation(&self.fcb_, static_cast<int16_t>(field), value, Field(field).length) != 0;
}

QStringList CBrowseRecordAccess::AcceptValues(int field, bool* range) const
{
    QStringList values;
    if (range)
        *range = false;
    if (!entries().ready() || !open_)
        return values;
    char value[256];
    int32_t kind = 0;
    // The engine is asked for value 0, 1, 2 and so on until it answers 0 or less. The range flag
    // is set anew at each value, so the last one decides.
    for (int32_t i = 0; entries().acceptNext(&fcb_, static_cast<int16_t>(field), i, value, sizeof value, &kind) > 0;
         ++i) {
        values.append(QString::fromStdString(win::oemToUtf8(value)));
        if (range)
            *range = kind == 14;
    }
    return values;
}

// Without an open file this is 0 and not complete, so a caller does not take it for an empty
// segment.
std::int32_t CBrowseRecordAccess::KnownCount(int segment, bool* complete) const
{
    int32_t whole = 0;
    const int32_t known =
        entries().ready() && open_ ? entries().count(&fcb_, static_cast<int16_t>(segment), &whole) : 0;
    if (complete)
        *complete = whole != 0;
    return known;
}

QString FormatFieldText(const BrowseFieldLayout& field, const std::byte* value)
{
    const RecordEntries& library = entries();
    if (!library.ready())
        return {};
    char out[512];
    // The conversion routine is given the format in parentheses, so I8 goes in as (I8); the
    // parsing below passes it bare.
    const std::string format = std::string("(") + field.format + ")";
    // A negative answer is taken as a length of 0 and gives an empty text.
    const int32_t n = library.pfcv(value, field.length, format.c_str(), field.missing, out, sizeof out);
    return QString::fromStdString(win::oemToUtf8(std::string_view(out, static_cast<std::size_t>(std::max(n, 0)))));
}

// Types 1 and 2 have conversion modes of their own and types 3 to 8 share mode 3. Other types are
// refused before the engine is called, among them the 0 of an empty layout.
bool ParseFieldText(const BrowseFieldLayout& field, std::byte* destination, const QString& text)
{
    const RecordEntries& library = entries();
    if (!library.ready())
        return false;
    const std::string oem = win::utf8ToOem(text.toStdString());
    const int mode = field.type == 1 ? 1 : (field.type == 2 ? 2 : 3);
    if (field.type < 1 || field.type > 8)
        return false;
    return library.pcharc(oem.c_str(), destination, mode, field.length, field.format, field.missing) == 0;
}

}  // namespace zolva::datatools
