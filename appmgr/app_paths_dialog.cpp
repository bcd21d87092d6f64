// The Application Paths dialog: the three origin edits, their directory choosers, the fill
// from the environment or the engine, and the hand-back to the Application Editor.
#include "appmgr/app_paths_dialog.h"

#include "appmgr/app_editor_dialog.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace zolva::appmgr {

using zolva::engineif::CDOSENV;
using zolva::engineif::CZOLVA;

namespace {

// The edits accept 129 characters, a limit QLineEdit applies to setText as well as typing, while
// ok() reads back at most 128.
constexpr int kOriginLimit = 129;
constexpr int kOriginReadLimit = 128;

// One chooser shared by all the dialogs. It starts empty, and an empty function is what sends
// chooseDirectory to the ordinary file dialog. Being local to the function, it is built on first
// use.
CAppPathsDialog::DirectoryChooser& directoryChooser()
{
    static CAppPathsDialog::DirectoryChooser chooser;
    return chooser;
}

// A replacement chooser is asked first and its answer is passed on as it is. The ordinary dialog
// reports a cancel as an empty string, which becomes nullopt here, so both ways tell the caller
// the same thing.
std::optional<QString> chooseDirectory(QWidget* parent, const QString& title, const QString& start)
{
    if (directoryChooser())
        return directoryChooser()(parent, title, start);
    const QString chosen = ui::chooseDirectoryPath(parent, title, start);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

// Where the chooser starts: the last directory of the origin that exists, else the home folder.
QString startDirectory(const QString& origin)
{
    // Empty parts are skipped and the rest is tried from the end. With "/data;/old", where /old no
    // longer exists, the chooser starts in /data. An empty origin falls straight through to the
    // home folder.
    const QStringList directories = origin.split(u';', Qt::SkipEmptyParts);
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
        if (QFileInfo(it->trimmed()).isDir())
            return it->trimmed();
    }
    return QDir::homePath();
}

}  // namespace

// Hands back the chooser that was in use, so that a caller can put it back afterwards by passing
// it in again.
CAppPathsDialog::DirectoryChooser CAppPathsDialog::setDirectoryChooser(DirectoryChooser chooser)
{
    return std::exchange(directoryChooser(), std::move(chooser));
}

CAppPathsDialog::CAppPathsDialog(unsigned templateId, CAppEditorDialog* editor)
    : CHelpDialog(templateId, editor),
      editor_(editor)
{
    setWindowTitle(QStringLiteral("Application Paths"));
    auto makeEdit = [this](int id) {
        auto* edit = new QLineEdit(this);
        // Each control carries its dialog id, written as a decimal number, as its object name, so
        // it can be looked up among the dialog's children as well as through edit(), radio() and
        // button().
        edit->setObjectName(QString::number(id));
        edit->setMaxLength(kOriginLimit);
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 48);
        return edit;
    };
    auto makeButton = [this](int id, const char* text) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::number(id));
        // A push button in a QDialog is auto-default and would take Enter while it has the focus.
        // With that off, Enter goes to the one default button, ok_.
        button->setAutoDefault(false);
        return button;
    };
    zolva_ = makeEdit(pathsdlg::ZolvaOrigin);
    task_ = makeEdit(pathsdlg::TaskOrigin);
    data_ = makeEdit(pathsdlg::DataOrigin);
    browseZolva_ = makeButton(pathsdlg::BrowseZolva, "Browse...");
    browseTask_ = makeButton(pathsdlg::BrowseTask, "Browse...");
    browseData_ = makeButton(pathsdlg::BrowseData, "Browse...");
    // The environment of a Linux session, where DOS had its own.
    environment_ = new QRadioButton(QStringLiteral("Envir&onment"), this);
    environment_->setObjectName(QString::number(pathsdlg::FromEnvironment));
    engine_ = new QRadioButton(QStringLiteral("&ZOLVA"), this);
    engine_->setObjectName(QString::number(pathsdlg::FromEngine));
    initialize_ = makeButton(pathsdlg::Initialize, "&Initialize");
    ok_ = makeButton(pathsdlg::Ok, "O&k");
    cancel_ = makeButton(pathsdlg::Cancel, "&Cancel");
    ok_->setDefault(true);

    auto* grid = new QGridLayout;
    int row = 0;
    for (auto [text, edit, browse] :
         {std::tuple{"ZOL&PATH", zolva_, browseZolva_}, std::tuple{"ZOL&EX", task_, browseTask_},
          std::tuple{"ZOL&DATA", data_, browseData_}}) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        // The mnemonic in a label's text works only through its buddy: Alt+P on "ZOL&PATH" moves
        // the focus to the edit beside it.
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(browse, row, 2);
        ++row;
    }
    auto* source = new QGroupBox(QStringLiteral("Path Source"), this);
    auto* sourceLayout = new QHBoxLayout(source);
    sourceLayout->addWidget(environment_);
    sourceLayout->addWidget(engine_);
    sourceLayout->addStretch();
    sourceLayout->addWidget(initialize_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(source);
    layout->addLayout(buttons);

    // Each edit is followed by its own Browse button, then come the source choice and the closing
    // buttons. The loop links neighbours from front to back, so a new control must be put in this
    // array at its place in the chain.
    QWidget* order[] = {zolva_,       browseZolva_, task_,       browseTask_, data_,  browseData_,
                        environment_, engine_,      initialize_, ok_,         cancel_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Every change of text enables Ok, including one made by setText from code. OnInitDialog has
    // to undo that after it fills the edits.
    for (QLineEdit* edit : {zolva_, task_, data_})
        connect(edit, &QLineEdit::textChanged, this, [this] { ok_->setEnabled(true); });
    connect(browseZolva_, &QPushButton::clicked, this, [this] { browse(pathsdlg::ZolvaOrigin); });
    connect(browseTask_, &QPushButton::clicked, this, [this] { browse(pathsdlg::TaskOrigin); });
    connect(browseData_, &QPushButton::clicked, this, [this] { browse(pathsdlg::DataOrigin); });
    connect(initialize_, &QPushButton::clicked, this, &CAppPathsDialog::initialize);
    connect(ok_, &QPushButton::clicked, this, &CAppPathsDialog::ok);
    connect(cancel_, &QPushButton::clicked, this, &CAppPathsDialog::reject);
}

CAppPathsDialog::~CAppPathsDialog() = default;

int CAppPathsDialog::DoModal()
{
    return CHelpDialog::DoModal();
}

// Maps an origin's id to its edit. Any other id gives null, so browse() may be called only with
// one of the three origin ids, as the connections above do.
QLineEdit* CAppPathsDialog::edit(int id) const
{
    switch (id) {
        case pathsdlg::ZolvaOrigin:
            return zolva_;
        case pathsdlg::TaskOrigin:
            return task_;
        case pathsdlg::DataOrigin:
            return data_;
        default:
            return nullptr;
    }
}

QRadioButton* CAppPathsDialog::radio(int id) const
{
    return id == pathsdlg::FromEnvironment ? environment_ : id == pathsdlg::FromEngine ? engine_ : nullptr;
}

QPushButton* CAppPathsDialog::button(int id) const
{
    switch (id) {
        case pathsdlg::BrowseZolva:
            return browseZolva_;
        case pathsdlg::BrowseTask:
            return browseTask_;
        case pathsdlg::BrowseData:
            return browseData_;
        case pathsdlg::Initialize:
            return initialize_;
        case pathsdlg::Ok:
            return ok_;
        case pathsdlg::Cancel:
            return cancel_;
        default:
            return nullptr;
    }
}

// Fills the edits with the resolved origins of the editor's application, the same three values
// that ok() fetches again to find out whether anything changed.
bool CAppPathsDialog::OnInitDialog()
{
    environment_->setChecked(true);
    QString zolva;
    QString task;
    QString data;
    const engineif::CZOLAPP* application = editor_->application();
    application->GETRESOLVEDZOLVAORIGIN(zolva);
    application->GETRESOLVEDDATAORIGIN(data);
    application->GETRESOLVEDTASKORIGIN(task);
    zolva_->setText(zolva);
    data_->setText(data);
    task_->setText(task);
    // This must come after the three setText calls, because their textChanged signals enable the
    // button. Ok stays disabled until the user changes an origin.
    ok_->setEnabled(false);
    return CHelpDialog::OnInitDialog();
}

// Replaces all three origins by the values of their variables, read from the source the radio
// buttons name. Text already typed is overwritten; the application itself is untouched until ok().
void CAppPathsDialog::initialize()
{
    const bool fromEnvironment = environment_->isChecked();
    const CDOSENV environment;
    CZOLVA zolva;
    auto value = [&](const char* name) {
        const QString variable = QString::fromLatin1(name);
        return fromEnvironment ? environment.GETVAR(variable) : zolva.ZOLVASCANENV(variable);
    };
    data_->setText(value("ZOLDATA"));
    task_->setText(value("ZOLEX"));
    zolva_->setText(value("ZOLPATH"));
}

// Appends the chosen directory to the origin instead of replacing it. A cancel leaves the text and
// the Ok button as they were.
void CAppPathsDialog::browse(int editId)
{
    QLineEdit* target = edit(editId);
    const std::optional<QString> chosen =
        chooseDirectory(this, QStringLiteral("Browse"), startDirectory(target->text()));
    if (!chosen || chosen->isEmpty())
        return;
    // A separator is added only where one is lacking: "/a" and "/a;" both become "/a;/b" when /b
    // is chosen, and an empty origin becomes plain "/b".
    QString text = target->text();
    if (!text.isEmpty() && !text.endsWith(u';'))
        text += u';';
    target->setText(text + *chosen);
    ok_->setEnabled(true);
}

void CAppPathsDialog::ok()
{
    const QString task = task_->text().left(kOriginReadLimit);
    const QString data = data_->text().left(kOriginReadLimit);
    const QString zolva = zolva_->text().left(kOriginReadLimit);
    // The comparison is with the application's present origins, not with what the edits first
    // showed. Text changed and then changed back therefore neither calls ApplyPaths nor marks the
    // editor modified.
    QString oldTask;
    QString oldData;
    QString oldZolva;
    const engineif::CZOLAPP* application = editor_->application();
    application->GETRESOLVEDTASKORIGIN(oldTask);
    application->GETRESOLVEDDATAORIGIN(oldData);
    application->GETRESOLVEDZOLVAORIGIN(oldZolva);
    if (task != oldTask || data != oldData || zolva != oldZolva) {
        editor_->ApplyPaths(task, data, zolva);
        editor_->setModified(true);
    }
    // The result is 1 even when nothing differed; whether the origins were changed shows only in
    // the editor's modified state.
    EndDialog(1);
}

// QDialog calls this for Escape and the close box, and the Cancel button is connected to it, so
// all three end the dialog through EndDialog.
void CAppPathsDialog::reject()
{
    EndDialog(0);
}

}  // namespace zolva::appmgr
