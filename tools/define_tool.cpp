// The DEFINE tool: its page around the Define editor and its window.
#include "tools/define_tool.h"

#include "datatools/file_choosers.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "shell/shell_ids.h"

#include <QEvent>
#include <QFileInfo>

namespace zolva::tools {

namespace ui = zolva::ui;
namespace rq = zolva::request;

namespace {

constexpr const char* kDefineToolName = "Define Editor";

CommandToolShape defineShape()
{
    // Fields not set here keep their defaults: the frame is fitted around the page, and closing
    // the window offers Yes, No and Cancel.
    CommandToolShape shape;
    shape.kind = zolva::shell::toolkind::Define;
    shape.pageId = rq::defineids::EditorTemplate;
    shape.helpContext = 0x4b000000u;
    return shape;
}

CDefineToolWnd::MasterChooser& masterChooser()
{
    static CDefineToolWnd::MasterChooser chooser;
    return chooser;
}

// Gives the bare upper-case name, so "/data/car.mas" becomes "CAR", or nothing when the dialog is
// cancelled or returns an empty path. A chooser that has been set replaces the dialog, and its
// answer is used unchanged.
std::optional<QString> chooseMaster(const QString& application)
{
    if (masterChooser())
        return masterChooser()(application);
    zolva::datatools::CMasterPickDlg dialog(application, QStringLiteral("Select Master File"),
                                            zolva::datatools::kMasterPickTemplate);
    if (dialog.DoModal() != 1 || dialog.GetResult().isEmpty())
        return std::nullopt;
    // The block names the data description without its extension.
    return QFileInfo(dialog.GetResult()).completeBaseName().toUpper();
}

QString crlf(QString text)
{
    // Existing pairs are reduced first; otherwise the second step would turn "\r\n" into "\r\r\n".
    // "a\r\nb\nc" comes out as "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

}  // namespace

// --- Page ---------------------------------------------------------------------------------

CDefineToolPage::CDefineToolPage(CDefineToolWnd* tool) : CCommandToolPage(tool, 0), tool_(tool) {}

CDefineToolPage::~CDefineToolPage()
{
    delete editor_.data();
}

// The size passes from the inside out: the editor fits its contents, the page takes the editor's
// size, and the frame is later fitted around the page.
bool CDefineToolPage::OnInitDialog()
{
    editor_ = new rq::CDefineEditorDlg(this, tool_->defineSet(), nullptr, nullptr);
    editor_->CreateModeless();
    editor_->adjustSize();
    resize(editor_->size());
    return true;
}

int CDefineToolPage::ConfirmUpdate(unsigned type)
{
    return tool_->ConfirmUpdate(type);
}

bool CDefineToolPage::onCommand(int id)
{
    return tool_->onCommand(id);
}

bool CDefineToolPage::event(QEvent* event)
{
    if (ui::PostedEvent::is(event, zolva::shell::WM_TOOLNOTIFY)) {
        // The flag is copied out now because the event no longer exists when the posted call runs.
        const bool keep = static_cast<const ui::PostedEvent*>(event)->wParam() == 1;
        event->accept();
        // The call is put off until this event has been handled, and the tool may be destroyed in
        // between; the guarded pointer then reads null and the notice is dropped.
        QPointer<CDefineToolWnd> tool(tool_);
        ui::postCall(this, [tool, keep] {
            if (tool != nullptr)
                tool->ToolNotify(keep);
        });
        return true;
    }
    return CCommandToolPage::event(event);
}

// --- Window -------------------------------------------------------------------------------

CDefineToolWnd::MasterChooser CDefineToolWnd::setMasterChooser(MasterChooser chooser)
{
    return std::exchange(masterChooser(), std::move(chooser));
}

// Reads the request into the set, then opens the window. An unreadable line or a cancelled file
// choice ends the constructor early with no window made, so a constructed object does not mean an
// open tool.
CDefineToolWnd::CDefineToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure,
                               const QString& application, CCommentChunk* chunk, QMdiArea* area)
    : CRequestToolWnd(defineShape(), lines, owner, procedure, application, chunk),
      set_(std::make_unique<rq::CDefineSet>())
{
    set_->SetMode(rq::definemode::Define);
    const DefineBlockRead read = ReadDefineBlock(lines != nullptr ? *lines : QStringList());
    if (read.unreadable) {
        SayUnreadableLine(QString::fromUtf8(kDefineToolName), *read.unreadable);
        return;
    }
    QString fileName = read.block.fileName;
    if (read.needsFile) {
        const std::optional<QString> chosen = chooseMaster(application);
        if (!chosen)
            return;
        fileName = *chosen;
    }
    // The page opens its editor on this set, so the file name, add flag and fields are all in
    // place before the window is created.
    set_->SetFileName(fileName);
    set_->SetAddFlag(read.block.add ? 1 : 0);
    for (const DefineBlockField& field : read.block.fields)
        set_->GetFieldList()->AddTail(new rq::CDefineField(field.name, field.format, field.expression));
    const QString title = RequestToolTitle(QStringLiteral("DEFINE FILE ") + fileName + u' ', QStringLiteral("Define"),
                                           procedure, application);
    // Creating the window from the constructor reaches this class's own makePage; an override in a
    // further derived class would not be called yet.
    if (!createRequestTool(title, area) && owner != nullptr)
        owner->ToolClosing(this);
}

CDefineToolWnd::~CDefineToolWnd() = default;

int CDefineToolWnd::ConfirmUpdate(unsigned type)
{
    return owner() != nullptr ? owner()->Confirm(shape().kind, this, this, type) : ui::IDNO;
}

CCommandToolPage* CDefineToolWnd::makePage()
{
    return new CDefineToolPage(this);
}

// Builds the block from the set, not from the editor's controls, so takePendingEdit has to run
// first for the field being edited to be included.
QStringList CDefineToolWnd::runLines()
{
    DefineBlock block;
    block.fileName = set_->GetFileName();
    block.add = set_->GetAddFlag() != 0;
    const rq::CDefineFieldList* fields = set_->GetFieldList();
    for (int n = 0; fields != nullptr && n < fields->GetCount(); ++n) {
        const rq::CDefineField* field = fields->GetField(n);
        // A field without a name is left out of the block, while the fields after it are still
        // written.
        if (field == nullptr || field->GetName().isEmpty())
            continue;
        block.fields.push_back({field->GetName(), field->GetFormat(), crlf(field->GetExpression())});
    }
    return WriteDefineBlock(block);
}

// Has the editor store the field being edited, which is where runLines will look for it. Once the
// page is closed or the editor is gone there is nothing to store.
void CDefineToolWnd::takePendingEdit()
{
    if (!pageClosed() && definePage() != nullptr && definePage()->editor() != nullptr)
        definePage()->editor()->StoreCurrentField();
}

// The editor is asked directly, in place of the page's changed flag that the base class reads.
// With the page closed the answer is false, so only changed comments can still raise the question.
bool CDefineToolWnd::requestChanged()
{
    return !pageClosed() && definePage() != nullptr && definePage()->editor() != nullptr &&
           definePage()->editor()->IsModified();
}

void CDefineToolWnd::pageExit()
{
    // Leaving the page acts as pressing OK in the editor, and does nothing if the editor is
    // already gone.
    if (definePage() != nullptr && definePage()->editor() != nullptr)
        definePage()->editor()->OnOK();
}

}  // namespace zolva::tools
