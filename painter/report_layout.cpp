// The canvas's layout pass: the sample shape of the report as numbered lines (titles, repeated
// body lines per sort level, totals), their heights, the drawn parts of every item with the
// ACROSS heading cells and their copies, the page panels and the size of the canvas window.
#include "painter/report_wnd.h"

#include <QApplication>
#include <QScreen>

#include <algorithm>
#include <map>

#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/text_items.h"

namespace zolva::painter {

namespace {

// Titles are told from columns by their C++ type rather than by GetItemType.
bool IsTitle(const CReportItem* item)
{
    return dynamic_cast<const CColumnTitleItem*>(item) != nullptr;
}

// The column a record of a column or of its title places.
CColumnItem* ColumnOf(CReportItem* item)
{
    // A title answers with its own column, so both share one x range in LayoutReport and one entry
    // in BreakPanels. An item that is neither gives null, which callers must allow for.
    if (auto* title = dynamic_cast<CColumnTitleItem*>(item))
        return title->column();
    return dynamic_cast<CColumnItem*>(item);
}

bool IsBreakOwner(const CReportItem* item)
{
    // These are the kinds that LayoutReport remembers as the current break item, so that the total
    // values on the lines after it can be held by it.
    const int type = item->GetItemType();
    return type == kind::kSubtotal || type == kind::kSubhead || type == kind::kSubfoot || type == kind::kColumnTotal;
}

}  // namespace

// ---- panels

int CReportWnd::PanelMarginX() const
{
    // An eighth of an inch of screen, for example 12 pixels at 96 dpi, and at least one pixel.
    return std::max(1, dc_.screenDpi() / 8);
}

int CReportWnd::PanelMarginY() const
{
    return std::max(1, dc_.screenDpi() / 8);
}

int CReportWnd::PrintableWidth() const
{
    // This is the width of report that one panel takes, and the step by which report x is cut into
    // panels. ToCanvasRect, LayoutReport and BreakPanels divide by it, so it must not fall below
    // 1.
    const int width = boundaries ? panelWidth_ : panelWidth_ - leftMargin_ - rightMargin_;
    return std::max(1, width);
}

QRect CReportWnd::PanelOuterRect(int panel) const
{
    const int w = PrintableWidth();
    const int mx = PanelMarginX();
    // Panels are numbered from 1. A panel takes its printable width plus a gap on both sides, and
    // one margin separates neighbours. SetContentSize in LayoutReport uses the same sum, so both
    // must change together.
    const int left = (w + mx + 2 * kPanelGap) * (panel - 1) + mx;
    // The panel reaches down to the window's bottom when the report is shorter than the window.
    const int bottom = std::max(height(), reportHeight_) - PanelMarginY();
    // QRect built from two points includes both corners, hence the -1 on the right and bottom.
    return QRect(QPoint(left, PanelMarginY()), QPoint(left + w + 2 * kPanelGap - 1, bottom - 1));
}

QRect CReportWnd::PanelInnerRect(int panel) const
{
    QRect inner = PanelOuterRect(panel).adjusted(kPanelGap, 0, -kPanelGap, 0);
    if (boundaries)
        inner.adjust(leftMargin_, 0, -rightMargin_, 0);
    return inner;
}

QPoint CReportWnd::PanelOrigin(int panel) const
{
    // The result is the offset to add to a report point to get its canvas point on this panel.
    // With w as the printable width, report x = w lands on the inner left edge of panel 2. The y
    // offset is 0 because LayoutReport already starts its lines one margin down.
    const QRect inner = PanelInnerRect(panel);
    return QPoint(inner.left() - (panel - 1) * PrintableWidth(), 0);
}

bool CReportWnd::ToReportPoint(QPoint canvasPoint, QPoint& reportPoint, int* panel) const
{
    // A point in a margin or gap belongs to no panel. The method then returns false and leaves
    // reportPoint and panel untouched.
    for (int n = 1; n <= panelCount_; ++n) {
        if (PanelInnerRect(n).contains(canvasPoint)) {
            reportPoint = canvasPoint - PanelOrigin(n);
            if (panel != nullptr)
                *panel = n;
            return true;
        }
    }
    return false;
}

QRect CReportWnd::ToCanvasRect(const QRect& reportRect) const
{
    const int w = PrintableWidth();
    // The left edge alone picks the panel, so a rectangle running over a panel's end is still
    // mapped as one piece. The inner max keeps the upper bound of clamp from dropping below its
    // lower one while there are no panels.
    const int panel = std::clamp(reportRect.left() / w + 1, 1, std::max(1, panelCount_));
    return reportRect.translated(PanelOrigin(panel));
}

// ---- the parts index

std::vector<CItemPart*> CReportWnd::PartsIn(const QRect& r) const
{
    std::vector<CItemPart*> found;
    // This relies on the order and the column ranges made by IndexParts, which must run again
    // after parts are added or moved sideways. A column here is a run of parts with the same left
    // edge, not a report column.
    for (const PartColumn& column : partColumns_) {
        // The right edge is exclusive and is the greatest of the run, so a run that passes this
        // test may still hold narrower parts that miss r. They are tested one by one below.
        if (column.right <= r.left() || column.left > r.right())
            continue;
        for (size_t i = column.first; i < parts_.size() && parts_[i]->rect.left() == column.left; ++i) {
            CItemPart* part = parts_[i].get();
            // Within a run the tops ascend, so the first part below r ends the search of that run.
            if (part->rect.top() > r.bottom())
                break;
            // A rule is one pixel high, so it is also tested with one more row below it, the same
            // allowance that RebuildRegions gives it.
            if (part->rect.intersects(r) || (part->rect.height() <= 1 && part->rect.adjusted(0, 0, 0, 1).intersects(r)))
                found.push_back(part);
        }
    }
    return found;
}

CItemPart* CReportWnd::PartAt(QPoint reportPoint) const
{
    // PartsIn also offers a rule for the row beneath it, so the exact contains test decides. Where
    // parts overlap, the leftmost run wins, and within it the topmost part.
    for (CItemPart* part : PartsIn(QRect(reportPoint, QSize(1, 1))))
        if (part->rect.contains(reportPoint) && part->Holder() != nullptr)
            return part;
    return nullptr;
}

void CReportWnd::IndexParts()
{
    // Sorting moves the owning pointers and not the parts themselves, so the raw pointers in the
    // items' lists stay valid. Parts with the same corner keep the order in which they were added.
    std::stable_sort(parts_.begin(), parts_.end(), [](const auto& a, const auto& b) {
        if (a->rect.left() != b->rect.left())
            return a->rect.left() < b->rect.left();
        return a->rect.top() < b->rect.top();
    });
    // For example, parts with left edges 0, 0 and 50 give two runs, the first starting at index 0
    // and the second at index 2. The right edge of a run grows to that of its widest part.
    partColumns_.clear();
    for (size_t i = 0; i < parts_.size(); ++i) {
        const QRect& r = parts_[i]->rect;
        if (partColumns_.empty() || partColumns_.back().left != r.left())
            partColumns_.push_back({r.left(), r.left() + r.width(), i});
        else
            partColumns_.back().right = std::max(partColumns_.back().right, r.left() + r.width());
    }
}

void CReportWnd::ClearParts()
{
    // The items keep raw pointers to the parts, so their lists must be emptied before parts_
    // releases them. This goes through the parts to find the items, which therefore must still
    // exist.
    const auto reset = [](CReportItem* item) {
        if (item != nullptr) {
            item->parts().clear();
            item->region() = QRegion();
        }
    };
    for (const auto& part : parts_) {
        reset(part->owner);
        reset(part->holder);
    }
    parts_.clear();
    partColumns_.clear();
    unionRegion_ = QRegion();
    unionBuilt_ = false;
}

namespace {

// The union of many rectangles, halves first: adding them one by one costs the square.
QRegion UniteAll(const std::vector<QRect>& rects, size_t from, size_t to)
{
    // A range of one rectangle ends the recursion. The empty range must be caught as well, since
    // halving it would give the same empty range again without end.
    if (to - from == 1)
        return QRegion(rects[from]);
    if (to == from)
        return {};
    const size_t middle = from + (to - from) / 2;
    return UniteAll(rects, from, middle).united(UniteAll(rects, middle, to));
}

}  // namespace

void CReportWnd::RebuildRegions()
{
    // Must run after the last change to the parts' rectangles, since both the items' regions and
    // the cached union are derived from them.
    unionRegion_ = QRegion();
    unionBuilt_ = false;
    std::map<CReportItem*, std::vector<QRect>> rects;
    for (const auto& part : parts_) {
        // Drawer and holder are both cleared, since an item that only draws for another gets no
        // region of its own below. A column's value on a subtotal line, for instance, counts
        // towards the subtotal's region.
        for (CReportItem* item : {part->owner, part->holder})
            if (item != nullptr)
                item->region() = QRegion();
        if (CReportItem* holder = part->Holder())
            // Regions are kept in report coordinates, as the items draw in them.
            rects[holder].push_back(part->rect.adjusted(0, 0, 0, part->rect.height() <= 1 ? 1 : 0));
    }
    for (auto& [item, list] : rects)
        item->region() = UniteAll(list, 0, list.size());
}

const QRegion& CReportWnd::UnionRegion() const
{
    // The union is built on the first request after a layout and kept until ClearParts or
    // RebuildRegions drops it, so layouts that nobody asks about do not pay for it.
    if (!unionBuilt_) {
        std::vector<QRect> all;
        all.reserve(parts_.size());
        for (const auto& part : parts_)
            if (part->Holder() != nullptr)
                all.push_back(part->rect.adjusted(0, 0, 0, part->rect.height() <= 1 ? 1 : 0));
        unionRegion_ = UniteAll(all, 0, all.size());
        unionBuilt_ = true;
    }
    return unionRegion_;
}

CItemPart* CReportWnd::AddPart(CReportItem* drawer, CReportItem* holder, int kind, const QRect& rect, int lineHeight,
                               int copyCount)
{
    auto part = std::make_unique<CItemPart>();
    part->owner = drawer;
    // A part whose drawer also holds it stores no holder, so passing null or the drawer itself
    // gives the same part.
    part->holder = holder != drawer ? holder : nullptr;
    part->captionIndex = kind;
    part->rect = rect;
    part->lineHeight = lineHeight;
    part->copyCount = copyCount;
    // Kinds from 0 up are sample rows and double as the repetition number. The negative kinds,
    // such as rules and total rows, count as repetition 0.
    part->repetition = kind >= 0 ? kind : 0;
    CItemPart* raw = part.get();
    // The part is listed with its holder, not its drawer, and the list is kept by top and then by
    // left. The vector in parts_ is the owner, and the list has only a raw pointer.
    auto& list = raw->Holder()->parts();
    const auto at = std::upper_bound(list.begin(), list.end(), raw, [](const CItemPart* a, const CItemPart* b) {
        return a->rect.top() != b->rect.top() ? a->rect.top() < b->rect.top() : a->rect.left() < b->rect.left();
    });
    list.insert(at, raw);
    parts_.push_back(std::move(part));
    return raw;
}

// ---- line records

void CReportWnd::AddLine(int line, int lineKind, CReportItem* item)
{
    // A record without an item sorts as column number 0.
    const int number = item != nullptr ? item->GetColumnNumber() : 0;
    // Records are kept by line and then by column number, and equal ones stay in order of arrival.
    // Sorted insertion is needed because AddBodyLines puts a BY value on a line further down
    // before it adds the inner subheads above it.
    const auto at = std::upper_bound(lines_.begin(), lines_.end(), std::make_pair(line, number),
                                     [](const std::pair<int, int>& key, const LineRecord& record) {
                                         if (key.first != record.line)
                                             return key.first < record.line;
                                         const int other = record.item != nullptr ? record.item->GetColumnNumber() : 0;
                                         return key.second < other;
                                     });
    lines_.insert(at, LineRecord{line, lineKind, item});
}

int CReportWnd::LeadingAcrossCount() const
{
    return static_cast<int>(FirstAfterAcross());
}

bool CReportWnd::IsAcrossMember(const CReportItem& item) const
{
    // Members are the columns under the ACROSS headings, those of the same group as the leading
    // ACROSS columns. The group is the one stored by NumberColumns, so that must run first.
    if (LeadingAcrossCount() == 0)
        return false;
    const auto* column = dynamic_cast<const CColumnItem*>(&item);
    if (column == nullptr || column->IsAcross() || column->IsBy() || column->GetItemType() == kind::kFor)
        return false;
    return column->GetGroup() == acrossGroup_;
}

bool CReportWnd::HidesVerbTitles() const
{
    // One verb column under the ACROSS headings: the headings say what the values are.
    if (LeadingAcrossCount() == 0 || counts.verb != 1)
        return false;
    // The first verb column after the ACROSS columns decides: its title is hidden only when it
    // stands in the group of the ACROSS columns.
    for (size_t i = FirstAfterAcross(); i < defaultList_.size(); ++i)
        if (defaultList_[i]->IsVerbColumn())
            return defaultList_[i]->GetGroup() == defaultList_.front()->GetGroup();
    return false;
}

// ---- numbering

void CReportWnd::NumberColumns(bool full)
{
    // Sets the positions, slots and counts that the rest of the pass reads: acrossGroup_ serves
    // IsAcrossMember, and printShown_ serves AddBodyLines. Without the full flag the columns keep
    // their layout state and metrics and are only renumbered.
    const int across = LeadingAcrossCount();
    acrossGroup_ = across > 0 ? defaultList_.front()->GetGroup() : 7;
    lastGroup_ = defaultList_.empty() ? 0 : defaultList_.back()->GetGroup();
    int member = 490;
    for (size_t i = 0; i < defaultList_.size(); ++i) {
        CColumnItem* column = defaultList_[i];
        if (full) {
            column->ResetLayout();
            // Widths follow the captions and fonts as they are now.
            column->UpdateMetrics();
        }
        column->SetDisplayPosition(static_cast<int>(i));
        // Counted so that the first column after the ACROSS columns gets 1. With two ACROSS
        // columns the words run -1, 0, 1, 2 and so on.
        column->SetLayoutWord(static_cast<int>(i) - across + 1);
        if (IsAcrossMember(*column))
            column->SetLayoutSlot(member++);
    }
    // Within a line the records stand in the current order: custom placement moves columns.
    if (placementMode_ == 1) {
        const std::vector<CColumnItem*>& order = CurrentOrder();
        for (size_t i = 0; i < order.size(); ++i)
            order[i]->SetDisplayPosition(static_cast<int>(i));
    }
    // Columns outside the ACROSS group are numbered from 1, and their titles take the same slot.
    // The first member makes the count go on from 745, while members keep the slots from 490 given
    // above. For an ACROSS column, two members and one more column, the slots of the last three
    // are 490, 491 and 745.
    int number = 1;
    bool metMember = false;
    untotalledVerbs_ = 0;
    printShown_ = false;
    for (CColumnItem* column : defaultList_) {
        if (!IsAcrossMember(*column) && !column->IsAcross()) {
            column->SetLayoutSlot(number++);
            if (column->title() != nullptr)
                column->title()->SetLayoutSlot(column->layoutSlot());
        } else if (IsAcrossMember(*column) && !metMember) {
            metMember = true;
            number = 745;
        }
        if (auto* verb = dynamic_cast<CVerbColumnItem*>(column)) {
            if (!verb->showSubtotal())
                ++untotalledVerbs_;
            // Rows after the first show the row total only when a PRINT column is visible, so this
            // is settled before any lines are built.
            if (verb->GetItemType() == kind::kPrint && verb->IsVisible())
                printShown_ = true;
        }
    }
}

// ---- line building

void CReportWnd::PlaceTitles(int& line)
{
    // The line argument is the next free line number, here and in the other line builders, and is
    // left just past what was added. ACROSS columns take two lines apiece, the title and below it
    // the values, and the first hidden one ends the run.
    const size_t across = FirstAfterAcross();
    for (size_t i = 0; i < across; ++i) {
        CColumnItem* column = defaultList_[i];
        if (!column->IsVisible())
            break;
        AddLine(line++, 0, column->title());
        AddLine(line++, 0, column);
    }
    const bool hasAcross = across > 0;
    const bool hideVerbs = HidesVerbTitles();
    std::vector<CColumnItem*> block;
    int h = 0;
    for (size_t i = across; i < defaultList_.size(); ++i) {
        CColumnItem* column = defaultList_[i];
        if (!column->IsVisible() || column->title() == nullptr)
            continue;
        // Under ACROSS headings the row total has no title line here, since LayoutAcrossHeadings
        // adds it as one more cell beside the innermost values.
        if (hasAcross && column == rowTotal_.get())
            continue;
        if (hideVerbs && column->IsVerbColumn())
            continue;
        block.push_back(column);
        h = std::max(h, column->title()->lineCount());
    }
    if (!defaultList_.empty()) {
        for (int i = 0; i < h; ++i) {
            for (CColumnItem* column : block) {
                const int n = column->title()->lineCount();
                if (i < h - n)
                    AddLine(line, -7, column->title());
                else
                    AddLine(line, i - (h - n), column->title());
            }
            ++line;
        }
    }
    // Without ACROSS the titles have their own rules on a shared line. With ACROSS a single rule
    // of acrossTitle_ takes their place, and its width is known only at the end of LayoutReport.
    if (h > 0 && !hasAcross) {
        for (CColumnItem* column : block)
            if (column->title()->lineCount() > 0)
                AddLine(line, caption::kRule, column->title());
        ++line;
    }
    if (hasAcross) {
        AddLine(line, caption::kRule, acrossTitle_.get());
        acrossUnderlineLine_ = line;
        ++line;
    }
}

bool CReportWnd::AddBodyLines(size_t start, int& line)
{
    // Builds one sort level from start and calls itself for the next level inside the first BY
    // column it meets. The result tells whether a page break was placed, which also ends the
    // repetitions of the levels outside it.
    const int r = std::max<int>(1, repetitions_);
    const bool hasAcross = LeadingAcrossCount() > 0;
    bool pageBreak = false;
    // At least two passes are tried. With one repetition the second pass only adds a further
    // detail line for PRINT columns.
    for (int i = 0; i < std::max(r, 2) && !pageBreak; ++i) {
        const size_t before = lines_.size();
        bool onLine = false;
        for (size_t pos = start; pos < defaultList_.size(); ++pos) {
            CColumnItem* column = defaultList_[pos];
            if (hasAcross && column == rowTotal_.get())
                continue;
            auto* by = dynamic_cast<CByItem*>(column);
            int own = line;
            if (i < r) {
                if (by != nullptr) {
                    for (CSubheadItem* subhead : by->GetSubheadList())
                        AddLine(line++, i, subhead);
                    own = line;
                    for (size_t j = pos + 1; j < defaultList_.size(); ++j)
                        if (auto* inner = dynamic_cast<CByItem*>(defaultList_[j]))
                            own += static_cast<int>(inner->GetSubheadList().size());
                }
                bool gets = column->IsVisible();
                // A SUM column has one value per sort group, so it appears in the first repetition
                // only.
                if (i > 0 && column->GetItemType() == kind::kSum)
                    gets = false;
                if (i > 0 && column == rowTotal_.get() && !printShown_)
                    gets = false;
                if (gets) {
                    AddLine(own, i, column);
                    if (by == nullptr)
                        onLine = true;
                }
            } else {
                // The second pass of Repetitions 1: PRINT columns always show two detail lines.
                if (by != nullptr)
                    break;
                if (column->GetItemType() == kind::kPrint || (column == rowTotal_.get() && printShown_)) {
                    if (column->IsVisible()) {
                        AddLine(line, i, column);
                        onLine = true;
                    }
                }
                continue;
            }
            if (by == nullptr)
                continue;
            // The first BY column ends the walk of this repetition: the next sort level runs
            // inside it, then its break items follow.
            if (pos + 1 < defaultList_.size())
                pageBreak = AddBodyLines(pos + 1, line);
            // The inner level may have added nothing. Moving past own keeps the break items off
            // the BY value's line, and keeps the final line count above every record, which
            // LayoutReport needs to index its height vectors.
            line = std::max(line, own + 1);
            // The inner level has already stepped past its lines, so the step at the end of this
            // repetition must not add an empty one.
            onLine = false;
            for (CSubtotalItem* subtotal : by->GetSubtotalList())
                AddTotalLines(subtotal, i, line, true);
            for (CRecapItem* recap : by->GetRecapList())
                AddRecapLines(recap, line);
            for (CSubfootItem* subfoot : by->GetSubfootList())
                AddLine(line++, i, subfoot);
            // An underline or skipline the BY column does not have is null and takes no line.
            for (CReportItem* option :
                 {static_cast<CReportItem*>(by->underline()), static_cast<CReportItem*>(by->skipline())})
                if (option != nullptr)
                    AddLine(line++, i, option);
            if (by->pagebreak() != nullptr) {
                AddLine(line++, i, by->pagebreak());
                pageBreak = true;
            }
            break;
        }
        if (onLine)
            ++line;
        // A repetition without records ends the level early. A level of SUM columns alone stops
        // here on its second pass, whatever the number of repetitions.
        if (lines_.size() == before)
            break;
    }
    return pageBreak;
}

void CReportWnd::AddTotalLines(CReportItem* item, int repetition, int& line, bool subtotal)
{
    if (lines_.empty() || lines_.back().item == nullptr || lines_.back().item->GetItemType() != kind::kSubtotal)
        AddLine(line++, -6, item);
    AddLine(line++, repetition, item);
    const bool hasAcross = LeadingAcrossCount() > 0;
    for (CColumnItem* column : defaultList_) {
        auto* verb = dynamic_cast<CVerbColumnItem*>(column);
        // A verb column decides for itself whether it shows a total. The row total joins in only
        // without ACROSS, because with it LayoutAcrossHeadings makes the row total's cells from
        // copies of the values.
        const bool totals = verb != nullptr ? verb->ShowsNumericSubtotal() : (column == rowTotal_.get() && !hasAcross);
        if (totals && column->IsVisible())
            AddLine(line, subtotal ? caption::kSubtotalRow : caption::kTotalRow, column);
    }
    ++line;
    AddLine(line++, -6, item);
}

void CReportWnd::AddRecapLines(CReportItem* item, int& line)
{
    // Consecutive recaps share the spacer between them, as subtotals do, but a recap has no line
    // of column values.
    if (lines_.empty() || lines_.back().item == nullptr || lines_.back().item->GetItemType() != kind::kRecap)
        AddLine(line++, -6, item);
    AddLine(line++, 0, item);
    AddLine(line++, -6, item);
}

// ---- the pass

int CReportWnd::TextLinesHeight(CReportItem& item)
{
    // The count is the larger of the highest line number among the elements and the lines in the
    // text itself, so "a\nb" gives at least 2. Other items count as one line.
    int lines = 1;
    if (auto* text = dynamic_cast<CTextLinesItem*>(&item)) {
        for (int i = 0; i < text->elements().GetCount(); ++i)
            lines = std::max(lines, static_cast<int>(text->elements().Item(i)->GetLine()));
        lines = std::max(lines, static_cast<int>(text->text().count(QLatin1Char('\n'))) + 1);
        // An open editor's content may already be taller than its lines.
        const int editing = text->EditorContentHeight();
        // A negative content height means there is no editor to allow for, and the line count
        // alone decides.
        if (editing >= 0)
            return std::max(lines * item.GetLineHeight(), editing) + 2 * kEditorInset + 2;
    }
    return lines * item.GetLineHeight() + 2 * kEditorInset + 2;
}

void CReportWnd::PlaceItemEditors()
{
    // Runs once the parts are final, because the editors are placed from the parts' rectangles.
    for (const auto& part : parts_) {
        auto* text = dynamic_cast<CTextLinesItem*>(part->owner);
        if (text == nullptr)
            continue;
        // A selection changed while the layout was pending leaves no editor on an item it left.
        if (text->HasOpenEditor() && text != current_ &&
            std::find(selected_.begin(), selected_.end(), text) == selected_.end()) {
            text->CloseEditor();
            continue;
        }
        if (!text->WantsEditorOn(*part))
            continue;
        // The rectangle is settled before the editor is placed on the part.
        text->GetEditorRect(*part);
        text->PlaceEditor(*part);
    }
}

void CReportWnd::LayoutReport(int form)
{
    // Form 0 is the full pass. With another value the columns are renumbered and the existing
    // parts stay as they are.
    NumberColumns(form == 0);
    if (form != 0)
        return;
    ++layoutCount_;
    dc_.SetZoom(zoomNum_, zoomDen_);
    // The old parts go before new ones are made, since AddPart inserts into the items' lists,
    // which would otherwise still hold the previous layout.
    ClearParts();
    lines_.clear();
    for (CReportItem* item : {static_cast<CReportItem*>(pageHead_.get()), static_cast<CReportItem*>(pageFoot_.get()),
                              static_cast<CReportItem*>(rowTotal_.get()), static_cast<CReportItem*>(columnTotal_.get()),
                              static_cast<CReportItem*>(acrossTitle_.get())})
        if (item != nullptr) {
            item->ResetLayout();
            item->UpdateMetrics();
        }

    // Line numbers are handed out from top to bottom: page heading, titles, body, grand total,
    // page footing. No geometry is set yet, because the heights depend on everything that ends up
    // on a line.
    int line = 0;
    AddLine(line++, 0, pageHead_.get());
    PlaceTitles(line);
    AddBodyLines(FirstAfterAcross(), line);
    // Automatic totals show the grand total only where the report prints one.
    if (columnTotalMode_ == 0 || (columnTotalMode_ == 1 && grandTotal_))
        AddTotalLines(columnTotal_.get(), 0, line, false);
    AddLine(line++, 0, pageFoot_.get());

    // Line heights: the greatest extents above and below the baseline of the items on a line.
    const int lineCount = line;
    // An upper extent of -1 marks a line on which nothing was measured. Ascent and descent are
    // collected apart so that items of different fonts share a baseline: 12 above and 3 below
    // beside 10 above and 6 below make a line of 18, not 16.
    std::vector<int> upper(static_cast<size_t>(lineCount), -1), lower(static_cast<size_t>(lineCount), 0);
    for (const LineRecord& record : lines_) {
        if (record.kind == -6 || record.kind == -7 || record.kind == -8 || record.kind == -1 || record.item == nullptr)
            continue;
        auto& up = upper[static_cast<size_t>(record.line)];
        auto& down = lower[static_cast<size_t>(record.line)];
        if (record.kind == caption::kRule) {
            up = std::max(up, 1);
        } else if (record.item->IsTextLines()) {
            up = std::max(up, TextLinesHeight(*record.item));
        } else {
            up = std::max(up, record.item->GetAscent());
            down = std::max(down, record.item->GetLineHeight() - record.item->GetAscent());
        }
    }
    std::vector<int> heights(static_cast<size_t>(lineCount), 0);
    for (int i = 0; i < lineCount; ++i)
        if (upper[static_cast<size_t>(i)] >= 0)
            heights[static_cast<size_t>(i)] = upper[static_cast<size_t>(i)] + lower[static_cast<size_t>(i)];
    // Lines without measured items take the mean of the line above and the next measured line
    // below, such as 18 between 16 and 20. Going downwards means the line above is already filled
    // in, even in a run of such lines.
    for (int i = 0; i < lineCount; ++i) {
        if (upper[static_cast<size_t>(i)] >= 0)
            continue;
        const int before = i > 0 ? heights[static_cast<size_t>(i - 1)] : 0;
        int after = -1;
        for (int j = i + 1; j < lineCount && after < 0; ++j)
            if (upper[static_cast<size_t>(j)] >= 0)
                after = heights[static_cast<size_t>(j)];
        heights[static_cast<size_t>(i)] = after >= 0 ? (before + after) / 2 : before;
    }

    // Parts: a running top, an x cursor per line, the columns' x ranges.
    const int my = PanelMarginY();
    const int w = PrintableWidth();
    std::map<const CReportItem*, std::pair<int, int>> ranges;
    std::map<const CReportItem*, std::pair<int, int>> acrossLines;  // ACROSS title or value item: top, bottom
    QRect valueArea;
    int byRight = -1;
    int top = 0, x = 0, current = -1;
    int bottom = 0;
    CReportItem* breakOwner = nullptr;
    reportHeight_ = 0;
    reportWidth_ = 0;
    const bool hasAcross = LeadingAcrossCount() > 0;
    for (const LineRecord& record : lines_) {
        if (record.line != current) {
            // The report's lines start at the panels' top edge, my below the canvas's.
            top = current < 0 ? my : bottom;
            // Line numbers without a record still take up their height.
            for (int skipped = current + 1; skipped < record.line; ++skipped)
                top += heights[static_cast<size_t>(skipped)];
            current = record.line;
            bottom = top + heights[static_cast<size_t>(record.line)];
            x = 0;
        }
        CReportItem* item = record.item;
        if (item == nullptr)
            continue;
        // The x position of ACROSS titles and values depends on the value area, which is complete
        // only after this loop, so just their vertical extent is kept for LayoutAcrossHeadings.
        if (item->IsAcross()) {
            acrossLines[item] = {top, bottom};
            continue;
        }
        // Records come in line order, so the label of a subtotal or column total is met before the
        // line of its values.
        if (IsBreakOwner(item))
            breakOwner = item;
        CColumnItem* column = item->IsColumn() ? ColumnOf(item) : nullptr;
        std::pair<int, int> range;
        if (column != nullptr) {
            // The first record of a column or its title fixes the column's x range, and later
            // lines reuse it, which keeps the columns aligned even where a line leaves some out.
            // With widths 50 and 70 the ranges are 0 to 50 and 50 to 120.
            auto found = ranges.find(column);
            if (found == ranges.end())
                found = ranges.emplace(column, std::make_pair(x, x + column->GetWidth())).first;
            range = found->second;
        } else {
            range = {x, x + item->GetWidth()};
        }
        x = range.second;
        // Kinds without a part still moved the x cursor and reserved the range above, so this
        // check must stay below both.
        if (record.kind == -6 || record.kind == -7 || record.kind == -8 || record.kind == -1)
            continue;
        // A part stops 4 pixels short of its range to leave space before the next column. A range
        // of 0 to 50 gives pixels 0 to 45.
        QRect rect(QPoint(range.first, top), QPoint(std::max(range.first, range.second - 4) - 1, bottom - 1));
        if (record.kind == caption::kRule)
            rect.setBottom(top);
        if (item->IsTextLines() && reportVGrid_ != 0)
            rect.adjust(kGridInset, 0, -kGridInset, 0);
        // Values on a total line are drawn by their columns but held by the break item, so they
        // count towards its parts and region and not the column's.
        CReportItem* holder = item;
        if ((record.kind == caption::kSubtotalRow || record.kind == caption::kTotalRow) && breakOwner != nullptr)
            holder = breakOwner;
        if (item == acrossTitle_.get()) {
            // Its underline part is made once the report width is known.
            acrossUnderlineTop_ = top;
            continue;
        }
        // The page footing is the last line, so the report's height is settled here. A short
        // report is stretched to ten margins and the footing moves down with it: with a margin of
        // 12 and a bottom of 70, the height goes from 84 to 120 and the footing moves by 36.
        if (item == pageFoot_.get()) {
            reportHeight_ = bottom + 2 + my;
            if (reportHeight_ < 10 * my) {
                rect.translate(0, 10 * my - reportHeight_);
                reportHeight_ = 10 * my;
            }
        }
        CItemPart* part = AddPart(item, holder, record.kind, rect, heights[static_cast<size_t>(record.line)], 0);
        reportWidth_ = std::max(reportWidth_, range.second);
        // Under ACROSS, two things are gathered for the headings: the right edge of the BY, FOR
        // and RANK columns, and the rectangle around the member verb columns' parts, with the 4
        // pixels of spacing put back.
        if (hasAcross && column != nullptr) {
            if (column->IsBy() || column->GetItemType() == kind::kFor || column->GetItemType() == kind::kRank)
                byRight = std::max(byRight, range.second);
            if (column->IsVerbColumn() && IsAcrossMember(*column) && record.kind != caption::kRule)
                valueArea = valueArea.isNull() ? part->rect.adjusted(0, 0, 4, 0)
                                               : valueArea.united(part->rect.adjusted(0, 0, 4, 0));
        }
    }
    if (hasAcross)
        LayoutAcrossHeadings(valueArea, byRight, acrossLines);

    lines_.clear();
    for (CColumnItem* column : defaultList_)
        column->ReleaseSpareWindows();
    pageHead_->ReleaseSpareWindows();
    pageFoot_->ReleaseSpareWindows();

    // Panels.
    int width = std::max(reportWidth_, 1);
    // Rounded up, so a width of 1300 on panels of 600 needs 3.
    panelCount_ = (w + width - 1) / w;
    if (panelCount_ > 1) {
        // Moving columns off the panel edges can widen the report, so width and count are taken
        // again.
        BreakPanels();
        width = std::max(reportWidth_, 1);
        panelCount_ = (w + width - 1) / w;
    }
    panelCount_ = std::max(panelCount_, 1);
    if (hasAcross && acrossTitle_ != nullptr)
        AddPart(acrossTitle_.get(), nullptr, caption::kRule, QRect(0, acrossUnderlineTop_, reportWidth_, 1), 1, 0);
    // The new parts were appended at the end and BreakPanels may have changed left edges, so the
    // index that PartsIn uses is built only now.
    IndexParts();
    const int mx = PanelMarginX();
    SetContentSize(QSize((w + 2 * kPanelGap + mx) * panelCount_ + mx, reportHeight_));
    PlaceItemEditors();
    RebuildRegions();
}

void CReportWnd::LayoutAcrossHeadings(QRect area, int byRight,
                                      const std::map<const CReportItem*, std::pair<int, int>>& lines)
{
    const int r = std::max<int>(1, repetitions_);
    const size_t levels = FirstAfterAcross();
    // With no member values to go by, a one-pixel area right of the sort columns gives the
    // headings a place to start. Otherwise the area is made to begin at the right edge of the sort
    // columns.
    if (area.isNull())
        area = QRect(std::max(0, byRight), 0, 1, 1);
    else if (byRight >= 0)
        area.setLeft(byRight);
    std::vector<int> cellWidth(levels, 0);
    // Widths are worked out from the innermost level outwards, since an outer cell spans r cells
    // of the next level. With r = 2, a value area of 80, and own widths of 60 inside and 100
    // outside, the cells are 80 and 160 wide.
    for (size_t k = levels; k-- > 0;) {
        const int own = defaultList_[k]->OwnWidth();
        cellWidth[k] = k + 1 == levels ? std::max(own, area.width()) : std::max(own, r * cellWidth[k + 1]);
    }
    // Captions: every visible level's title from the value area's left edge.
    for (size_t k = 0; k < levels; ++k) {
        CColumnItem* column = defaultList_[k];
        const auto found = lines.find(column->title());
        if (!column->IsVisible() || found == lines.end())
            continue;
        // The qualified call bypasses any override and takes the width stored for the title
        // itself.
        const int titleWidth = column->title()->CReportItem::GetWidth();
        AddPart(column->title(), column, 0,
                QRect(QPoint(area.left(), found->second.first),
                      QPoint(area.left() + std::max(titleWidth, 1) - 1, found->second.second - 1)),
                found->second.second - found->second.first, 0);
        reportWidth_ = std::max(reportWidth_, area.left() + titleWidth);
    }
    // The parts of the value area that every innermost cell repeats.
    std::vector<CItemPart*> copied;
    // The list is taken before any cells are made, so copies are not copied again. The pointers
    // stay valid while AddPart makes parts_ grow, because the vector holds owning pointers and not
    // the parts.
    for (const auto& part : parts_) {
        CReportItem* drawer = part->owner;
        if (drawer == nullptr || !area.contains(part->rect.topLeft()))
            continue;
        if (drawer->IsVerbColumn() || (IsTitle(drawer) && ColumnOf(drawer)->IsVerbColumn()))
            copied.push_back(part.get());
    }
    // Lays out the cells of level k from left and, inside each, those of the next level. The
    // lambda receives itself as an argument so that it can recurse.
    const auto level = [&](const auto& self, size_t k, int left) -> void {
        CColumnItem* column = defaultList_[k];
        const bool innermost = k + 1 == levels;
        // The innermost level has one more cell for the row total when row totals are on.
        const int cells = innermost && rowTotals_ ? r + 1 : r;
        const auto found = lines.find(column);
        for (int i = 0; i < cells; ++i) {
            const int cellLeft = left + i * cellWidth[k];
            const bool totalCell = innermost && i == r;
            if (column->IsVisible() && found != lines.end()) {
                const QRect rect(QPoint(cellLeft, found->second.first),
                                 QPoint(cellLeft + std::max(column->OwnWidth() - 4, 1) - 1, found->second.second - 1));
                if (totalCell)
                    AddPart(rowTotal_.get(), nullptr, caption::kTotalLabel, rect, rect.height(), 0);
                else
                    AddPart(column, nullptr, i, rect, rect.height(), 0);
            }
            reportWidth_ = std::max(reportWidth_, cellLeft + cellWidth[k]);
            if (!innermost) {
                self(self, k + 1, cellLeft);
                continue;
            }
            // The first innermost cell lies over the original values, so it needs no copies. With
            // the area at 100 and cells of 80, the second cell starts at 180 and its copies are
            // shifted by 80.
            if (cellLeft == area.left())
                continue;
            const int shift = cellLeft - area.left();
            for (CItemPart* source : copied) {
                const bool title = IsTitle(source->owner);
                CReportItem* drawer = source->owner;
                CReportItem* holder = source->holder;
                int kindOf = source->captionIndex;
                const bool ownedBySubtotal = holder != nullptr && holder->GetItemType() == kind::kSubtotal;
                QRect rect = source->rect.translated(shift, 0);
                // In the row total's cell the copied values become the row total's own. Titles and
                // values held by a subtotal are copied unchanged, drawer and holder included.
                if (totalCell && !title && !ownedBySubtotal) {
                    drawer = rowTotal_.get();
                    holder = nullptr;
                    kindOf = caption::kTotalRow;
                    // The row total's values are as wide as its own captions.
                    rect.setWidth(std::max(rect.width(), rowTotal_->OwnWidth() - 4));
                }
                AddPart(drawer, holder, kindOf, rect, source->lineHeight, source->copyCount + 1);
                reportWidth_ = std::max(reportWidth_, source->rect.right() + 1 + 4 + shift);
            }
        }
    };
    if (levels > 0)
        level(level, 0, area.left());
}

void CReportWnd::BreakPanels()
{
    const int w = PrintableWidth();
    // The walk below needs the parts from left to right, so that one shift can carry all later
    // columns along.
    IndexParts();
    std::map<const CReportItem*, int> seenAt;
    int shift = 0;
    int panels = panelCount_;
    const auto columnOf = [this](const CItemPart& part) -> CColumnItem* {
        CReportItem* drawer = part.owner;
        return drawer != nullptr && drawer->IsColumn() ? ColumnOf(drawer) : nullptr;
    };
    const auto listIndex = [this](const CColumnItem* column) {
        return std::find(defaultList_.begin(), defaultList_.end(), column) - defaultList_.begin();
    };
    for (size_t i = 0; i < parts_.size(); ++i) {
        CItemPart& part = *parts_[i];
        CColumnItem* column = columnOf(part);
        // Parts that belong to no column, such as the page heading, are not moved.
        if (column == nullptr)
            continue;
        // The shift so far is applied first, so the test against the panel edge sees the part
        // where it would now stand.
        part.rect.translate(shift, 0);
        const int left = part.rect.left();
        const int right = part.rect.left() + part.rect.width() + 4;
        const auto seen = seenAt.find(column);
        // The key is the left edge before shifting. Further parts of the same column from that
        // position need no test of their own, since the shift already includes any move made for
        // the first of them.
        if (seen != seenAt.end() && seen->second == left - shift)
            continue;
        seenAt[column] = left - shift;
        // A column that crosses a panel edge moves to the start of the next panel, unless it is
        // wider than a panel and would cross an edge anyway. On panels of 600, a column from 550
        // to 650 moves by 50 and ends on panel 2.
        if (left / w != (right - 1) / w && right - left <= w) {
            const int move = (left / w + 1) * w - left;
            part.rect.translate(move, 0);
            shift += move;
            panels = std::max(panels, (right + move - 1) / w + 1);
            // The ACROSS cells that start where the part started head it and go with it: those
            // of the outer ACROSS columns for an ACROSS part, every ACROSS column's for a part of
            // a column under the ACROSS headings.
            const bool across = column->IsAcross();
            if (!across && !IsAcrossMember(*column))
                continue;
            for (size_t j = 0; j < i; ++j) {
                CItemPart& earlier = *parts_[j];
                CColumnItem* heading = columnOf(earlier);
                // The comparison uses the position before this move, where the headings still
                // stand, as they were walked earlier.
                if (heading == nullptr || !heading->IsAcross() || earlier.rect.left() != left)
                    continue;
                // A lower place in the default list means an outer level.
                if (!across || listIndex(heading) < listIndex(column))
                    earlier.rect.translate(move, 0);
            }
        }
    }
    // Measured afresh from the final positions, including the parts that were not moved.
    reportWidth_ = 0;
    for (const auto& part : parts_)
        reportWidth_ = std::max(reportWidth_, part->rect.left() + part->rect.width() + 4);
    panelCount_ = panels;
}

}  // namespace zolva::painter
