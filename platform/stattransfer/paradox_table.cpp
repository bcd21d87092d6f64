// The Paradox table writer over pxlib: the table is made in an anonymous temporary file, whose
// bytes the component then writes to the held file by its replacement.
#include "platform/stattransfer/stat_transfer.h"
#include "platform/stattransfer/transfer_table.h"

#include "platform/win/codepage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef ZOLSTAT_HAVE_PXLIB
// pxlib's header declares its C functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}
#endif

namespace zolva::stattransfer {

#ifdef ZOLSTAT_HAVE_PXLIB

namespace {

// The widest text field made here; alphaWidth stops at it, and a longer text is cut when its
// record is filled.
constexpr int kLongestAlpha = 255;
// Subtracting it from a serial day number gives the stored day: 1 January of year 1 gives 1, and 1
// January 2000 (2451545) gives 730120.
constexpr long kSdnOfDayZero = 1721425;  // pxlib's dates count days from 1 January of year 1

struct Errors {
    std::string text;
};

// pxlib calls this for each problem it meets. Warnings are dropped and the first real error is
// kept, because later ones tend to be consequences of it.
void noteError(pxdoc_t*, int level, const char* message, void* data)
{
    auto* errors = static_cast<Errors*>(data);
    if (level != PX_Warning && errors->text.empty() && message != nullptr)
        errors->text = message;
}

// The copy comes from the document's own allocator because pxlib frees the field names together
// with the document; memory from new or a std::string must not be put there.
char* copyName(pxdoc_t* doc, const std::string& name)
{
    auto* copy = static_cast<char*>(doc->malloc(doc, name.size() + 1, "field name"));
    if (copy != nullptr)
        std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

// The width is counted in OEM bytes, as the text is stored, not in UTF-8 bytes. The declared
// length is the minimum: declared 5 with a longest value of 9 gives 9, and a longest value of 300
// gives 255.
int alphaWidth(const TransferTable& table, size_t column)
{
    size_t width = static_cast<size_t>(std::max<int16_t>(table.variables[column].length, 1));
    for (const auto& row : table.rows)
        if (column < row.size())
            width = std::max(width, win::utf8ToOem(row[column].text).size());
    return static_cast<int>(std::min<size_t>(width, kLongestAlpha));
}

}  // namespace

// Answers the bytes of the whole table file. An empty answer means failure, with the reason in
// why; closeOwnWriter relies on that.
std::string paradoxTable(const TransferTable& table, std::string& why)
{
    // Declared before the document's owner so that it is destroyed after it: pxlib holds a pointer
    // to it for as long as the document lives.
    Errors errors;
    pxdoc_t* doc = PX_new2(noteError, nullptr, nullptr, nullptr);
    if (doc == nullptr) {
        why = "THE PARADOX LIBRARY CANNOT BE STARTED";
        return {};
    }
    const std::unique_ptr<pxdoc_t, void (*)(pxdoc_t*)> owned(doc, PX_delete);
    doc->errorhandler_user_data = &errors;
    const auto count = table.variables.size();
    // pxlib keeps the field table and frees it with the document.
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, count * sizeof(pxfield_t), "fields"));
    if (fields == nullptr) {
        why = "NO MEMORY FOR THE PARADOX FIELDS";
        return {};
    }
    // Each field's starting byte in the record. A text of width 10, a date and a number start at
    // 0, 10 and 14, and the record is 22 bytes long.
    std::vector<int> offsets;
    int recordLength = 0;
    for (size_t i = 0; i < count; ++i) {
        const Variable& v = table.variables[i];
        fields[i].px_fname = copyName(doc, v.name);
        fields[i].px_fdc = 0;
        if (v.type == kStatText) {
            fields[i].px_ftype = pxfAlpha;
            fields[i].px_flen = alphaWidth(table, i);
        } else if (v.type == kStatDate) {
            fields[i].px_ftype = pxfDate;
            fields[i].px_flen = 4;
        } else {
            fields[i].px_ftype = pxfNumber;
            fields[i].px_flen = 8;
        }
        offsets.push_back(recordLength);
        recordLength += fields[i].px_flen;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    if (!file) {
        why = "NO TEMPORARY FILE FOR THE PARADOX TABLE";
        return {};
    }
    if (PX_create_fp(doc, fields, static_cast<int>(count), file.get(), pxfFileTypNonIndexDB) < 0) {
        why = "THE PARADOX TABLE CANNOT BE MADE: " + errors.text;
        return {};
    }
    // The texts go in the engine's own code page, which the table names.
    // A pxlib without character conversion cannot name it: the table keeps its default then.
    const std::string before = errors.text;
    PX_set_inputencoding(doc, "CP437");
    PX_set_targetencoding(doc, "CP437");
    PX_set_tablename(doc, "HELD");
    // Whatever the three calls above reported is forgotten here. Otherwise the check after
    // PX_close, which takes any noted text as a failure, would reject a good table just because
    // the code page could not be set.
    errors.text = before;
    std::vector<char> data(static_cast<size_t>(recordLength));
    for (const auto& row : table.rows) {
        std::fill(data.begin(), data.end(), '\0');  // an unset value stays empty
        // A row shorter than the dictionary leaves its remaining fields empty.
        for (size_t i = 0; i < count && i < row.size(); ++i) {
            if (!row[i].set)
                continue;
            char* place = data.data() + offsets[i];
            const Variable& v = table.variables[i];
            if (v.type == kStatText) {
                // Converted before it is cut, so the cut counts the same OEM bytes that alphaWidth
                // measured.
                std::string text = win::utf8ToOem(row[i].text);
                text.resize(std::min(text.size(), static_cast<size_t>(fields[i].px_flen)));
                PX_put_data_alpha(doc, place, fields[i].px_flen, text.data());
            } else if (v.type == kStatDate) {
                const std::string& t = row[i].text;
                // Only eight digits, YYYYMMDD, are converted; with any other text the field keeps
                // its zero bytes and so stays empty.
                if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    PX_put_data_long(
                        doc, place, 4,
                        static_cast<int>(PX_GregorianToSdn(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)),
                                                           std::stoi(t.substr(6, 2))) -
                                         kSdnOfDayZero));
            } else {
                PX_put_data_double(doc, place, 8, row[i].number);
            }
        }
        if (PX_put_record(doc, data.data()) < 0) {
            why = "A PARADOX RECORD CANNOT BE WRITTEN: " + errors.text;
            return {};
        }
    }
    PX_close(doc);
    // Checked only after the close, since closing can still report errors through noteError; the
    // flush then pushes out what the C library has buffered.
    if (!errors.text.empty() || std::fflush(file.get()) != 0) {
        why = "THE PARADOX TABLE CANNOT BE WRITTEN: " + errors.text;
        return {};
    }
    // Writing has moved the file position, so the read must start again from the front.
    std::rewind(file.get());
    std::string bytes;
    char buffer[8192];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, got);
    // A file without bytes is refused here with a reason, because the caller would take the empty
    // answer for a failure anyway.
    if (std::ferror(file.get()) || bytes.empty()) {
        why = "THE PARADOX TABLE CANNOT BE READ BACK";
        return {};
    }
    return bytes;
}

#else

// Keeps the same signature so that closeOwnWriter is the same in both builds.
// STAT_TRANSFERCREATEFILE still accepts PARADOX in such a build; the refusal comes at the close.
std::string paradoxTable(const TransferTable&, std::string& why)
{
    why = "PARADOX FILES CANNOT BE WRITTEN HERE: THE COMPONENT WAS BUILT WITHOUT PXLIB";
    return {};
}

#endif

}  // namespace zolva::stattransfer
