// The FOR column: the rows it owns, its request words and its Sort/Group entry, and the canvas
// building it from a parsed request.
#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "request/for_rows.h"
#include "request/request_model.h"

namespace zolva::painter {

CForItem::CForItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                   int titleValue, int hGrid, int vGrid)
    : CByItem(canvas, field, font, textColor, backColor, titleValue, hGrid, vGrid),
      rows_(std::make_unique<request::CForRowArray>())
{
    rows_->rows.push_back(std::make_unique<request::CForRow>(QStringLiteral("R1"), request::kForTag, QString(), 0));
    SyncSortGroupEntry();
}

CForItem::~CForItem() = default;

void CForItem::SetRowData(std::unique_ptr<request::CForRowArray> rows)
{
    rows_ = std::move(rows);
    SyncSortGroupEntry();
}

void CForItem::WriteRequest(QString& out)
{
    // A column without rows is refused before Run and Save (ValidateRequest); the request pane
    // still shows its phrase.
    if (rows_ == nullptr || rows_->GetCount() == 0) {
        out += QStringLiteral(" FOR ") + GetFieldName();
        if (hidden_ != 0)
            out += QStringLiteral(" NOPRINT");
        out += QStringLiteral("\r\n");
        return;
    }
    request::WriteForColumnRequest(out, GetFieldName(), hidden_ != 0, *rows_);
}

void CForItem::SyncSortGroupEntry()
{
    if (entry_ == nullptr)
        return;
    entry_->SetVerbCode(request::verb::kFor);
    auto tags = std::make_unique<request::SortForRows>();
    if (rows_ != nullptr)
        for (int i = 0; i < rows_->GetCount(); ++i) {
            // A RECAP row without a label goes by the name of its calculation.
            const request::CForRow& row = *rows_->GetAt(i);
            tags->tags << (row.tag.isEmpty() && row.kind == request::kForRecap ? row.recap().GetName() : row.tag);
        }
    entry_->SetForRows(std::move(tags));
}

void CReportWnd::BuildForColumn(request::CForField& entry, int group)
{
    auto* column = static_cast<CForItem*>(CreateColumn(4, entry.field, group));
    column->SetRowData(std::move(entry.rows));
    column->title()->SetTitleText(entry.field->GetHeading());
    column->title()->SetUseDefaultTitle(true);
    if (entry.notPrinted != 0)
        column->SetVisible(false);
}

}  // namespace zolva::painter
