// The form tool and the form chooser, over the forms library's entries.
#include "shell/form_tool.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "shell/frame_services.h"
#include "shell/shell_ids.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace zolva::shell {

namespace {

// Opens a form in the painter that the forms library supplies, and lets the user pick a form file
// and form in a dialog. The tool cuts the two names out of the first of its lines, has the
// application look up the file's path and passes both to the painter, whose completion later
// clears the session flag and tells the owner document. The chooser uses the same kind of lookup
// to list a file's forms and reads both fields back on accept. Tools made through Launch belong to
// one shared list until Close takes them out.
constexpr int kLineLimit = 127;
constexpr int kFileNameLimit = 9;
constexpr int kTypedFileLimit = 80;
constexpr int kFormNameLimit = 81;

QWidget* mainWindow()
{
    // Null while no frame is registered; the library entries then get a null parent window.
    return shellFrame();
}

// The tools made by Launch, each deleted by its own Close.
std::vector<std::unique_ptr<CFormTool>>& launchedTools()
{
    static std::vector<std::unique_ptr<CFormTool>> tools;
    return tools;
}

QString applicationOf(const CToolDocument* owner)
{
    // A tool without an owner yields an empty name, which openApplication turns into a default
    // application instead of a failure.
    return owner != nullptr ? owner->GetPath() : QString();
}

// The application on the file, or an empty one when no file is named.
std::unique_ptr<engineif::CZOLAPP> openApplication(const QString& applicationFile)
{
    if (applicationFile.isEmpty())
        return std::make_unique<engineif::CZOLAPP>();
    return std::make_unique<engineif::CZOLAPP>(applicationFile, 1);
}

}  // namespace

// --- CFormTool ---------------------------------------------------------------------

CFormTool::CFormTool(QStringList* lines, CToolDocument* owner, const QString& procedureLine)
    : CShellTool(lines != nullptr ? lines : sharedEmptyLines(), owner),
      procedureLine_(procedureLine),
      self_(std::make_shared<CFormTool*>(this))
{
    // The completion made in Edit needs self_, so the form is opened only after the initialisers
    // have run. A virtual call in a constructor reaches this class's own Activate, not an override
    // further down.
    Activate();
}

CFormTool::~CFormTool()
{
    *self_ = nullptr;
}

CFormTool* CFormTool::Launch(QStringList* lines, CToolDocument* owner, const QString& procedureLine)
{
    auto tool = std::make_unique<CFormTool>(lines, owner, procedureLine);
    CFormTool* made = tool.get();
    // The constructor has already tried to open the form by now, so a tool is listed and returned
    // even when the painter refused it; Open tells the difference.
    launchedTools().push_back(std::move(tool));
    return made;
}

bool CFormTool::IsModified()
{
    return true;
}

// Deletes only a tool found in the launched list; one constructed directly is left to its holder.
// A launched tool is gone when this returns, so the caller must not touch it afterwards.
void CFormTool::Close()
{
    auto& tools = launchedTools();
    const auto found = std::find_if(tools.begin(), tools.end(),
                                    [this](const std::unique_ptr<CFormTool>& tool) { return tool.get() == this; });
    if (found == tools.end())
        return;
    // The tool goes only after it has left the list, so that nothing it calls
    // while it is destroyed finds it there.
    std::unique_ptr<CFormTool> going = std::move(*found);
    tools.erase(found);
}

void CFormTool::Activate()
{
    Edit();
}

bool CFormTool::CanClose()
{
    // Without a close entry there is nothing to call, but the session flag is cleared either way
    // and Open answers false from here on.
    if (const forms::CloseFormPainterEntry close = link_.closeFormPainter())
        close();
    editing_ = false;
    return true;
}

bool CFormTool::Open()
{
    return editing_;
}

bool CFormTool::Edit()
{
    // Words are taken by position: "-WINFORM CUST IN SALES.FRM" gives the form CUST and the file
    // SALES, cut at its first dot and completed to SALES.FRM again. Empty parts are skipped, so
    // leading or doubled blanks do not shift the positions.
    const QString first = lines()->isEmpty() ? QString() : lines()->front().left(kLineLimit);
    const QStringList words = first.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    formName_ = words.size() > 1 ? words[1] : QString();
    QString file = words.size() > 3 ? words[3] : QString();
    const int dot = file.indexOf(u'.');
    if (dot >= 0)
        file.truncate(dot);
    const QString fileName = file + QStringLiteral(".FRM");

    const auto application = openApplication(applicationOf(owner()));
    application->GETFQTASKNAME(fileName, formFilePath_);
    // An empty path means the lookup found no such file; the name is then placed in the
    // application's write path, joined without adding a separator.
    if (formFilePath_.isEmpty()) {
        QString writePath;
        application->GETTASKWRITEPATH(writePath);
        formFilePath_ = writePath + fileName;
    }

    const forms::EditFormEntry edit = link_.editForm();
    // The path and form name are stored by this point, so their accessors answer for this attempt
    // even when the library offers no edit entry.
    if (edit == nullptr)
        return false;
    // The painter reports the end of its session through the completion; the
    // tool may have been closed by then.
    std::weak_ptr<CFormTool*> weak = self_;
    const forms::FormPainterCompletion completion = [weak] {
        const auto self = weak.lock();
        if (!self || *self == nullptr)
            return;
        CFormTool* tool = *self;
        // The flag is cleared before the owner hears of it, so Open already answers false inside
        // ToolClosing. The tool is not used after that call, which leaves the owner free to close
        // it there.
        tool->editing_ = false;
        if (tool->owner() != nullptr)
            tool->owner()->ToolClosing(tool);
    };
    editing_ = edit(mainWindow(), completion, formFilePath_, formName_, procedureLine_) != 0;
    return editing_;
}

// --- CFormChooserDialog ------------------------------------------------------------

CFormChooserDialog::CFormChooserDialog(unsigned templateId, const QString& caption, QWidget* parent,
                                       const QString& applicationFile, const QString& formFile, const QString& formName)
    : CHelpDialog(templateId, parent),
      caption_(caption),
      applicationFile_(applicationFile),
      formFile_(formFile),
      formName_(formName)
{
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    files_ = new QComboBox(this);
    files_->setObjectName(QString::number(dlg::FormFileCombo));
    files_->setEditable(true);
    // Without NoInsert, pressing Enter on a typed name would add it to the list as if it had been
    // found.
    files_->setInsertPolicy(QComboBox::NoInsert);
    forms_ = new QComboBox(this);
    forms_->setObjectName(QString::number(dlg::FormNameCombo));
    forms_->setEditable(true);
    forms_->setInsertPolicy(QComboBox::NoInsert);
    fields->addRow(QStringLiteral("Form &file:"), files_);
    fields->addRow(QStringLiteral("F&orm:"), forms_);
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QString::number(ui::IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(ui::IDCANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &CFormChooserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFormChooserDialog::reject);
    layout->addWidget(buttons);

    // This runs before OnInitDialog fills the boxes, so a pair cleared here makes the dialog start
    // with blank fields.
    if (!formFile_.startsWith(u'*') && resolveFormFile(formFile_).isEmpty()) {
        // An empty name has nothing to be found; only a named file that is
        // missing is worth the message.
        if (!formFile_.isEmpty())
            ui::messageBox(engineif::GETRESSTRING(str::FormFileNotFound), ui::MB_OK,
                           engineif::GETRESSTRING(str::WorkbenchCaption));
        formFile_.clear();
        formName_.clear();
    }
}

CFormChooserDialog::~CFormChooserDialog() = default;

QString CFormChooserDialog::resolveFormFile(const QString& name) const
{
    if (name.isEmpty())
        return {};
    // Everything from the first dot is dropped, so "SALES" and "SALES.FRM" both look up SALES.FRM.
    // An empty result means not found.
    QString base = name;
    const int dot = base.indexOf(u'.');
    if (dot >= 0)
        base.truncate(dot);
    QString path;
    openApplication(applicationFile_)->GETFQTASKNAME(base + QStringLiteral(".FRM"), path);
    return path;
}

bool CFormChooserDialog::OnInitDialog()
{
    setWindowTitle(caption_);
    files_->lineEdit()->setMaxLength(kFileNameLimit);
    forms_->lineEdit()->setMaxLength(kFormNameLimit);

    QString searchPath;
    openApplication(applicationFile_)->GETTASKSEARCHPATH(searchPath);
    QStringList names;
    engineif::CDOSFINDFILE(QStringLiteral("*.frm"), searchPath).GETNEWFILENAMELIST(names);
    for (QString& name : names) {
        const int dot = name.indexOf(u'.');
        if (dot >= 0)
            name.truncate(dot);
    }
    files_->addItems(names);

    if ((formFile_.isEmpty() || formName_.isEmpty()) && !names.isEmpty()) {
        // Adding items to an empty combo box selects the first one, so the selection is taken back
        // to leave the choice to the user.
        files_->setCurrentIndex(-1);
        files_->setEditText(QString());
    } else {
        // The first listed name that begins with the wanted text wins, whatever its case: "sal"
        // selects SALES. Listed names have lost their extension, so "SALES.FRM" matches none and
        // is shown as typed text.
        int match = -1;
        for (int i = 0; i < files_->count() && match < 0; ++i)
            if (files_->itemText(i).startsWith(formFile_, Qt::CaseInsensitive))
                match = i;
        if (match >= 0)
            files_->setCurrentIndex(match);
        else
            files_->setEditText(formFile_);
        // listForms overwrites formName_ with the file's first form, so the wanted name is kept
        // aside and put back afterwards.
        const QString wanted = formName_;
        listForms();
        const int form = forms_->findText(wanted, Qt::MatchFixedString);
        if (form >= 0)
            forms_->setCurrentIndex(form);
        else
            forms_->setEditText(wanted);
        formName_ = wanted;
    }

    connect(files_, &QComboBox::activated, this, [this] { listForms(); });
    // editingFinished also comes when the field merely loses focus. Listing an unchanged file
    // again would throw the user's form choice back to the first entry, hence the comparison with
    // listedFile_.
    connect(files_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (files_->currentText().compare(listedFile_, Qt::CaseInsensitive) != 0)
            listForms();
    });
    connect(forms_, &QComboBox::activated, this, [this](int index) { formName_ = forms_->itemText(index); });
    connect(files_, &QComboBox::editTextChanged, this, [this](const QString& text) { updateOk(text); });
    connect(forms_, &QComboBox::editTextChanged, this, [this](const QString& text) { updateOk(text); });
    // The fields were filled before the signals were connected, so the first state of OK is set by
    // hand: disabled unless both texts are present.
    updateOk(files_->currentText().isEmpty() ? QString() : forms_->currentText());
    return true;
}

void CFormChooserDialog::updateOk(const QString& text)
{
    ok_->setEnabled(!text.isEmpty());
}

void CFormChooserDialog::listForms()
{
    const QString name = files_->currentText().left(kTypedFileLimit);
    if (name.isEmpty())
        return;
    listedFile_ = name;
    const QString path = resolveFormFile(name);
    const forms::GetFormListEntry list = link_.getFormList();
    // Without the library's list entry the dialog cannot do its work; it beeps and ends with 0,
    // the same result as Cancel.
    if (list == nullptr) {
        QApplication::beep();
        EndDialog(0);
        return;
    }
    int count = 0;
    int size = 0;
    // The list entry is called twice: with an empty buffer to learn the count and size, then with
    // a buffer of that size. The extra byte stays zero and ends the text.
    list(mainWindow(), path, {}, &count, &size);
    QStringList formNames;
    if (count > 0) {
        std::vector<char> buffer(std::size_t(size) + 1);
        list(mainWindow(), path, buffer, &count, &size);
        const QStringList lines = QString::fromUtf8(buffer.data()).split(u'\n');
        for (QString line : lines) {
            // Stopping at the count drops the empty piece after a final line end: "A\r\nB\r\n"
            // with a count of 2 gives A and B.
            if (formNames.size() >= count)
                break;
            while (line.endsWith(u'\r') || line.endsWith(u'\n'))
                line.chop(1);
            formNames << line;
        }
    }
    forms_->clear();
    forms_->addItems(formNames);
    if (formNames.isEmpty()) {
        forms_->setEditText(QString());
        // Clearing a field that was already empty sends no change signal, so OK is disabled
        // explicitly.
        ok_->setEnabled(false);
        return;
    }
    forms_->setCurrentIndex(0);
    // The activated signal comes only from a user's choice, so selecting the first form in code
    // must store its name here.
    formName_ = formNames.front();
}

void CFormChooserDialog::accept()
{
    // The texts are read from the fields, so a typed name that is in neither list is returned too.
    formFile_ = files_->currentText();
    formName_ = forms_->currentText();
    EndDialog(1);
}

void CFormChooserDialog::reject()
{
    // The members are not restored, so formName_ may hold a form listed meanwhile; the result 0
    // tells the caller to ignore it.
    EndDialog(0);
}

}  // namespace zolva::shell
