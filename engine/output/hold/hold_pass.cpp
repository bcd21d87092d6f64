// TABACT: the output pass of a request with HOLD, SAVE, SAVB or PCHOLD. Each report row becomes
// a record of the held file, or goes to the extract writer of its HOLD format.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/arena.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/pchflg.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowtxt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/winenv.h"
#include "engine/output/hold/calc_model.h"
#include "engine/output/hold/database_load.h"
#include "engine/output/hold/extract_writers.h"
#include "engine/output/for_report.h"
#include "engine/output/hold/held_columns.h"
#include "engine/output/hold/hold_pass.h"
#include "engine/output/level_totals.h"
#include "engine/output/output_passes.h"
#include "engine/output/hold/text_extracts.h"
#include "engine/entry_points.h"
#include "engine/table/phases.h"
#include "platform/engine/data_files.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/root_values.h"
#include "platform/engine/screening.h"
#include "platform/engine/wlib.h"
#include "platform/win/names.h"

namespace zolva::engine::output {

namespace {

bool textExtract(int16_t code)
{
    return code == 7 || code == 9 || code == 109 || code == 107 || code == 17;
}
bool pcCode(int16_t code)
{
    return code == 29 || code == 102;
}

// The disk FILEDEF of a held name: HOLD, SAVE and SAVB write their file through it, so that the
// reports that read the name read what was held. PC files are named by their file name alone.
std::optional<FileDefinition> diskDefinition(std::string_view name, int16_t code)
{
    if (pcCode(code))
        return std::nullopt;
    auto definition = fileDefinition(name);
    if (!definition || definition->device != FileDevice::disk || definition->path.empty())
        return std::nullopt;
    return definition;
}

// The terminal text after "+ HOLDING..." and the message box text of a HOLD format code.
struct HoldingTexts {
    std::string_view terminal;
    std::string_view box;
};

HoldingTexts holdingTexts(int16_t code, bool zolva)
{
    const HLDNAM hldnam = engineBlock<HLDNAM>();
    const bool calc = hldnam.calcVariant() == 0 && hldnam.calcOption() == 0;
    switch (code) {
        case 2:
        case 3:
        case 29:
        case 102:
            return {"", zolva ? "ZOLVA FILE" : "ALPHA FILE"};
        case 4:
            return {"", "BINARY FILE"};
        case 7:
        case 107:
            return {" DIF FILE", "DIF FILE"};
        case 9:
        case 109:
            return {" COMMA-DELIMITED .PRN FILE", "COMMA-DELIMITED .PRN FILE"};
        case 17:
            return calc ? HoldingTexts{" ZOLCALC FILE", "ZOLCALC FILE"} : HoldingTexts{"", ""};
        case 20:
            return {" WKS FILE", "WKS FILE"};
        case 21:
            return {" WK1 FILE", "WK1 FILE"};
        case 22:
            return {" WRK FILE", "WRK FILE"};
        case 23:
            return {" WR1 FILE", "WR1 FILE"};
        case 30:
            return {" DBASE II FILE", "DBASE II FILE"};
        case 31:
            return {" DBASE FILE", "DBASE FILE"};
        case 32:
            return {" EXCEL FILE", "EXCEL FILE"};
        case 40:
            return {" NOTES FILE", "NOTES FILE"};
        case 50:
            return {" PARADOX FILE", "PARADOX FILE"};
        case 51:
            return {" QUATTRO FILE", "QUATTRO FILE"};
        case 52:
            return {" SAS FILE", "SAS FILE"};
        case 53:
            return {" SPSS FILE", "SPSS FILE"};
        case 54:
            return {" STATA FILE", "STATA FILE"};
        case 55:
            return {" SYSTAT FILE", "SYSTAT FILE"};
        default:
            return {"", "UNKNOWN FORMAT"};
    }
}

constexpr std::string_view kOfflineText = "0 OFFLINE...";

// The on-screen viewer shows the report (RUNSET's viewer switch; -1 is the terminal).
bool viewerShowsReport()
{
    return engineBlock<SETOPT>().viewerMode() > 0;
}

// HSPMSG: a progress text on the workbench's status bar.
void HSPMSG(std::string_view text)
{
    wlShellText("SHELL STATBAR " + std::string(text));
}

// The count of lines held so far, right-aligned in five places before " LINES WRITTEN" (a
// blank keeps the count off the word).
void showLinesWritten(int32_t lines)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%5d LINES WRITTEN", static_cast<int>(lines));
    HSPMSG(text.data());
}

// The load procedure runs as the engine's next command: "EX" and its file in the request's
// command text, and the same command handed to the engine program.
void plantLoadCommand(const std::string& procedure)
{
    REQSTS reqsts = engineBlock<REQSTS>();
    const std::string command = "EX " + procedure;
    reqsts.setLineText(command);
    reqsts.setUnreadCount(static_cast<int32_t>(std::min<size_t>(command.size(), REQSTS::kLineAreaLength)));
    reqsts.setReadPosition(0);
    plantNextCommand(command);
}

ExtractWriter writerOf(int16_t code)
{
    if ((code >= 20 && code <= 23) || code == 32)
        return worksheetWriter;
    if (code == 30 || code == 31)
        return dbaseWriter;
    if (code == 17)
        return calcModelWriter;
    if (textExtract(code))
        return XTRWRT;
    if (code >= 50 && code <= 59)
        return statisticsTransferWriter;
    return nullptr;
}

// The fixed-record and binary files of HOLD, SAVE, SAVB, PCHOLD and NOTES.
class RecordWriter {
public:
    bool start(int16_t code)
    {
        const HLDNAM hldnam = engineBlock<HLDNAM>();
        code_ = code;
        name_ = std::string(win::trimTrailingSpaces(code == 3   ? hldnam.saveName()
                                                    : code == 4 ? hldnam.savbName()
                                                                : hldnam.holdName()));
        missingOn_ = hldnam.missingFlag() != 0;
        columns_ = heldColumns();
        // SAVE, SAVB and PCHOLD files are described by masters their users write.
        if ((code == 2 || code == 40) && !mayReplaceHeldFiles(name_))
            return false;
        // HOLD writes through the FILEDEF of its name. SAVE keeps one unless an earlier SAVE made
        // the definition in force, and SAVB one of fixed records of its length; otherwise they
        // write NAME.FTM and define the name anew when done.
        const auto definition = diskDefinition(name_, code);
        keepsDefinition_ = definition && (code != 3 || hldnam.fileDefined() == 0) &&
                           (code != 4 || (definition->fixed && definition->recordLength == recordLength()));
        const bool through = definition && (keepsDefinition_ || (code != 3 && code != 4));
        if (!out_.open(through ? definition->path : heldFilePath(name_, "FTM"), false)) {
            reportWriteFailure(name_);
            return false;
        }
        return true;
    }

    bool row()
    {
        std::string record;
        for (const HeldRecordColumn& c : columns_)
            code_ == 4 ? binaryValue(c, record) : editedColumn(c, record);
        ++records_;
        const bool ok = code_ == 4 ? out_.bytes(record) : out_.line(record);
        if (!ok)
            reportWriteFailure(name_);
        return ok;
    }

    bool finish()
    {
        if (!out_.commit()) {
            reportWriteFailure(name_);
            return false;
        }
        return true;
    }

    void discard() { out_.discard(); }
    const std::vector<HeldRecordColumn>& columns() const { return columns_; }
    const std::string& name() const { return name_; }
    int32_t records() const { return records_; }
    bool missingOn() const { return missingOn_; }
    // SAVE and SAVB: the file went through the name's FILEDEF, which stays as it is.
    bool keepsDefinition() const { return keepsDefinition_; }

    // The record length: the sum of the held widths, or of the internal lengths rounded up to
    // 4 bytes for SAVB.
    int32_t recordLength() const
    {
        int32_t n = 0;
        for (const HeldRecordColumn& c : columns_)
            n += code_ == 4 ? binaryLength(c) : c.heldWidth;
        return n;
    }

    static int32_t binaryLength(const HeldRecordColumn& c)
    {
        const int32_t length = c.op == 16 ? 4 : c.length;
        return (std::max(length, 1) + 3) / 4 * 4;
    }

private:
    int16_t code_ = 2;
    std::string name_;
    bool missingOn_ = true;
    bool keepsDefinition_ = false;
    std::vector<HeldRecordColumn> columns_;
    HeldOutput out_;
    int32_t records_ = 0;

    void editedColumn(const HeldRecordColumn& c, std::string& record) const
    {
        const ValueLocator locator = columnLocator(c);
        std::string text;
        // Values are held without the report's edit options, so that the held master's USAGE
        // reads them back; a report on the held file edits them again.
        if (columnMissing(c) && !pcCode(code_)) {
            if (missingOn_) {
                text = heldValue(c, withMark(locator, kLocatorShowMissing));
            } else if (c.type == 6) {
                text.assign(static_cast<size_t>(c.heldWidth), ' ');
            } else {
                const std::array<std::byte, 8> zero{};
                text =
                    formatFieldValue(c.heldFormat, std::span<const std::byte>(zero.data(), std::clamp(c.length, 1, 8)));
            }
        } else {
            text = heldValue(c, locator);
        }
        text.resize(static_cast<size_t>(c.heldWidth), ' ');
        record += text;
    }

    void binaryValue(const HeldRecordColumn& c, std::string& record) const
    {
        const ValueLocator locator = columnLocator(c);
        const int32_t length = binaryLength(c);
        std::string value(static_cast<size_t>(length), c.type == 6 ? ' ' : '\0');
        if (columnMissing(c) && missingOn_) {
            // A missing number is held as the missing value of its type, which a master that
            // says MISSING=ON reads back as missing; a count as that of a single.
            if (c.type == 6)
                value[0] = '.';
            else
                storeMissingValue(
                    c.op == 16 ? kTypeSingle : c.type,
                    std::span<std::byte>(reinterpret_cast<std::byte*>(value.data()),
                                         static_cast<size_t>(std::min(c.op == 16 ? 4 : c.length, length))));
        } else if (!hasMark(locator, kLocatorNotPresent)) {
            const int32_t n = std::clamp(c.op == 16 ? 4 : c.length, 0, length);
            if (const std::byte* bytes = arenaBytes(locatorPlace(locator), n))
                std::memcpy(value.data(), bytes, static_cast<size_t>(n));
        }
        record += value;
    }
};

// The master description of a HOLD file: a field per held column, so that TABLE FILE NAME reads
// it. The first line marks it as written by HOLD.
bool writeHeldMaster(const RecordWriter& records)
{
    std::string text(kHeldMasterMark);
    text += "\nFILENAME=" + records.name() + ", SUFFIX=FIX, $\n";
    text += "SEGNAME=" + records.name() + ", SEGTYPE=S0, $\n";
    std::vector<std::string> names;
    for (const HeldRecordColumn& c : records.columns()) {
        std::string name = c.field > 0 ? fieldName(c.field) : "COLUMN";
        if (c.op == 16)
            name = "PCT_" + name;
        // Repeated columns (ACROSS values, totals) get a number behind their name.
        std::string unique = name;
        for (int32_t n = 2; std::find(names.begin(), names.end(), unique) != names.end(); ++n)
            unique = name.substr(0, 9) + std::to_string(n);
        names.push_back(unique);
        const std::string alias = unique == name ? fieldAlias(c.field) : std::string();
        const std::string title = fieldTitle(c.field);
        std::string quoted;
        for (char ch : title) {
            quoted += ch;
            if (ch == '\'')
                quoted += '\'';
        }
        text += "FIELDNAME=" + unique + (alias.empty() ? "" : ", ALIAS=" + alias) + ", USAGE=" + c.format +
                ", ACTUAL=A" + std::to_string(c.heldWidth);
        if (c.mayBeMissing && records.missingOn())
            text += ", MISSING=ON";
        if (!quoted.empty())
            text += ",\n   TITLE='" + quoted + "'";
        text += ", $\n";
    }
    HeldOutput out;
    if (!out.open(heldFilePath(records.name(), "MAS"), false) || !out.bytes(text) || !out.commit()) {
        reportWriteFailure(records.name());
        return false;
    }
    return true;
}

void saveListing(const RecordWriter& records, int16_t code)
{
    std::array<char, 132> line{};
    const auto put = [&](std::string text) { rtPutText(text); };
    put(code == 4 ? "  INTERNAL RECORD NAMED  " + records.name() : "  ASCII RECORD NAMED  " + records.name());
    // The short listing shows names of 12 characters; the long one names of 32.
    const bool shortNames = engineBlock<ROWTXT>().labelWidth() == 12;
    put(shortNames ? "0 FIELDNAME     ALIAS         FORMAT        LENGTH"
                   : "0 FIELDNAME                         ALIAS         FORMAT        LENGTH");
    const size_t nameWidth = shortNames ? 12 : 32;
    for (const HeldRecordColumn& c : records.columns()) {
        std::string name = fieldName(c.field);
        std::string alias = fieldAlias(c.field);
        if (name.size() > nameWidth)
            name = name.substr(0, nameWidth - 1) + ">";
        if (alias.size() > 12)
            alias = alias.substr(0, 11) + ">";
        const int32_t length = code == 4 ? RecordWriter::binaryLength(c) : c.heldWidth;
        if (shortNames)
            std::snprintf(line.data(), line.size(), "  %-12s  %-12s  %-8s  %7d", name.c_str(), alias.c_str(),
                          c.format.c_str(), static_cast<int>(length));
        else
            std::snprintf(line.data(), line.size(), "  %-32s  %-13s %-8s  %7d", name.c_str(), alias.c_str(),
                          c.format.c_str(), static_cast<int>(length));
        put(line.data());
    }
    std::snprintf(line.data(), line.size(), "  TOTAL%33s%7d", "", static_cast<int>(records.recordLength()));
    put(line.data());
    if (records.keepsDefinition())
        return;
    put("0 DEFAULT FILEDEF ISSUED");
    const std::string mode(win::trimTrailingSpaces(engineBlock<SETPAR>().fileMode()));
    std::string id = records.name() + " DISK " + records.name() + " FTM " + (mode.empty() ? "A" : mode);
    if (code == 4)
        id += " RECFM F LRECL " + std::to_string(records.recordLength());
    put("  " + id);
}

// SAVE and SAVB define their file for the reports that read it: SAVB as fixed records of its
// length without line ends. A FILEDEF the file was written through stays as it is.
void defineSavedFile(const RecordWriter& records, int16_t code)
{
    if (records.keepsDefinition())
        return;
    const std::string mode(win::trimTrailingSpaces(engineBlock<SETPAR>().fileMode()));
    const std::string length = std::to_string(records.recordLength());
    std::vector<std::string_view> words = {"FILEDEF", records.name(),
                                           "DISK",    records.name(),
                                           "FTM",     mode.empty() ? std::string_view("A") : std::string_view(mode)};
    if (code == 4) {
        words.insert(words.end(), {"RECFM", "F", "LRECL", length});
    }
    words.push_back(kCommandEnd);
    rtCommand(words);
    engineBlock<HLDNAM>().setFileDefined(1);
}

// The value locators of ROWVAL's current row.
std::vector<ValueLocator> currentLocators()
{
    const ROWVAL row = engineBlock<ROWVAL>();
    std::vector<ValueLocator> locators(
        static_cast<size_t>(std::clamp<int32_t>(row.valueCount(), 0, ROWVAL::kMaxLocators)));
    for (size_t j = 0; j < locators.size(); ++j)
        locators[j] = row.locator(static_cast<int32_t>(j) + 1);
    return locators;
}

void setCurrentLocators(const std::vector<ValueLocator>& locators)
{
    ROWVAL row = engineBlock<ROWVAL>();
    const auto count = std::min<size_t>(locators.size(), ROWVAL::kMaxLocators);
    row.setValueCount(static_cast<int32_t>(count));
    for (size_t j = 0; j < count; ++j)
        row.setLocator(static_cast<int32_t>(j) + 1, locators[j]);
}

}  // namespace

void runHoldPass()
{
    REQSTS reqsts = engineBlock<REQSTS>();
    HOLDBLK hold = engineBlock<HOLDBLK>();
    HLDNAM hldnam = engineBlock<HLDNAM>();
    SETPAR pagset = engineBlock<SETPAR>();
    const int16_t code = hold.holdFormatCode();
    reqsts.setMessageNumber(0);

    // A FOR report holds the values lines of its rows, as the FOR-report line former makes them.
    const bool forReport = engineBlock<ACRBLK>().forColumn() != 0;
    const bool loadsDatabase = hold.zolvaLoadFlag() == 1 || hold.targetType() != -1;
    if (loadsDatabase) {
        HLDLOD();
        if (reqsts.errorByte() != 0)
            return;
    }
    resetOutputPasses();
    const ExtractWriter writer = writerOf(code);
    RecordWriter records;
    // The first row sets up the row's layout, which the held columns follow.
    SORTT();
    if (writer == nullptr && !records.start(code)) {
        resetOutputPasses();
        return;
    }
    if (writer == nullptr && (code == 3 || code == 4)) {
        hldnam.setRecordCount(0);
        if (pagset.messageSetting() == 0)
            saveListing(records, code);
    }
    int32_t context = 0, status = 0, phase = 0;
    int32_t linesWritten = 0;
    bool failed = false;
    const PAGCNT pag = engineBlock<PAGCNT>();
    const bool columns = hold.dataColumnCount() != 0;
    // One held row from the current row of ROWVAL.
    const auto holdRow = [&]() -> bool {
        if (writer != nullptr) {
            status = 0;
            phase = 0;
            writer(context, status, phase);
            return status == 0;
        }
        return !columns || records.row();
    };
    std::unique_ptr<ForLineFormer> former;
    if (forReport && pag.headingLevel() != 0) {
        former = std::make_unique<ForLineFormer>();
        if (!former->setUp(detailFormatText(), currentLocators(), true)) {
            records.discard();
            resetOutputPasses();
            return;
        }
    }
    // The values lines of the FOR rows collected so far, each put in ROWVAL for the writers;
    // the data row the sort delivered is put back afterwards.
    const auto holdForGroup = [&]() -> bool {
        const std::vector<ValueLocator> dataRow = currentLocators();
        bool ok = true;
        for (const ForLine& l : former->groupLines()) {
            if (l.kind != ForLine::Kind::values || !ok)
                continue;
            setCurrentLocators(l.locators);
            ok = holdRow();
        }
        setCurrentLocators(dataRow);
        return ok;
    };
    while (pag.headingLevel() != 0 && !failed) {
        if (former) {
            if (former->startsGroup())
                failed = !holdForGroup();
            if (!failed)
                former->addRow();
        } else {
            failed = !holdRow();
        }
        if (failed)
            break;
        SORTT();
        if (viewerShowsReport())
            showLinesWritten(++linesWritten);
    }
    if (former) {
        if (!failed)
            failed = !holdForGroup();
        former->finish();
    }
    // Trailers, also for an answer set without rows: every format writes its file.
    if (!failed && writer != nullptr) {
        status = 0;
        phase = -1;
        writer(context, status, phase);
        failed = status != 0;
    }
    if (!failed && writer == nullptr) {
        failed = !records.finish();
        if (!failed && (code == 3 || code == 4))
            defineSavedFile(records, code);
        // The held file of a ZOLVA load is described too: the load reads it by that master.
        if (!failed && code == 2)
            failed = !writeHeldMaster(records);
        if (code == 3 || code == 4)
            hldnam.setRecordCount(records.records());
    } else if (failed) {
        records.discard();
    }
    resetOutputPasses();
    // PCHOLD FORMAT COMMA goes out as printer output, whose end is an empty terminal line.
    if (code == 109)
        rtBlankLine();
    if (pagset.offlineState() == 1 && pagset.offlineOutputWord() == 0 && engineBlock<PCHFLG>().printerPending() == 0)
        rtPutText(kOfflineText);
    // A failed hold loads nothing: the load procedure runs only after a whole held file.
    if (failed || reqsts.errorByte() != 0)
        return;
    if (loadsDatabase && !loadProcedurePath().empty())
        plantLoadCommand(loadProcedurePath());
    const bool terminal = win::trimTrailingSpaces(hldnam.holdName()) == "TERM";
    // Rows the engine program holds for itself (in a directory of its own) are no file of the user's.
    const bool ownRows = heldFilesDirectory() != ".";
    if (!ownRows && reqsts.messageNumber() == 0 && pagset.offlineOutputWord() == 0 && !terminal &&
        !viewerShowsReport()) {
        const HoldingTexts texts = holdingTexts(code, hold.zolvaLoadFlag() == 1);
        // The ZOLVA load names its file on the HOLDING line, as the other formats do.
        rtPutText("+ HOLDING..." + std::string(texts.terminal) + (hold.zolvaLoadFlag() == 1 ? " ZOLVA FILE" : ""));
        if (engineBlock<WINENV>().environmentCode() == WINENV::kMessageBoxes && !texts.box.empty())
            table::showMessageBox("HOLDING...", texts.box);
    }
}

}  // namespace zolva::engine::output

extern "C" void TABACT()
{
    zolva::engine::output::runHoldPass();
}
