// The styled column layout of real requests over the sample masters: the request runs through
// parse, format set-up, sort and retrieval with a style sheet and the test driver; in place of
// the print pass the column set-up and the style application run, and the layout is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../table/request_fixture.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/driver_table.h"
#include "engine/style/style_tree.h"
#include "engine/style/styled_records.h"
#include "engine/table/entry_points.h"
#include "engine/table/phases.h"
#include "engine/table/request_driver.h"
#include "platform/engine/define_files.h"
#include "platform/engine/record_reader.h"
#include "platform/engine/work_file.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

// What the layout step is given and what it keeps.
struct LayoutRun {
  int32_t pageWidth = 1000;
  int16_t repeatCols = 0;
  std::map<int16_t, int16_t> measured;  // widths of squeezed columns from a measuring pass
  bool active = false;
  int16_t setUp = -1;
  int16_t applied = -1;
  std::vector<SSCOLUMN> columns;
  std::vector<ColDesc> descs;
  std::vector<int16_t> order;  // records in display order
  std::vector<std::vector<int16_t>> panels;
  std::vector<SSNODE> nodes;  // the tree after the set-up, in pre-order
};
LayoutRun run;

void keepNodes(const SSNODE& node) {
  run.nodes.push_back(node);
  for (StyleLink c = node.firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling) keepNodes(*styleRecord<SSNODE>(c));
}

void layOut() {
  auto page = blockOf<SSPAGEBLOCK>(table::ENGSLOTS);
  run.active = page.active() != 0;
  if (!run.active) return;
  page.setPageWidth(run.pageWidth);
  page.setRepeatCols(run.repeatCols);
  run.setUp = ssSetUpColumns();
  if (run.setUp == 0) {
    for (const auto& [n, width] : run.measured) ssColumn(n)->width = width;
    run.applied = ssApplyStyles();
  }
  for (int16_t n = 1; n <= page.columns(); ++n) run.columns.push_back(*ssColumn(n));
  for (int16_t i = 0; i < page.descCount(); ++i) run.descs.push_back(*ssColDesc(i));
  run.order.assign(static_cast<size_t>(page.columns()), 0);
  for (int16_t n = 1; n <= page.columns(); ++n) run.order[static_cast<size_t>(ssColumn(n)->displayIndex)] = n;
  for (int32_t p = 0; run.applied == 0 && p < page.panelCount(); ++p) {
    std::vector<int16_t> in;
    for (int16_t n = 1; n <= page.columns(); ++n)
      if (testBit(std::as_bytes(std::span(ssPanel(p)->columns)), n)) in.push_back(n);
    run.panels.push_back(in);
  }
  if (const SSNODE* root = styleRecord<SSNODE>(page.root()); root != nullptr) keepNodes(*root);
}

void endFiles() {
  endRequestFiles();
  endRequestWorkFile();
  releaseFileDefinitions();
}

constexpr table::DriverPhases kPhases{
    .REQCTL = REQCTL,
    .FORSET = FORSET,
    .SETSRT = SETSRT,
    .GOSORT = GOSORT,
    .DMINIT = DMINIT,
    .TABPRT = layOut,
    .TABACT = TABACT,
    .ssSavePageSetup = table::ssSavePageSetup,
    .ssSelectStyledMode = table::ssSelectStyledMode,
    .ssRestorePageSetup = table::ssRestorePageSetup,
    .releasePartSymbols = table::releasePartSymbols,
    .messageBox = table::showMessageBox,
    .endRequestFiles = endFiles,
};

class RequestLayoutTest : public engine::testing::RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    saved_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("zolva-layout-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    ssRegisterDriver(kDriverPostScript, &testDriver());
    page().setDefaultKindNoLen(kDriverPostScript);
    page().setDefaultKindLen(kDriverPostScript);
    live_ = ssLiveBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(ssLiveBlocks(), live_) << "blocks of the checked heap left live";
    page().setDefaultKindNoLen(0);
    page().setDefaultKindLen(0);
    ssRegisterDriver(kDriverPostScript, nullptr);
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
    RequestFixture::TearDown();
  }
  static SSPAGEBLOCK page() { return blockOf<SSPAGEBLOCK>(table::ENGSLOTS); }

  // Runs the request lines (TABLE FILE ... without END) with the sheet, laid out as given.
  const LayoutRun& layOutRequest(std::vector<std::string> lines, const std::string& sheet, LayoutRun given = {}) {
    if (sheet.find('$') != std::string::npos) std::ofstream("LAYOUT.STY", std::ios::binary) << sheet;
    lines.push_back("ON TABLE SET STYLESHEET " + std::string(sheet.find('$') != std::string::npos ? "LAYOUT" : sheet));
    lines.push_back("END");
    run = std::move(given);
    prepare(std::move(lines));
    table::DriverState state;
    table::runTableRequest(table::ENGSLOTS, kPhases, state);
    EXPECT_TRUE(run.active) << terminalText();
    return run;
  }

  std::filesystem::path saved_, dir_;
  int32_t live_ = 0;
};

// The record of the column whose field is the named one.
[[maybe_unused]] int16_t recordOf(const LayoutRun& r, std::string_view field) {
  const int32_t f = rtFieldLookup(field, 1, 0);
  for (size_t i = 0; i < r.columns.size(); ++i)
    if (r.columns[i].fieldKey == f) return static_cast<int16_t>(i + 1);
  return -1;
}

TEST_F(RequestLayoutTest, Dump) {
  const LayoutRun& r = layOutRequest({"TABLE FILE SALES", "SUM UNITS NOPRINT RETURNS UNIT_PRICE BY REGION NOPRINT BY CATEGORY"}, "SALES");
  for (const auto& d : r.descs) std::printf("desc kind %d value %d value2 %d column %d number %d\n", d.kind, d.value, d.value2, d.column, d.number);
  for (const auto& c : r.columns) std::printf("col field %d key %d flags %x width %d x %d pn %d c %d a %d gap %d\n", c.field, c.fieldKey, c.flags, c.width, c.x, c.printNumber, c.allCount, c.acrossCount, c.rightGap);
  std::printf("setup %d applied %d\n", r.setUp, r.applied);
  std::printf("%s\n", terminalText().c_str());
}

}  // namespace
}  // namespace zolva::engine::style::testing
