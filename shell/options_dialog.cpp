// The Options dialog: its controls in their groups, set from the shell-wide
// settings object, and the apply steps of OK in order.
#include "shell/options_dialog.h"
#include "shell/shell_ids.h"

#include "shell/about_dialog.h"
#include "shell/data_sources.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace zolva::shell {

namespace {

using Getter = std::int16_t (CShellSettings::*)() const;
using Setter = void (CShellSettings::*)(std::int16_t);

// A check box and the setting it shows, checked when the value is nonzero.
struct CheckSetting {
    // Key of the box in controls_ and the value that checkById and the store step of OnOK search
    // for.
    int id;
    const char* label;
    // Pointers to members, called on the settings object as (settings->*get)(), so one loop can
    // serve settings with differently named accessors.
    Getter get;
    Setter set;
};

// The tool-button switches in the order OK takes them, with the workbench
// tool kind each shows or hides.
struct ToolSwitch {
    int id;
    const char* label;
    Getter get;
    Setter set;
    // Converted to a ToolId for ShowWorkbenchTool; it is separate from the control id, as in the
    // Report row with id 134 and kind 1.
    int toolKind;
};

// The array size must match the number of rows: with a larger size the last entries would have
// null getters and setters, which the loops of OnInitDialog and OnOK call without a test.
const std::array<ToolSwitch, 15> kToolSwitches = {{
    {130, "Wyd", &CShellSettings::GetSSMBWyd, &CShellSettings::SetSSMBWyd, 17},
    {131, "Form", &CShellSettings::GetSSMBWinform, &CShellSettings::SetSSMBWinform, 8},
    {132, "Link", &CShellSettings::GetSSMBLink, &CShellSettings::SetSSMBLink, 16},
    {133, "Master", &CShellSettings::GetSSMBMaster, &CShellSettings::SetSSMBMaster, 7},
    {134, "Report", &CShellSettings::GetSSMBTable, &CShellSettings::SetSSMBTable, 1},
    {135, "Define", &CShellSettings::GetSSMBDefine, &CShellSettings::SetSSMBDefine, 3},
    {136, "Graph", &CShellSettings::GetSSMBGraph, &CShellSettings::SetSSMBGraph, 5},
    {137, "Browse", &CShellSettings::GetSSMBBrowse, &CShellSettings::SetSSMBBrowse, 6},
    {138, "Filedef", &CShellSettings::GetSSMBFiledef, &CShellSettings::SetSSMBFiledef, 9},
    {139, "Join", &CShellSettings::GetSSMBJoin, &CShellSettings::SetSSMBJoin, 10},
    {140, "Set", &CShellSettings::GetSSMBSet, &CShellSettings::SetSSMBSet, 11},
    {141, "Use", &CShellSettings::GetSSMBUse, &CShellSettings::SetSSMBUse, 12},
    {142, "Let", &CShellSettings::GetSSMBLet, &CShellSettings::SetSSMBLet, 13},
    {143, "Query", &CShellSettings::GetSSMBQuery, &CShellSettings::SetSSMBQuery, cmd::Query},
    {144, "Servers", &CShellSettings::GetSSMBZDX, &CShellSettings::SetSSMBZDX, cmd::Servers},
}};

// The check boxes outside the toolbar group, in the order OK stores them.
const std::array<CheckSetting, 10> kChecks = {{
    {128, "&ZOLEXEC Run", &CShellSettings::GetMinOnWinZexRun, &CShellSettings::SetMinOnWinZexRun},
    {102, "Form &Run", &CShellSettings::GetMinOnWinFormRun, &CShellSettings::SetMinOnWinFormRun},
    {108, "Form &Edit", &CShellSettings::GetMinOnWinFormEdit, &CShellSettings::SetMinOnWinFormEdit},
    {120, "Maximize main &window on startup", &CShellSettings::GetMaximizeOnStartup,
     &CShellSettings::SetMaximizeOnStartup},
    {125, "&Save window positions on exit", &CShellSettings::GetSaveWindowPositions,
     &CShellSettings::SetSaveWindowPositions},
    {126, "&Use saved window positions", &CShellSettings::GetUseSavedPositions, &CShellSettings::SetUseSavedPositions},
    {127, "&Auto Save ZOLEXEC's", &CShellSettings::GetSaveZexes, &CShellSettings::SetSaveZexes},
    {129, "Show &Output Window on startup", &CShellSettings::GetShowOutput, &CShellSettings::SetShowOutput},
    {opt::AutoContinue, "Auto Continue", &CShellSettings::GetTblCont, &CShellSettings::SetTblCont},
    {opt::OpenLastApplication, "Open last application on startup", &CShellSettings::GetOpenLastApplication,
     &CShellSettings::SetOpenLastApplication},
}};
// Not part of kChecks, so the loops over that table pass it by; build, OnInitDialog and OnOK each
// handle it in a line of its own.
constexpr CheckSetting kSortedFieldList = {opt::SortedFieldLists, "Sorted Field Lists",
                                           &CShellSettings::GetSortedFieldList, &CShellSettings::SetSortedFieldList};

// Used twice, as the edit's maximum length and as the cut in OnOK. The two must agree, or a limit
// could be stored shorter than it was shown.
constexpr int kRetrievalLimitLength = 7;
// A longer suffix is stored by its first 7 characters. OnInitDialog compares by prefix, so a
// stored 7-character beginning still finds its full entry.
constexpr int kMasterSuffixLength = 7;

// The retrieval limit's edit (control 20783): a plain edit that the dialog's masked edit
// attaches to, digits only.
QLineEdit* makeDigitsEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // CMaskEdit::SubclassDlgItem finds the edit by this object name; without it the digit mask
    // would not attach.
    edit->setObjectName(QString::number(opt::RetrievalLimit));
    return edit;
}

bool isChecked(QWidget* w)
{
    // A null widget, or one that is no button, counts as unchecked, so OnOK would store 0 for it.
    auto* button = qobject_cast<QAbstractButton*>(w);
    return button && button->isChecked();
}

}  // namespace

COptionsDlg::COptionsDlg(unsigned templateId, QWidget* parent) : CHelpDialog(templateId, parent, 0)
{
    // The data-source table is the compiled-in kDataSources: nothing to load.
    build();
}

COptionsDlg::~COptionsDlg() = default;

// Creates the controls and their layouts without values; those come in OnInitDialog. Each control
// with an id goes into controls_, and the later steps address it by that id, so an id used here
// must agree with the tables above.
void COptionsDlg::build()
{
    setWindowTitle(QStringLiteral("%1 Options").arg(QLatin1String(kProductName)));
    auto group = [this](int id, const char* title, QWidget* parent) {
        auto* box = new QGroupBox(QString::fromLatin1(title), parent);
        controls_.insert(id, box);
        return box;
    };
    auto check = [this](int id, const char* label, QWidget* parent) {
        auto* box = new QCheckBox(QString::fromLatin1(label), parent);
        controls_.insert(id, box);
        return box;
    };
    // Radio buttons exclude each other among children of the same parent, so each pair needs a
    // group box of its own as parent.
    auto radio = [this](int id, const char* label, QWidget* parent) {
        auto* button = new QRadioButton(QString::fromLatin1(label), parent);
        controls_.insert(id, button);
        return button;
    };
    // Returns a reference into the static tables. An id missing from kChecks gives the Sorted
    // Field Lists entry, so a mistyped id would show up as a box with that label.
    auto checkById = [&](int id) -> const CheckSetting& {
        for (const CheckSetting& c : kChecks)
            if (c.id == id)
                return c;
        return kSortedFieldList;
    };

    auto* minimize = group(101, "&Minimize on Run", this);
    auto* minimizeLayout = new QVBoxLayout(minimize);
    // The order on screen differs from the order of storing, which is 128, 102, 108 in OnOK; the
    // lookup by id keeps the two independent.
    for (int id : {102, 108, 128})
        minimizeLayout->addWidget(check(id, checkById(id).label, minimize));

    auto* view = group(111, "&View Style", this);
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->addWidget(radio(112, "Tabular", view));
    viewLayout->addWidget(radio(113, "Iconic", view));

    auto* experience = group(opt::ExperienceGroup, "&Experience level", this);
    auto* experienceLayout = new QVBoxLayout(experience);
    experienceLayout->addWidget(radio(opt::Expert, "&Expert", experience));
    experienceLayout->addWidget(radio(opt::Novice, "&Novice", experience));

    auto* reporter = group(opt::ReporterGroup, "&Reporter", this);
    auto* reporterLayout = new QVBoxLayout(reporter);
    auto* metric = group(opt::PageMetricGroup, "&Page Metric", reporter);
    auto* metricLayout = new QVBoxLayout(metric);
    metricLayout->addWidget(radio(opt::MetricScreen, "Screen", metric));
    metricLayout->addWidget(radio(opt::MetricPrinter, "Printer", metric));
    reporterLayout->addWidget(metric);
    // Although hidden, the box is in controls_, so OnInitDialog loads the setting into it and OnOK
    // writes it back: 0 stays 0 and a nonzero value becomes 1.
    QCheckBox* autoContinue = check(opt::AutoContinue, "Auto Continue", reporter);
    autoContinue->hide();  // kept, never shown
    reporterLayout->addWidget(autoContinue);

    auto* toolbar = group(106, "Workbench &Toolbar", this);
    auto* toolbarLayout = new QHBoxLayout(toolbar);
    auto* position = group(opt::ToolbarPosition, "Position", toolbar);
    auto* positionLayout = new QVBoxLayout(position);
    positionLayout->addWidget(radio(109, "Vertical", position));
    positionLayout->addWidget(radio(110, "Horizontal", position));
    positionLayout->addStretch();
    auto* show = group(opt::ToolbarShow, "&Show", toolbar);
    auto* showLayout = new QGridLayout(show);
    int shown = 0;
    for (const ToolSwitch& t : kToolSwitches) {
        QCheckBox* box = check(t.id, t.label, show);
        // The box exists although it is hidden, because OnInitDialog and OnOK run through the
        // whole table and would otherwise store 0 for this switch.
        if (t.id == 137) {
            box->setEnabled(false);  // Browse: kept, never shown
            box->hide();
            continue;
        }
        // Fills columns of five from top to bottom: the fifth box (shown = 4) goes to row 4,
        // column 0 and the sixth to row 0, column 1. Browse is not counted, so Filedef follows
        // Graph directly, at row 2, column 1.
        showLayout->addWidget(box, shown % 5, shown / 5);
        ++shown;
    }
    toolbarLayout->addWidget(position);
    toolbarLayout->addWidget(show, 1);

    auto* left = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{minimize, view, experience, reporter})
        left->addWidget(w);
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(toolbar);
    for (int id : {120, 125, 126, 127, 129, opt::OpenLastApplication})
        right->addWidget(check(id, checkById(id).label, this));
    right->addWidget(check(kSortedFieldList.id, kSortedFieldList.label, this));

    auto* fields = new QGridLayout;
    auto* limitLabel = new QLabel(QStringLiteral("Retrieval Limit:"), this);
    controls_.insert(opt::RetrievalLimitLabel, limitLabel);
    retrievalLimit_ = makeDigitsEdit(this);
    // The edit holds no more than OK stores: a limit is saved as it is shown.
    retrievalLimit_->setMaxLength(kRetrievalLimitLength);
    controls_.insert(opt::RetrievalLimit, retrievalLimit_);
    // Has to come after makeDigitsEdit, since the lookup needs the edit to be a named child of
    // this dialog already. The mask filters key presses from here on.
    retrievalMask_.SubclassDlgItem(opt::RetrievalLimit, this, maskedit::Digits);
    limitLabel->setBuddy(retrievalLimit_);
    auto* suffixLabel = new QLabel(QStringLiteral("Default Master Suffix:"), this);
    controls_.insert(opt::MasterSuffixLabel, suffixLabel);
    masterSuffix_ = new QComboBox(this);
    controls_.insert(opt::MasterSuffix, masterSuffix_);
    suffixLabel->setBuddy(masterSuffix_);
    fields->addWidget(limitLabel, 0, 0);
    fields->addWidget(retrievalLimit_, 0, 1);
    fields->addWidget(suffixLabel, 1, 0);
    fields->addWidget(masterSuffix_, 1, 1);
    right->addLayout(fields);
    // The startup session name: a hidden edit that nothing reads or writes.
    auto* sessionLabel = new QLabel(QStringLiteral("&Startup Session Name:"), this);
    auto* session = new QLineEdit(this);
    sessionLabel->hide();
    session->hide();
    controls_.insert(105, sessionLabel);
    controls_.insert(104, session);
    right->addStretch();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ok->setDefault(true);
    controls_.insert(1, ok);
    controls_.insert(2, cancel);
    connect(ok, &QPushButton::clicked, this, &COptionsDlg::OnOK);
    // Cancel has nothing to undo: the dialog writes to the settings and the workbench in OnOK and
    // nowhere before it.
    connect(cancel, &QPushButton::clicked, this, &COptionsDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns);
    top->addLayout(buttons);
}

// Loads the controls from the settings through the same tables that OnOK stores from. Without a
// settings object the boxes stay unchecked, the limit empty and the suffix list unfilled.
bool COptionsDlg::OnInitDialog()
{
    CHelpDialog::OnInitDialog();
    const CShellSettings* settings = shellSettings();
    if (!settings)
        return true;
    // An id whose control is missing or is no button is skipped without notice.
    auto setCheck = [this](int id, bool on) {
        if (auto* button = qobject_cast<QAbstractButton*>(control(id)))
            button->setChecked(on);
    };
    for (const CheckSetting& c : kChecks)
        setCheck(c.id, (settings->*c.get)() != 0);
    setCheck(kSortedFieldList.id, (settings->*kSortedFieldList.get)() != 0);
    for (const ToolSwitch& t : kToolSwitches)
        setCheck(t.id, (settings->*t.get)() != 0);
    // A pair whose value is neither of its radio values shows neither checked.
    setCheck(112, settings->GetIconic() == 0);
    setCheck(113, settings->GetIconic() != 0);
    // Here only 1 and 0 have a button. A value of 2, say, leaves the pair unset, and OK then
    // stores 0 unless the user picks Expert.
    setCheck(opt::Expert, settings->GetExperience() == 1);
    setCheck(opt::Novice, settings->GetExperience() == 0);
    setCheck(opt::MetricScreen, settings->GetFrmViaPrt() == 0);
    setCheck(opt::MetricPrinter, settings->GetFrmViaPrt() != 0);
    setCheck(109, settings->GetHmenu() == 0);
    setCheck(110, settings->GetHmenu() != 0);

    // setText bypasses the key filter, so the saved text is not checked for digits here, but it is
    // cut to the maximum length set in build.
    retrievalLimit_->setText(settings->GetRetrievalLimit());

    QStringList suffixes;
    // The length is passed along with the data, so the conversion does not depend on a terminating
    // null.
    for (const DataSourceRecord& r : kDataSources)
        suffixes << QString::fromLatin1(r.suffix.data(), qsizetype(r.suffix.size()));
    suffixes.sort();
    masterSuffix_->addItems(suffixes);
    // Adding items to an empty combo box selects the first one. Without this reset, a setting that
    // matches no entry would show that first suffix, and OK would store it.
    masterSuffix_->setCurrentIndex(-1);
    const QString wanted = settings->GetMasterSuffix();
    for (int i = 0; i < suffixes.size(); ++i) {
        // The saved text may be a shortened suffix: a saved "xy" selects an entry "XYZ". Of
        // several matches the first in sorted order wins; with none the index stays -1, which
        // makes OnOK leave the setting alone.
        if (suffixes[i].startsWith(wanted, Qt::CaseInsensitive)) {
            masterSuffix_->setCurrentIndex(i);
            break;
        }
    }
    return true;
}

// Applies the dialog in a fixed order. The workbench steps compare the controls with the old
// settings, so they must run before the settings are overwritten; the file of steps ends with
// saving, closing and a redraw if one is still due.
void COptionsDlg::OnOK()
{
    CShellSettings* settings = shellSettings();
    if (!settings) {
        // Ends with the same result as a normal OK, but nothing is stored.
        EndDialog(1);
        return;
    }
    // May be null: the workbench calls are then left out, while the settings are still stored and
    // saved.
    CShellServices* services = shellServices();
    // 1. The tool buttons whose switch changed are shown or hidden at once.
    bool redraw = false;
    for (const ToolSwitch& t : kToolSwitches) {
        const bool checked = isChecked(control(t.id));
        // Compared as on or off, so an old value of 5 and a checked box count as equal and the
        // tool is not touched.
        if (checked != ((settings->*t.get)() != 0)) {
            if (services)
                services->ShowWorkbenchTool(ToolId(t.toolKind), checked);
            redraw = true;
        }
    }
    // 2. A new orientation re-docks the toolbar, which lays it out anew.
    const bool horizontal = isChecked(control(110));
    if (horizontal != (settings->GetHmenu() != 0)) {
        // Written only on a change of orientation, unlike the settings of step 3, so an unusual
        // nonzero value survives while the toolbar stays horizontal.
        settings->SetHmenu(horizontal ? 1 : 0);
        if (services)
            services->SetWorkbenchHorizontal(horizontal);
        // Drops the redraw that step 1 may have asked for.
        redraw = false;
    }
    // 3. Every setting from its control, in this order.
    auto store = [&](int id) {
        // An id that is not in kChecks stores nothing and gives no sign of it, which is why Sorted
        // Field Lists has its own call below.
        for (const CheckSetting& c : kChecks)
            if (c.id == id)
                (settings->*c.set)(isChecked(control(id)) ? 1 : 0);
    };
    for (int id : {128, 102, 108})
        store(id);
    settings->SetIconic(isChecked(control(113)) ? 1 : 0);
    for (int id : {120, 125, 126, 127, 129})
        store(id);
    settings->SetExperience(isChecked(control(opt::Expert)) ? 1 : 0);
    settings->SetFrmViaPrt(isChecked(control(opt::MetricPrinter)) ? 1 : 0);
    store(opt::AutoContinue);
    store(opt::OpenLastApplication);
    settings->SetSortedFieldList(isChecked(control(kSortedFieldList.id)) ? 1 : 0);
    // Overwrites the values step 1 compared against; placed earlier, no switch would look changed
    // and the tool buttons would not follow.
    for (const ToolSwitch& t : kToolSwitches)
        (settings->*t.set)(isChecked(control(t.id)) ? 1 : 0);
    // 4. A suffix the list does not hold keeps the setting as it was; the old
    // code stored it empty.
    if (masterSuffix_->currentIndex() >= 0)
        settings->SetMasterSuffix(masterSuffix_->currentText().left(kMasterSuffixLength));
    settings->SetRetrievalLimit(retrievalLimit_->text().left(kRetrievalLimitLength));
    // 5.-7.
    settings->Save();
    // From here on the method uses only local variables, none of the dialog's members. The redraw
    // follows when a switch changed and the orientation did not.
    EndDialog(1);
    if (redraw && services)
        services->RedrawWorkbench();
}

}  // namespace zolva::shell
