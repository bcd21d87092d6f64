// The Import, Query Subjects and Rebuild dialogs.
#include "shell/command_dialogs_forms.h"

#include "platform/ui/message_box.h"
#include "shell/generated_procedure.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolva::shell {

namespace ui = zolva::ui;

namespace {

// Builds three modal dialogs that turn the user's choices into text for the engine: an IMPORT
// command, a "? subject" query and the lines of a REBUILD dialogue. The constructors lay out and
// connect the controls, OnInitDialog sets limits and starting choices where a dialog has them, and
// accept checks the input, fills the caller's result and ends with 1, the one code the
// CommandDialogs runners take as OK. File choosing goes through the CommandDialogs object handed
// in, so whoever overrides it also answers the Browse buttons. Rebuild alone remembers its choices
// between openings.
constexpr int kInputLength = 66;
// These limits, like the one above, count characters and take effect when OnInitDialog sets them
// on the edits.
constexpr int kOutputLength = 65;
constexpr int kRangeLength = 81;
constexpr int kLabelsLength = 21;

// The decimal id becomes the object name. The dialogs' button methods search by it and
// CRebuildDlg::checkedFunction turns it back into a number, so it must stay a plain number.
QRadioButton* radio(const char* text, int id, QWidget* parent)
{
    auto* button = new QRadioButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::number(id));
    return button;
}

QLineEdit* edit(int id, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    return e;
}

// Returns the OK button so that Import can disable it until a file is named; the other two dialogs
// ignore the result.
QPushButton* addOkCancel(QDialog* dialog, QLayout* layout)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    // QDialog::accept is virtual, so this connection reaches the accept of the dialog at hand,
    // where the checks are made and the result is written.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return ok;
}

// A chosen path as short as it can be said: relative to the working folder when inside it.
QString shortPath(const QString& path)
{
    // With /home/work as the working folder, /home/work/data/a.dbf becomes data/a.dbf, while
    // /home/b.dbf would become ../b.dbf and so keeps its full path.
    const QString relative = QDir::current().relativeFilePath(path);
    return relative.startsWith(QLatin1StringView("..")) ? path : relative;
}

// Whether the folder holds the file, its name's letter case not counted.
bool folderHolds(const QDir& folder, const QString& name)
{
    // Linux file names differ by case, so asking for one spelling would miss a "sales.MAS" when
    // "SALES.MAS" is meant; each entry is compared instead.
    for (const QString& entry : folder.entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

// --- Import -------------------------------------------------------------------------------

int ImportInputKind(const QString& fileName)
{
    // The kinds steer applyKind and accept: 1 is a spreadsheet, 2 an IBM file, 3 a VAX file, 0
    // another known format, 4 an unknown or absent extension and 5 no name at all.
    if (fileName.isEmpty())
        return 5;
    // The folder is cut off first, so a dot in it does not count: "old.dbf/sales" has no extension
    // and gives 4.
    const QString name = QFileInfo(fileName).fileName();
    // The last dot decides, so "a.b.WK1" gives "wk1" and kind 1. The extension is lowered because
    // the table below is in lower case.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return 4;
    const QString extension = name.mid(dot + 1).toLower();
    struct Kind {
        const char* extension;
        int kind;
    };
    static const Kind kinds[] = {{"dbf", 0}, {"wks", 1}, {"wk1", 1}, {"wrk", 1}, {"wr1", 1}, {"xls", 1}, {"ibm", 2},
                                 {"vax", 3}, {"db", 0},  {"wq1", 1}, {"tpt", 0}, {"xpt", 0}, {"dta", 0}, {"sys", 0}};
    for (const Kind& k : kinds) {
        if (extension == QLatin1StringView(k.extension))
            return k.kind;
    }
    return 4;
}

// Both pointers are borrowed and must outlive the dialog. Either may be null: accept then writes
// no command, and browse acts as if cancelled.
CImportDlg::CImportDlg(QWidget* parent, QString* command, CommandDialogs* chooser)
    : CHelpDialog(importdlg::Id, parent, importdlg::Id),
      command_(command),
      chooser_(chooser)
{
    setWindowTitle(QStringLiteral("Import"));
    auto* layout = new QVBoxLayout(this);
    auto* input = new QGroupBox(QStringLiteral("Input File"), this);
    auto* inputLayout = new QHBoxLayout(input);
    file_ = edit(importdlg::File, input);
    auto* fileLabel = new QLabel(QStringLiteral("Filename:"), input);
    fileLabel->setBuddy(file_);
    auto* browseButton = new QPushButton(QStringLiteral("Browse..."), input);
    browseButton->setObjectName(QString::number(importdlg::Browse));
    // Keeps Enter in an edit field going to OK instead of to this button.
    browseButton->setAutoDefault(false);
    inputLayout->addWidget(fileLabel);
    inputLayout->addWidget(file_);
    inputLayout->addWidget(browseButton);
    layout->addWidget(input);

    auto* middle = new QHBoxLayout;
    source_ = new QGroupBox(QStringLiteral("ZOLVA File Source"), this);
    source_->setObjectName(QString::number(importdlg::Source));
    auto* sourceLayout = new QVBoxLayout(source_);
    // Radio buttons with the same parent exclude each other. Each pair therefore has its own group
    // box as parent, which keeps source, orientation and output type independent.
    ibm_ = radio("IBM Mainframe", importdlg::Ibm, source_);
    vax_ = radio("VAX", importdlg::Vax, source_);
    sourceLayout->addWidget(ibm_);
    sourceLayout->addWidget(vax_);
    middle->addWidget(source_);
    sheet_ = new QGroupBox(QStringLiteral("Spreadsheet"), this);
    sheet_->setObjectName(QString::number(importdlg::Spreadsheet));
    auto* sheetLayout = new QGridLayout(sheet_);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), sheet_);
    auto* orientationLayout = new QVBoxLayout(orientation);
    rows_ = radio("Rows", importdlg::Rows, orientation);
    columns_ = radio("Columns", importdlg::Columns, orientation);
    orientationLayout->addWidget(rows_);
    orientationLayout->addWidget(columns_);
    sheetLayout->addWidget(orientation, 0, 0, 2, 1);
    range_ = edit(importdlg::Range, sheet_);
    labels_ = edit(importdlg::Labels, sheet_);
    auto* rangeLabel = new QLabel(QStringLiteral("Range:"), sheet_);
    rangeLabel->setBuddy(range_);
    auto* labelsLabel = new QLabel(QStringLiteral("Fieldnames (row/column)"), sheet_);
    labelsLabel->setBuddy(labels_);
    sheetLayout->addWidget(rangeLabel, 0, 1);
    sheetLayout->addWidget(range_, 0, 2);
    sheetLayout->addWidget(labelsLabel, 1, 1);
    sheetLayout->addWidget(labels_, 1, 2);
    middle->addWidget(sheet_);
    layout->addLayout(middle);

    auto* output = new QGroupBox(QStringLiteral("Output File"), this);
    auto* outputLayout = new QHBoxLayout(output);
    auto* type = new QGroupBox(QStringLiteral("Type:"), output);
    auto* typeLayout = new QVBoxLayout(type);
    zolva_ = radio("ZOLVA", importdlg::Zolva, type);
    hold_ = radio("Hold", importdlg::Hold, type);
    typeLayout->addWidget(zolva_);
    typeLayout->addWidget(hold_);
    output_ = edit(importdlg::Output, output);
    auto* outputLabel = new QLabel(QStringLiteral("Filename:"), output);
    outputLabel->setBuddy(output_);
    outputLayout->addWidget(type);
    outputLayout->addWidget(outputLabel);
    outputLayout->addWidget(output_);
    layout->addWidget(output);
    ok_ = addOkCancel(this, layout);

    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    // The signal comes for typing and for the setText in browse alike, so kind_ follows the name
    // however it was entered. Emptying the field leaves the kind and the OK button as they were;
    // accept catches the empty name.
    connect(file_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            return;
        applyKind(ImportInputKind(text) == 5 ? 4 : ImportInputKind(text));
        ok_->setEnabled(true);
    });
}

CImportDlg::~CImportDlg() = default;

// Null when no radio button carries the id, which includes ids that belong to other sorts of
// controls.
QRadioButton* CImportDlg::button(int id) const
{
    return findChild<QRadioButton*>(QString::number(id));
}

bool CImportDlg::OnInitDialog()
{
    file_->setMaxLength(kInputLength);
    output_->setMaxLength(kOutputLength);
    range_->setMaxLength(kRangeLength);
    labels_->setMaxLength(kLabelsLength);
    // OK stays off until the file field first gets text; the textChanged handler turns it on.
    ok_->setEnabled(false);
    ibm_->setChecked(true);
    rows_->setChecked(true);
    zolva_->setChecked(true);
    // Kind 5 disables both the source and the spreadsheet group, as no file is named yet. The
    // choices checked above remain as their defaults.
    applyKind(5);
    return true;
}

// Sets which groups can be used and, for kinds 2 to 4, the source that goes with the extension. An
// unknown extension (4) starts at IBM but leaves the choice open. As this runs on each change of a
// non-empty name, a source picked by hand lasts only until the name is edited again.
void CImportDlg::applyKind(int kind)
{
    kind_ = kind;
    const bool sheet = kind == 1;
    const bool source = kind == 2 || kind == 3 || kind == 4;
    if (kind == 2 || kind == 4)
        ibm_->setChecked(true);
    if (kind == 3)
        vax_->setChecked(true);
    source_->setEnabled(source);
    sheet_->setEnabled(sheet);
}

void CImportDlg::browse()
{
    // Patterns are given in lower and upper case because file names on Linux differ by case.
    const QString filter = QStringLiteral(
        "Dbase Files (*.dbf *.DBF);;Lotus Files (*.wks *.wk1 *.wrk *.wr1 *.wk3 *.WKS *.WK1 *.WRK *.WR1 *.WK3);;"
        "Excel Files (*.xls *.XLS);;IBM ZOLVA Files (*.ibm *.IBM);;VAX ZOLVA Files (*.vax *.VAX);;"
        "Paradox Files (*.db *.DB);;Quattro Pro Files (*.wq1 *.WQ1);;SAS Transport Files (*.tpt *.TPT);;"
        "SPSS Export Files (*.xpt *.XPT);;Stata Files (*.dta *.DTA);;SYSTAT Files (*.sys *.SYS);;All Files (*)");
    const std::optional<QString> chosen =
        chooser_ != nullptr ? chooser_->chooseFile(this, QStringLiteral("Browse"), filter, QString()) : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    // The path is shortened before it is measured, so a long full path inside the working folder
    // can still fit.
    const QString path = shortPath(*chosen);
    // The edit would silently cut a longer text to its maximum length and so name another file. A
    // path of 66 characters passes, one of 67 is refused.
    if (path.size() > kInputLength) {
        ui::messageBox(QStringLiteral("The path is longer than %1 characters:\n%2").arg(kInputLength).arg(path),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Import"));
        return;
    }
    // Fires textChanged, which sets the kind and enables OK.
    file_->setText(path);
}

// Each failed check returns with the dialog still open and the caller's string untouched; the
// command is stored only after the last question is answered.
void CImportDlg::accept()
{
    const QString input = file_->text();
    if (input.isEmpty()) {
        file_->setFocus();
        return;
    }
    // The command is built from the form engineArgument gives back, not from the raw text; a name
    // with no such form is refused here.
    const std::optional<QString> argument = engineArgument(input);
    if (!argument) {
        ui::messageBox(QStringLiteral("This file name cannot be passed to the engine:\n%1").arg(input),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Import"));
        file_->setFocus();
        return;
    }
    const QString output = output_->text();
    // OVERWRITE replaces the data description of that name: it is asked for first.
    QString name = output.isEmpty() ? QFileInfo(input).completeBaseName() : output;
    // Without an output name the input's base name is used: "data/sales.dbf" looks for sales.MAS
    // in the working folder, in any letter case. Any answer but Yes goes back to the output field.
    if (!name.isEmpty() && folderHolds(QDir::current(), name + QStringLiteral(".MAS"))) {
        const int answer =
            ui::messageBox(QStringLiteral("%1.MAS exists already. Replace it and its data file?").arg(name.toUpper()),
                           ui::MB_YESNO | ui::MB_ICONQUESTION, QStringLiteral("Import"));
        if (answer != ui::IDYES) {
            output_->setFocus();
            return;
        }
    }
    // The pieces carry their own blanks, so two may meet. Argument sales.xls, output JUNE, Columns
    // and range A1..D9 give "IMPORT sales.xls AS JUNE OVERWRITE  COLUMNS  RANGE A1..D9", then END
    // on a line of its own.
    QString text = QStringLiteral("IMPORT ") + *argument;
    if (!output.isEmpty())
        text += QStringLiteral(" AS ") + output;
    text += QStringLiteral(" OVERWRITE ");
    if (hold_->isChecked())
        text += QStringLiteral(" HOLD ");
    // A disabled group keeps its checked button: after "a.vax" is changed to "a.dbf", VAX is still
    // checked but the kind is 0. Testing the kind keeps such a leftover out of the command.
    if ((kind_ == 2 || kind_ == 3 || kind_ == 4) && vax_->isChecked())
        text += QStringLiteral(" VAX ");
    // Range, labels and orientation count for spreadsheets only, since their fields keep old text
    // when disabled. Rows is the case without a keyword.
    if (kind_ == 1) {
        if (columns_->isChecked())
            text += QStringLiteral(" COLUMNS ");
        if (!range_->text().isEmpty())
            text += QStringLiteral(" RANGE ") + range_->text();
        if (!labels_->text().isEmpty())
            text += QStringLiteral(" LABELS ") + labels_->text();
    }
    text += QStringLiteral("\r\nEND");
    if (command_ != nullptr)
        *command_ = text;
    EndDialog(1);
}

// --- Query Subjects -----------------------------------------------------------------------

QStringList QuerySubjectNames()
{
    // These words are both shown in the list and sent after "? ". CQuerySubjectsDlg::accept
    // compares against FDT and FILE, so those two must be spelled alike in both places. The list
    // sorts itself, so the order here does not matter.
    return {"STAT",    "SET",     "SET GRAPH", "HOLD",  "DEFINE", "USE", "SU",     "FILE",    "FDT",   "LET",  "JOIN",
            "RELEASE", "FILEDEF", "LINK",      "PFKEY", "CONFIG", "&&",  "DEVICE", "COMBINE", "COLOR", "PATH", "STYLE"};
}

CQuerySubjectsDlg::CQuerySubjectsDlg(QWidget* parent, CommandDialogs::QuerySubjects* result, CommandDialogs* chooser)
    : CHelpDialog(querydlg::Id, parent, querydlg::Id),
      result_(result),
      chooser_(chooser)
{
    setWindowTitle(QStringLiteral("Query Subjects"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(querydlg::List));
    // The rows do not follow the order of QuerySubjectNames, which is why accept goes by an item's
    // text and not by its row.
    list_->setSortingEnabled(true);
    list_->addItems(QuerySubjectNames());
    layout->addWidget(list_);
    addOkCancel(this, layout);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

CQuerySubjectsDlg::~CQuerySubjectsDlg() = default;

void CQuerySubjectsDlg::accept()
{
    // The list allows one selection at most. With none, OK does nothing and the dialog stays open.
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    const QString subject = selected.front()->text();
    // Collected in a local copy so that the caller's result stays unchanged if the file chooser is
    // cancelled below.
    CommandDialogs::QuerySubjects answer;
    answer.query = QStringLiteral("? ") + subject;
    // Only these two subjects ask for a file. Cancelling the chooser returns to the list rather
    // than ending the dialog.
    if (subject == u"FDT" || subject == u"FILE") {
        const std::optional<QString> chosen =
            chooser_ != nullptr ? chooser_->chooseFile(this, answer.query, QStringLiteral("ZOLVA file (*.zol *.ZOL)"),
                                                       QStringLiteral("*.ZOL"))
                                : std::nullopt;
        if (!chosen || chosen->isEmpty())
            return;
        const QFileInfo file(*chosen);
        // The query runs in the chosen file's folder; the engine goes back to where it was.
        answer.directory = QDir::currentPath();
        answer.folder = file.absolutePath();
        // With /data/cars chosen as the folder and car.zol as the file, FILE gives the query "?
        // FILE car" and the folder "/data/cars"; the extension is left out.
        answer.query += u' ' + file.completeBaseName();
        // A file in the working folder needs no move there and back, and two empty fields say so.
        if (answer.folder == answer.directory) {
            answer.directory.clear();
            answer.folder.clear();
        }
    }
    if (result_ != nullptr)
        *result_ = answer;
    EndDialog(1);
}

// --- Rebuild ------------------------------------------------------------------------------

namespace {

// The choices the dialog starts with: the first opening's, then the last ones used.
int& lastFunction()
{
    // Lives as long as the program and is handed out by reference: OnInitDialog reads it and
    // accept assigns to it, so a cancelled dialog changes nothing.
    static int function = rebuilddlg::Rebuild;
    return function;
}

int& lastPhase()
{
    static int phase = rebuilddlg::Dump;
    return phase;
}

}  // namespace

// The two pointers are borrowed and may be null, as in Import. A file name given here fills the
// file field and makes OnInitDialog start with Reorganize.
CRebuildDlg::CRebuildDlg(QWidget* parent, QStringList* lines, CommandDialogs* chooser, const QString& fileName)
    : CHelpDialog(rebuilddlg::Id, parent, rebuilddlg::Id),
      lines_(lines),
      chooser_(chooser),
      presetFile_(fileName)
{
    setWindowTitle(QStringLiteral("Rebuild"));
    auto* layout = new QVBoxLayout(this);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    const std::pair<int, const char*> functions[] = {
        {rebuilddlg::Rebuild, "Rebuild a disorganized file"},
        {rebuilddlg::Reorganize, "Reorganize a file to fit new Master File"},
        {rebuilddlg::Index, "Index a field"},
        {rebuilddlg::Check, "Check the integrity of a file"}};
    // functions_ holds the same four buttons that checkedFunction walks later, so a new function
    // needs room in the array, this bound and a case in accept.
    for (int n = 0; n < 4; ++n) {
        functions_[n] = radio(functions[n].second, functions[n].first, options);
        optionsLayout->addWidget(functions_[n]);
        const int id = functions[n].first;
        // clicked comes from the user's clicks and not from setChecked, so OnInitDialog has to
        // call applyLayout itself. The id is captured by value because the table is gone once the
        // constructor returns.
        connect(functions_[n], &QRadioButton::clicked, this, [this, id] { applyLayout(id); });
    }
    layout->addWidget(options);
    phase_ = new QGroupBox(QStringLiteral("Reorg Phase"), this);
    phase_->setObjectName(QString::number(rebuilddlg::Phase));
    auto* phaseLayout = new QVBoxLayout(phase_);
    // The phase buttons sit in a group box of their own; as siblings of the function buttons they
    // would uncheck them.
    dump_ = radio("Dump the data", rebuilddlg::Dump, phase_);
    load_ = radio("Load the data", rebuilddlg::Load, phase_);
    phaseLayout->addWidget(dump_);
    phaseLayout->addWidget(load_);
    layout->addWidget(phase_);
    auto* grid = new QGridLayout;
    file_ = edit(rebuilddlg::File, this);
    auto* fileLabel = new QLabel(QStringLiteral("Filename:"), this);
    fileLabel->setBuddy(file_);
    auto* browseButton = new QPushButton(QStringLiteral("Browse..."), this);
    browseButton->setObjectName(QString::number(rebuilddlg::Browse));
    browseButton->setAutoDefault(false);
    field_ = edit(rebuilddlg::Field, this);
    fieldLabel_ = new QLabel(QStringLiteral("Field to Index (or *):"), this);
    fieldLabel_->setBuddy(field_);
    selection_ = edit(rebuilddlg::Selection, this);
    selectionLabel_ = new QLabel(QStringLiteral("Selection Criteria:"), this);
    selectionLabel_->setBuddy(selection_);
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(file_, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(fieldLabel_, 1, 0);
    grid->addWidget(field_, 1, 1, 1, 2);
    grid->addWidget(selectionLabel_, 2, 0);
    grid->addWidget(selection_, 2, 1, 1, 2);
    layout->addLayout(grid);
    addOkCancel(this, layout);
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
}

CRebuildDlg::~CRebuildDlg() = default;

QRadioButton* CRebuildDlg::button(int id) const
{
    return findChild<QRadioButton*>(QString::number(id));
}

bool CRebuildDlg::OnInitDialog()
{
    file_->setMaxLength(65);
    field_->setMaxLength(67);
    selection_->setMaxLength(79);
    file_->setText(presetFile_);
    int function = lastFunction();
    // An empty name or a single blank sorts no higher than " " and counts as no preset. A real
    // name overrides the remembered function for this opening; the remembered one changes only in
    // accept.
    if (presetFile_ > QStringLiteral(" "))
        function = rebuilddlg::Reorganize;
    if (QRadioButton* b = button(function))
        b->setChecked(true);
    (lastPhase() == rebuilddlg::Load ? load_ : dump_)->setChecked(true);
    applyLayout(function);
    return true;
}

// Check needs the file name alone, so all the rest is hidden for it. Hidden fields keep their
// text, which does no harm because accept reads the field for Index only and the criteria for
// Rebuild and Reorganize only.
void CRebuildDlg::applyLayout(int function)
{
    const bool rebuild = function == rebuilddlg::Rebuild;
    const bool reorganize = function == rebuilddlg::Reorganize;
    const bool index = function == rebuilddlg::Index;
    phase_->setVisible(reorganize);
    fieldLabel_->setVisible(index);
    field_->setVisible(index);
    selectionLabel_->setVisible(rebuild || reorganize);
    selection_->setVisible(rebuild || reorganize);
}

// Recovers the id from the object name given by radio; 0 means that no function is checked.
int CRebuildDlg::checkedFunction() const
{
    for (QRadioButton* b : functions_) {
        if (b->isChecked())
            return b->objectName().toInt();
    }
    return 0;
}

void CRebuildDlg::browse()
{
    const std::optional<QString> chosen =
        chooser_ != nullptr ? chooser_->chooseFile(this, QStringLiteral("Browse"),
                                                   QStringLiteral("ZOLVA Files (*.zol *.ZOL)"), QStringLiteral("*.zol"))
                            : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = shortPath(*chosen);
    // Matches the 65 characters OnInitDialog allows in the field; setText would cut a longer path
    // without notice.
    if (path.size() > 65) {
        ui::messageBox(QStringLiteral("The path is longer than 65 characters:\n%1").arg(path),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("REBUILD"));
        return;
    }
    file_->setText(path);
}

void CRebuildDlg::accept()
{
    const int function = checkedFunction();
    const bool dump = dump_->isChecked();
    const QString file = file_->text();
    // OK is enabled from the start here, so the empty name is caught at this point. Retry keeps
    // the dialog open; any other answer ends it with 0, which runRebuild reports as cancelled.
    if (file.isEmpty()) {
        const int answer = ui::messageBox(QStringLiteral("A required field has not been completed"),
                                          ui::MB_RETRYCANCEL | ui::MB_ICONSTOP, QStringLiteral("REBUILD"));
        if (answer == ui::IDRETRY) {
            file_->setFocus();
            return;
        }
        EndDialog(0);
        return;
    }
    const QString field = field_->text();
    // Room is kept for the ",$" added below: 77 characters and these two make a line of at most
    // 79.
    const QString criteria = selection_->text().left(77);
    QStringList lines = {QStringLiteral("REBUILD")};
    // Adds one line, NO, or two lines: YES and then the criteria ended by ",$". The + binds
    // tighter than <<, so criteria and ending form a single entry.
    const auto criteriaLines = [&] {
        if (criteria.isEmpty())
            lines << QStringLiteral("NO");
        else
            lines << QStringLiteral("YES") << criteria + QStringLiteral(",$");
    };
    // The lines answer the engine's questions in turn, so their order matters. Reorganize with
    // Load, sales.zol and no criteria gives REBUILD, REORG, LOAD, sales.zol, NO.
    switch (function) {
        case rebuilddlg::Rebuild:
            lines << QStringLiteral("REBUILD") << file;
            criteriaLines();
            break;
        case rebuilddlg::Reorganize:
            lines << QStringLiteral("REORG") << (dump ? QStringLiteral("DUMP") : QStringLiteral("LOAD")) << file;
            criteriaLines();
            break;
        case rebuilddlg::Index:
            // An empty field name is sent as "*", the alternative that the field's label offers.
            lines << QStringLiteral("INDEX") << file << (field.isEmpty() ? QStringLiteral("*") : field);
            break;
        case rebuilddlg::Check:
            lines << QStringLiteral("CHECK") << file;
            break;
        default:
            break;
    }
    // 0 is not an id of a button, so it is not kept and the next opening still finds one to check.
    if (function != 0)
        lastFunction() = function;
    // The phase is remembered whichever function ran; while its group is hidden, the buttons still
    // hold the earlier choice.
    lastPhase() = dump ? rebuilddlg::Dump : rebuilddlg::Load;
    if (lines_ != nullptr)
        *lines_ = lines;
    EndDialog(1);
}

}  // namespace zolva::shell
