// The host link tool window and the COMMUNICATION dialog.
#include "deploy/link_tool.h"

#include "deploy/host_page.h"
#include "deploy/link_ids.h"
#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "shell/frame_services.h"
#include "shell/generated_procedure.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace zolva::deploy {
namespace {

using zolva::engineif::CZOLAPP;
using zolva::engineif::CZOLVA;

// Runs the host link tool: it settles which profile a link step means, reads it, shows it on a
// host page and writes it back for the engine. A blank step first goes through the dialog, which
// picks or runs a name; the window's constructor then finds, reads and shows the profile, leaving
// wanted_ false when there is nothing to show. Edits change profile_, ApplyProfile saves it and
// runs LINK SET on it, and snapshot_ holds the state that changes are measured against. Closing
// passes through CanClose for the question and closing_ for the one-time teardown.
constexpr int kNameLength = 8;
constexpr int kExitCommand = 20502;
constexpr int kRunCommand = 20489;
constexpr int kRunAgainCommand = 20893;
const QString kDefaultProfile = QStringLiteral("zolshell.lnk");
const QString kErrorCaption = QStringLiteral("LINK: Error");

// Function-local static, built on first use, so a replacement can be installed at any point in
// start-up. An empty function means the built-in behaviour; the two slots below work the same way.
LinkRunner& runnerSlot()
{
    static LinkRunner runner;
    return runner;
}

CommunicationRunner& communicationSlot()
{
    static CommunicationRunner runner;
    return runner;
}

LinkSaveAsAsker& saveAsSlot()
{
    static LinkSaveAsAsker asker;
    return asker;
}

void runProcedure(const QString& file, const QString& application)
{
    if (runnerSlot())
        runnerSlot()(file, application);
    else
        CZOLVA().EXECUTEZEX(file, application);
}

// An empty path takes the default constructor instead of passing an empty name on. The caller owns
// the object and here drops it after a few queries.
std::unique_ptr<CZOLAPP> openApplication(const QString& application)
{
    if (application.isEmpty())
        return std::make_unique<CZOLAPP>();
    return std::make_unique<CZOLAPP>(application, 1);
}

QString linkWord()
{
    return zolva::ui::loadString(lkstr::LinkWord).toUpper();
}

void sayBadName(const QString& name)
{
    zolva::ui::messageBox(
        QStringLiteral("This name cannot be handed to the engine (it holds a blank, a tab, a comma or a quote):\n%1")
            .arg(name),
        zolva::ui::MB_OK | zolva::ui::MB_ICONINFORMATION, kErrorCaption);
}

// Writes the one-line generated procedure and has the engine run it; false, said, when it
// cannot be written.
bool runGenerated(const QString& line, const QString& application)
{
    // The shell procedure name is shared by LINK, SCRIPT and LINK SET lines alike, so the file has
    // to be run straight after it is written.
    const zolva::shell::ProcedureFile file =
        zolva::shell::writeGeneratedProcedure(zolva::shell::kShellProcedureName, {line});
    if (!file) {
        zolva::ui::messageBox(file.error, zolva::ui::MB_OK | zolva::ui::MB_ICONSTOP, kErrorCaption);
        return false;
    }
    // True from here on means the procedure was handed over, not that the engine ran it without
    // error.
    runProcedure(file.path, application);
    return true;
}

}  // namespace

// Hands back the previous function, so a caller can put it back later by passing it in again.
LinkRunner setLinkRunner(LinkRunner runner)
{
    return std::exchange(runnerSlot(), std::move(runner));
}
CommunicationRunner setCommunicationRunner(CommunicationRunner runner)
{
    return std::exchange(communicationSlot(), std::move(runner));
}
LinkSaveAsAsker setLinkSaveAsAsker(LinkSaveAsAsker asker)
{
    return std::exchange(saveAsSlot(), std::move(asker));
}

// The name ends up as a single word of a procedure line, so anything that would split the line is
// refused: "PAY" passes, "PAY,2" and "MY PAY" do not. The engine's own quoting rules in
// engineArgument must accept it as well.
bool isLinkName(const QString& name)
{
    static const QRegularExpression separator(QStringLiteral("[ \\t,\"\\r\\n]"));
    return !name.isEmpty() && !name.contains(separator) && zolva::shell::engineArgument(name).has_value();
}

// ---- CCommunicationDlg

CCommunicationDlg::CCommunicationDlg(QWidget* parent, const QString& applicationPath, int mode)
    : CHelpDialog(lkdlg::Communication, parent),
      application_(applicationPath),
      mode_(mode)
{
    setWindowTitle(QStringLiteral("Communication"));
    auto* layout = new QGridLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    edit_ = new QLineEdit(this);
    // Controls carry their numeric id as object name, which lets them be looked up by id.
    edit_->setObjectName(QString::number(lkctl::Name));
    edit_->setMaxLength(kNameLength);
    nameLabel->setBuddy(edit_);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(lkctl::Names));
    // Sorting makes row 0 the alphabetically first name, not the first one found on the search
    // path; fillList relies on this for its default choice.
    list_->setSortingEnabled(true);
    list_->setFixedHeight(140);
    link_ = new QRadioButton(QStringLiteral("&LINK"), this);
    link_->setObjectName(QString::number(lkctl::LinkMode));
    script_ = new QRadioButton(QStringLiteral("&SCRIPT"), this);
    script_->setObjectName(QString::number(lkctl::ScriptMode));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    editButton_ = new QPushButton(QStringLiteral("&Edit"), this);
    editButton_->setObjectName(QString::number(lkctl::Edit));
    run_ = new QPushButton(QStringLiteral("&Run"), this);
    run_->setObjectName(QString::number(lkctl::Run));
    // An auto-default button would treat Enter as a click while it has the focus. With this off,
    // the key reaches keyPressEvent, which gives it its own action.
    for (QPushButton* button : {cancel, editButton_, run_})
        button->setAutoDefault(false);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(edit_, 1, 0);
    layout->addWidget(list_, 2, 0, 3, 1);
    layout->addWidget(link_, 1, 1);
    layout->addWidget(script_, 2, 1, Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(editButton_);
    buttons->addWidget(run_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2, 5, 1);
    connect(cancel, &QPushButton::clicked, this, &CCommunicationDlg::reject);
    // The action is set before accept(), because the caller reads action() once the dialog has
    // ended.
    connect(editButton_, &QPushButton::clicked, this, [this] {
        action_ = EditAction;
        accept();
    });
    connect(run_, &QPushButton::clicked, this, &CCommunicationDlg::runChosen);
    connect(edit_, &QLineEdit::textChanged, this, &CCommunicationDlg::updateRun);
    // The current item can be null, for instance when the list is emptied, and then the typed name
    // is left alone. Otherwise setText also triggers updateRun through textChanged.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr)
            edit_->setText(item->text());
    });
    // A double click takes the entry to edit.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        action_ = EditAction;
        accept();
    });
    // clicked comes from the user and not from setChecked, so the preset in OnInitDialog does not
    // refill the list through here.
    connect(link_, &QRadioButton::clicked, this, [this] { switchMode(0); });
    connect(script_, &QRadioButton::clicked, this, [this] { switchMode(1); });
}

bool CCommunicationDlg::OnInitDialog()
{
    (mode_ == 0 ? link_ : script_)->setChecked(true);
    fillList();
    return CHelpDialog::OnInitDialog();
}

// Rebuilds the list for the current mode from the directories on the application's search path,
// then settles name_, the edit field and the selection so that all three agree.
void CCommunicationDlg::fillList()
{
    // Held to the end of the function: neither clearing the list nor selecting a row below may
    // write back into the edit field.
    const QSignalBlocker blocker(list_);
    list_->clear();
    QString searchPath;
    openApplication(application_)->GETTASKSEARCHPATH(searchPath);
    const QString pattern = mode_ == 0 ? QStringLiteral("*.lnk") : QStringLiteral("*.scr");
    // Empty parts between semicolons are dropped; an empty directory name would otherwise make
    // QDir look in the current directory.
    for (const QString& directory : searchPath.split(u';', Qt::SkipEmptyParts)) {
        const QFileInfoList found = QDir(directory).entryInfoList({pattern}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& file : found) {
            const QString name = file.completeBaseName();
            // A name found in several directories is listed once. The comparison minds case, so
            // "Pay" and "PAY" are two entries.
            if (list_->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
                list_->addItem(name);
        }
    }
    // A name that is still listed is kept; otherwise the first entry takes its place, or nothing
    // when the list is empty.
    if (name_.isEmpty() || list_->findItems(name_, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        name_ = list_->count() > 0 ? list_->item(0)->text() : QString();
    edit_->setText(name_);
    // Called outright because textChanged stays silent when the text is the same as before,
    // although the list beneath it has changed.
    updateRun();
    const auto selected = list_->findItems(name_, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!selected.isEmpty())
        list_->setCurrentItem(selected.front());
}

// Run is enabled while some entry begins with the typed text, whatever its case: "mo" is enough
// for "MONTHLY". An empty field matches the first entry there is, so runChosen still has to refuse
// an empty name.
void CCommunicationDlg::updateRun()
{
    const QString typed = edit_->text().left(kNameLength);
    bool listed = false;
    for (int row = 0; row < list_->count() && !listed; ++row)
        listed = list_->item(row)->text().startsWith(typed, Qt::CaseInsensitive);
    run_->setEnabled(listed);
}

// Clicking the button that is already chosen does nothing, which keeps the name the user has
// typed.
void CCommunicationDlg::switchMode(int mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    // Without this, a name found in both lists would survive the switch instead of giving way to
    // the first entry of the new list.
    name_.clear();
    fillList();
}

// Runs the name from inside the dialog. A refused name or a procedure that cannot be written
// leaves the dialog open, so the user can correct the name or cancel.
void CCommunicationDlg::runChosen()
{
    const QString name = edit_->text().left(kNameLength);
    if (!isLinkName(name)) {
        sayBadName(name);
        return;
    }
    action_ = RunAction;
    if (!runGenerated((mode_ == 0 ? QStringLiteral("LINK ") : QStringLiteral("SCRIPT ")) + name, {}))
        return;
    accept();
}

// The Edit, Run, Enter and close-box routes end here, so name_ is taken from the field in one
// place. The name need not be listed, which is how a new profile gets its name.
void CCommunicationDlg::accept()
{
    name_ = edit_->text().left(kNameLength);
    CHelpDialog::accept();
}

// Enter is caught before the base class sees it, so that it ends the dialog with EnterAction;
// other keys keep their usual meaning.
void CCommunicationDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        action_ = EnterAction;
        accept();
        return;
    }
    CHelpDialog::keyPressEvent(event);
}

void CCommunicationDlg::closeEvent(QCloseEvent* event)
{
    // The close box ends the dialog as Enter does.
    event->ignore();
    // The event was ignored because accept() ends the dialog itself; QDialog's own close handling
    // would reject it and the caller would see a cancel.
    action_ = EnterAction;
    accept();
}

// ---- CLinkToolWnd

CLinkToolWnd::CLinkToolWnd(QStringList* lines, CToolDocument* owner, const QString&, const QString& application,
                           CCommentChunk* chunk, QMdiArea* area)
    : CToolComment(lines, owner, chunk),
      application_(application)
{
    // The window deletes itself once a close is accepted, so no pointer to it may be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The early returns below all clear wanted_, which Open() reports. The object exists in that
    // case but has no usable window.
    if (lines == nullptr) {
        wanted_ = false;
        return;
    }
    if (lines->isEmpty())
        lines->append(QString());
    QString first = lines->front();
    if (first.trimmed().isEmpty()) {
        // The line is stored before the answer is looked at, so a step whose name was merely
        // chosen or run still records it, even though no window opens.
        const bool edit = chooseWithCommunication(first);
        (*lines)[0] = first;
        if (!edit) {
            wanted_ = false;
            return;
        }
    }
    SetHelpContext(kLinkHelpContext);
    const auto app = openApplication(application_);
    const QStringList words = first.split(QRegularExpression(QStringLiteral("[ \\t]+")), Qt::SkipEmptyParts);
    // A new profile goes where the application writes its procedures; a name keeps its case.
    QString writePath;
    app->GETTASKWRITEPATH(writePath);
    // The path and file name are joined with nothing between them below, so the fallback brings
    // its own slash.
    if (writePath.isEmpty())
        writePath = QDir::currentPath() + u'/';
    QString found;
    // For "LINK Pay" the second word gives "Pay.LNK". If the engine finds that task its full name
    // is used; if not, the profile will be created in the write path.
    if (words.size() >= 2) {
        const QString name = words[1] + QStringLiteral(".LNK");
        app->GETFQTASKNAME(name, found);
        profilePath_ = found.isEmpty() ? writePath + name : found;
    } else {
        // The default profile is looked for too, so that an existing one is edited, not replaced.
        app->GETFQTASKNAME(kDefaultProfile, found);
        profilePath_ = found.isEmpty() ? writePath + kDefaultProfile : found;
        (*lines)[0] = linkWord() + QStringLiteral(" ") + QFileInfo(kDefaultProfile).completeBaseName();
    }
    // Nothing found means a new profile, which counts as changed until its first save succeeds.
    if (found.isEmpty()) {
        newProfile_ = true;
        modified_ = true;
    }
    if (!readProfile()) {
        wanted_ = false;
        return;
    }
    // A new profile is written and handed to the engine before the window appears. If that fails,
    // the window still opens and modified_ stays set, so closing will ask about it.
    if (newProfile_)
        ApplyProfile();

    if (area == nullptr && zolva::shell::shellFrame() != nullptr)
        area = zolva::shell::shellFrame()->mdiArea();
    if (area == nullptr) {
        wanted_ = false;
        return;
    }
    auto* client = new QWidget(this);
    setWidget(client);
    page_ = new CHostPage(this);
    page_->CreatePage(client);
    client->setFixedSize(page_->size());
    if (!Create(profilePath_.right(31), QRect(), area, false)) {
        wanted_ = false;
        return;
    }
    setWindowTitle(profilePath_.right(31));
    // Adds what the frame takes up around the client: with a window of 410 by 330 and a client of
    // 400 by 300, the page size grows by 10 and 30.
    resize(page_->size() + (size() - client->size()));
    move(0, 0);
    // The signal fires for whichever subwindow becomes active, or with null for none. Comparing
    // with active_ lets only a real change for this window through, so help and comments are not
    // switched twice.
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        const bool active = window == this;
        if (active == active_)
            return;
        active_ = active;
        if (active) {
            ActivateHelpContext();
            if (openDialog_ != nullptr)
                openDialog_->ApplyHelpId();
        } else if (openDialog_ != nullptr) {
            openDialog_->EndHelpId();
        }
        ActivateComments(active, active ? static_cast<QWidget*>(this) : nullptr);
    });
}

CLinkToolWnd::~CLinkToolWnd()
{
    // The pointer is cleared before the delete, so that anything the dialog's destructor asks of
    // this window finds no open dialog.
    if (openDialog_ != nullptr) {
        CDeviceDlgBase* dialog = std::exchange(openDialog_, nullptr);
        delete dialog;
    }
}

// Returns true only when a profile is to be edited in this window. On OK the step line is
// rewritten in first; a cancel leaves it as it was.
bool CLinkToolWnd::chooseWithCommunication(QString& first)
{
    QWidget* parent = zolva::shell::shellFrame() != nullptr ? zolva::shell::shellFrame()->mdiArea() : nullptr;
    CCommunicationDlg dialog(parent, application_, 0);
    const int result = communicationSlot() ? communicationSlot()(dialog) : dialog.DoModal();
    if (result != zolva::ui::IDOK)
        return false;
    const QString name = dialog.chosenName();
    // Scripts are not edited here. Edit passes the script to CALLVED, by its full name if the
    // engine finds it, and the result is false whichever action was taken.
    if (dialog.mode() == 1) {
        if (name.isEmpty())
            return false;
        first = QStringLiteral("SCRIPT ") + name;
        if (dialog.action() == CCommunicationDlg::EditAction) {
            QString path;
            openApplication(application_)->GETFQTASKNAME(name + QStringLiteral(".SCR"), path);
            CZOLVA().CALLVED(path.isEmpty() ? name + QStringLiteral(".SCR") : path, 0);
        }
        return false;
    }
    first = linkWord() + QStringLiteral(" ") + name;
    if (dialog.action() == CCommunicationDlg::RunAction)
        return false;
    // Enter on a given name just records it in the step. An empty name goes on to the window: the
    // line is then "LINK " with no second word, so the constructor takes the default profile.
    return name.isEmpty() || dialog.action() == CCommunicationDlg::EditAction;
}

// Fills profile_ and snapshot_ together, so the profile starts out equal to its snapshot. A false
// return has already been explained to the user.
bool CLinkToolWnd::readProfile()
{
    std::vector<std::string> lines;
    if (!newProfile_) {
        QFile file(profilePath_);
        if (!file.open(QIODevice::ReadOnly)) {
            zolva::ui::messageBox(
                QStringLiteral("The link profile cannot be read:\n%1\n%2").arg(profilePath_, file.errorString()),
                zolva::ui::MB_OK | zolva::ui::MB_ICONINFORMATION, kErrorCaption);
            return false;
        }
        lines = link::splitLines(file.readAll().toStdString());
    }
    // A new profile is read from zero lines, so it starts with whatever the parser leaves for an
    // empty file.
    link::ReadError error;
    if (!profile_.read(lines, error)) {
        zolva::ui::messageBox(QStringLiteral("Errors in the link profile\n%1, line %2: %3")
                                  .arg(profilePath_)
                                  .arg(error.line)
                                  .arg(QString::fromStdString(error.reason)),
                              zolva::ui::MB_OK | zolva::ui::MB_ICONINFORMATION, kErrorCaption);
        return false;
    }
    snapshot_ = profile_;
    return true;
}

bool CLinkToolWnd::IsModified()
{
    return modified_ || IsCommentChanged();
}

// Closes without the save question; a caller that wants it asked calls CanClose first.
void CLinkToolWnd::Close()
{
    finishClose();
}

void CLinkToolWnd::Activate()
{
    showNormal();
    raise();
    if (mdiArea() != nullptr)
        mdiArea()->setActiveSubWindow(this);
}

// Brings the window forward before asking, so the user sees which profile the question is about.
// With no owner to ask, the answer counts as No and unsaved changes do not hold the window.
bool CLinkToolWnd::CanClose()
{
    Activate();
    if (!IsModified())
        return true;
    const int answer = owner() != nullptr
                           ? owner()->Confirm(zolva::shell::toolkind::HostLink, this, this, zolva::ui::MB_YESNOCANCEL)
                           : zolva::ui::IDNO;
    if (answer == zolva::ui::IDCANCEL)
        return false;
    // A profile that cannot be saved keeps the window, so that nothing is lost.
    if (answer == zolva::ui::IDYES && modified_ && !ApplyProfile())
        return false;
    return true;
}

bool CLinkToolWnd::Open()
{
    return wanted_;
}

// loading_ starts out true, so values set while the page is being filled do not mark the profile
// as changed. TakeSnapshot ends that phase.
void CLinkToolWnd::SetModified(bool modified)
{
    if (!loading_)
        modified_ = modified;
}

// Can set the flag but not clear it: once modified, the profile stays so even if the old values
// are typed back in, until a save or SetModified(false).
void CLinkToolWnd::CheckModified()
{
    if (loading_ || modified_)
        return;
    modified_ = !(profile_ == snapshot_);
}

// To be called once the page has finished loading; until then SetModified and CheckModified have
// no effect.
void CLinkToolWnd::TakeSnapshot()
{
    snapshot_ = profile_;
    loading_ = false;
}

bool CLinkToolWnd::ApplyProfile(const QString& path)
{
    // An open dialog is accepted first, so that what it stores on OK is in profile_ before the
    // text is built.
    if (openDialog_ != nullptr)
        openDialog_->accept();
    const QString target = path.isEmpty() ? profilePath_ : path;
    // Checked before the file is touched: a path the engine cannot take in LINK SET would leave a
    // saved profile that cannot be activated.
    const auto word = zolva::shell::engineArgument(target);
    if (!word) {
        sayBadName(target);
        return false;
    }
    // The file is replaced whole or not at all.
    const std::string text = link::joinLines(profile_.write());
    QSaveFile file(target);
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) && file.commit();
    if (!written) {
        zolva::ui::messageBox(
            QStringLiteral("The link profile cannot be saved:\n%1\n%2").arg(target, file.errorString()),
            zolva::ui::MB_OK | zolva::ui::MB_ICONSTOP, kErrorCaption);
        return false;
    }
    // Path and flags change only after the commit, so a failed save leaves the old path, the
    // changed state and the old snapshot in place.
    profilePath_ = target;
    newProfile_ = false;
    modified_ = false;
    snapshot_ = profile_;
    setWindowTitle(profilePath_.right(31));
    // The result is not passed on, since the profile is already on disk; runGenerated itself
    // reports a procedure it could not write.
    runGenerated(QStringLiteral("LINK SET ") + *word, owner() != nullptr ? owner()->GetPath() : application_);
    return true;
}

void CLinkToolWnd::SaveProfileAs()
{
    const QString chosen = saveAsSlot()
                               ? saveAsSlot()(this, profilePath_)
                               : QFileDialog::getSaveFileName(this, zolva::ui::loadString(lkstr::SaveAsTitle),
                                                              profilePath_, zolva::ui::loadString(lkstr::SaveAsFilter));
    if (chosen.isEmpty())
        return;
    // Only the extension goes; the name keeps its case.
    const QFileInfo info(chosen);
    // "/work/Pay.Lnk" has a three-letter suffix, so four characters go with the dot and
    // "/work/Pay" remains.
    const QString stem = info.suffix().isEmpty() ? chosen : chosen.left(chosen.size() - info.suffix().size() - 1);
    if (!isLinkName(stem)) {
        sayBadName(stem);
        return;
    }
    // An lnk extension in any case is kept as typed; another one is replaced, so "Pay.txt" is
    // saved as "Pay.LNK".
    const QString target =
        info.suffix().compare(QStringLiteral("lnk"), Qt::CaseInsensitive) == 0 ? chosen : stem + QStringLiteral(".LNK");
    if (!ApplyProfile(target))
        return;
    // The step is rewritten after the save has succeeded, so it does not name a profile that was
    // not written.
    if (lines() != nullptr && !lines()->isEmpty())
        (*lines())[0] = linkWord() + QStringLiteral(" ") + stem;
    finishClose();
}

// Save writes only if the profile has changed, and a failed save keeps the window open. Cancel
// drops changes without asking.
void CLinkToolWnd::pageButton(int id)
{
    if (id == lkctl::Save) {
        if (modified_ && !ApplyProfile())
            return;
        finishClose();
    } else if (id == lkctl::SaveAs) {
        SaveProfileAs();
    } else if (id == lkctl::Cancel) {
        finishClose();
    }
}

bool CLinkToolWnd::onCommand(int id)
{
    switch (id) {
        case kExitCommand:
            if (CanClose())
                finishClose();
            return true;
        case kRunCommand:
        case kRunAgainCommand:
            // The flag is cleared even after a No, so a later close does not ask about the same
            // profile changes again. The command counts as handled although the user cancelled.
            if (CanClose())
                modified_ = false;
            return true;
        default:
            return false;
    }
}

bool CLinkToolWnd::onUpdateCommand(zolva::ui::CommandUpdate& update)
{
    if (update.id != kExitCommand && update.id != kRunCommand && update.id != kRunAgainCommand)
        return false;
    update.enabled = true;
    update.handled = true;
    return true;
}

// The owner may refuse, and then nothing has changed. Otherwise closing_ goes up before close(),
// so that closeEvent skips the question and the owner, and a call arriving again meanwhile returns
// at once.
bool CLinkToolWnd::finishClose()
{
    if (closing_)
        return true;
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return false;
    closing_ = true;
    if (openDialog_ != nullptr)
        openDialog_->reject();
    close();
    return true;
}

void CLinkToolWnd::closeEvent(QCloseEvent* event)
{
    // False when the close began at the frame and not in finishClose, so the steps that
    // finishClose would have done are done here.
    if (!closing_) {
        // The window's own close: the save question, then the owner's leave (no second close
        // from inside this one).
        if (!CanClose() || (owner() != nullptr && !owner()->ToolClosing(this))) {
            event->ignore();
            return;
        }
        closing_ = true;
        if (openDialog_ != nullptr)
            openDialog_->reject();
    }
    CSavedPosMDIChild::closeEvent(event);
}

}  // namespace zolva::deploy
