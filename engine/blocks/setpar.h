// SETPAR (slot 17), the first settings block: the page and request settings
// of the engine's SET commands, and the output side's run state behind them.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it PAGSET. ON TABLE SET saves the first 791 bytes to
// the pool and the driver copies them back at the end of the request, so
// settings live inside that prefix and run state (printer mode, working
// copies) beyond it: a restore never rewinds the state of a running report.
// Its "line width setting" is the heading text width +8, its "output line
// width in effect" the report width +32, its "file-system mode" the read
// mode +4 and its "disk mode" the file mode +36.
class SETPAR : public BlockView<816> {
public:
    static constexpr int kSlot = 17;
    using BlockView::BlockView;

    // Bytes saved by ON TABLE SET and put back at the end of the request.
    static constexpr int32_t kSavedPrefix = 791;

    // +0, int32: 1 while stored screening texts are parsed; 0 with a non-zero
    // end state hides message 9. Kept over the settings restore.
    int32_t storedTextsParse() const { return get<int32_t, 0>(); }
    void setStoredTextsParse(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: read mode = file-system mode (2 or more: files are defined
    // through TSODNL and SETDCB instead of FILEDEF commands).
    int32_t readMode() const { return get<int32_t, 4>(); }
    void setReadMode(int32_t v) { set<int32_t, 4>(v); }
    // +8, int32: report width for heading text = the terminal line width
    // setting (the HELP display sets 80 while it runs).
    int32_t headingTextWidth() const { return get<int32_t, 8>(); }
    void setHeadingTextWidth(int32_t v) { set<int32_t, 8>(v); }
    // +12 and +24, int32: two words the driver keeps over a request (it saves
    // their low halves and writes them back sign-extended).
    int32_t driverKeptFirst() const { return get<int32_t, 12>(); }
    void setDriverKeptFirst(int32_t v) { set<int32_t, 12>(v); }
    // +16 to the end: the settings the generic read interface is linked to.
    std::span<std::byte> readLinkSettings() const { return bytes(16, kSize - 16); }
    int32_t driverKeptSecond() const { return get<int32_t, 24>(); }
    void setDriverKeptSecond(int32_t v) { set<int32_t, 24>(v); }
    // +28, int32: page length (999 or more: no paging; 0 = none when styled).
    int32_t pageLength() const { return get<int32_t, 28>(); }
    void setPageLength(int32_t v) { set<int32_t, 28>(v); }
    // +32, int32: report width = output line width in effect (above 80: the
    // three-value count message).
    int32_t reportWidth() const { return get<int32_t, 32>(); }
    void setReportWidth(int32_t v) { set<int32_t, 32>(v); }
    // +36, 4 characters: file (disk) mode; the first 2 are the file mode.
    std::string_view fileMode() const { return text<36, 4>(); }
    void setFileMode(std::string_view v) { setText<36, 4>(v); }
    // +48, 8 characters: name of the current read routine.
    std::string_view readRoutine() const { return text<48, 8>(); }
    void setReadRoutine(std::string_view v) { setText<48, 8>(v); }
    // +72, int32: non-zero = text width 80. Kept over the settings restore.
    int32_t textWidth80() const { return get<int32_t, 72>(); }
    void setTextWidth80(int32_t v) { set<int32_t, 72>(v); }
    // +76, int32: kept over the settings restore.
    int32_t restoreKeptWord() const { return get<int32_t, 76>(); }
    void setRestoreKeptWord(int32_t v) { set<int32_t, 76>(v); }
    // +96, int32: quiet; non-zero suppresses terminal messages (and message 85).
    int32_t quiet() const { return get<int32_t, 96>(); }
    void setQuiet(int32_t v) { set<int32_t, 96>(v); }
    // +124, int32: non-zero asks for notice 10003 at the end of a report.
    int32_t endNoticeWord() const { return get<int32_t, 124>(); }
    void setEndNoticeWord(int32_t v) { set<int32_t, 124>(v); }
    // +132, int32: ALL setting (1 or more: all segment bits at the start; 2:
    // also at the end, and ancestor bits are not cleared).
    int32_t allSetting() const { return get<int32_t, 132>(); }
    void setAllSetting(int32_t v) { set<int32_t, 132>(v); }
    // +194, word: the indexed field of the native database road.
    int16_t indexField() const { return get<int16_t, 194>(); }
    void setIndexField(int16_t v) { set<int16_t, 194>(v); }
    // +196, word: non-zero: "*" expansions start at segment 2; the file-part
    // suffix of the next FILE text.
    int16_t filePartSuffix() const { return get<int16_t, 196>(); }
    void setFilePartSuffix(int16_t v) { set<int16_t, 196>(v); }
    // +200, int32: set = WHERE tests are evaluated in the last segment.
    int32_t whereLastSegment() const { return get<int32_t, 200>(); }
    void setWhereLastSegment(int32_t v) { set<int32_t, 200>(v); }
    // +348, int32: copied into the record tests' keyed-rewrite switch.
    int32_t keyedRewrite() const { return get<int32_t, 348>(); }
    void setKeyedRewrite(int32_t v) { set<int32_t, 348>(v); }
    // +394, int32: non-zero = no two empty lines after a printed report.
    int32_t noTrailingLines() const { return get<int32_t, 394>(); }
    void setNoTrailingLines(int32_t v) { set<int32_t, 394>(v); }
    // +398, int32: 1 = READLIMIT and RECORDLIMIT are forced into 1 ... 100.
    int32_t limitForce() const { return get<int32_t, 398>(); }
    void setLimitForce(int32_t v) { set<int32_t, 398>(v); }
    // +490 and +494, int32: cleared by the parser at the start of a request.
    void clearParserWords() { zeroBytes(490, 8); }

    // Settings of the output side, inside the saved prefix.
    // +600, int32: panel width setting (0 = none; also the panel prompt's answer).
    int32_t panelWidth() const { return get<int32_t, 600>(); }
    void setPanelWidth(int32_t v) { set<int32_t, 600>(v); }
    // +604 / +608, int32: the two lines-per-page settings (which = 1 or 2).
    int32_t linesPerPage(int32_t which) const { return getIndexed<int32_t>(600, 4, which, 1, 2); }
    void setLinesPerPage(int32_t which, int32_t v) { setIndexed<int32_t>(600, 4, which, 1, 2, v); }
    // +612, int32: lines per screen page; +616 work-line length.
    int32_t linesPerScreen() const { return get<int32_t, 612>(); }
    void setLinesPerScreen(int32_t v) { set<int32_t, 612>(v); }
    int32_t workLineLength() const { return get<int32_t, 616>(); }
    void setWorkLineLength(int32_t v) { set<int32_t, 616>(v); }
    // +620, int32: page-number mode: 0 number, 1 no number, 2 none, 3 no number
    // and no blank line.
    int32_t pageNumberMode() const { return get<int32_t, 620>(); }
    void setPageNumberMode(int32_t v) { set<int32_t, 620>(v); }
    // +624 / +628, int32: fill-to-length switch and fill exemption word.
    int32_t fillToLength() const { return get<int32_t, 624>(); }
    void setFillToLength(int32_t v) { set<int32_t, 624>(v); }
    int32_t fillExemption() const { return get<int32_t, 628>(); }
    void setFillExemption(int32_t v) { set<int32_t, 628>(v); }
    // +632, int32: batch flag (non-zero = no interactive terminal).
    int32_t batch() const { return get<int32_t, 632>(); }
    void setBatch(int32_t v) { set<int32_t, 632>(v); }
    // +636, int32: screen output setting (non-zero = lines go to the viewer's
    // table screen); its working copy is +804.
    int32_t screenOutput() const { return get<int32_t, 636>(); }
    void setScreenOutput(int32_t v) { set<int32_t, 636>(v); }
    // +640, int32: message setting (0 = messages on); +644 suppression word.
    int32_t messageSetting() const { return get<int32_t, 640>(); }
    void setMessageSetting(int32_t v) { set<int32_t, 640>(v); }
    int32_t messageSuppression() const { return get<int32_t, 644>(); }
    void setMessageSuppression(int32_t v) { set<int32_t, 644>(v); }
    // +648, int32: offline-output word (non-zero suppresses the HOLD messages).
    int32_t offlineOutputWord() const { return get<int32_t, 648>(); }
    void setOfflineOutputWord(int32_t v) { set<int32_t, 648>(v); }
    // +652, word: USE mode word (positive = search by the path's own entry);
    // +654, word: USE name switch.
    int16_t useMode() const { return get<int16_t, 652>(); }
    void setUseMode(int16_t v) { set<int16_t, 652>(v); }
    int16_t useNameSwitch() const { return get<int16_t, 654>(); }
    void setUseNameSwitch(int16_t v) { set<int16_t, 654>(v); }
    // +656, int32: viewer-output setting; +660, int32: file-check level.
    int32_t viewerOutput() const { return get<int32_t, 656>(); }
    void setViewerOutput(int32_t v) { set<int32_t, 656>(v); }
    int32_t fileCheckLevel() const { return get<int32_t, 660>(); }
    void setFileCheckLevel(int32_t v) { set<int32_t, 660>(v); }

    // Run state of the output side, beyond the saved prefix.
    // +792, int32: effective terminal width (written by the format set-up).
    int32_t terminalWidth() const { return get<int32_t, 792>(); }
    void setTerminalWidth(int32_t v) { set<int32_t, 792>(v); }
    // +796, int32: formatted-write width word.
    int32_t formattedWriteWidth() const { return get<int32_t, 796>(); }
    void setFormattedWriteWidth(int32_t v) { set<int32_t, 796>(v); }
    // +800, int32: OFFLINE state (0 none, 1 printer output asked, 2 printer
    // opened or sent to a disk file).
    int32_t offlineState() const { return get<int32_t, 800>(); }
    void setOfflineState(int32_t v) { set<int32_t, 800>(v); }
    // +804, int32: working copy of the screen output setting.
    int32_t screenOutputCopy() const { return get<int32_t, 804>(); }
    void setScreenOutputCopy(int32_t v) { set<int32_t, 804>(v); }
    // +808, 4 characters: the gap piece of the format set-up.
    std::string_view gapPiece() const { return text<808, 4>(); }
    void setGapPiece(std::string_view v) { setText<808, 4>(v); }
    // +812, int32: the word the HOLD pass clears while it runs and restores.
    int32_t holdPassWord() const { return get<int32_t, 812>(); }
    void setHoldPassWord(int32_t v) { set<int32_t, 812>(v); }
};

}  // namespace zolva::engine
