// The canvas's clipboard: the current column copied or cut as a block of this data description,
// and a block pasted after the current column once it has been checked whole.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>

#include "painter/column_items.h"
#include "painter/item_archive.h"
#include "painter/report_wnd.h"
#include "platform/ui/message_box.h"
#include "request/table_request.h"

namespace zolva::painter {

namespace {

QByteArray clipboardBlock()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasFormat(ClipboardMimeType()))
        return {};
    return data->data(ClipboardMimeType());
}

void tellRefused(const QString& why)
{
    ui::messageBox(QStringLiteral("The clipboard's item cannot be pasted into this report. %1").arg(why),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION | ui::MB_TASKMODAL, QStringLiteral("Report Painter"));
}

// The field a probe read binds to a field that is not found: the check is of the block, the
// missing field is told by the paste itself.
shell::CZolField* probeField()
{
    static shell::CZolField field(QString(), QString(), QStringLiteral("A1"), QString(), 6, 0);
    return &field;
}

}  // namespace

shell::CZolField* CReportWnd::MatchField(const shell::CZolField& read, bool)
{
    shell::CFileFieldList* list = request_ != nullptr ? request_->GetFieldList() : nullptr;
    shell::CZolField* found = nullptr;
    if (list != nullptr && list->fields() != nullptr && !read.GetName().isEmpty()) {
        for (int i = 0; i < list->fields()->GetCount(); ++i) {
            shell::CZolField* field = list->GetField(i);
            if (field->GetName() == read.GetName()) {
                found = field;
                break;
            }
        }
    }
    if (found != nullptr) {
        // A computed field of the same name but another expression is not the same field.
        if (read.GetKind() == 1 && found->GetKind() == 1 && found->GetExpressionString() != read.GetExpressionString())
            return probing_ ? probeField() : nullptr;
        return found;
    }
    if (probing_)
        return probeField();
    // A computed field the report does not have yet comes with the pasted column.
    if (read.GetKind() == 1 && list != nullptr && list->fields() != nullptr) {
        auto* added = new shell::CZolField(read);
        list->fields()->AddTail(added);
        return added;
    }
    return nullptr;
}

bool CReportWnd::CheckPasteBlock(const QByteArray& block, QString* why) const
{
    if (block.isEmpty()) {
        if (why != nullptr)
            *why = QStringLiteral("The clipboard holds no report item.");
        return false;
    }
    if (!ParseClipboardBlock(block, why))
        return false;
    if (!CanPasteBlock(block, DataDescriptionName(), rowTotals_)) {
        if (why != nullptr)
            *why = QStringLiteral(
                "The item belongs to a report on another data description, or is a row total "
                "this report already shows.");
        return false;
    }
    // The whole archive is read as a paste would read it, into nothing.
    auto* self = const_cast<CReportWnd*>(this);
    const bool wasConstructing = self->constructing_;
    self->probing_ = true;
    self->constructing_ = true;
    const std::int16_t kind = ParseClipboardBlock(block, nullptr)->kind;
    std::unique_ptr<CColumnItem> trial = ReadClipboardItem(block, *self, why);
    bool ok = trial != nullptr;
    if (ok && trial->GetItemType() != kind) {
        ok = false;
        if (why != nullptr)
            *why = QStringLiteral("The clipboard block's header does not match its item.");
    }
    trial.reset();
    self->constructing_ = wasConstructing;
    self->probing_ = false;
    return ok;
}

bool CReportWnd::ClipboardHasPasteableBlock() const
{
    return CheckPasteBlock(clipboardBlock(), nullptr);
}

bool CReportWnd::CopySelection()
{
    CReportItem* item = selected_.size() == 1 ? selected_.front() : current_;
    if (selected_.size() > 1 || item == nullptr || !item->CanCopy())
        return false;
    QApplication::clipboard()->setMimeData(MakeClipboardData(DataDescriptionName(), *item));
    return true;
}

bool CReportWnd::CutSelection()
{
    CReportItem* item = selected_.size() == 1 ? selected_.front() : current_;
    if (item == nullptr || !item->CanCut() || !CopySelection())
        return false;
    DeleteItem(item);
    return true;
}

bool CReportWnd::PasteFromClipboard()
{
    const QByteArray block = clipboardBlock();
    QString why;
    if (!CheckPasteBlock(block, &why)) {
        tellRefused(why);
        return false;
    }
    const bool wasConstructing = constructing_;
    constructing_ = true;
    // A missing field is told by the reader itself.
    std::unique_ptr<CColumnItem> column = ReadClipboardItem(block, *this, &why);
    constructing_ = wasConstructing;
    if (column == nullptr)
        return false;
    CColumnItem* raw = column.get();
    auto* anchor = dynamic_cast<CColumnItem*>(current_);
    if (anchor != nullptr && std::find(defaultList_.begin(), defaultList_.end(), anchor) == defaultList_.end())
        anchor = nullptr;
    if (auto* field = dynamic_cast<CFieldColumnItem*>(raw); field != nullptr && field->GetSortGroupEntry() != nullptr)
        field->GetSortGroupEntry()->SetGroup(static_cast<std::int16_t>(anchor != nullptr ? anchor->GetGroup() : 1));
    if (raw->IsAcross()) {
        defaultList_.insert(defaultList_.begin() + static_cast<std::ptrdiff_t>(FirstAfterAcross()), raw);
    } else {
        auto at =
            anchor != nullptr ? std::find(defaultList_.begin(), defaultList_.end(), anchor) + 1 : defaultList_.end();
        if (at - defaultList_.begin() < static_cast<std::ptrdiff_t>(FirstAfterAcross()))
            at = defaultList_.begin() + static_cast<std::ptrdiff_t>(FirstAfterAcross());
        defaultList_.insert(at, raw);
    }
    owned_.push_back(std::move(column));
    raw->UpdateMetrics();
    raw->Refresh();
    current_ = raw;
    selected_ = {raw};
    RequestRecalc();
    return true;
}

}  // namespace zolva::painter
