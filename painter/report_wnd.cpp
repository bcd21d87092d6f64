/*
 * Builds the canvas's columns and text items from a table request, keeps them ordered and laid
 * out, and writes them back as request text. BuildCanvasFromRequest fills defaultList_ and then
 * clears constructing_, which holds Recalc back while set. Later edits change lists or settings
 * and call RequestRecalc, which queues one message; event or FlushRecalc turns it into a Recalc
 * that syncs the lists, applies the zoom and runs the layout. owned_ keeps the field columns
 * alive, while defaultList_ and customList_ only point at them. ValidateRequest and
 * WriteTableRequest read defaultList_ back, relying on its across columns standing first and on
 * the group numbers.
 */
#include "painter/report_wnd.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/paper_sizes.h"
#include "painter/text_items.h"
#include "platform/ui/posted.h"
#include "request/define_field.h"
#include "request/table_request.h"

namespace zolva::painter {

using request::CHeadingText;
using request::CTableRequest;

namespace {

// Whether the request's text gives ON TABLE NOTOTAL (the model keeps "no totals" both for that
// phrase and for no column-total phrase at all).
bool SaysNoTotal(const QStringList& lines)
{
    // The quote state starts afresh on each line. A doubled apostrophe inside a quoted text flips
    // it twice and so leaves it as it was.
    for (const QString& line : lines) {
        bool quoted = false;
        const QString upper = line.toUpper();
        for (qsizetype i = 0; i < upper.size(); ++i) {
            if (upper[i] == QLatin1Char('\'')) {
                quoted = !quoted;
                continue;
            }
            // Only the whole word counts: NOTOTALS or XNOTOTAL fails on the neighbouring letter.
            // Near the end of the line mid returns fewer than 7 characters, which cannot compare
            // equal.
            if (!quoted && upper.mid(i, 7) == QLatin1String("NOTOTAL") &&
                (i == 0 || !upper[i - 1].isLetterOrNumber()) &&
                (i + 7 >= upper.size() || !upper[i + 7].isLetterOrNumber()))
                return true;
        }
    }
    return false;
}

}  // namespace

CReportWnd::CReportWnd(request::CTableRequest* request, QWidget* parent)
    : CScrollClientWnd(parent),
      request_(request),
      defaultFont_(PrinterFont(QStringLiteral("Times New Roman"), 10)),
      sortList_(std::make_unique<CCanvasSortList>(*this))
{
    CurrentCanvasScope scope(this);
    // The painter lays out on the engine's printer, the screen standing in when its settings
    // cannot be read; the fonts are sized for the one laid out on.
    dc_.LoadDevMode();
    // The paper table shared by the painters is marked where it is shown (Page Setup).
    dc_.SelectPrinter(false);
    // Made again because the resolution is known only once the printer is selected; the font from
    // the initializer list was sized without it. The four items below are given this one.
    defaultFont_ = PrinterFont(QStringLiteral("Times New Roman"), 10, false, false, dc_.GetResolution());
    rowTotal_ = std::make_unique<CRowTotalItem>(this, defaultFont_, defaultColor_, reportBack_);
    columnTotal_ = std::make_unique<CColumnTotalItem>(this, defaultFont_, defaultColor_, reportBack_);
    pageHead_ = std::make_unique<CPageHeadItem>(this, defaultFont_, defaultColor_, reportBack_);
    pageFoot_ = std::make_unique<CPageFootItem>(this, defaultFont_, defaultColor_, reportBack_);
    if (request_ != nullptr)
        pageSettings = request_->pageSettings;
    // Both margins start at 0.13 inch.
    marginLeft = marginRight = dc_.screenDpi() * 0.13;
    dc_.RegisterObserver(this, true);
    // Qt does not clear the widget before paintEvent, so the painting has to fill the ground and
    // the panels itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Move events arrive with no button held down as well.
    setMouseTracking(true);
}

// The order of the steps matters: windows and queued work go first, then the parts that point at
// items, then the items themselves, and the sort list last.
CReportWnd::~CReportWnd()
{
    // The Where/If window works on a set the canvas holds.
    delete whereDialog_;
    // From here RequestRecalc and Recalc return at once, and ForgetItem no longer edits the lists
    // when an item reports its end.
    destroying_ = true;
    // The Sort/Group window lets go of the store before the columns that own its entries go.
    sortList_->AttachWindow(nullptr);
    sortList_->ClearEntries();
    dc_.RegisterObserver(this, false);
    DropRecalc();
    ClearParts();
    // Emptied by hand, since ForgetItem leaves this list alone once destroying_ is set and its
    // pointers would outlive the columns.
    defaultList_.clear();
    current_ = nullptr;
    // Columns first: their break items and entries talk to the canvas while they go.
    while (!owned_.empty())
        owned_.pop_back();
    pageFoot_.reset();
    pageHead_.reset();
    columnTotal_.reset();
    rowTotal_.reset();
    sortList_.reset();
    if (CReportCanvas::GetCurrentCanvas() == this)
        CReportCanvas::SetCurrentCanvas(nullptr);
}

// ---- deferred recalculation

void CReportWnd::RequestRecalc()
{
    // Many changes in a row cost one layout: the first posts the message and the rest find the
    // flag set. Until the message is handled, paintEvent draws nothing.
    if (destroying_ || recalcPending_)
        return;
    recalcPending_ = true;
    ui::postMessage(this, kRecalcMessage);
}

// Runs a queued recalculation now, for a caller that needs the layout up to date. With nothing
// queued it does nothing.
void CReportWnd::FlushRecalc()
{
    if (!recalcPending_)
        return;
    // The message is taken out of the queue so that it does not arrive later, and the flag goes
    // down before the call because Recalc returns while it is set.
    QCoreApplication::removePostedEvents(this, ui::PostedEvent::typeOf(kRecalcMessage));
    recalcPending_ = false;
    Recalc();
}

// Cancels the queued recalculation without running it. The caller must either recalculate itself,
// as OnPrinterChanged does, or be going away, as the destructor is.
void CReportWnd::DropRecalc()
{
    QCoreApplication::removePostedEvents(this, ui::PostedEvent::typeOf(kRecalcMessage));
    recalcPending_ = false;
}

bool CReportWnd::event(QEvent* event)
{
    if (ui::PostedEvent::is(event, kRecalcMessage)) {
        // The flag decides, not the message: one that arrives after the flag was cleared is
        // swallowed without a second layout.
        if (recalcPending_) {
            recalcPending_ = false;
            Recalc();
        }
        return true;
    }
    if (ui::PostedEvent::is(event, kWhereIfMessage)) {
        // The expression builder's answer: the set is the canvas's to delete.
        const auto* posted = static_cast<const ui::PostedEvent*>(event);
        // The message carries the set as a bare pointer in lParam. Taking it into a unique_ptr
        // first frees it on whichever path is left, whether or not the answer was accepted; the
        // expressions are gathered in a list of their own before that.
        std::unique_ptr<request::CDefineSet> set(reinterpret_cast<request::CDefineSet*>(posted->lParam()));
        QStringList expressions;
        if (set != nullptr && set->GetFieldList() != nullptr) {
            for (int i = 0; i < set->GetFieldList()->GetCount(); ++i)
                expressions << set->GetFieldList()->GetField(i)->GetExpression();
        }
        OnWhereIfAnswer(posted->wParam() == 1, expressions);
        return true;
    }
    // The base class handles the event first, so the handlers have already changed the selection
    // or the request when the entry is shown and userActed goes out.
    const bool handled = CScrollClientWnd::event(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Drop:
            // A click, a key or a drop may have changed the selection or the request.
            ShowCurrentEntry();
            emit userActed();
            break;
        default:
            break;
    }
    return handled;
}

// Brings the lists, the zoom, the margins and the across title up to date and then lays the report
// out. The order is fixed: LayoutReport comes after the steps that prepare what it works on.
void CReportWnd::Recalc()
{
    // A set recalcPending_ means a queued message will do the work, so whoever wants the layout
    // now has to clear the flag first, as FlushRecalc, DropRecalc and event do.
    if (constructing_ || destroying_ || recalcPending_)
        return;
    recalculating_ = true;
    // The count goes down by at most one step in a recalculation and does not fall below 1.
    if (repetitions_ > 1 && TooManyRepetitions())
        --repetitions_;
    // The row total stands in defaultList_ just while rowTotals_ is set. It belongs to rowTotal_
    // and not to owned_, so taking it out of the list does not destroy it.
    const auto at = std::find(defaultList_.begin(), defaultList_.end(), rowTotal_.get());
    if (rowTotals_ && at == defaultList_.end())
        defaultList_.push_back(rowTotal_.get());
    else if (!rowTotals_ && at != defaultList_.end())
        defaultList_.erase(at);
    ++recalcCount_;
    // Runs after the row total has joined or left defaultList_, so that the custom order gains or
    // loses it in the same recalculation.
    SyncCustomList();
    sortList_->Sync();
    dc_.SetZoom(zoomNum_, zoomDen_);
    panelWidth_ = PageWidthPixels();
    // The margin is rounded to whole pixels at 100 % before it is scaled, and the division drops
    // the fraction: 12.48 becomes 12, which at zoom 3/2 gives 18. The product is formed in 64 bits
    // so that it cannot overflow an int.
    leftMargin_ = static_cast<int>(static_cast<long long>(std::lround(marginLeft)) * zoomNum_ / zoomDen_);
    rightMargin_ = static_cast<int>(static_cast<long long>(std::lround(marginRight)) * zoomNum_ / zoomDen_);
    // The title is made the first time an across column exists and takes its look from the first
    // of them. Across columns lead the list, so front() is one whenever the count is above zero.
    if (FirstAfterAcross() > 0 && acrossTitle_ == nullptr) {
        CColumnItem* first = defaultList_.front();
        acrossTitle_ =
            std::make_unique<CAcrossTitleItem>(this, first->GetFont(), first->GetTextColor(), first->GetBackColor(),
                                               first->GetOwnHGrid(), first->GetOwnVGrid());
    }
    // Screen updates are held back during the layout so that half-placed items do not show. They
    // are switched back on only if this method switched them off.
    const bool visible = isVisible();
    if (visible)
        setUpdatesEnabled(false);
    LayoutReport(0);
    if (visible)
        setUpdatesEnabled(true);
    update();
    recalculating_ = false;
    // A selection that was waiting is applied last, when the new layout stands.
    ApplyPendingSelection();
}

int CReportWnd::PageWidthPixels() const
{
    return dc_.GetPageExtent().width();
}

// Recalculates at once instead of queueing. The queued request is dropped first, both because this
// run covers it and because Recalc would refuse to run with the flag still set.
void CReportWnd::OnPrinterChanged()
{
    if (constructing_ || destroying_)
        return;
    DropRecalc();
    Recalc();
}

bool CReportWnd::ApplyPageSetup()
{
    return dc_.ApplyPageSetup(pageSettings);
}

// Resets the item styles, the break fonts held in the request and both margins to the defaults. It
// does not ask for a recalculation itself.
void CReportWnd::SetDefaultStyles()
{
    LOGFONT font;
    // Ten points in printer units, at 72 points to the inch: 600 dots per inch give 83.33, stored
    // as -83. A negative LOGFONT height measures the characters without the internal leading; a
    // positive one would measure the whole cell.
    font.height = static_cast<std::int16_t>(-std::lround(10.0 * dc_.GetResolution() / 72.0));
    font.weight = 400;
    font.pitchAndFamily = 16;
    font.setFace(QStringLiteral("Times New Roman"));
    defaultFont_ = font;
    for (CItemStyle& style : itemStyles) {
        style.titleFont = style.dataFont = font;
        style.titleColor = style.dataColor = defaultColor_;
        style.hGrid = reportHGrid_;
        style.vGrid = reportVGrid_;
        style.backColor = reportBack_;
    }
    if (request_ != nullptr) {
        for (request::CFontColor& record : request_->breakFonts) {
            record.color = defaultColor_;
            // The request keeps its own font type, so the record is cleared first and then given
            // height, weight and face. Nothing of the earlier font, such as italics, is left
            // behind.
            record.font = request::LogFont{};
            record.font.height = font.height;
            record.font.weight = font.weight;
            record.font.faceName = font.face();
        }
    }
    // 0.13 inch on the printer, in screen pixels at 100 %.
    const int printerUnits = static_cast<int>(std::lround(0.13 * dc_.GetResolution()));
    marginLeft = marginRight = static_cast<double>(printerUnits) * dc_.screenDpi() / std::max(1, dc_.GetResolution());
}

void CReportWnd::ApplyMarginsFromRequest(double leftPoints, double rightPoints)
{
    // There are 72 points to the inch, so 36 points on a 96 dpi screen are 48 pixels. The fraction
    // is kept here; Recalc does the rounding.
    const auto toScreen = [this](double points) { return points * dc_.screenDpi() / 72.0; };
    marginLeft = toScreen(leftPoints);
    marginRight = toScreen(rightPoints);
    RequestRecalc();
}

// Afterwards both lists hold the same columns and can differ only in order. Columns already in the
// custom list keep their order among themselves.
void CReportWnd::SyncCustomList()
{
    // Columns that left the default list leave the custom one; new ones join it after the
    // column before them in the default list.
    std::erase_if(customList_, [this](CColumnItem* column) {
        // Only the pointers are compared, so an entry whose column is already gone can still be
        // dropped here. ForgetItem depends on this, as it leaves customList_ alone.
        return std::find(defaultList_.begin(), defaultList_.end(), column) == defaultList_.end();
    });
    for (size_t i = 0; i < defaultList_.size(); ++i) {
        CColumnItem* column = defaultList_[i];
        if (std::find(customList_.begin(), customList_.end(), column) != customList_.end())
            continue;
        auto at = customList_.begin();
        // The column before it in the default list is already in the custom one, because the loop
        // runs from the front. With A, B, C as the default order and C, A as the custom one, a new
        // B goes in after A and gives C, A, B. The first default column goes to the very front.
        if (i > 0) {
            at = std::find(customList_.begin(), customList_.end(), defaultList_[i - 1]);
            at = at == customList_.end() ? customList_.end() : at + 1;
        }
        customList_.insert(at, column);
    }
}

void CReportWnd::SetCustomPlacement(int mode)
{
    if (mode == placementMode_)
        return;
    // The comparison of the two lists below is meaningful only when they hold the same columns.
    SyncCustomList();
    placementMode_ = static_cast<std::int16_t>(mode);
    // In mode 0 the insertion point has to hang on a data column. The search starts at the old
    // anchor and runs to the right in the default order; if no data column follows, the anchor
    // stays null.
    if (mode == 0 && insertAnchor_ != nullptr && !insertAnchor_->IsDataColumn()) {
        const auto at = std::find(defaultList_.begin(), defaultList_.end(), insertAnchor_);
        insertAnchor_ = nullptr;
        for (auto it = at; it != defaultList_.end(); ++it)
            if ((*it)->IsDataColumn()) {
                insertAnchor_ = *it;
                break;
            }
    }
    // With both orders equal the layout stays valid, and at most the insertion caret needs
    // repainting.
    if (customList_ != defaultList_)
        RequestRecalc();
    else if (insertMode && mode == 0)
        update();
}

void CReportWnd::ResetCustomPlacement()
{
    SyncCustomList();
    // Nothing would move, so a repaint is enough and the layout is spared.
    if (customList_ == defaultList_) {
        RepaintPanes();
        return;
    }
    customList_ = defaultList_;
    RequestRecalc();
}

void CReportWnd::SetZoom(int numerator, int denominator)
{
    // Zero and negative parts are refused, because Recalc divides by the denominator. The pair is
    // compared as given: 2/2 counts as a change from 1/1.
    if (numerator <= 0 || denominator <= 0 || (numerator == zoomNum_ && denominator == zoomDen_))
        return;
    zoomNum_ = numerator;
    zoomDen_ = denominator;
    // The device needs the new zoom before the items measure themselves below. Recalc sets it
    // again later, which is too late for them.
    dc_.SetZoom(numerator, denominator);
    // Every item measures itself again at the new zoom.
    const auto remeasure = [](CReportItem* item) {
        // The across title may not have been made yet, so null is accepted.
        if (item == nullptr)
            return;
        // The old figures are forgotten, the title's included, before UpdateMetrics works out new
        // ones.
        item->ForgetZoomMetrics();
        if (auto* column = dynamic_cast<CColumnItem*>(item); column != nullptr && column->title() != nullptr)
            column->title()->ForgetZoomMetrics();
        item->UpdateMetrics();
    };
    for (CColumnItem* column : defaultList_) {
        remeasure(column);
        // Break items are not in defaultList_ and are reached only through the By column that
        // holds them.
        if (auto* by = dynamic_cast<CByItem*>(column))
            for (CBreakItem* item : by->GetBreakList().items)
                remeasure(item);
    }
    // These items stand outside defaultList_, or, like the row total, are in it only while shown.
    // They are measured even when hidden, so that their sizes are right once they appear.
    for (CReportItem* item : {static_cast<CReportItem*>(pageHead_.get()), static_cast<CReportItem*>(pageFoot_.get()),
                              static_cast<CReportItem*>(rowTotal_.get()), static_cast<CReportItem*>(columnTotal_.get()),
                              static_cast<CReportItem*>(acrossTitle_.get())})
        remeasure(item);
    RequestRecalc();
}

// Tells whether showing each sort value repetitions_ times would make the report too large, judged
// first by the number of value combinations and then by the number of break lines. Recalc lowers
// repetitions_ when the answer is true.
bool CReportWnd::TooManyRepetitions() const
{
    const std::int32_t r = repetitions_;
    if (r <= 1)
        return false;
    int byCount = 0, acrossCount = 0;
    for (CColumnItem* column : defaultList_) {
        if (column->IsAcross())
            ++acrossCount;
        else if (column->IsBy() || column->GetItemType() == kind::kFor)
            ++byCount;
    }
    // With at least 2 repetitions, 8 levels already make 256 combinations, over the limit of 128
    // below. Leaving here gives the same answer and keeps the powers short.
    if (byCount >= 8 || acrossCount >= 8)
        return true;
    const auto power = [r](int n) {
        std::int32_t p = 1;
        for (int i = 0; i < n; ++i)
            p *= r;
        return p;
    };
    // By and across are judged apart, and 128 itself still passes: 2 repetitions over 7 levels are
    // accepted, while 3 repetitions pass with 4 levels (81) and fail with 5 (243).
    if (power(byCount) > 128 || power(acrossCount) > 128)
        return true;
    // A break item on an inner level repeats for each combination of the levels outside it, so the
    // factor grows from one By column to the next. With 2 repetitions and three break items on
    // each of three levels the sum runs 6, 18, 42; after two levels 18 + 2 is within 30, after the
    // third 42 + 2 is not.
    std::int16_t factor = 1, sum = 0;
    for (size_t i = FirstAfterAcross(); i < defaultList_.size(); ++i) {
        auto* by = dynamic_cast<CByItem*>(defaultList_[i]);
        if (by == nullptr || by->GetItemType() == kind::kFor)
            continue;
        factor = static_cast<std::int16_t>(factor * r);
        const auto breaks = by->GetSubheadList().size() + by->GetSubtotalList().size() + by->GetSubfootList().size();
        sum = static_cast<std::int16_t>(sum + static_cast<std::int16_t>(breaks) * factor);
        if (sum + 2 > 30)
            return true;
    }
    return false;
}

// ---- switches

void CReportWnd::SetRowTotals(bool show)
{
    if (rowTotals_ == show)
        return;
    rowTotals_ = show;
    RequestRecalc();
    // A hidden item must not stay current, so the page heading takes over. The row total itself
    // leaves defaultList_ only at the next recalculation.
    if (!show && current_ == rowTotal_.get())
        current_ = pageHead_.get();
}

// WriteTableRequest gives the modes their meaning: 0 writes COLUMN-TOTAL without field names, 1
// writes it only when there is something to total, and 2 writes NOTOTAL.
void CReportWnd::SetColumnTotalMode(int mode)
{
    if (columnTotalMode_ == mode)
        return;
    columnTotalMode_ = static_cast<std::int16_t>(mode);
    // Choosing a mode lifts the restraint that BuildCanvasFromRequest sets for a request without a
    // column-total phrase, so mode 1 may write a total from now on.
    grandTotal_ = true;
    RequestRecalc();
    // The column total goes away in mode 2, so the first column after the across ones becomes
    // current, or the page heading when there is none.
    if (mode == 2 && current_ == columnTotal_.get()) {
        const size_t first = FirstAfterAcross();
        current_ = first < defaultList_.size() ? static_cast<CReportItem*>(defaultList_[first])
                                               : static_cast<CReportItem*>(pageHead_.get());
    }
}

void CReportWnd::SetTestData(bool testData)
{
    if (testData_ == testData)
        return;
    testData_ = testData;
    for (CColumnItem* column : defaultList_)
        column->SelectCaption(testData);
}

// ---- canvas answers

int CReportWnd::GetRowTotalGroup() const
{
    return 1;
}

// True for a column under the across heading: neither across, By nor For, and in the same group as
// the first across column. Without an across column at the front nothing qualifies.
bool CReportWnd::InCurrentAcrossGroup(const CColumnItem& column) const
{
    if (defaultList_.empty() || !defaultList_.front()->IsAcross())
        return false;
    if (column.IsAcross() || column.IsBy() || column.GetItemType() == kind::kFor)
        return false;
    return column.GetGroup() == defaultList_.front()->GetGroup();
}

bool CReportWnd::HeadingCenter() const
{
    return request_ != nullptr && request_->IsHeadingCenter();
}

bool CReportWnd::FootingCenter() const
{
    return request_ != nullptr && request_->IsFootingCenter();
}

bool CReportWnd::FootingBottom() const
{
    return request_ != nullptr && request_->IsFootingBottom();
}

QString CReportWnd::DataDescriptionName() const
{
    if (request_ == nullptr || request_->GetFieldList() == nullptr ||
        request_->GetFieldList()->GetFileInfo() == nullptr)
        return {};
    return request_->GetFieldList()->GetFileInfo()->GetName();
}

// Clears the canvas's pointers to an item that is going away. customList_ is not touched here; the
// next SyncCustomList takes the pointer out, so that call has to come before its entries are used.
void CReportWnd::ForgetItem(CReportItem* item)
{
    if (current_ == item)
        current_ = nullptr;
    // The parts it draws or holds stay until the next layout, without it.
    const auto* column = dynamic_cast<const CColumnItem*>(item);
    // A column takes its title along, so parts that point at the title are detached as well.
    const CReportItem* title = column != nullptr ? column->title() : nullptr;
    for (const auto& part : parts_) {
        if (part->owner == item || (title != nullptr && part->owner == title))
            part->owner = nullptr;
        if (part->holder == item || (title != nullptr && part->holder == title))
            part->holder = nullptr;
    }
    // During destruction the lists are emptied by the destructor, and only the parts and the
    // current item need care.
    if (destroying_)
        return;
    std::erase(selected_, item);
    const auto at = std::find(defaultList_.begin(), defaultList_.end(), item);
    if (at != defaultList_.end())
        defaultList_.erase(at);
}

// Gives the index of the first column that is not across: 0 when there are none, the list's size
// when there is nothing else. It counts only the leading run, so it relies on across columns being
// kept at the front, which CreateColumn sees to.
size_t CReportWnd::FirstAfterAcross() const
{
    size_t i = 0;
    while (i < defaultList_.size() && defaultList_[i]->IsAcross())
        ++i;
    return i;
}

// ---- building from the request

CColumnItem* CReportWnd::CreateColumn(int columnKind, shell::CZolField* field, int group)
{
    std::unique_ptr<CFieldColumnItem> column;
    switch (columnKind) {
        case 0:
            column = std::make_unique<CPrintItem>(this, field, defaultFont_, defaultColor_, reportBack_, 0,
                                                  reportHGrid_, reportVGrid_);
            break;
        case 1:
            column = std::make_unique<CSumItem>(this, field, defaultFont_, defaultColor_, reportBack_, 0, reportHGrid_,
                                                reportVGrid_);
            break;
        case 2:
            column = std::make_unique<CByItem>(this, field, defaultFont_, defaultColor_, reportBack_, 0, reportHGrid_,
                                               reportVGrid_);
            break;
        case 4:
            column = std::make_unique<CForItem>(this, field, defaultFont_, defaultColor_, reportBack_, 0, reportHGrid_,
                                                reportVGrid_);
            break;
        default:
            column = std::make_unique<CAcrossItem>(this, field, defaultFont_, defaultColor_, reportBack_, 0,
                                                   reportHGrid_, reportVGrid_);
            break;
    }
    // The group travels through the sort entry, so it is set only on a column that has one.
    if (column->GetSortGroupEntry() != nullptr)
        column->GetSortGroupEntry()->SetGroup(static_cast<std::int16_t>(group));
    CColumnItem* raw = column.get();
    // A new across column goes behind the existing ones but ahead of the rest, which keeps the
    // leading run that FirstAfterAcross counts. Other kinds are added at the end.
    if (raw->IsAcross())
        defaultList_.insert(defaultList_.begin() + static_cast<std::ptrdiff_t>(FirstAfterAcross()), raw);
    else
        defaultList_.push_back(raw);
    owned_.push_back(std::move(column));
    // A new column is laid out (and given its entry) at the next recalculation.
    RequestRecalc();
    return raw;
}

namespace {

void SetColumnTitle(CColumnItem& column, const request::CFieldEntry& entry)
{
    // Without a title of its own the column shows the field's heading and is marked as using the
    // default. The entry's field is read then, so it must not be null; BuildCanvasFromRequest
    // skips sort and verb entries without one.
    column.title()->SetTitleText(entry.hasTitle != 0 ? entry.title : entry.field->GetHeading());
    column.title()->SetUseDefaultTitle(entry.hasTitle == 0);
}

}  // namespace

void CReportWnd::BuildSortColumn(const request::CSortField& sort, int group)
{
    auto* column = static_cast<CSortColumnItem*>(CreateColumn(sort.isAcross != 0 ? 3 : 2, sort.field, group));
    if (sort.notPrinted != 0)
        column->SetVisible(false);
    SetColumnTitle(*column, sort);
    if (sort.ascending == 0)
        column->SetAscending(false);
    column->SetLimit(sort.limit);
    // Passing through 16 unsigned bits avoids sign extension: a stored -1 becomes 65535 and not
    // 4294967295.
    column->SetGroupsOf(static_cast<unsigned>(static_cast<std::uint16_t>(sort.groupsOf)));
    // Break items hang only on By columns, and the cast is right because kind 2 was asked for in
    // just this case.
    if (sort.isAcross == 0)
        BuildBreakItems(*static_cast<CByItem*>(column), sort);
}

void CReportWnd::BuildBreakItems(CByItem& by, const request::CSortField& sort)
{
    const auto textItem = [](CTextLinesItem& item, const CHeadingText& statement, bool elements) {
        item.SetText(statement.text);
        item.SetConditionText(statement.condition);
        if (elements)
            item.SetElements(statement.elements);
    };
    for (int i = 0; i < sort.subheads.texts.GetCount(); ++i)
        textItem(*by.AddSubhead(), *sort.subheads.texts.Item(i), true);
    for (int i = 0; i < sort.subtotals.texts.GetCount(); ++i) {
        const CHeadingText& statement = *sort.subtotals.texts.Item(i);
        // A statement that also covers the outer levels is left out when the request has subtotals
        // given level by level. Otherwise it makes an item here, which is then handed to
        // AddSubtotalOuterAlso for the other levels.
        const bool outer = (statement.flags & CHeadingText::kOuterLevels) != 0;
        if (outer && request_->HasPerLevelSubtotal())
            continue;
        CSubtotalItem* item = by.AddSubtotal((statement.flags & CHeadingText::kRecompute) != 0);
        textItem(*item, statement, false);
        item->SetUseDefaultText((statement.flags & CHeadingText::kOwnText) == 0);
        item->SetMultilines((statement.flags & CHeadingText::kMultiLines) != 0);
        if (outer)
            by.AddSubtotalOuterAlso(item, item->recompute());
    }
    for (int i = 0; i < sort.subfoots.texts.GetCount(); ++i)
        textItem(*by.AddSubfoot(), *sort.subfoots.texts.Item(i), true);
    for (int i = 0; i < sort.recaps.entries.GetCount(); ++i) {
        const request::CRecapEntry& entry = *sort.recaps.entries.Item(i);
        CRecapItem* recap = by.AddRecap(entry.field);
        recap->SetConditionText(entry.condition);
        // An empty format leaves the recap on its default one.
        if (!entry.format.isEmpty()) {
            recap->SetFormat(entry.format);
            recap->SetUseDefaultFormat(false);
        }
    }
    if (sort.underline.present != 0)
        by.CreateUnderline()->SetConditionText(sort.underline.condition);
    if (sort.skipLine.present != 0)
        by.CreateSkipline()->SetConditionText(sort.skipLine.condition);
    if (sort.pageBreak.present != 0) {
        CPagebreakItem* item = by.CreatePagebreak();
        item->SetConditionText(sort.pageBreak.condition);
        item->SetRepage((sort.pageBreak.flags & request::CBreakOption::kRepage) != 0);
    }
}

void CReportWnd::BuildVerbColumn(const request::CVerbField& verb, bool aggregate, int group)
{
    auto* column = static_cast<CVerbColumnItem*>(CreateColumn(aggregate ? 1 : 0, verb.field, group));
    if (verb.notPrinted != 0)
        column->SetVisible(false);
    SetColumnTitle(*column, verb);
    if (!verb.format.isEmpty()) {
        column->SetFormat(verb.format);
        column->SetUseDefaultFormat(false);
    }
    // Totals are on unless the request lists its totalled fields and this one is not among them. A
    // request without such a list totals the column whatever its flag says.
    column->SetShowSubtotal(!(request_->HasListedTotals() && verb.listedForTotal == 0));
    if (!verb.prefix.isEmpty()) {
        // The prefix setter is called on the sum and print classes separately, hence the two
        // casts.
        if (auto* sum = dynamic_cast<CSumItem*>(column))
            sum->SetPrefix(verb.prefix);
        else if (auto* print = dynamic_cast<CPrintItem*>(column))
            print->SetPrefix(verb.prefix);
    }
}

// Uses only the first text of the block; an empty block leaves the item as it is. The item must be
// a text-lines one, since the cast does not check it.
void CReportWnd::BuildPageText(CReportItem& item, const request::CHeadingBlock& block)
{
    if (block.texts.IsEmpty())
        return;
    auto& text = static_cast<CTextLinesItem&>(item);
    const CHeadingText& first = *block.texts.Item(0);
    text.SetText(first.text);
    text.SetElements(first.elements);
}

// Fills an empty canvas from request_, which must not be null. Settings and limits are read first,
// then the columns group by group, then the page texts.
int CReportWnd::BuildCanvasFromRequest()
{
    CurrentCanvasScope scope(this);
    // Queued at the start, this one message also covers the requests made by CreateColumn. It is
    // handled from the event loop after this method has returned, when constructing_ no longer
    // holds Recalc back.
    RequestRecalc();
    testData_ = true;
    current_ = nullptr;

    runAtEnd = request_->EndsWithRun();
    rowTotals_ = request_->HasRowTotal();
    // A column-total phrase gives mode 1 when it lists fields and 0 when it does not. Without the
    // phrase the mode is 2 if the text says NOTOTAL and 1 otherwise.
    if (request_->GetColumnTotalMode() == CTableRequest::kColumnTotal)
        columnTotalMode_ = request_->HasListedTotals() ? 1 : 0;
    else
        columnTotalMode_ = SaysNoTotal(request_->GetLines()) ? 2 : 1;
    // Without a column-total phrase the report has no grand total, and automatic mode keeps it so.
    grandTotal_ = request_->GetColumnTotalMode() == CTableRequest::kColumnTotal;
    pageNumberSetting = request_->GetPageNumbers();
    switch (request_->GetPrintMode()) {
        case CTableRequest::kOffline:
            outputMode = kPrinterOutput;
            break;
        case CTableRequest::kOnline:
            outputMode = kScreenOutput;
            break;
        case CTableRequest::kReportOut:
            outputMode = kWinformOutput;
            winformName = request_->GetReportOutName();
            controlName = request_->GetReportOutExtension();
            break;
        default:
            outputMode = kOutputNotGiven;
            break;
    }

    static const struct {
        const char* start;
        bool read;
    } kLimits[] = {{"WHERE READLIMIT EQ ", true},
                   {"WHERE RECORDLIMIT EQ ", false},
                   {"IF READLIMIT EQ ", true},
                   {"IF RECORDLIMIT EQ ", false}};
    // Read and record limits are lifted out of the conditions into their own settings: "WHERE
    // READLIMIT EQ 500" sets readLimit to 500. The line must begin exactly like one of the
    // patterns, which end in a space. WriteTableRequest writes both limits back in the WHERE form,
    // even when they came from an IF line.
    for (int i = 0; i < request_->conditions.GetCount(); ++i) {
        const request::CConditionLine& line = *request_->conditions.Item(i);
        bool taken = false;
        for (const auto& limit : kLimits) {
            const QLatin1String start(limit.start);
            if (line.text.startsWith(start)) {
                const auto value = static_cast<std::int32_t>(line.text.mid(start.size()).trimmed().toLong());
                (limit.read ? readLimit : recordLimit) = value;
                taken = true;
                break;
            }
        }
        // The remaining lines are copied, so the canvas's list stands apart from the request's.
        if (!taken)
            selectionLines_.Append(new request::CConditionLine(line));
    }

    // Groups are numbered from 1, because the validating and writing code uses 0 for "before the
    // first group". Within a group the sort columns come first, then For, then the verbs, and the
    // writer depends on the sort columns preceding their verbs.
    for (int g = 0; g < request_->verbGroups.GetCount(); ++g) {
        const request::CVerbGroup& group = *request_->verbGroups.Item(g);
        for (int s = 0; s < group.sortFields.GetCount(); ++s) {
            const request::CSortField& sort = *group.sortFields.Item(s);
            if (sort.merged == 0 && sort.field != nullptr)
                BuildSortColumn(sort, g + 1);
        }
        if (group.forField != nullptr && group.forField->field != nullptr)
            BuildForColumn(*group.forField, g + 1);
        for (int v = 0; v < group.verbFields.GetCount(); ++v) {
            const request::CVerbField& verb = *group.verbFields.Item(v);
            if (verb.field != nullptr)
                BuildVerbColumn(verb, group.aggregate != 0, g + 1);
        }
    }
    if (rowTotals_)
        defaultList_.push_back(rowTotal_.get());

    if (newReport) {
        pageHead_->SetText(QStringLiteral("PAGE <TABPAGENO "));
        request::CHeadingElementList elements;
        elements.Append(new request::CHeadingElement(1, 1, QString(), QStringLiteral("PAGE <TABPAGENO "), false));
        pageHead_->SetElements(elements);
    } else {
        BuildPageText(*pageHead_, request_->pageBlocks[CTableRequest::kPageHeading]);
    }
    BuildPageText(*pageFoot_, request_->pageBlocks[CTableRequest::kPageFooting]);
    current_ = pageHead_.get();
    // Cleared only when the columns and texts are in place; from here on a recalculation takes
    // effect.
    constructing_ = false;
    return 1;
}

// ---- writing the request

bool CReportWnd::SubtotalsCarryTotals() const
{
    if (columnTotalMode_ == 0 || counts.subtotalledBy == 0)
        return false;
    bool someUntotalled = false;
    for (CColumnItem* column : defaultList_) {
        auto* verb = dynamic_cast<CVerbColumnItem*>(column);
        if (verb != nullptr && !verb->IsSubtotalShown())
            someUntotalled = true;
    }
    return someUntotalled;
}

int CReportWnd::CountTotalledColumns() const
{
    int count = 0;
    for (CColumnItem* column : defaultList_) {
        auto* verb = dynamic_cast<CVerbColumnItem*>(column);
        if (verb != nullptr && verb->IsSubtotalShown())
            ++count;
    }
    return count;
}

// Appends the totalled columns' names in just one of two places. A subtotal passes itself and
// writes when subtotalsCarry_ is set; the grand total passes null and writes when it is not.
// subtotalsCarry_ must therefore be worked out before the first call.
void CReportWnd::WriteTotalFieldNames(QString& text, const CSubtotalItem* item) const
{
    if ((item != nullptr) != subtotalsCarry_)
        return;
    for (CColumnItem* column : defaultList_) {
        auto* verb = dynamic_cast<CVerbColumnItem*>(column);
        if (verb != nullptr && verb->IsSubtotalShown())
            text += QLatin1Char(' ') + verb->GetFieldName();
    }
}

// Returns false at the first obstacle found and describes it in message, which may be null when
// only the answer matters.
bool CReportWnd::ValidateRequest(QString* message) const
{
    if (!CheckReportFields(message))
        return false;
    for (CColumnItem* column : defaultList_) {
        const auto* rows = column->GetItemType() == kind::kFor ? static_cast<CForItem*>(column)->GetRowData() : nullptr;
        if (column->GetItemType() == kind::kFor && (rows == nullptr || rows->GetCount() == 0)) {
            if (message != nullptr)
                *message = request::ForMessageText(request::formsg::kForNoRows, column->GetFieldName());
            return false;
        }
    }
    CVerbColumnItem* lastVerb = nullptr;
    int group = 0;
    bool groupHasVerb = true;
    // The loop runs one step past the end; the null column of that step closes the last group,
    // which no following group would otherwise check.
    for (size_t i = FirstAfterAcross(); i <= defaultList_.size(); ++i) {
        CColumnItem* column = i < defaultList_.size() ? defaultList_[i] : nullptr;
        if (column != nullptr && !column->IsDataColumn())
            continue;
        if (column == nullptr || column->GetGroup() != group) {
            // A group without a verb is acceptable when an earlier one can lend its own. If
            // commands 1 and 2 both have only sort fields, command 2 is refused; with a verb in
            // command 1 it passes, as WriteVerbPhrases repeats that verb.
            if (!groupHasVerb && group > 1 && lastVerb == nullptr) {
                if (message != nullptr)
                    *message =
                        QStringLiteral(
                            "Verb command %1 has sort fields but no field to show, and no earlier command has one to "
                            "repeat. Add a field to it before the report is run or saved.")
                            .arg(group);
                return false;
            }
            if (column == nullptr)
                break;
            group = column->GetGroup();
            groupHasVerb = false;
        }
        if (column->IsVerbColumn()) {
            groupHasVerb = true;
            lastVerb = static_cast<CVerbColumnItem*>(column);
        }
    }
    return true;
}

// Writes the verb commands group by group, each with its sort phrases behind it, then the across
// phrases and the break items. In the list the sort columns precede their verbs, so their phrases
// wait in pending. With BY A, SUM X in group 1 and BY B, SUM Y in group 2 the order becomes SUM X,
// BY A, SUM Y, BY A, BY B.
void CReportWnd::WriteVerbPhrases(QString& text)
{
    const size_t start = FirstAfterAcross();
    int group = 0;
    QString pending;
    QString sortsSoFar;  // a later verb command repeats the sort phrases of the earlier ones
    bool keywordNeeded = false;
    bool firstSort = false;
    CVerbColumnItem* firstVerbOfGroup = nullptr;
    CVerbColumnItem* firstVerbOfPrevious = nullptr;
    const auto writeVerb = [&](CVerbColumnItem* verb, bool borrowed) {
        // The first verb of a command starts a new line with its keyword, later ones are joined by
        // AND. A borrowed verb is recorded as the group's first as well, so a following group
        // without a verb can borrow it again.
        if (keywordNeeded) {
            keywordNeeded = false;
            firstVerbOfGroup = verb;
            text += QStringLiteral("\r\n");
            text += verb->GetItemType() == kind::kPrint ? QStringLiteral("PRINT ") : QStringLiteral("SUM ");
        } else {
            text += QStringLiteral(" AND ");
        }
        // A borrowed verb only keeps the command complete, so it is hidden while it writes itself
        // and shown again at once. One that was already hidden is left alone.
        const bool hide = borrowed && verb->IsVisible();
        if (hide)
            verb->SetVisible(false);
        verb->WriteRequest(text);
        if (hide)
            verb->SetVisible(true);
    };
    for (size_t i = start; i < defaultList_.size(); ++i) {
        CColumnItem* column = defaultList_[i];
        if (!column->IsDataColumn())
            continue;
        if (column->GetGroup() != group) {
            // The phrases of the finished group go out behind its verbs. If keywordNeeded is still
            // set, that group wrote no verb, so its phrases run straight on into the next command
            // and must not be repeated there.
            text += pending;
            // A command that wrote no verb line leaves its sort phrases on the line that follows.
            pending = keywordNeeded ? QString() : sortsSoFar;
            if (firstVerbOfGroup != nullptr)
                firstVerbOfPrevious = firstVerbOfGroup;
            firstVerbOfGroup = nullptr;
            group = column->GetGroup();
            keywordNeeded = true;
            firstSort = true;
        }
        if (!column->IsVerbColumn()) {
            QString phrase;
            column->WriteRequest(phrase);
            pending += phrase;
            sortsSoFar += phrase;
            // Whether the group has a verb is looked up once, at its first sort column.
            if (!firstSort)
                continue;
            firstSort = false;
            bool hasVerb = false;
            // The look-ahead stops at the first column of a later group, so it counts on the group
            // numbers rising along the list.
            for (size_t j = i; j < defaultList_.size() && defaultList_[j]->GetGroup() <= group; ++j) {
                if (defaultList_[j]->IsDataColumn() && defaultList_[j]->IsVerbColumn()) {
                    hasVerb = true;
                    break;
                }
            }
            if (hasVerb)
                continue;
            if (group == 1 || firstVerbOfPrevious == nullptr) {
                // Nothing to repeat: ValidateRequest refuses such a report before it is run or saved.
                if (group == 1)
                    text += QStringLiteral("\r\n");
                continue;
            }
            writeVerb(firstVerbOfPrevious, true);
            continue;
        }
        writeVerb(static_cast<CVerbColumnItem*>(column), false);
    }
    // No further group change follows the last group, so its phrases are written here.
    text += pending;
    for (CColumnItem* column : defaultList_) {
        // Across columns form the leading run of the list, so the first other column ends the
        // search.
        if (!column->IsAcross())
            break;
        column->WriteRequest(text);
    }
    // FOR rows end their last line; what follows starts a line of its own.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    for (CColumnItem* column : defaultList_) {
        if (column->IsBy())
            static_cast<CByItem*>(column)->WriteBreakItems(text);
    }
}

void CReportWnd::WriteTableRequest(QString& text)
{
    // Replaces whatever text held. Page-number settings other than 1 and 2, and an output mode
    // that was not given, add no line.
    text = QStringLiteral("TABLE FILE ") + DataDescriptionName();
    if (pageNumberSetting == 1)
        text += QStringLiteral("\r\nON TABLE SET PAGE-NUM ON ");
    else if (pageNumberSetting == 2)
        text += QStringLiteral("\r\nON TABLE SET PAGE-NUM OFF ");
    if (outputMode == kPrinterOutput)
        text += QStringLiteral("\r\nON TABLE SET PRINT OFFLINE ");
    else if (outputMode == kScreenOutput)
        text += QStringLiteral("\r\nON TABLE SET PRINT ONLINE ");
    else if (outputMode == kWinformOutput)
        text += QStringLiteral("\r\nON TABLE SET REPORTOUT ") + winformName + QLatin1Char('.') + controlName;

    // Worked out anew each time and before the names are gathered, since WriteTotalFieldNames
    // reads it both for the subtotals here and for the grand total further down.
    subtotalsCarry_ = SubtotalsCarryTotals();
    for (CColumnItem* column : defaultList_) {
        auto* by = dynamic_cast<CByItem*>(column);
        if (by == nullptr)
            continue;
        for (CSubtotalItem* subtotal : by->GetSubtotalList()) {
            // Cleared first because the names are appended; a second writing would double them.
            // The lists are ready before WriteVerbPhrases has the By columns write their break
            // items.
            subtotal->carriedColumns.clear();
            WriteTotalFieldNames(subtotal->carriedColumns, subtotal);
        }
    }
    WriteVerbPhrases(text);
    pageHead_->WriteRequest(text);
    pageFoot_->WriteRequest(text);
    if (rowTotals_)
        text += QStringLiteral("\r\nON TABLE ROW-TOTAL");
    if (columnTotalMode_ == 0) {
        text += QStringLiteral("\r\nON TABLE COLUMN-TOTAL");
    } else if (columnTotalMode_ == 1) {
        // Mode 1 writes nothing when the request had no total phrase or no column is totalled. The
        // names follow the phrase only when the subtotals do not carry them already.
        if (grandTotal_ && CountTotalledColumns() > 0) {
            text += QStringLiteral("\r\nON TABLE COLUMN-TOTAL");
            WriteTotalFieldNames(text, nullptr);
        }
    } else {
        text += QStringLiteral("\r\nON TABLE NOTOTAL");
    }
    for (int i = 0; i < selectionLines_.GetCount(); ++i) {
        const request::CConditionLine& line = *selectionLines_.Item(i);
        text += QStringLiteral("\r\n") + line.text;
        // A WHERE line is closed with a semicolon; IF lines and those that mention RECORDLIMIT are
        // written without one.
        if (line.kind == request::CConditionLine::kWhere && !line.text.contains(QLatin1String("RECORDLIMIT")))
            text += QLatin1Char(';');
    }
    // Zero stands for no limit and writes no line.
    if (readLimit != 0)
        text += QStringLiteral("\r\nWHERE READLIMIT EQ ") + QString::number(readLimit);
    if (recordLimit != 0)
        text += QStringLiteral("\r\nWHERE RECORDLIMIT EQ ") + QString::number(recordLimit);
    const QString hold = request_->output.GetRequestText();
    if (!hold.isEmpty())
        text += QStringLiteral("\r\n") + hold;
    if (!request_->GetName().isEmpty() && !noStyle)
        text += QStringLiteral("\r\nON TABLE SET STYLE ") + request_->GetName();
    text += runAtEnd ? QStringLiteral("\r\nRUN") : QStringLiteral("\r\nEND");
}

}  // namespace zolva::painter
