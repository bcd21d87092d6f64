// The canvas's command dispatcher, the item kinds' command answers and menu states, the verb
// change of the selected column and the multiple-selection operations.
#include <QApplication>

#include <algorithm>
#include <cmath>

#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/field_pane.h"
#include "painter/grid_dlgs.h"
#include "painter/item_choosers.h"
#include "request/define_dlg.h"
#include "painter/hold_dlg.h"
#include "painter/item_prompts.h"
#include "painter/multi_select_item.h"
#include "painter/page_setup_dlg.h"
#include "painter/painter_window.h"
#include "painter/report_images_dlg.h"
#include "painter/report_wnd.h"
#include "painter/retrieval_limits_dlg.h"
#include "painter/text_items.h"
#include "painter/title_dialog.h"
#include "painter/whole_report_item.h"
#include "painter/winform_dlg.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "request/painter_warning.h"
#include "request/sort_group_list.h"
#include "request/table_request.h"

namespace zolva::painter {

namespace {

// Command ids of the painter's menus and buttons that reach the canvas.
namespace cmd {
inline constexpr int kApplyStyle = 101;
inline constexpr int kCut = 201;
inline constexpr int kCopy = 202;
inline constexpr int kPaste = 203;
// The ids 301 to 310 form one block. CForItem shuts off the whole block with a range test, and
// CByItem tests kSubhead to kRecompute as the commands that add a break editor, so renumbering an
// id would move it in or out of those tests.
inline constexpr int kSubhead = 301;
inline constexpr int kSubfoot = 302;
inline constexpr int kSubtotal = 303;
inline constexpr int kRecompute = 304;
inline constexpr int kSubtotalOuter = 305;
inline constexpr int kRecomputeOuter = 306;
inline constexpr int kRecap = 307;
inline constexpr int kUnderline = 308;
inline constexpr int kSkipline = 309;
inline constexpr int kPagebreak = 310;
inline constexpr int kInvisible = 401;
inline constexpr int kOutputPrinter = 452;
inline constexpr int kOutputScreen = 453;
inline constexpr int kOutputWinform = 454;
inline constexpr int kImages = 455;
inline constexpr int kPageSetup = 457;
inline constexpr int kStyleGridBoth = 458;
inline constexpr int kStyleGridTitle = 459;
inline constexpr int kStyleGridData = 460;
inline constexpr int kColumnGridBoth = 461;
inline constexpr int kColumnGridTitle = 462;
inline constexpr int kColumnGridData = 463;
inline constexpr int kStyleBackBoth = 464;
inline constexpr int kStyleBackTitle = 465;
inline constexpr int kStyleBackData = 466;
inline constexpr int kColumnBackBoth = 467;
inline constexpr int kColumnBackTitle = 468;
inline constexpr int kColumnBackData = 469;
inline constexpr int kGlobalGrid = 473;
inline constexpr int kWhereIf = 501;
inline constexpr int kRetrievalLimits = 502;
inline constexpr int kDefaultPlacement = 602;
inline constexpr int kCustomPlacement = 603;
inline constexpr int kResetPlacement = 604;
inline constexpr int kTestData = 709;
// The id carries the setting: GetCommandState computes id - kRepetitions1 + 1, so 721 stands for 1
// and 723 for 3, with 722 between them unnamed.
inline constexpr int kRepetitions1 = 721;
inline constexpr int kRepetitions3 = 723;
inline constexpr int kDelete = 3000;
inline constexpr int kFontsBoth = 3001;
inline constexpr int kFontsData = 3002;
inline constexpr int kFontsTitle = 3003;
inline constexpr int kTitleDialog = 3004;
inline constexpr int kDefaultTitle = 3005;
inline constexpr int kFormatDialog = 3006;
inline constexpr int kDefaultFormat = 3007;
inline constexpr int kMultilines = 3010;
inline constexpr int kSubtotalWord = 3011;
inline constexpr int kRecomputeWord = 3012;
inline constexpr int kRepage = 3013;
inline constexpr int kDefaultText = 3009;
inline constexpr int kRowTotals = 3014;
inline constexpr int kTotalsAlways = 3015;
inline constexpr int kTotalsNever = 3017;
inline constexpr int kHold = 3018;
inline constexpr int kShowSubtotal = 3020;
inline constexpr int kSortAscending = 3021;
inline constexpr int kSortDescending = 3022;
inline constexpr int kLimit = 3023;
inline constexpr int kGroupsOf = 3024;
inline constexpr int kItemGrid = 3025;
inline constexpr int kItemBack = 3026;
// CSumItem::OnCommand turns the ids from here to kLastVerbPrefix into verb codes by subtracting
// 3029, so 3031 gives code 2 and 3042 gives code 13. Their order must stay in step with the verb
// codes.
inline constexpr int kFirstPrefix = 3031;
// This id lies inside the prefix range. A PRINT column catches it as its own PCT switch, while a
// SUM column turns it into verb code 10 like its neighbours.
inline constexpr int kPct = 3039;
inline constexpr int kLastVerbPrefix = 3042;
inline constexpr int kNoPrefix = 3044;
// The five kind ids are consecutive, and the offset from kKindPrint is the kind number that
// columnKind and insertionKind use: 0 PRINT, 1 SUM, 2 BY, 3 ACROSS, 4 FOR. Expressions such as
// kKindPrint + 2 rely on this.
inline constexpr int kKindPrint = 3101;
inline constexpr int kKindFor = 3105;
inline constexpr int kDefaultFonts = 3116;
}  // namespace cmd

// The states are bits that can be combined, as in kChecked | kGrayed, which gives 9. Enabled is
// the absence of bits, so it can't be tested with a mask.
inline constexpr std::uint16_t kEnabled = 0;
inline constexpr std::uint16_t kGrayed = 1;
inline constexpr std::uint16_t kDisabled = 2;
inline constexpr std::uint16_t kChecked = 8;

std::uint16_t enabledIf(bool enabled)
{
    return enabled ? kEnabled : kGrayed;
}

// An unchecked command stays enabled; where a checked entry must also be grayed, the caller adds
// the bit itself.
std::uint16_t checkedIf(bool checked)
{
    return checked ? kChecked : kEnabled;
}

// Qt returns null when no window of the application is active, and the dialog then opens without a
// parent.
QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

// The result is null when the item has no canvas or its canvas is not a CReportWnd, so callers
// test it before use.
CReportWnd* wndOf(const CReportItem& item)
{
    return dynamic_cast<CReportWnd*>(item.canvas());
}

// The computed field selected in the Fields pane while it shows the fields of the item's
// painter; none otherwise.
shell::CZolField* selectedRecapField(const CReportItem& item)
{
    const CPainterListPane* pane = SharedWindows().fieldsPane;
    const CReportWnd* wnd = wndOf(item);
    if (pane == nullptr || wnd == nullptr || pane->shownPainter() == nullptr)
        return nullptr;
    // The Fields pane is shared, so it may be showing another painter's fields. The walk up the
    // QObject parents accepts the pane's selection only when this canvas lies inside the painter
    // being shown.
    bool ours = false;
    for (const QObject* at = wnd; at != nullptr && !ours; at = at->parent())
        ours = at == pane->shownPainter();
    shell::CZolField* field = ours ? pane->GetSelectedField() : nullptr;
    // Kind 1 is the same test for a computed field that isComputed makes; another kind of field
    // counts as no selection.
    return field != nullptr && field->GetKind() == 1 ? field : nullptr;
}

bool isComputed(const CReportItem& item)
{
    return item.field() != nullptr && item.field()->GetKind() == 1;
}

// The kind of a column as the verb change counts it: 0 PRINT, 1 SUM, 2 BY, 3 ACROSS, 4 FOR.
int columnKind(const CReportItem& column)
{
    // These numbers are compared with the type argument of ChangeSelectedVerb. Any other item type
    // gives -1, which equals no target kind there.
    switch (column.GetItemType()) {
        case kind::kPrint:
            return 0;
        case kind::kSum:
            return 1;
        case kind::kBy:
            return 2;
        case kind::kAcross:
            return 3;
        case kind::kFor:
            return 4;
        default:
            return -1;
    }
}

// The verb code of a data column's entry.
int verbCodeOf(const CReportItem& column)
{
    // A column without a sort group entry yields 0, which equals neither an operator code from 2
    // to 14 nor a sort code from 16 to 19, so ChangeSelectedVerb does not take such a column as
    // already changed.
    if (const auto* field = dynamic_cast<const CFieldColumnItem*>(&column);
        field != nullptr && field->GetSortGroupEntry() != nullptr)
        return field->GetSortGroupEntry()->GetVerbCode();
    return 0;
}

// The Where/If window's answer: the selection lines of the canvas become the set's expressions.
class WhereIfClient : public request::CExprEditClient {
public:
    // The canvas pointer is not owned. The canvas holds this client in whereClient_, so the client
    // does not outlive it.
    explicit WhereIfClient(CReportWnd* wnd) : wnd_(wnd) {}
    void Done(int status, request::CDefineSet* set) override
    {
        // A nonzero status or a missing set leaves the present selection lines as they were.
        if (status != 0 || set == nullptr)
            return;
        request::CConditionList& lines = wnd_->SelectionLines();
        // The old lines are deleted before the new ones are added, so the answer replaces the
        // list. A set without usable expressions therefore leaves the report with no selection
        // lines.
        shell::DeleteObListContents(&lines);
        const request::CDefineFieldList* fields = set->GetFieldList();
        for (int i = 0; i < fields->GetCount(); ++i) {
            // The text is trimmed, loses one closing semicolon and gets the keyword back: "A EQ
            // 1;" becomes "WHERE A EQ 1". An expression that was just ";" ends up empty and adds
            // no line. OpenWhereIf does the reverse when it loads the lines.
            QString expression = fields->GetField(i)->GetExpression().trimmed();
            if (expression.endsWith(QLatin1Char(';')))
                expression.chop(1);
            if (!expression.isEmpty())
                lines.Append(new request::CConditionLine(request::CConditionLine::kWhere,
                                                         QStringLiteral("WHERE ") + expression));
        }
        wnd_->RepaintPanes();
        wnd_->RequestRecalc();
    }

private:
    CReportWnd* wnd_;
};

}  // namespace

// ---- the base of the item chains

int CReportCanvas::OnCommand(int)
{
    // Zero means that nobody took the command. Handlers along the chain return 1 once they have
    // consumed it, even if the user cancelled or nothing changed.
    return 0;
}

// The canvas base knows no commands, so whatever reaches it is shown grayed.
std::uint16_t CReportCanvas::GetCommandState(int) const
{
    return kGrayed;
}

// The item answers for cutting, copying and deleting itself. What it does not decide goes on to
// its canvas, and an item without a canvas grays the rest.
int CReportItem::GetCommandState(int command)
{
    switch (command) {
        case cmd::kCut:
            return enabledIf(CanCut());
        case cmd::kCopy:
            return enabledIf(CanCopy());
        // An item that can't take the clipboard block does not gray the entry; the question goes
        // on to the canvas, which may still be able to paste.
        case cmd::kPaste:
            if (CanPaste())
                return kEnabled;
            break;
        case cmd::kDelete:
            return enabledIf(CanDelete());
        default:
            break;
    }
    return canvas() != nullptr ? canvas()->GetCommandState(command) : kGrayed;
}

// This is the common end of the item chains: the item's own edits come first, then the canvas gets
// the command. Derived classes call it last, so they must catch beforehand an id that it would
// consume differently.
int CReportItem::OnCommand(int command)
{
    switch (command) {
        case cmd::kDelete:
            if (!CanDelete())
                return 1;
            // Deletion goes through the window because the window also drops the item from its
            // selection and current pointers. The item may be destroyed when DeleteItem returns,
            // so nothing of it may be used after that call.
            if (CReportWnd* wnd = wndOf(*this))
                wnd->DeleteItem(this);
            else
                Delete();
            return 1;
        case cmd::kFontsBoth:
            EditFont();
            return 1;
        case cmd::kItemGrid:
            EditGrid();
            return 1;
        case cmd::kItemBack:
            EditBackColor();
            return 1;
        default:
            break;
    }
    // The prefix operators apply to a text line's open editor only.
    if (command >= cmd::kFirstPrefix && command <= cmd::kNoPrefix)
        return 1;
    // Commands that belong to the report rather than to an item, such as the output mode or the
    // page setup, get to the canvas here.
    return canvas() != nullptr ? canvas()->OnCommand(command) : 0;
}

// ---- the whole report and the multiple selection

CMultiSelectItem::CMultiSelectItem(CReportWnd* canvas)
    : CReportItem(canvas, nullptr, LOGFONT(), 0, kWhiteColor),
      wnd_(canvas)
{
}

const char* CMultiSelectItem::GetRuntimeClass() const
{
    return "CMultiSelectItem";
}

// The kinds from PRINT to ACROSS take their state from the last selected item, which also serves
// as the reference for the font commands. FOR is disabled for a multiple selection whatever it
// contains.
int CMultiSelectItem::GetCommandState(int command)
{
    const auto& selected = wnd_->SelectedItems();
    if (command == cmd::kKindFor)
        return kDisabled;
    if (command >= cmd::kKindPrint && command < cmd::kKindFor)
        return selected.empty() ? kEnabled : selected.back()->GetCommandState(command);
    // A clipboard block holds one item.
    if (command == cmd::kCut || command == cmd::kCopy)
        return kGrayed;
    return CReportItem::GetCommandState(command);
}

int CMultiSelectItem::OnCommand(int command)
{
    // The list is copied, so the loop below keeps its own sequence whatever the calls on the items
    // do to the canvas's selection.
    const std::vector<CReportItem*> selected = wnd_->SelectedItems();
    if (selected.empty())
        return CReportItem::OnCommand(command);
    CReportItem* reference = selected.back();
    switch (command) {
        case cmd::kDelete:
            wnd_->DeleteSelectedItems();
            return 1;
        case cmd::kFontsBoth:
        case cmd::kFontsData:
        case cmd::kFontsTitle: {
            auto* column = dynamic_cast<CColumnItem*>(reference);
            // One item is edited in the dialog and the others copy from it. For the title command
            // that source is the title of the reference column; otherwise it is the reference item
            // itself.
            CReportItem* source = command == cmd::kFontsTitle && column != nullptr ? column->title() : reference;
            if (!source->EditFont())
                return 1;
            for (CReportItem* item : selected) {
                auto* each = dynamic_cast<CColumnItem*>(item);
                // With kFontsTitle and a column as reference, a selected column gets data false
                // and title true, so just its title changes. A selected item that is not a column
                // has no separate title and takes the font itself. With kFontsBoth a column gets
                // both, and if the reference is not a column, titles are left alone.
                const bool data = command != cmd::kFontsTitle || each == nullptr;
                const bool title = command != cmd::kFontsData && each != nullptr && column != nullptr;
                // The source already has the new font from the dialog, so it is skipped here and
                // in the title branch.
                if (data && item != source) {
                    item->SetFont(source->GetFont());
                    item->SetTextColor(source->GetTextColor());
                    item->OnStyleChanged();
                }
                if (title && each->title() != source) {
                    each->title()->SetFont(source->GetFont());
                    each->title()->SetTextColor(source->GetTextColor());
                    each->title()->OnStyleChanged();
                }
            }
            // One recalculation is requested after the loop, since changed fonts can change the
            // layout of the whole selection.
            wnd_->RequestRecalc();
            return 1;
        }
        default:
            break;
    }
    return CReportItem::OnCommand(command);
}

CWholeReportItem::CWholeReportItem(CReportWnd* canvas)
    : CReportItem(canvas, nullptr, LOGFONT(), 0, kWhiteColor),
      wnd_(canvas)
{
}

const char* CWholeReportItem::GetRuntimeClass() const
{
    return "CWholeReportItem";
}

// With no item current, the kind entries describe the next insertion instead of a column: the
// entry whose offset from kKindPrint equals insertionKind is checked. With insertionKind 2, BY is
// checked.
int CWholeReportItem::GetCommandState(int command)
{
    // Paste is asked of the canvas directly, without this item's own CanPaste.
    if (command == cmd::kPaste)
        return wnd_->GetCommandState(command);
    if (command >= cmd::kKindPrint && command < cmd::kKindFor)
        return checkedIf(wnd_->insertionKind == command - cmd::kKindPrint);
    if (command == cmd::kKindFor)
        return kGrayed;
    return CReportItem::GetCommandState(command);
}

int CWholeReportItem::OnCommand(int command)
{
    // These commands skip the item base. For kFontsBoth that matters, because CReportItem would
    // edit this item's own font, whereas the canvas edits the style for the current insertion
    // kind.
    switch (command) {
        case cmd::kPaste:
        case cmd::kFontsBoth:
        case cmd::kFontsData:
        case cmd::kFontsTitle:
        case cmd::kDefaultFonts:
        case cmd::kStyleGridBoth:
        case cmd::kStyleGridTitle:
        case cmd::kStyleGridData:
        case cmd::kStyleBackBoth:
        case cmd::kStyleBackTitle:
        case cmd::kStyleBackData:
            return wnd_->OnCommand(command);
        default:
            return CReportItem::OnCommand(command);
    }
}

// ---- columns

int CColumnItem::OnCommand(int command)
{
    // The column handles its look first, then offers the command to its title, and leaves the rest
    // to the item base. A column may have no title, hence the null tests.
    CColumnTitleItem* head = title();
    auto redraw = [this, head] {
        Invalidate();
        if (head != nullptr)
            head->Invalidate();
    };
    switch (command) {
        // The user edits the data part, and the result is copied to the title. If the dialog is
        // not accepted, the title keeps its grid.
        case cmd::kColumnGridBoth:
            if (EditGrid() && head != nullptr) {
                head->SetOwnHGrid(GetOwnHGrid());
                head->SetOwnVGrid(GetOwnVGrid());
                // Just the two follow bits are replaced: they are cleared in the title's flags and
                // then taken over from the column, so the title's other flags survive.
                head->SetFlags(static_cast<std::uint16_t>((head->flags() & ~(kFollowVGrid | kFollowHGrid)) |
                                                          (flags() & (kFollowVGrid | kFollowHGrid))));
                redraw();
            }
            return 1;
        case cmd::kColumnGridTitle:
            if (head != nullptr && head->EditGrid())
                head->Invalidate();
            return 1;
        case cmd::kColumnGridData:
            if (EditGrid())
                Invalidate();
            return 1;
        case cmd::kColumnBackBoth:
            if (EditBackColor() && head != nullptr) {
                head->SetBackColor(GetBackColor());
                redraw();
            }
            return 1;
        case cmd::kColumnBackTitle:
            if (head != nullptr)
                head->EditBackColor();
            return 1;
        case cmd::kColumnBackData:
            EditBackColor();
            return 1;
        // This has to be caught before the base, whose kFontsBoth changes one item. Here the title
        // takes over the font and colour too, and is told of the change so that it can adapt to
        // the new style.
        case cmd::kFontsBoth:
            if (EditFont() && head != nullptr) {
                head->SetFont(GetFont());
                head->SetTextColor(GetTextColor());
                head->OnStyleChanged();
            }
            return 1;
        case cmd::kFontsData:
            EditFont();
            return 1;
        case cmd::kFontsTitle:
            if (head != nullptr)
                head->EditFont();
            return 1;
        default:
            break;
    }
    // The title answers nonzero for its dialog and its default switch alone. With 0 the column
    // carries on, so commands such as delete act on the column and not on its title.
    if (head != nullptr && head->OnCommand(command) != 0)
        return 1;
    return CReportItem::OnCommand(command);
}

// Both commands count as handled even when the dialog is cancelled, but in that case no
// recalculation is requested.
int CColumnTitleItem::OnCommand(int command)
{
    if (command == cmd::kTitleDialog) {
        CColumnTitleDlg dialog(titleLines(), GetFont(), GetTextColor(), this, dialogParent());
        if (dialog.exec() == QDialog::Accepted && canvas() != nullptr)
            canvas()->RequestRecalc();
        return 1;
    }
    if (command == cmd::kDefaultTitle) {
        SetUseDefaultTitle(!UsesDefaultTitle());
        if (canvas() != nullptr)
            canvas()->RequestRecalc();
        return 1;
    }
    // The title's own commands end here; the column goes on with the rest.
    return 0;
}

// Derived columns report their own kind as checked before they ask here, so this answer covers the
// kinds the column could be changed to. FOR is not offered by default; CForItem overrides that.
int CFieldColumnItem::GetCommandState(int command)
{
    if (command >= cmd::kKindPrint && command < cmd::kKindFor)
        return kEnabled;
    if (command == cmd::kKindFor)
        return kDisabled;
    return CReportItem::GetCommandState(command);
}

// Adds the format and subtotal switches that PRINT and SUM columns share; other commands go on to
// CColumnItem.
int CVerbColumnItem::OnCommand(int command)
{
    if (command == cmd::kFormatDialog) {
        OpenFormatDialog(dialogParent());
        return 1;
    }
    if (command == cmd::kDefaultFormat) {
        SetUseDefaultFormat(!UsesDefaultFormat());
        // The switch between default and own format is followed by new metrics before the
        // recalculation is requested, so that the layout does not work with the old ones.
        UpdateMetrics();
        if (canvas() != nullptr)
            canvas()->RequestRecalc();
        return 1;
    }
    if (command == cmd::kShowSubtotal) {
        SetShowSubtotal(!showSubtotal());
        if (canvas() != nullptr)
            canvas()->RequestRecalc();
        return 1;
    }
    return CColumnItem::OnCommand(command);
}

int CPrintItem::GetCommandState(int command)
{
    if (command == cmd::kKindPrint)
        return kChecked;
    return CFieldColumnItem::GetCommandState(command);
}

int CPrintItem::OnCommand(int command)
{
    // PCT is caught here because its id lies in the prefix range, which CReportItem would swallow
    // without effect.
    if (command == cmd::kPct) {
        // The command is a switch: a prefix of PCT in any letter case is cleared, and anything
        // else is replaced by PCT.
        SetPrefix(prefix().compare(QLatin1String("PCT"), Qt::CaseInsensitive) == 0 ? QString() : QStringLiteral("PCT"));
        if (canvas() != nullptr)
            canvas()->RepaintPanes();
        return 1;
    }
    return CVerbColumnItem::OnCommand(command);
}

int CSumItem::GetCommandState(int command)
{
    if (command == cmd::kKindPrint + 1)
        return kChecked;
    return CFieldColumnItem::GetCommandState(command);
}

int CSumItem::OnCommand(int command)
{
    // Subtracting 3029 gives the verb code, for example 3033 gives 4. The change is made to the
    // canvas's current column, which is this item when the command came through SendCommand with a
    // single selection. Ids above kLastVerbPrefix go on to the base and are consumed there.
    if (command >= cmd::kFirstPrefix && command <= cmd::kLastVerbPrefix) {
        if (CReportWnd* wnd = wndOf(*this))
            wnd->ChangeSelectedVerb(1, command - 3029);
        return 1;
    }
    return CVerbColumnItem::OnCommand(command);
}

int CByItem::GetCommandState(int command)
{
    // SUBTOTAL and RECOMPUTE items share one list and differ by their flag, so each menu entry has
    // to look for its own sort.
    const auto hasSubtotal = [this](bool recompute) {
        return std::any_of(GetSubtotalList().begin(), GetSubtotalList().end(),
                           [recompute](const CSubtotalItem* item) { return item->recompute() == recompute; });
    };
    switch (command) {
        // For heads, foots and subtotals a check mark means that at least one exists, and choosing
        // the entry again asks for another. For underline, skip line and page break below, the
        // mark shows a switch that the same command turns off.
        case cmd::kSubhead:
            return checkedIf(!GetSubheadList().empty());
        case cmd::kSubfoot:
            return checkedIf(!GetSubfootList().empty());
        case cmd::kSubtotal:
            return checkedIf(hasSubtotal(false));
        case cmd::kRecompute:
            return checkedIf(hasSubtotal(true));
        case cmd::kSubtotalOuter:
        case cmd::kRecomputeOuter:
        case cmd::kKindFor:
            return kEnabled;
        case cmd::kRecap:
            // A RECAP is of the computed field chosen in the field-list pane.
            return enabledIf(selectedRecapField(*this) != nullptr);
        case cmd::kUnderline:
            return checkedIf(underline() != nullptr);
        case cmd::kSkipline:
            return checkedIf(skipline() != nullptr);
        case cmd::kPagebreak:
            return checkedIf(pagebreak() != nullptr);
        case cmd::kKindPrint + 2:
            return kChecked;
        default:
            break;
    }
    return CFieldColumnItem::GetCommandState(command);
}

// A FOR column builds on the BY column but takes no break items, so the block 301 to 310 is grayed
// before CByItem can answer. BY must be answered here as well, since CByItem would report it as
// checked.
int CForItem::GetCommandState(int command)
{
    if (command >= cmd::kSubhead && command <= cmd::kPagebreak)
        return kGrayed;
    if (command == cmd::kKindPrint + 2)
        return kEnabled;
    if (command == cmd::kKindFor)
        return kChecked;
    return CByItem::GetCommandState(command);
}

int CForItem::OnCommand(int command)
{
    // The block is consumed as well as grayed, so CByItem can't add a break item to a FOR column
    // even if the command arrives without the menu.
    if (command >= cmd::kSubhead && command <= cmd::kPagebreak)
        return 1;
    return CByItem::OnCommand(command);
}

int CByItem::OnCommand(int command)
{
    CReportWnd* wnd = wndOf(*this);
    // The limit is asked about before anything is created. The question is not free of effects,
    // because MayAddBreakEditor may lower the number of repetitions to make room, so it is put
    // just for the commands from kSubhead to kRecompute.
    const bool editor = command >= cmd::kSubhead && command <= cmd::kRecompute;
    if (editor && wnd != nullptr && !wnd->MayAddBreakEditor(*this))
        return 1;
    switch (command) {
        case cmd::kSubhead:
            AddSubhead();
            break;
        case cmd::kSubfoot:
            AddSubfoot();
            break;
        case cmd::kSubtotal:
        case cmd::kRecompute:
            AddSubtotal(command == cmd::kRecompute);
            break;
        case cmd::kSubtotalOuter:
        case cmd::kRecomputeOuter:
            AddSubtotalOuterAlso(nullptr, command == cmd::kRecomputeOuter);
            break;
        case cmd::kRecap: {
            // The field is looked up again because the pane's selection may have changed since the
            // menu state was computed; without one the command ends with no recalculation.
            shell::CZolField* recap = selectedRecapField(*this);
            if (recap == nullptr)
                return 1;
            AddRecap(recap);
            break;
        }
        case cmd::kUnderline:
            // Underline, skip line and page break exist at most once per column here, so the
            // command deletes the present one or creates it.
            if (underline() != nullptr)
                underline()->Delete();
            else
                CreateUnderline();
            break;
        case cmd::kSkipline:
            if (skipline() != nullptr)
                skipline()->Delete();
            else
                CreateSkipline();
            break;
        case cmd::kPagebreak:
            if (pagebreak() != nullptr)
                pagebreak()->Delete();
            else
                CreatePagebreak();
            break;
        case cmd::kSortAscending:
        case cmd::kSortDescending:
            // Codes 16 and 17 are the ascending and descending order of a BY column. As its kind
            // stays BY, ChangeSelectedVerb sets the direction on the column instead of converting
            // it.
            if (wnd != nullptr)
                wnd->ChangeSelectedVerb(2, command == cmd::kSortAscending ? 16 : 17);
            return 1;
        case cmd::kLimit:
        case cmd::kGroupsOf:
            if (wnd != nullptr)
                wnd->PromptSortValue(*this, command);
            return 1;
        default:
            return CColumnItem::OnCommand(command);
    }
    // Cases that changed the break items arrive here and share one request. The sort and prompt
    // cases returned earlier, as the canvas methods they call request their own recalculation.
    if (canvas() != nullptr)
        canvas()->RequestRecalc();
    return 1;
}

int CAcrossItem::GetCommandState(int command)
{
    if (command == cmd::kKindPrint + 2)
        return kEnabled;
    // The column's own kind must be answered before the base, which would report it as merely
    // enabled.
    if (command == cmd::kKindPrint + 3)
        return kChecked;
    if (command == cmd::kKindFor)
        return kDisabled;
    return CFieldColumnItem::GetCommandState(command);
}

int CAcrossItem::OnCommand(int command)
{
    CReportWnd* wnd = wndOf(*this);
    switch (command) {
        case cmd::kSortAscending:
        case cmd::kSortDescending:
            // ACROSS has its own pair of codes, 18 ascending and 19 descending, next to 16 and 17
            // for BY.
            if (wnd != nullptr)
                wnd->ChangeSelectedVerb(3, command == cmd::kSortAscending ? 18 : 19);
            return 1;
        case cmd::kLimit:
        case cmd::kGroupsOf:
            if (wnd != nullptr)
                wnd->PromptSortValue(*this, command);
            return 1;
        default:
            return CColumnItem::OnCommand(command);
    }
}

// ---- break texts

int CSubtotalItem::OnCommand(int command)
{
    switch (command) {
        case cmd::kDefaultText:
            SetUseDefaultText(!UsesDefaultText());
            break;
        case cmd::kMultilines:
            SetMultilines(!multilines());
            break;
        // Both ids do the same thing: they flip the item between the two words, whichever is in
        // force.
        case cmd::kSubtotalWord:
        case cmd::kRecomputeWord:
            SetRecompute(!recompute());
            break;
        default:
            return CReportItem::OnCommand(command);
    }
    if (canvas() != nullptr)
        canvas()->RequestRecalc();
    return 1;
}

int CPagebreakItem::OnCommand(int command)
{
    if (command == cmd::kRepage) {
        SetRepage(!repage());
        // The switch needs a repaint of the panes but no new layout.
        if (canvas() != nullptr)
            canvas()->RepaintPanes();
        return 1;
    }
    return CReportItem::OnCommand(command);
}

// ---- the canvas

CReportItem* CReportWnd::CommandItem()
{
    if (selected_.size() > 1) {
        if (!multiSelect_)
            multiSelect_ = std::make_unique<CMultiSelectItem>(this);
        return multiSelect_.get();
    }
    if (current_ != nullptr)
        return current_;
    if (!wholeReport_)
        wholeReport_ = std::make_unique<CWholeReportItem>(this);
    return wholeReport_.get();
}

int CReportWnd::SendCommand(int id)
{
    return CommandItem()->OnCommand(id);
}

// State and command both start from CommandItem, so a menu entry describes the item that would
// receive the command.
std::uint16_t CReportWnd::SendCommandState(int id)
{
    return static_cast<std::uint16_t>(CommandItem()->GetCommandState(id));
}

// The last item becomes the current one and so the reference for group commands. An empty list
// clears the selection but leaves the current item as it was.
void CReportWnd::SetSelectedItems(std::vector<CReportItem*> items)
{
    selected_ = std::move(items);
    if (!selected_.empty())
        current_ = selected_.back();
}

void CReportWnd::DeleteItem(CReportItem* item)
{
    // A column's title stands for its column; the canvas's own items are not deleted.
    if (dynamic_cast<CColumnTitleItem*>(item) != nullptr)
        item = item->GetOwner();
    if (item == nullptr || item == pageHead_.get() || item == pageFoot_.get() ||
        item == static_cast<CReportItem*>(acrossTitle_.get()) || item == multiSelect_.get() ||
        item == wholeReport_.get())
        return;
    // Break items and the two totals remove themselves through Delete, while a column is destroyed
    // by releasing it from owned_. An item that fits neither case is left untouched.
    const bool ownDelete =
        dynamic_cast<CBreakItem*>(item) != nullptr || item == rowTotal_.get() || item == columnTotal_.get();
    const bool ownedColumn = std::any_of(owned_.begin(), owned_.end(),
                                         [item](const std::unique_ptr<CColumnItem>& c) { return c.get() == item; });
    if (!ownDelete && !ownedColumn)
        return;
    // The selection and the current pointer let go of the item while it still exists; afterwards
    // they would point to freed memory.
    std::erase(selected_, item);
    if (current_ == item)
        current_ = nullptr;
    const auto owned = std::find_if(owned_.begin(), owned_.end(),
                                    [item](const std::unique_ptr<CColumnItem>& c) { return c.get() == item; });
    if (owned != owned_.end()) {
        // The column leaves defaultList_ first, then its owner is moved out and the empty slot
        // erased, and the column is destroyed last. While its destructor runs, neither list refers
        // to it any more.
        std::erase(defaultList_, static_cast<CColumnItem*>(item));
        std::unique_ptr<CColumnItem> gone = std::move(*owned);
        owned_.erase(owned);
        gone.reset();
        RequestRecalc();
    } else {
        item->Delete();
        RequestRecalc();
    }
    // The page head takes over as current item, so later commands have a target that DeleteItem
    // refuses to remove.
    if (current_ == nullptr)
        current_ = pageHead_.get();
}

void CReportWnd::DeleteSelectedItems()
{
    // DeleteItem erases from selected_, so the loop runs over a copy and uses selected_ to see
    // what is still there.
    const std::vector<CReportItem*> items = selected_;
    for (CReportItem* item : items) {
        // A column's break items go with it.
        if (std::find(selected_.begin(), selected_.end(), item) == selected_.end())
            continue;
        // Making the item current lets DeleteItem reset the current pointer to the page head, so
        // it does not keep pointing into the deleted group.
        current_ = item;
        DeleteItem(item);
    }
    selected_.clear();
    // The flush comes once, after the last deletion, instead of once per item.
    FlushRecalc();
}

// Estimates how many break editors would be on the canvas after one more. An editor of the n-th BY
// column counts r to the power n, because it repeats with the groups around it. With r = 3, one
// editor on the first BY and two on the second, the sum is 3 + 18 = 21; one more on the second
// adds 9, and 21 + 9 + 2 = 32 exceeds the limit.
bool CReportWnd::MayAddBreakEditor(const CByItem& by)
{
    const int r = std::max<int>(repetitions_, 1);
    long long sum = 0, power = 1, atColumn = 0;
    int number = 0;
    for (CColumnItem* column : defaultList_) {
        if (!column->IsBy())
            continue;
        ++number;
        power *= r;
        const auto* each = static_cast<const CByItem*>(column);
        sum += static_cast<long long>(each->GetSubheadList().size() + each->GetSubtotalList().size() +
                                      each->GetSubfootList().size()) *
               power;
        if (each == &by)
            atColumn = power;
    }
    // A column not found in the list is counted one level below the last BY column.
    if (atColumn == 0)
        atColumn = power * r;
    // With one repetition an editor counts as 1, so a further one is accepted while there are at
    // most 26: 26 + 1 + 2 is 29.
    if (sum + atColumn + 2 < 30)
        return true;
    // Over the limit, the repetitions drop by one and the editor is allowed without a new count.
    // The refusal comes when there is just one repetition left.
    if (r > 1) {
        repetitions_ = static_cast<std::int16_t>(r - 1);
        return true;
    }
    ui::messageBox(QStringLiteral("Can not create any more editors"), ui::MB_OK, QStringLiteral("Message"));
    return false;
}

void CReportWnd::PromptSortValue(CColumnItem& column, int command)
{
    auto* sort = dynamic_cast<CSortColumnItem*>(&column);
    if (sort == nullptr)
        return;
    const bool limit = command == cmd::kLimit;
    const std::optional<std::int16_t> value =
        limit ? AskNumber(dialogParent(), QStringLiteral("Limit"),
                          QStringLiteral("Number Of Sort Values To Be Displayed"), sort->GetLimit())
              : AskNumber(dialogParent(), QStringLiteral("In Groups Of"),
                          QStringLiteral("Group Records In Increments Of"), static_cast<int>(sort->GetGroupsOf()));
    // Without an answer the column keeps its value, and no recalculation is requested.
    if (!value)
        return;
    if (limit)
        sort->SetLimit(*value);
    else
        sort->SetGroupsOf(static_cast<std::uint16_t>(*value));
    // The captions are rebuilt before the recalculation, so that the layout is made with the new
    // texts.
    sort->BuildCaptions();
    RequestRecalc();
    FlushRecalc();
}

// Works on the current item and does nothing unless that is a data column. It first settles the
// target kind and a valid code, returns early when nothing would change, and then either adjusts
// the column in place or converts it.
void CReportWnd::ChangeSelectedVerb(int type, int verbCode)
{
    auto* column = dynamic_cast<CFieldColumnItem*>(current_);
    if (column == nullptr || !column->IsDataColumn())
        return;
    const int kindNow = columnKind(*column);
    const int codeNow = verbCodeOf(*column);
    int target = kindNow;
    int code = verbCode;
    switch (type) {
        case 1:
            // A SUM column accepts operator codes from 2 to 14 that differ from its present one.
            // When another kind is turned into SUM, codes 1 to 15 are kept and anything else
            // becomes plain SUM, so a call with code 0 gives a SUM column.
            if (kindNow == 1) {
                if (code < 2 || code > 14 || code == codeNow)
                    return;
            } else if (code <= 0 || code > 15) {
                code = request::verb::kSum;
            }
            target = 1;
            break;
        case 2:
        case 3:
        case 4:
            // Descending has to be asked for exactly; another code falls back to ascending. For
            // BY, 0 becomes 16 and 17 stays 17; for ACROSS, 0 becomes 18. FOR ignores the given
            // code.
            if (type == 2)
                code = code == 17 ? 17 : 16;
            else if (type == 3)
                code = code == 19 ? 19 : 18;
            else
                code = request::verb::kFor;
            target = type;
            // A computed field can't be a sort column. The test comes before the comparison with
            // the present state, so the warning appears in either case.
            if (isComputed(*column)) {
                CanvasWarning(103);
                return;
            }
            if (kindNow == target && codeNow == code)
                return;
            break;
        case 0:
            if (kindNow == 0)
                return;
            code = request::verb::kPrint;
            target = 0;
            break;
        default:
            return;
    }
    if (kindNow == target) {
        // Same kind: the column takes the new direction or operator itself.
        if (auto* sort = dynamic_cast<CSortColumnItem*>(column))
            sort->SetAscending(code == 16 || code == 18 || code == 20);
        else if (auto* sum = dynamic_cast<CSumItem*>(column))
            sum->SetPrefix(request::VerbDisplayWord(code));
        RequestRecalc();
        return;
    }
    // The caller finds the outcome in current_; ApplyKindCommand reads it from there and not from
    // the item it started with.
    ConvertColumn(column, target, code);
    RequestRecalc();
}

void CReportWnd::ApplyKindCommand(int type, int verbCode)
{
    // When the report has ACROSS columns, a multiple selection is cut down to its last item, and
    // the change then takes the single-column path below.
    if (selected_.size() > 1 && counts.across > 0)
        SetSelectedItems({selected_.back()});
    if (selected_.size() <= 1) {
        ChangeSelectedVerb(type, verbCode);
        return;
    }
    // Several columns: a sort kind on a computed field refuses the whole change first.
    if (type >= 2) {
        // The whole selection is checked before the first change, so a refusal leaves no columns
        // half converted.
        for (CReportItem* item : selected_)
            if (item->IsDataColumn() && isComputed(*item)) {
                CanvasWarning(103);
                return;
            }
    }
    const std::vector<CReportItem*> items = selected_;
    std::vector<CReportItem*> after;
    for (CReportItem* item : items) {
        // An earlier conversion in this loop may have taken an item out of the selection; such an
        // item is skipped rather than used through an old pointer.
        if (std::find(selected_.begin(), selected_.end(), item) == selected_.end())
            continue;
        // ChangeSelectedVerb works on the current item, so each one is made current in turn. What
        // is current afterwards is collected, and it becomes the new selection.
        current_ = item;
        ChangeSelectedVerb(type, verbCode);
        if (current_ != nullptr)
            after.push_back(current_);
    }
    SetSelectedItems(after);
    FlushRecalc();
}

CReportWnd::KindStyle& CReportWnd::InsertionStyle()
{
    // The five styles, one per kind, are filled from the report's defaults on first use. Later
    // changes of those defaults do not reach the styles already stored.
    if (kindStyles_.empty()) {
        KindStyle style;
        style.titleFont = style.dataFont = defaultFont_;
        style.titleColor = style.dataColor = defaultColor_;
        style.titleBack = style.dataBack = reportBack_;
        kindStyles_.assign(5, style);
    }
    // An insertionKind outside 0 to 4 uses the nearest end, so 7 gives the FOR style and the index
    // stays inside the vector.
    return kindStyles_[static_cast<size_t>(std::clamp(insertionKind, 0, 4))];
}

bool CReportWnd::EditInsertionStyle(int command)
{
    // The dialogs work on a copy, which is stored at the end. A cancelled dialog returns false and
    // leaves the style untouched.
    KindStyle style = InsertionStyle();
    switch (command) {
        case cmd::kFontsBoth:
        case cmd::kFontsData:
            if (!ChooseItemFont(style.dataFont, style.dataColor, this, this))
                return false;
            if (command == cmd::kFontsBoth) {
                style.titleFont = style.dataFont;
                style.titleColor = style.dataColor;
            }
            break;
        case cmd::kFontsTitle:
            if (!ChooseItemFont(style.titleFont, style.titleColor, this, this))
                return false;
            break;
        case cmd::kDefaultFonts: {
            LOGFONT font = defaultFont_;
            COLORREF color = defaultColor_;
            if (!ChooseItemFont(font, color, this, this))
                return false;
            // Besides the style of the current insertion kind, the report's own default font and
            // colour change. The stored styles of the other kinds keep theirs.
            style.dataFont = style.titleFont = defaultFont_ = font;
            style.dataColor = style.titleColor = defaultColor_ = color;
            break;
        }
        case cmd::kStyleGridBoth:
        case cmd::kStyleGridTitle:
        case cmd::kStyleGridData: {
            const bool title = command == cmd::kStyleGridTitle;
            // A negative stored width is shown as 0. The command for both parts starts from the
            // data grid, and accepting it gives the title the same values.
            std::int16_t horizontal = std::max<std::int16_t>(0, title ? style.titleHGrid : style.dataHGrid);
            std::int16_t vertical = std::max<std::int16_t>(0, title ? style.titleVGrid : style.dataVGrid);
            CGridOptionsDlg dialog(dialogParent(), &horizontal, &vertical);
            if (dialog.DoModal() != ui::IDOK)
                return false;
            if (command != cmd::kStyleGridData) {
                style.titleHGrid = horizontal;
                style.titleVGrid = vertical;
            }
            if (command != cmd::kStyleGridTitle) {
                style.dataHGrid = horizontal;
                style.dataVGrid = vertical;
            }
            break;
        }
        case cmd::kStyleBackBoth:
        case cmd::kStyleBackTitle:
        case cmd::kStyleBackData: {
            // For both parts the chooser starts from the data colour; the title's colour is the
            // start just for the title command.
            COLORREF color = command == cmd::kStyleBackTitle ? style.titleBack : style.dataBack;
            if (!ChooseItemColor(color))
                return false;
            if (command != cmd::kStyleBackData)
                style.titleBack = color;
            if (command != cmd::kStyleBackTitle)
                style.dataBack = color;
            break;
        }
        default:
            return false;
    }
    InsertionStyle() = style;
    RepaintPanes();
    return true;
}

bool CReportWnd::IsWhereIfOpen() const
{
    return whereDialog_ != nullptr && whereDialog_->isVisible();
}

void CReportWnd::OpenWhereIf()
{
    // A window that is still visible is brought to the front with its edits intact; loading the
    // lines again would discard them.
    if (IsWhereIfOpen()) {
        whereDialog_->raise();
        whereDialog_->activateWindow();
        return;
    }
    // The dialog is shown without blocking, so the set has to outlive this call and is kept in a
    // member. It is built anew from the selection lines at each opening.
    whereSet_ = std::make_unique<request::CDefineSet>();
    whereSet_->SetMode(request::definemode::Where);
    whereSet_->SetFileName(DataDescriptionName());
    for (int i = 0; i < selectionLines_.GetCount(); ++i) {
        QString text = selectionLines_.Item(i)->text.trimmed();
        // The keyword is taken off for editing, so "WHERE A EQ 1" is shown as "A EQ 1";
        // WhereIfClient::Done puts it back. A line without the keyword is loaded as it stands.
        if (text.startsWith(QLatin1String("WHERE")))
            text = text.mid(5).trimmed();
        whereSet_->GetFieldList()->AddTail(new request::CDefineField(QString(), QString(), text));
    }
    if (!whereClient_)
        whereClient_ = std::make_unique<WhereIfClient>(this);
    auto* dialog =
        new request::CDefineDlg(this, whereSet_.get(), nullptr, nullptr, whereClient_.get(), 8193, 9871, 8704, 8448);
    whereDialog_ = dialog;
    // The call returns at once. The user's answer arrives later through WhereIfClient::Done.
    dialog->show();
}

// The end of the command chain: an item passes on what it did not take itself, and 0 is returned
// for ids that are unknown here too.
int CReportWnd::OnCommand(int id)
{
    switch (id) {
        case cmd::kCut:
            CutSelection();
            return 1;
        case cmd::kCopy:
            CopySelection();
            return 1;
        case cmd::kPaste:
            PasteFromClipboard();
            return 1;
        case cmd::kInvisible:
            if (auto* column = dynamic_cast<CFieldColumnItem*>(current_)) {
                column->SetVisible(false);
                // A hidden column can't stay the current item, so its first break item takes over,
                // or the page head if it has none.
                current_ = column->GetFirstBreakItem() != nullptr ? column->GetFirstBreakItem() : pageHead_.get();
                RequestRecalc();
            }
            return 1;
        case cmd::kOutputPrinter:
            // Choosing the mode that is in force turns it off again, back to no given output. The
            // screen and form commands follow the same rule.
            outputMode = outputMode == kPrinterOutput ? kOutputNotGiven : kPrinterOutput;
            RequestRecalc();
            return 1;
        case cmd::kOutputScreen:
            outputMode = outputMode == kScreenOutput ? kOutputNotGiven : kScreenOutput;
            RequestRecalc();
            return 1;
        case cmd::kOutputWinform:
            if (outputMode == kWinformOutput) {
                outputMode = kOutputNotGiven;
            } else {
                // The names are edited as copies and taken over with the mode on OK. Cancelling
                // keeps the former mode, and switching the mode off keeps the names for the next
                // time.
                QString form = winformName, control = controlName;
                CAttachWinformDlg dialog(dialogParent(), &form, &control);
                if (dialog.DoModal() == ui::IDOK) {
                    winformName = form;
                    controlName = control;
                    outputMode = kWinformOutput;
                }
            }
            RequestRecalc();
            return 1;
        case cmd::kImages: {
            const int units = pageSettings.units;
            const QString word = units == 0   ? QStringLiteral("Inches")
                                 : units == 1 ? QStringLiteral("CM")
                                              : QStringLiteral("PTS");
            // The dialog gets the request's own image list and not a copy; OK adds the
            // recalculation.
            CReportImagesDlg dialog(dialogParent(), &request_->images, word);
            if (dialog.DoModal() == ui::IDOK)
                RequestRecalc();
            return 1;
        }
        case cmd::kPageSetup: {
            // The side margins are kept in screen pixels at 100 %; the dialog shows them in the
            // page settings' unit, through the printer's pixels.
            request::CPageSettings settings = pageSettings;
            // The value is rounded to whole printer pixels before it is converted. At a screen
            // resolution of 96, a margin of 48 pixels is about 0.5 inch, shown as about 1.27 in
            // centimetres or 36 in points.
            const auto toUnit = [&settings, this](double screen) {
                const double printer = std::round(screen * CPrinterDC::kDpi / dc_.screenDpi());
                const double inches = printer / CPrinterDC::kDpi;
                return static_cast<float>(settings.units == 1   ? inches * 2.54
                                          : settings.units == 2 ? inches * 72
                                                                : inches);
            };
            settings.leftMargin = toUnit(marginLeft);
            settings.rightMargin = toUnit(marginRight);
            CPageSetupDlg dialog(dialogParent(), &settings);
            if (dialog.DoModal() == ui::IDOK) {
                // The canvas and the request each hold the page settings, and both copies must be
                // replaced together.
                pageSettings = settings;
                request_->pageSettings = settings;
                // The way back uses the settings as edited, so a unit changed in the dialog is
                // respected. The margin is again rounded in printer pixels, but the screen value
                // keeps its fraction.
                const auto toScreen = [&settings, this](float margin) {
                    const double printer = std::round(MarginInInches(margin, settings) * CPrinterDC::kDpi);
                    return printer * dc_.screenDpi() / CPrinterDC::kDpi;
                };
                marginLeft = toScreen(settings.leftMargin);
                marginRight = toScreen(settings.rightMargin);
                RequestRecalc();
            }
            return 1;
        }
        case cmd::kWhereIf:
            OpenWhereIf();
            return 1;
        case cmd::kFontsBoth:
        case cmd::kFontsData:
        case cmd::kFontsTitle:
        case cmd::kDefaultFonts:
        case cmd::kStyleGridBoth:
        case cmd::kStyleGridTitle:
        case cmd::kStyleGridData:
        case cmd::kStyleBackBoth:
        case cmd::kStyleBackTitle:
        case cmd::kStyleBackData:
            EditInsertionStyle(id);
            return 1;
        case cmd::kGlobalGrid: {
            std::int16_t horizontal = static_cast<std::int16_t>(reportHGrid_);
            std::int16_t vertical = static_cast<std::int16_t>(reportVGrid_);
            CGridOptionsDlg dialog(dialogParent(), &horizontal, &vertical);
            if (dialog.DoModal() != ui::IDOK)
                return 1;
            // A grid newly set makes every item follow the report's grid.
            std::uint16_t follow = 0;
            // Just a change from 0 to a nonzero width counts as newly set. Going from 0 to 2 turns
            // the follow flag on for the columns and their titles, while going from 1 to 2 leaves
            // their flags alone, so a column with its own grid keeps it.
            if (reportHGrid_ == 0 && horizontal != 0)
                follow |= CReportItem::kFollowHGrid;
            if (reportVGrid_ == 0 && vertical != 0)
                follow |= CReportItem::kFollowVGrid;
            reportHGrid_ = horizontal;
            reportVGrid_ = vertical;
            if (follow != 0) {
                for (CColumnItem* column : defaultList_) {
                    column->SetFlags(static_cast<std::uint16_t>(column->flags() | follow));
                    if (column->title() != nullptr)
                        column->title()->SetFlags(static_cast<std::uint16_t>(column->title()->flags() | follow));
                }
            }
            RepaintPanes();
            Repaint();
            return 1;
        }
        case cmd::kRetrievalLimits:
            if (EditRetrievalLimits(dialogParent(), recordLimit, readLimit)) {
                RequestRecalc();
                FlushRecalc();
            }
            return 1;
        case cmd::kResetPlacement:
            return 1;
        case cmd::kTestData:
            SetTestData(!testData_);
            Repaint();
            return 1;
        // CReportItem::OnCommand consumes this id itself, so the branch serves a command given to
        // the canvas directly.
        case cmd::kDelete:
            if (selected_.size() > 1)
                DeleteSelectedItems();
            else if (current_ != nullptr && current_->CanDelete())
                DeleteItem(current_);
            return 1;
        case cmd::kRowTotals:
            SetRowTotals(!rowTotals_);
            return 1;
        // Mode 0 and mode 2 are the values GetCommandState compares with; in another mode neither
        // entry is checked.
        case cmd::kTotalsAlways:
            SetColumnTotalMode(0);
            return 1;
        case cmd::kTotalsNever:
            SetColumnTotalMode(2);
            return 1;
        case cmd::kHold: {
            // The output settings are edited on a copy, so cancelling the dialog leaves the
            // request as it was.
            request::CHoldSpec spec = request_->output;
            CHoldDlg dialog(dialogParent(), &spec);
            if (dialog.DoModal() == ui::IDOK) {
                request_->output = spec;
                RepaintPanes();
            }
            return 1;
        }
        default:
            return 0;
    }
}

std::uint16_t CReportWnd::GetCommandState(int id) const
{
    switch (id) {
        case cmd::kPaste:
            return enabledIf(ClipboardHasPasteableBlock());
        case cmd::kWhereIf:
            return checkedIf(IsWhereIfOpen());
        case cmd::kPageSetup:
        case cmd::kResetPlacement:
        case cmd::kImages:
        case cmd::kGlobalGrid:
        case cmd::kRetrievalLimits:
        case cmd::kHold:
            return kEnabled;
        case cmd::kOutputPrinter:
            return checkedIf(outputMode == kPrinterOutput);
        case cmd::kOutputScreen:
            return checkedIf(outputMode == kScreenOutput);
        case cmd::kOutputWinform:
            return checkedIf(outputMode == kWinformOutput);
        case cmd::kTestData:
            return checkedIf(testData_);
        case cmd::kRowTotals:
            return checkedIf(rowTotals_);
        case cmd::kTotalsAlways:
            return checkedIf(columnTotalMode_ == 0);
        case cmd::kTotalsNever:
            return checkedIf(columnTotalMode_ == 2);
        // The placement in force is checked and grayed at once, so it can't be chosen again, and
        // the other one is enabled.
        case cmd::kDefaultPlacement:
            return UsesCustomPlacement() ? kEnabled : kChecked | kGrayed;
        case cmd::kCustomPlacement:
            return UsesCustomPlacement() ? kChecked | kGrayed : kEnabled;
        default:
            break;
    }
    if (id >= cmd::kRepetitions1 && id <= cmd::kRepetitions3) {
        // The setting in force is checked and grayed. For another one the canvas tries it out:
        // repetitions_ is set for the length of the TooManyRepetitions call and then put back. The
        // restore must follow directly, since this is a const query and the user has chosen
        // nothing yet.
        const int setting = id - cmd::kRepetitions1 + 1;
        if (setting == repetitions_)
            return kChecked | kGrayed;
        auto* self = const_cast<CReportWnd*>(this);
        const std::int16_t kept = self->repetitions_;
        self->repetitions_ = static_cast<std::int16_t>(setting);
        const bool tooMany = self->TooManyRepetitions();
        self->repetitions_ = kept;
        return tooMany ? kGrayed : kEnabled;
    }
    // An id that neither the item nor the canvas recognises is grayed.
    return kGrayed;
}

}  // namespace zolva::painter
