// The tool object bases, the tool-document defaults, the tool-kind names and
// the shell services that forward to the main frame.
#include "shell/shell_object.h"
#include "shell/shell_ids.h"

#include "shell/frame_services.h"
#include "shell/shell_strings.h"

#include "platform/ui/message_box.h"

namespace zolva::shell {

namespace {

// Points to the registered services object without owning it. The constructor fills it when it is
// null, and that same object's destructor clears it.
CShellServices* theServices = nullptr;

}  // namespace

// Turns a tool kind into the string-table id of its name, which Confirm uses as a box caption. Any
// number is accepted, negative ones included, since the default branch has an answer for the rest.
int GetToolKindStringId(int kind)
{
    switch (kind) {
        case 0:
            return str::TaskViewerName;
        case 1:
            return str::TextEditorName;
        case 2:
            return str::FileToolCaption;
        case 16:
            return str::HostLinkProfileName;
        case 17:
            return str::HostLinkToolName;
        case 19:
        case 20:
            return str::TextName;
        case 21:
            return str::DataBrowserName;
        // Kind 3 gives 20512 and kind 15 gives 20524. This holds only while the ids from
        // ReportPainterName to IncludedProcedureName stay consecutive and in kind order;
        // renumbering one of them in shell_ids.h would give tools the wrong names.
        default:
            // Kinds 3 to 15 name themselves in order; 18 (not set) and every
            // other kind share one text.
            return kind >= 3 && kind <= 15 ? str::ReportPainterName + (kind - 3) : str::ToolCaption;
    }
}

// --- CShellObject ------------------------------------------------------------------

CShellObject::CShellObject(CToolDocument* owner) : owner_(owner) {}

CShellObject::~CShellObject() = default;

void CShellObject::SetKind(std::int16_t kind)
{
    kind_ = kind;
}

std::int16_t CShellObject::GetKind() const
{
    return kind_;
}

// The answers from here to EditedFile are those of an object with nothing to save, refresh or
// name: false, an empty string or no action.
bool CShellObject::IsCommentChanged()
{
    return false;
}

void CShellObject::SaveCommentChanges() {}

void CShellObject::UpdateFromView() {}

bool CShellObject::Save()
{
    return false;
}

QString CShellObject::GetSourceName()
{
    return {};
}

bool CShellObject::RefreshFields()
{
    return false;
}

void CShellObject::ActivateComments(bool, QWidget*) {}

bool CShellObject::IsTextWindow() const
{
    return false;
}

QString CShellObject::EditedFile() const
{
    return {};
}

// Asks CanClose first and calls Close only when it agrees, so false means that the object was not
// closed. No member is used after Close returns.
bool CShellObject::CloseAsked()
{
    if (!CanClose())
        return false;
    Close();
    return true;
}

// --- CShellTool --------------------------------------------------------------------

CShellTool::CShellTool(QStringList* lines, CToolDocument* owner)
    : CShellObject(owner),
      lines_(lines != nullptr ? lines : sharedEmptyLines())
{
}

// Goes through the other constructor with the shared list, so lines_ is set to a list whichever
// constructor is used.
CShellTool::CShellTool(CToolDocument* owner) : CShellTool(sharedEmptyLines(), owner) {}

CShellTool::~CShellTool() = default;

// Every tool made without lines of its own points to this one list, which spares the class a null
// test on lines_. It has to stay empty: a line added through one tool's pointer would appear in
// all the others. Being a function static, it exists from the first call on, and no tool may
// delete it.
QStringList* CShellTool::sharedEmptyLines()
{
    static QStringList empty;
    return &empty;
}

// The help context reaches the frame only if there is one at the time of the call; otherwise the
// request is dropped and not kept for later.
void CShellTool::ActivateHelpContext()
{
    if (CFrameServices* frame = shellFrame())
        frame->SetHelpContext(helpContext_);
}

// --- CToolDocument -----------------------------------------------------------------

CToolDocument::CToolDocument() = default;

CToolDocument::~CToolDocument() = default;

// The caller's boxType supplies the buttons, the question icon is added to it, and the number of
// the message box is returned unchanged. The kind affects only the caption: kind 4 gives 20512 + 1
// = 20513, "Define Tool". The widget and the object are not used here.
int CToolDocument::Confirm(std::int16_t kind, QWidget*, CShellObject*, unsigned boxType)
{
    const unsigned style = boxType | ui::MB_ICONQUESTION;
    return ui::messageBox(shell::shellText(str::KeepToolChangesQuestion), style,
                          shell::shellText(GetToolKindStringId(kind)));
}

QString CToolDocument::GetName() const
{
    return name_;
}

void CToolDocument::SetName(const QString& name)
{
    name_ = name;
}

QString CToolDocument::GetPath() const
{
    return path_;
}

void CToolDocument::SetPath(const QString& path)
{
    path_ = path;
}

void CToolDocument::ToolClosed(CShellObject*) {}

bool CToolDocument::IsSourceChanged()
{
    return false;
}

// This answer and the one of RenameToolFile belong together: both say no. The same holds for the
// two pairs below, so a change to one half needs the other half too.
bool CToolDocument::CanRenameToolFile()
{
    return false;
}

bool CToolDocument::RenameToolFile(CShellObject*, const QString&)
{
    return false;
}

bool CToolDocument::CanPromptFileName()
{
    return false;
}

// The caller's string is left as it was, so only the result tells whether a name was given.
// GetToolFileName behaves the same way.
bool CToolDocument::PromptFileName(CShellObject*, QString&)
{
    return false;
}

bool CToolDocument::CanGetToolFileName()
{
    return false;
}

bool CToolDocument::GetToolFileName(CShellObject*, QString&)
{
    return false;
}

// The text is emptied even though the answer is false, so old content in the caller's string
// cannot pass for header lines. GetTrailerLines does the same.
bool CToolDocument::GetHeaderLines(QString& text)
{
    text.clear();
    return false;
}

bool CToolDocument::GetTrailerLines(QString& text)
{
    text.clear();
    return false;
}

bool CToolDocument::ForceChanged()
{
    return false;
}

void CToolDocument::ActivateHelpContext()
{
    if (CFrameServices* frame = shellFrame())
        frame->SetHelpContext(helpContext_);
}

// --- CShellServices ----------------------------------------------------------------
// The main frame has neither the workbench toolbar nor the Application
// Manager yet: the operations that reach them answer as the frame's
// forwarders do while the object is missing.

CShellServices::CShellServices()
{
    // The first object is the shell's own; a passing object made for one call (as in
    // CShellServices().AddFileToAppViewers(...)) must not take its place and then leave none.
    if (theServices == nullptr)
        theServices = this;
}

// Only the registered object clears the pointer; a passing one leaves it alone. Other objects
// still alive do not move up into its place: shellServices() gives null until another one is
// constructed.
CShellServices::~CShellServices()
{
    if (theServices == this)
        theServices = nullptr;
}

// Null before the first CShellServices is constructed and after the registered one is destroyed,
// so callers must test the result.
CShellServices* shellServices()
{
    return theServices;
}

void CShellServices::SetStatusText(const QString& text)
{
    if (CFrameServices* frame = shellFrame())
        frame->SetStatusText(text);
}

// Looks the text up and hands it to SetStatusText, which holds the only test for a frame.
void CShellServices::SetStatusTextId(int messageId)
{
    SetStatusText(shellText(messageId));
}

void CShellServices::AddFileToAppViewers(const QString& applicationFile, const QString& fileName)
{
    if (CFrameServices* frame = shellFrame())
        frame->AddFileToAppViewers(applicationFile, fileName);
}

// An empty string also stands for "no frame", so callers cannot tell that case from a frame that
// returns an empty name.
QString CShellServices::GetCurrentApplication()
{
    CFrameServices* frame = shellFrame();
    return frame != nullptr ? frame->GetCurrentApplication() : QString();
}

void CShellServices::SetActiveApplication(const QString& applicationName)
{
    if (CFrameServices* frame = shellFrame())
        frame->SetActiveApplication(applicationName);
}

void CShellServices::OpenPackager(const QString& applicationName)
{
    if (CFrameServices* frame = shellFrame())
        frame->OpenPackager(applicationName);
}

// Workbench calls go to workbench_ and not to the frame. Without a workbench the answer is 0, and
// nothing is queued for one that is attached later.
int CShellServices::InsertWorkbenchButton(int index, int commandId, int bitmapId, const QString& text)
{
    return workbench_ ? workbench_->InsertWorkbenchButton(index, commandId, bitmapId, text) : 0;
}

int CShellServices::DeleteWorkbenchButton(int index)
{
    return workbench_ ? workbench_->DeleteWorkbenchButton(index) : 0;
}

int CShellServices::DeleteWorkbenchCommandButton(int commandId)
{
    return workbench_ ? workbench_->DeleteWorkbenchCommandButton(commandId) : 0;
}

int CShellServices::GetWorkbenchInsertIndex()
{
    return workbench_ ? workbench_->GetWorkbenchInsertIndex() : 0;
}

CAppManagerHooks::~CAppManagerHooks() = default;
CWorkbenchHooks::~CWorkbenchHooks() = default;
// These default bodies do nothing and return 0, the number CShellServices gives while workbench_
// is null. To a caller, a hook object that keeps them looks the same as no workbench at all.
int CWorkbenchHooks::InsertWorkbenchButton(int, int, int, const QString&)
{
    return 0;
}
int CWorkbenchHooks::DeleteWorkbenchButton(int)
{
    return 0;
}
int CWorkbenchHooks::DeleteWorkbenchCommandButton(int)
{
    return 0;
}
int CWorkbenchHooks::GetWorkbenchInsertIndex()
{
    return 0;
}
int CWorkbenchHooks::ResetWorkbenchButtons()
{
    return 0;
}
int CWorkbenchHooks::ClearWorkbenchHistory()
{
    return 0;
}
int CWorkbenchHooks::LoadWorkbenchWork(const QString&)
{
    return 0;
}

int CShellServices::RedrawWorkbench()
{
    return workbench_ ? workbench_->RedrawWorkbench() : 0;
}

// There is no result to report a missing workbench with, so the orientation is then silently
// dropped and has to be set again once there is one.
void CShellServices::SetWorkbenchHorizontal(bool horizontal)
{
    if (workbench_)
        workbench_->SetWorkbenchHorizontal(horizontal);
}

int CShellServices::ShowWorkbenchTool(ToolId tool, bool visible)
{
    return workbench_ ? workbench_->ShowWorkbenchTool(tool, visible) : 0;
}

int CShellServices::ResetWorkbenchButtons()
{
    return workbench_ ? workbench_->ResetWorkbenchButtons() : 0;
}

int CShellServices::ClearWorkbenchHistory()
{
    return workbench_ ? workbench_->ClearWorkbenchHistory() : 0;
}

bool CShellServices::HasWorkbenchWork()
{
    return false;
}

int CShellServices::LoadWorkbenchWork(const QString& procedureFile)
{
    return workbench_ ? workbench_->LoadWorkbenchWork(procedureFile) : 0;
}

// This call and the next go through the frame, so they depend on shellFrame() and not on
// workbench_.
void CShellServices::UpdateAppViewersForAdhoc()
{
    if (CFrameServices* frame = shellFrame())
        frame->UpdateAppViewersForAdhoc();
}

void CShellServices::ActivateCurrentAppViewer()
{
    if (CFrameServices* frame = shellFrame())
        frame->ActivateCurrentAppViewer();
}

}  // namespace zolva::shell
