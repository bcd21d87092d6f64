// The painter's field list: regenerated when the data description changed, and its computed
// fields edited in the Computes dialog and merged back into the report.
#include <QApplication>
#include <QScopeGuard>

#include <algorithm>
#include <vector>

#include "painter/column_items.h"
#include "painter/field_pane.h"
#include "painter/painter_window.h"
#include "painter/report_wnd.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "request/define_dlg.h"
#include "request/define_field.h"
#include "request/painter_warning.h"
#include "request/sort_group_wnd.h"
#include "request/table_request.h"
#include "shell/field_list.h"
#include "shell/master_notice.h"

namespace zolva::painter {

namespace {

void registerFieldListStrings()
{
    static const bool registered = [] {
        ui::registerStrings({
            {107, "Unable to regenerate the field list - error parsing master file '%s'"},
            {108,
             "Report fields will be lost if the field list is regenerated; do you wish to regenerate the field "
             "list?"},
        });
        return true;
    }();
    (void)registered;
}

// The fields of the list in order, taken out of it (the list no longer holds them).
std::vector<shell::CZolField*> takeAll(shell::CZolFieldList& list)
{
    std::vector<shell::CZolField*> fields;
    while (!list.IsEmpty())
        fields.push_back(static_cast<shell::CZolField*>(list.RemoveHead()));
    return fields;
}

// The Computes dialog's answer, handed to the painter when it is accepted.
class ComputesClient : public request::CExprEditClient {
public:
    explicit ComputesClient(CQueryWnd* painter) : painter_(painter) {}
    void Done(int status, request::CDefineSet* set) override
    {
        if (status == request::exprstatus::Accepted && set != nullptr)
            painter_->MergeComputes(*set);
    }

private:
    CQueryWnd* painter_;
};

// An expression as the Define dialog gives it, without leading blanks and end-of-file marks.
QString cleanExpression(QString expression)
{
    expression.remove(QChar(26));
    qsizetype start = 0;
    while (start < expression.size() && expression[start].isSpace())
        ++start;
    return expression.mid(start);
}

}  // namespace

void CQueryWnd::WatchMasterSaves()
{
    connect(&shell::CMasterNotice::instance(), &shell::CMasterNotice::masterSaved, this, [this](const QString& path) {
        const shell::CFileInfo* info = fields_ != nullptr ? fields_->GetFileInfo() : nullptr;
        if (info != nullptr && canvas_ != nullptr && shell::CMasterNotice::IsMasterOf(path, info->GetName()))
            RegenerateFieldList();
    });
}

bool CQueryWnd::RegenerateFieldList()
{
    registerFieldListStrings();
    shell::CZolFieldList* list = fields_->fields();
    const shell::CFileInfo* info = fields_->GetFileInfo();
    if (list == nullptr || info == nullptr || canvas_ == nullptr)
        return false;
    const QString name = info->GetName();
    shell::CFileFieldList fresh;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int code = fresh.FillFieldList(info->GetMode(), name);
    QApplication::restoreOverrideCursor();
    if (code != 0 || fresh.fields() == nullptr) {
        request::PainterWarning(107, name);
        return false;
    }
    // The data description's fields lead the list; the computed fields follow them.
    std::vector<shell::CZolField*> described, computed;
    for (int i = 1; i <= list->GetCount(); ++i)
        (list->GetField(i)->GetKind() == 0 ? described : computed).push_back(list->GetField(i));
    shell::CZolFieldList& freshList = *fresh.fields();
    bool same = freshList.GetCount() == static_cast<int>(described.size());
    for (int i = 0; same && i < freshList.GetCount(); ++i)
        same = *freshList.GetField(i + 1) == *described[static_cast<size_t>(i)];
    if (same)
        return false;
    // The Sort/Group window is not drawn again until the list is settled.
    request::CSortGroupWnd* window = canvas_->SortGroupList().Window();
    const bool redraw = window != nullptr && window->IsRedrawOn();
    if (redraw)
        window->SetRedraw(false);
    const auto resume = qScopeGuard([window, redraw] {
        if (redraw)
            window->SetRedraw(true);
    });

    // Each used field's replacement: the new field of its name, else of its alias.
    const auto findNew = [&freshList](const shell::CZolField& old) -> shell::CZolField* {
        for (const bool byAlias : {false, true})
            for (int i = 1; i <= freshList.GetCount(); ++i) {
                shell::CZolField* field = freshList.GetField(i);
                const QString& key = byAlias ? field->GetAliasString() : field->GetName();
                const QString& wanted = byAlias ? old.GetAliasString() : old.GetName();
                if (!wanted.isEmpty() && key == wanted)
                    return field;
            }
        return nullptr;
    };
    std::vector<std::pair<shell::CZolField*, shell::CZolField*>> replaced;
    std::vector<shell::CZolField*> lost;
    for (shell::CZolField* old : described) {
        if (canvas_->ItemsShowing(old).empty())
            continue;
        if (shell::CZolField* found = findNew(*old))
            replaced.emplace_back(old, found);
        else
            lost.push_back(old);
    }
    if (!lost.empty() && request::PainterQuestion(108) != ui::IDYES)
        return false;

    for (shell::CZolField* old : lost)
        for (CReportItem* item : canvas_->ItemsShowing(old))
            canvas_->DeleteItem(item);
    for (const auto& [old, found] : replaced)
        for (CReportItem* item : canvas_->ItemsShowing(old)) {
            item->SetField(found);
            if (auto* column = dynamic_cast<CFieldColumnItem*>(item); column != nullptr)
                if (request::CSortGroupEntry* entry = column->GetSortGroupEntry())
                    entry->SetFieldName(found->GetName());
        }
    // The list keeps its object (the request holds it): the new fields, then the computed ones.
    takeAll(*list);
    for (shell::CZolField* field : takeAll(freshList))
        list->AddTail(field);
    if (request_ != nullptr)
        request_->SetLastFieldPosition(list->GetCount());
    for (shell::CZolField* field : computed)
        list->AddTail(field);
    // The parsed request may still point at the old fields: they are kept until the painter goes.
    for (shell::CZolField* old : described)
        retiredFields_.emplace_back(old);
    if (CPainterListPane* pane = SharedWindows().fieldsPane; pane != nullptr && pane->shownPainter() == this)
        pane->ShowFields(this, fields_.get());
    // The entries show the new names at the next layout.
    canvas_->SortGroupList().ClearEntries();
    canvas_->RequestRecalc();
    canvas_->FlushRecalc();
    SyncPaneTexts();
    return true;
}

bool CQueryWnd::IsComputesOpen() const
{
    return computesDialog_ != nullptr && computesDialog_->isVisible();
}

void CQueryWnd::OpenComputes()
{
    if (IsComputesOpen()) {
        computesDialog_->raise();
        computesDialog_->activateWindow();
        return;
    }
    if (canvas_ == nullptr)
        return;
    computesSet_ = std::make_unique<request::CDefineSet>();
    computesSet_->SetMode(request::definemode::Compute);
    computesSet_->SetFileName(canvas_->DataDescriptionName());
    if (shell::CZolFieldList* list = fields_->fields())
        for (int i = 1; i <= list->GetCount(); ++i) {
            const shell::CZolField* field = list->GetField(i);
            if (field->GetKind() != 0)
                computesSet_->GetFieldList()->AddTail(
                    new request::CDefineField(field->GetName(), field->GetFormat(), field->GetExpressionString()));
        }
    if (!computesClient_)
        computesClient_ = std::make_unique<ComputesClient>(this);
    auto* dialog = new request::CDefineDlg(this, computesSet_.get(), SharedWindows().fieldsPane, nullptr,
                                           computesClient_.get(), 0, 0, 0, 0);
    computesDialog_ = dialog;
    dialog->show();
}

void CQueryWnd::MergeComputes(const request::CDefineSet& set)
{
    shell::CZolFieldList* list = fields_->fields();
    if (list == nullptr || canvas_ == nullptr || set.GetFieldList() == nullptr)
        return;
    // The computed fields are set aside; those the set names again come back.
    std::vector<shell::CZolField*> kept, aside;
    for (shell::CZolField* field : takeAll(*list))
        (field->GetKind() == 0 ? kept : aside).push_back(field);
    for (shell::CZolField* field : kept)
        list->AddTail(field);
    bool inserting = false;
    CColumnItem* anchor = nullptr;
    const request::CDefineFieldList& fields = *set.GetFieldList();
    for (int i = 0; i < fields.GetCount(); ++i) {
        const request::CDefineField& defined = *fields.GetField(i);
        const QString expression = cleanExpression(defined.GetExpression());
        const auto known = std::find_if(aside.begin(), aside.end(), [&defined](const shell::CZolField* field) {
            return field->GetName() == defined.GetName();
        });
        if (known != aside.end()) {
            shell::CZolField* field = *known;
            aside.erase(known);
            field->SetFormat(defined.GetFormat());
            field->SetExpression(expression);
            list->AddTail(field);
            for (CReportItem* item : canvas_->ItemsShowing(field))
                item->SetFormat(defined.GetFormat(), true);
            continue;
        }
        auto* field = new shell::CZolField(defined.GetName(), defined.GetFormat(), expression);
        list->AddTail(field);
        if (!inserting) {
            canvas_->PrepareComputeInsert();
            anchor = canvas_->InsertionAnchor();
            inserting = true;
        }
        // Each new column goes after the one made before it.
        if (CColumnItem* made = canvas_->InsertFieldAfterCaret(field, anchor)) {
            anchor = made;
            canvas_->ShowNewColumn(made);
        }
    }
    if (CPainterListPane* pane = SharedWindows().fieldsPane; pane != nullptr && pane->shownPainter() == this)
        pane->ShowFields(this, fields_.get());
    // A computed field the set no longer has goes with its columns.
    for (shell::CZolField* field : aside) {
        for (CReportItem* item : canvas_->ItemsShowing(field))
            canvas_->DeleteItem(item);
        retiredFields_.emplace_back(field);
    }
    canvas_->RequestRecalc();
    canvas_->FlushRecalc();
    SyncPaneTexts();
    UpdateButtonBar();
}

}  // namespace zolva::painter
