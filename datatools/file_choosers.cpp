// The choosers of a procedure, a master file or a file description of an application: the
// application's list or the search path, OK only once a name is chosen or typed.
#include "datatools/file_choosers.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "shell/data_sources.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolva::datatools {

using zolva::engineif::CDOSFINDFILE;
using zolva::engineif::CZOLAPP;

namespace {

// An entry the string table gives as empty is replaced by the fallback, so a label or title is not
// left blank.
QString text(int id, const char* fallback)
{
    const QString& library = zolva::engineif::GETRESSTRING(id);
    return library.isEmpty() ? QString::fromLatin1(fallback) : library;
}

// Drops the directory and the last suffix: "apps/sales.old.fex" gives "sales.old". Without a slash
// lastIndexOf gives -1, so the copy starts at 0. A period in first place is kept as part of the
// name, so ".sales" stays whole.
QString baseName(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype period = name.lastIndexOf(u'.');
    return period <= 0 ? name : name.left(period);
}

}  // namespace

// The list is built on the first call, in the order of kDataSources, and later calls return the
// same object, so callers may keep the reference.
const QStringList& MasterSuffixes()
{
    static const QStringList suffixes = [] {
        QStringList out;
        for (const shell::DataSourceRecord& record : shell::kDataSources)
            out << QString::fromLatin1(record.suffix.data(), static_cast<qsizetype>(record.suffix.size()));
        return out;
    }();
    return suffixes;
}

// --- The procedure chooser ----------------------------------------------------------------

CProcChooserDlg::CProcChooserDlg(const QString& applicationFile, const QString& caption, unsigned templateId,
                                 bool preferPath, QWidget* parent)
    : CHelpDialog(templateId, parent),
      applicationFile_(applicationFile),
      caption_(caption),
      preferPath_(preferPath),
      application_(std::make_unique<CZOLAPP>(applicationFile, 1))
{
    auto* layout = new QVBoxLayout(this);
    // Only these two templates get a name edit; with any other name_ stays null. The classes that
    // use name_ without a test therefore need one of them.
    if (templateId == kNewProcTemplate || templateId == kNewMasterPickTemplate) {
        name_ = new QLineEdit(this);
        name_->setObjectName(QString::number(chooserctl::NameEdit));
        // The limit also holds for setText, so a name copied from the list is cut to 8 characters
        // as a typed one is.
        name_->setMaxLength(8);
        layout->addWidget(name_);
    }
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(chooserctl::List));
    layout->addWidget(list_);
    auto* source = new QGroupBox(QStringLiteral("Source of File"), this);
    auto* sourceLayout = new QVBoxLayout(source);
    appList_ = new QRadioButton(source);
    appList_->setObjectName(QString::number(chooserctl::AppListRadio));
    path_ = new QRadioButton(source);
    path_->setObjectName(QString::number(chooserctl::PathRadio));
    sourceLayout->addWidget(appList_);
    sourceLayout->addWidget(path_);
    layout->addWidget(source);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QString::number(zolva::ui::IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(zolva::ui::IDCANCEL));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CProcChooserDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CProcChooserDlg::reject);
    // clicked comes from the user only, not from setChecked, so OnInitDialog can set a radio
    // button without filling the list a second time.
    connect(appList_, &QRadioButton::clicked, this, [this] { FillFromAppList(); });
    connect(path_, &QRadioButton::clicked, this, [this] { FillFromPath(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // textEdited is not sent for setText, so a name copied from the list into the edit does not
    // come back here and clear the selection it came from.
    if (name_ != nullptr)
        connect(name_, &QLineEdit::textEdited, this, [this](const QString& typed) {
            result_ = typed;
            ok_->setEnabled(!typed.isEmpty());
            // clearSelection would otherwise run OnSelectionChanged. The row stays current
            // although it is no longer selected, so the base version would turn OK on again even
            // for an emptied edit.
            const QSignalBlocker block(list_);
            list_->clearSelection();
        });
}

// Defined here because the header only declares CZOLAPP, and the unique_ptr needs the whole type
// to delete it.
CProcChooserDlg::~CProcChooserDlg() = default;

// Turns the dialog's answer into the 1 or 0 callers test; every result but IDOK counts as Cancel.
int CProcChooserDlg::DoModal()
{
    return CHelpDialog::DoModal() == zolva::ui::IDOK ? 1 : 0;
}

bool CProcChooserDlg::HasEntries() const
{
    return application_->GETTASKCOUNT() > 0;
}

// HasEntries and the two fill methods are virtual, so derived choosers reuse this opening with
// their own kind of file. preferPath_ opens on the search path even when the application has
// entries.
bool CProcChooserDlg::OnInitDialog()
{
    const QString base = baseName(applicationFile_);
    appList_->setText(text(chooserstr::OnlyFilesIn, "&Only Files in ") + base);
    path_->setText(text(chooserstr::AllFilesInPath, "All Files in &Path of %s").replace(QLatin1StringView("%s"), base));
    setWindowTitle(caption_);
    if (HasEntries() && !preferPath_) {
        FillFromAppList();
        appList_->setChecked(true);
    } else {
        FillFromPath();
        path_->setChecked(true);
    }
    // Comes after the fill, so OK starts disabled whatever an overriding fill method did to it.
    ok_->setEnabled(false);
    return true;
}

void CProcChooserDlg::FillFromAppList()
{
    application_->LOADCLISTBOXWITHTASKLIST(*list_);
    ok_->setEnabled(false);
}

// Note the order: the mask comes first for CDOSFINDFILE but second here. Both are strings, so the
// compiler would not notice a swap.
void CProcChooserDlg::fillFromPath(const QString& searchPath, const QString& mask)
{
    CDOSFINDFILE(mask, searchPath).LOADCLISTBOXWITHNAMELIST(*list_);
    ok_->setEnabled(false);
}

// The application fills in both strings; the radio button and the opening without entries both end
// here.
void CProcChooserDlg::FillFromPath()
{
    QString searchPath;
    QString mask;
    application_->GETTASKSEARCHPATH(searchPath);
    application_->GETTASKMASK(mask);
    fillFromPath(searchPath, mask);
}

void CProcChooserDlg::OnSelectionChanged()
{
    ok_->setEnabled(list_->currentItem() != nullptr);
}

// A current row counts only while it is selected. After typing, the selection is cleared and
// result_ still holds the typed text, which then stands. With no name at all the dialog stays
// open, which also covers a double click or Enter.
void CProcChooserDlg::accept()
{
    if (QListWidgetItem* item = list_->currentItem(); item != nullptr && item->isSelected())
        result_ = item->text();
    if (result_.isEmpty())
        return;
    CHelpDialog::accept();
}

void CProcChooserDlg::reject()
{
    CHelpDialog::reject();
}

// --- New procedure ------------------------------------------------------------------------

CNewProcDlg::CNewProcDlg(const QString& applicationFile, const QString& caption, unsigned templateId, QWidget* parent)
    : CProcChooserDlg(applicationFile, caption, templateId, false, parent)
{
}

// The base fills the list first, then the focus goes to the edit so the user can type at once.
// name_ is used without a test, here and below.
bool CNewProcDlg::OnInitDialog()
{
    CProcChooserDlg::OnInitDialog();
    name_->setFocus();
    return true;
}

// Copies the chosen row into the edit, which accept reads. setText does not send textEdited, so
// result_ and OK are set by hand. Losing the selection changes nothing, or typing would wipe its
// own text.
void CNewProcDlg::OnSelectionChanged()
{
    if (QListWidgetItem* item = list_->currentItem(); item != nullptr && item->isSelected()) {
        result_ = item->text();
        name_->setText(result_);
        ok_->setEnabled(true);
    }
}

// The edit alone decides: a list row counts only through its copy there. The call goes straight to
// CHelpDialog, past the base version, which would let a selected row replace the text.
void CNewProcDlg::accept()
{
    result_ = name_->text();
    if (result_.isEmpty())
        return;
    CHelpDialog::accept();
}

// --- Master files -------------------------------------------------------------------------

bool CMasterChooserDlg::HasEntries() const
{
    // Counts data files where the base counts procedures, so the opening choice between list and
    // path follows the master files.
    return application_->GETDATACOUNT() > 0;
}

void CMasterChooserDlg::FillFromAppList()
{
    application_->LOADCLISTBOXWITHDATALIST(*list_);
    ok_->setEnabled(false);
}

// Same steps as the base, with the search path and mask of data files.
void CMasterChooserDlg::FillFromPath()
{
    QString searchPath;
    QString mask;
    application_->GETDATASEARCHPATH(searchPath);
    application_->GETDATAMASK(mask);
    fillFromPath(searchPath, mask);
}

// --- File descriptions --------------------------------------------------------------------

CFileDescPickerDlg::CFileDescPickerDlg(const QString& applicationFile, const QString& caption, unsigned templateId,
                                       std::uint32_t helpContext)
    : CMasterChooserDlg(applicationFile, caption, templateId, false, nullptr)
{
    // Zero means no context was given, and the one set by the base classes remains.
    if (helpContext != 0)
        setHelpContext(helpContext);
}

// The base has already filled the list; this only loads the descriptions. names_ and descriptions_
// run in parallel, so an entry must be added to both or to neither. If the file is not found or
// does not open, both stay empty.
bool CFileDescPickerDlg::OnInitDialog()
{
    CMasterChooserDlg::OnInitDialog();
    // The descriptions: columns 1 to 8 a name, from column 9 on its description.
    QString found;
    zolva::engineif::FINDFILE(QStringLiteral("zolfiles.def"), found, QStringLiteral("."));
    QFile file(found);
    if (!found.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd()) {
            QString line = QString::fromLatin1(file.readLine(100));
            while (line.endsWith(u'\n') || line.endsWith(u'\r'))
                line.chop(1);
            // A line of 8 characters or fewer has no description. It is skipped before either list
            // grows, which keeps their indexes equal.
            if (line.size() <= 8)
                continue;
            descriptions_ << line.mid(8);
            // "SALES   Monthly sales" gives the name "SALES", cut at its first blank, and the
            // description "Monthly sales".
            QString name = line.left(8);
            if (const qsizetype blank = name.indexOf(u' '); blank >= 0)
                name.truncate(blank);
            names_ << name;
        }
    }
    return true;
}

// Without descriptions the status bar is left alone. Otherwise a name that is not found sets an
// empty text, so the description of the row before does not linger. The name must match exactly,
// case included.
void CFileDescPickerDlg::OnSelectionChanged()
{
    ok_->setEnabled(true);
    if (descriptions_.isEmpty())
        return;
    const QListWidgetItem* item = list_->currentItem();
    const QString chosen = item != nullptr ? item->text() : QString();
    const qsizetype at = names_.indexOf(chosen);
    shell::CShellServices().SetStatusText(at >= 0 ? descriptions_[at] : QString());
}

}  // namespace zolva::datatools
