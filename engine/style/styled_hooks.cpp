// The styled writers while the style page block is inactive: the plain
// engine's lines, or nothing where the plain pass does the work itself.
#include "engine/style/styled_hooks.h"

#include <algorithm>

#include "engine/blocks/pagcnt.h"
#include "engine/blocks/sspageblock.h"
#include "engine/table/library_frame.h"
#include "platform/engine/report_output.h"
#include "platform/engine/row_format.h"

namespace zolva::engine::style {

using table::ENGSLOTS;

bool ssStyled() { return blockOf<SSPAGEBLOCK>(ENGSLOTS).active() != 0; }
int32_t ssPass() { return blockOf<SSPAGEBLOCK>(ENGSLOTS).pass(); }

void ssTabPrint() {}

FormatResult ZVVB(std::span<const FormatValue> values, std::span<char> line, std::string_view format, int16_t,
                  int16_t, int32_t) {
  return rtFormat(format, values, line);
}

FormatResult ZVVB(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format, int16_t,
                  int16_t, int32_t) {
  return rtFormatRow(format, locators, line);
}

FormatResult ssPlaceValues(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format,
                           int16_t firstColumn, int16_t columnBase, int32_t elementCode) {
  return ZVVB(locators, line, format, firstColumn, columnBase, elementCode);
}

FormatResult ssLineCells(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format,
                         int16_t firstColumn, int16_t columnBase, int32_t elementCode) {
  return ZVVB(locators, line, format, firstColumn, columnBase, elementCode);
}

void ssSetLineStyle(std::string_view, int32_t) {}

void SSTBPN(int32_t length, std::string_view line, int32_t kind) { TABPAN(length, line, kind); }
void SSHDPN(int32_t length, std::string_view line, int32_t kind) { HEDPAN(length, line, kind); }

int32_t ssPanelSplit(int32_t, std::string_view, int32_t) { return 0; }
void ssWritePending() {}
void ssKeepLines(int32_t) {}

void ssBlankLine() { TABPAN(2, "  ", 0); }
void ssSkipLine() { TABPAN(2, "  ", 0); }
void ssDashLine(int32_t width, std::span<char> buffer) {
  // "  " and n dashes; the line handed on is n less the panel offset long.
  const auto n = static_cast<size_t>(std::max(width, 0));
  const size_t filled = std::min(buffer.size(), n + 2);
  std::fill_n(buffer.begin(), std::min<size_t>(filled, 2), ' ');
  if (filled > 2) std::fill(buffer.begin() + 2, buffer.begin() + static_cast<ptrdiff_t>(filled), '-');
  const int32_t length =
      std::min(static_cast<int32_t>(n) - blockOf<PAGCNT>(ENGSLOTS).panelOffset(), static_cast<int32_t>(filled));
  TABPAN(std::max(length, 0), std::string_view(buffer.data(), filled), 0);
  PAGCNT pagcnt = blockOf<PAGCNT>(ENGSLOTS);
  pagcnt.setLinesOnPage(pagcnt.linesOnPage() + 1);
}

void ssStartPage() {}
void ssEndPage() { TABPAG(); }

void sscblk(int32_t) { ssBlankLine(); }

void ssTotalLine(std::string_view, std::span<const ValueLocator>, std::span<char>, std::string_view, int32_t&,
                 int16_t, int32_t) {}
void ssStarLabelLine(int16_t, std::string_view, std::string_view, std::span<char>, int32_t) {}

void ssUnderlineRule() {}
void ssTitleRule() {}
void ssColumnTitles() {}
void ssAcrossTitle(std::string_view) {}
void ssAcrossValue(int32_t, std::string_view, int32_t) {}
void ssAcrossHeadLine() {}
void ssClearCellMarks(std::span<ValueLocator>, int16_t) {}
void ssFitSubhead() {}
void ssEmptyHook() {}
void ssEndHeading() {}

void rawOutput(int32_t, std::string_view, int32_t) {}
void pageBottom() {}

}  // namespace zolva::engine::style
