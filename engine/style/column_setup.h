// The styled column set-up: the column descriptor table of the request, the resolution of the
// sheet's column references, the column attributes, the WHEN conditions of an engine run, and
// the application of the styles to the column layout.
#pragma once

#include <cstdint>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// Kinds of a ColDesc entry.
inline constexpr int16_t kDescSortObject = 2;
inline constexpr int16_t kDescColumn = 3;
// A column reference that names nothing.
inline constexpr int16_t kNoColumn = -2;

// ssBuildColDescs: the ColDesc table in request order (per verb level its sort objects, then
// its columns) with the counters of the column records; styledPass set: the pass that lays
// the columns out (a LIST counter alone in the first level then raises every BY selector).
void ssBuildColDescs(bool styledPass);

// ssReplicateAcross: with ACROSS levels, one column record per ACROSS value (and the row-total
// group): the columns of the first value copied with their ACROSS numbers.
void ssReplicateAcross();

// ssHoldLinesPerGroup: true when every row of the report takes several lines (OVER).
bool ssHoldLinesPerGroup();

// ssAcrossFromFields: with HOLD lines per group, the ACROSS records rebuilt from the request's
// columns: line group after line group, every ACROSS value's copy of a group beside the others.
void ssAcrossFromFields();

// ssPhysicalColumns: with HOLD lines per group and ACROSS levels, the column selectors of the
// tree (and the ColDesc entries) renumbered from value-by-value to the records' order.
void ssPhysicalColumns();

// ssColumnFromDesc: the 1-based column record a reference names, kNoColumn when none.
int16_t ssColumnFromDesc(const SSCOLREF& ref);

// ssResolveOperand: a WHEN operand resolved against the ColDesc table: item, type and length
// set, or false when it names no column of the report.
bool ssResolveOperand(SSOPERAND& operand);

// ssResolveNodeColumns: every COLUMN selector of the tree below 10001 becomes the column index
// it names (a node whose reference names nothing can no longer match).
void ssResolveNodeColumns(SSNODE& node);

// ssColumnAttributes: gaps, POSITION, SQUEEZE and SEQUENCE of the columns' nodes; 0 or 3220.
int16_t ssColumnAttributes();

// ssTitleWidths: every title piece measured in the column's TITLE node raises the column's
// minWidth and width.
void ssTitleWidths();

// ssDefaultGap: two "W" in the DATA node of column record n (from 1).
int16_t ssDefaultGap(int16_t n);

// ssColumnOfField: the first column whose flags hold a bit of the mask and whose field key is
// the field; kNoColumn when none.
int16_t ssColumnOfField(int16_t flagMask, int16_t field);

// ssAcrossGroups: the column groups of the innermost level (group-end bits of HOLDBLK).
void ssAcrossGroups();

// The level heights of the page block: two words per sort level 0 ... 32, the heights of the
// level's sub-heading and of its sub-footing lines.
inline constexpr int32_t kLevelHeightLevels = 33;

// ssLevelHeights: the TABFOOTING height, the sub-total heights and the level heights.
void ssLevelHeights();

// ssSetUpColumns: the set-up before the styled passes, in order: ColDesc table, references,
// attributes, heights, title widths, SEQUENCE order, groups. 0 or the message number (3220).
int16_t ssSetUpColumns();

// ssApplyStyles: widths, positions and panels of the finished layout; 0, 3211 or 3212.
int16_t ssApplyStyles();

// ssEntryOfColumn: the ColDesc entry (from 0) of column record n (from 1); -1 when none.
int16_t ssEntryOfColumn(int16_t n);

// ssConditionsHold: 1 when every condition of the chain holds for the current row (the value
// locators of ROWVAL), item being the ColDesc entry of the column being styled.
int16_t ssConditionsHold(int16_t item, StyleLink chain);

}  // namespace zolva::engine::style
