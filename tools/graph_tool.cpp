// The GRAPH tool's page and window.
#include "tools/graph_tool.h"
#include "tools/where_assistant.h"
#include "tools/tool_texts.h"
#include "tools/tool_widgets.h"

#include "datatools/file_choosers.h"
#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "platform/win/codepage.h"
#include "shell/field_list.h"
#include "shell/shell_settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace zolva::tools {

using zolva::datatools::CMasterPickDlg;
using zolva::shell::CFieldListBox;
using zolva::shell::CFileFieldList;
using zolva::shell::CZolField;
using zolva::shell::CZolFieldList;
using zolva::shell::shellServices;
using zolva::shell::shellSettings;

namespace ui = zolva::ui;

namespace {

constexpr int kCloseMessage = 6028;
constexpr int kSaveText = 20831;
constexpr int kSaveAsText = 20832;
constexpr int kReplaceText = 20598;
constexpr int kReplaceCaption = 20669;
// Unlike the other captions this one is not registered as a tool text: the window's constructor
// asks GETRESSTRING for it and has its own English fallback when the result is empty.
constexpr int kChooserCaption = 20844;
constexpr int kSaveFailed = 20833;

// The function-local static makes the registration run once per process, however many graph pages
// are built. The page constructor calls it first, so the texts are in place for any menu or
// message that needs them after that.
void registerGraphStrings()
{
    static const bool registered = [] {
        RegisterToolTexts({{kSaveText, "&Save"},
                           {kSaveAsText, "Save &As..."},
                           {kReplaceText, "A procedure of this name is already in the application.\nReplace it?"},
                           {kReplaceCaption, "Save As"},
                           {kSaveFailed, "The procedure cannot be written:\n%1"}});
        return true;
    }();
    (void)registered;
}

CommandToolShape graphShape()
{
    CommandToolShape shape;
    shape.kind = 6;
    shape.pageId = graphpage::Id;
    shape.helpContext = 0x47000000u;
    shape.centreAboveCaption = true;
    shape.raiseAfterAsk = true;
    shape.closeAnywayForComments = true;
    return shape;
}

// The chooser is handed out by reference so that setMasterChooser can swap it in place. While it
// is empty, the window falls back to CMasterPickDlg.
CGraphToolWnd::MasterChooser& masterChooser()
{
    static CGraphToolWnd::MasterChooser chooser;
    return chooser;
}

// A radio group of explicit members: checking one unchecks the others.
void groupRadios(QWidget* parent, std::initializer_list<QRadioButton*> members)
{
    auto* group = new QButtonGroup(parent);
    for (QRadioButton* member : members)
        group->addButton(member);
}

}  // namespace

QString GraphLookDirectory()
{
    return QCoreApplication::applicationDirPath();
}

// The names come back without a folder but with their .tdl suffix. The sort order matters:
// showModel selects the first entry that begins with the request's look, so the order decides
// between several candidates.
QStringList GraphLookFiles()
{
    QDir directory(GraphLookDirectory());
    directory.setNameFilters({QStringLiteral("*.tdl")});
    directory.setFilter(QDir::Files);
    directory.setSorting(QDir::Name | QDir::IgnoreCase);
    return directory.entryList();
}

// --- Page ---------------------------------------------------------------------------------

CGraphToolPage::CGraphToolPage(CGraphToolWnd* frame) : CCommandToolPage(frame, frame->shape().helpContext)
{
    registerGraphStrings();
    auto* layout = new QGridLayout(this);

    // The fields of the data description.
    fieldsLabel_ = named(new QLabel(QStringLiteral("&Fields:"), this), graphpage::FieldsLabel);
    fields_ = named(new QListWidget(this), graphpage::Fields);
    fieldsLabel_->setBuddy(fields_);
    layout->addWidget(fieldsLabel_, 0, 0);
    layout->addWidget(fields_, 1, 0, 6, 1);

    // The Y axis.
    yAxis_ = named(new QRadioButton(QStringLiteral("&Y-Axis:"), this), graphpage::YAxis);
    xAxis_ = named(new QRadioButton(QStringLiteral("&X-Axis:"), this), graphpage::XAxis);
    groupRadios(this, {xAxis_, yAxis_});
    yList_ = named(new QListWidget(this), graphpage::YList);
    up_ = pushButton(this, graphpage::Up, "&Up");
    down_ = pushButton(this, graphpage::Down, "&Down");
    delete_ = pushButton(this, graphpage::Delete, "De&lete");
    yTitle_ = named(new QLineEdit(this), graphpage::YTitle);
    yTitle_->setMaxLength(kGraphTitleLength);
    prefix_ = named(new QComboBox(this), graphpage::Prefix);
    prefix_->addItems(GraphPrefixes());
    layout->addWidget(yAxis_, 0, 1);
    layout->addWidget(yList_, 1, 1, 3, 1);
    auto* yButtons = new QVBoxLayout;
    yButtons->addWidget(up_);
    yButtons->addWidget(down_);
    yButtons->addWidget(delete_);
    yButtons->addWidget(prefix_);
    yButtons->addStretch();
    layout->addLayout(yButtons, 1, 2, 3, 1);
    auto* yTitleRow = new QHBoxLayout;
    auto* yTitleLabel = new QLabel(QStringLiteral("Title:"), this);
    yTitleLabel->setBuddy(yTitle_);
    yTitleRow->addWidget(yTitleLabel);
    yTitleRow->addWidget(yTitle_);
    layout->addLayout(yTitleRow, 4, 1, 1, 2);

    // The X axis.
    xField_ = named(new QLineEdit(this), graphpage::XField);
    xField_->setReadOnly(true);
    xTitle_ = named(new QLineEdit(this), graphpage::XTitle);
    xTitle_->setMaxLength(kGraphTitleLength);
    auto* xRow = new QHBoxLayout;
    xRow->addWidget(xAxis_);
    xRow->addWidget(xField_);
    auto* xTitleLabel = new QLabel(QStringLiteral("Title:"), this);
    xTitleLabel->setBuddy(xTitle_);
    xRow->addWidget(xTitleLabel);
    xRow->addWidget(xTitle_);
    layout->addLayout(xRow, 5, 1, 1, 2);

    // Verb, orientation, pie and look.
    auto* options = new QHBoxLayout;
    summary_ = named(new QRadioButton(QStringLiteral("Su&mmary"), this), graphpage::Summary);
    detail_ = named(new QRadioButton(QStringLiteral("D&etail"), this), graphpage::Detail);
    vertical_ = named(new QRadioButton(QStringLiteral("&Vertical"), this), graphpage::Vertical);
    horizontal_ = named(new QRadioButton(QStringLiteral("&Horizontal"), this), graphpage::Horizontal);
    groupRadios(this, {detail_, summary_});
    groupRadios(this, {horizontal_, vertical_});
    pie_ = named(new QCheckBox(QStringLiteral("&Pie Chart"), this), graphpage::Pie);
    look_ = named(new QComboBox(this), graphpage::Look);
    look_->setEditable(true);
    look_->lineEdit()->setMaxLength(29);
    auto* verbBox = new QVBoxLayout;
    verbBox->addWidget(summary_);
    verbBox->addWidget(detail_);
    auto* orientationBox = new QVBoxLayout;
    orientationBox->addWidget(vertical_);
    orientationBox->addWidget(horizontal_);
    auto* lookBox = new QVBoxLayout;
    lookBox->addWidget(pie_);
    auto* lookLabel = new QLabel(QStringLiteral("L&ook:"), this);
    lookLabel->setBuddy(look_);
    lookBox->addWidget(lookLabel);
    lookBox->addWidget(look_);
    options->addLayout(verbBox);
    options->addLayout(orientationBox);
    options->addLayout(lookBox);
    layout->addLayout(options, 6, 1, 1, 2);

    // Heading and footing.
    heading_ = named(new QLineEdit(this), graphpage::Heading);
    // This is one more than kGraphHeadingLength. Model() cuts heading and footing to 157, so a
    // 158th character can stand in the edit without reaching the request.
    heading_->setMaxLength(158);
    footing_ = named(new QLineEdit(this), graphpage::Footing);
    footing_->setMaxLength(158);
    auto* headingLabel = new QLabel(QStringLiteral("Hea&ding:"), this);
    headingLabel->setBuddy(heading_);
    auto* footingLabel = new QLabel(QStringLiteral("Foo&ting:"), this);
    footingLabel->setBuddy(footing_);
    layout->addWidget(headingLabel, 7, 0);
    layout->addWidget(heading_, 7, 1, 1, 2);
    layout->addWidget(footingLabel, 8, 0);
    layout->addWidget(footing_, 8, 1, 1, 2);

    // The output.
    auto* outputBox = new QGroupBox(QStringLiteral("Output"), this);
    auto* outputLayout = new QHBoxLayout(outputBox);
    // The order must match GraphOutput, because showModel and Model() convert between the enum and
    // the index by a plain cast, and outputChosen reads index 2 as WinForm and 3 as File.
    const std::pair<int, const char*> outputs[] = {{graphpage::Screen, "Screen"},
                                                   {graphpage::Printer, "Printer"},
                                                   {graphpage::WinForm, "WinForm"},
                                                   {graphpage::File, "File"}};
    for (int n = 0; n < 4; ++n) {
        outputs_[n] = named(new QRadioButton(QString::fromUtf8(outputs[n].second), outputBox), outputs[n].first);
        outputLayout->addWidget(outputs_[n]);
        // toggled also fires for the button that goes off and for setChecked in code. Only the
        // button going on is acted on, so one change of output gives one call, and outputChosen
        // itself tests loading_ before it marks a change.
        connect(outputs_[n], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                outputChosen();
        });
    }
    groupRadios(outputBox, {outputs_[0], outputs_[1], outputs_[2], outputs_[3]});
    formGroup_ = named(new QGroupBox(outputBox), graphpage::FormGroup);
    auto* formLayout = new QHBoxLayout(formGroup_);
    formName_ = named(new QLineEdit(formGroup_), graphpage::FormName);
    formName_->setMaxLength(15);
    controlName_ = named(new QLineEdit(formGroup_), graphpage::ControlName);
    controlName_->setMaxLength(15);
    formLayout->addWidget(new QLabel(QStringLiteral("Form:"), formGroup_));
    formLayout->addWidget(formName_);
    formLayout->addWidget(new QLabel(QStringLiteral("Control:"), formGroup_));
    formLayout->addWidget(controlName_);
    outputLayout->addWidget(formGroup_);
    fileLabel_ = named(new QLabel(QStringLiteral("File &name:"), outputBox), graphpage::FileLabel);
    fileName_ = named(new ui::CFileNameEdit(outputBox), graphpage::FileName);
    fileName_->setMaxLength(8);
    fileLabel_->setBuddy(fileName_);
    outputLayout->addWidget(fileLabel_);
    outputLayout->addWidget(fileName_);
    outputLayout->addStretch();
    layout->addWidget(outputBox, 9, 0, 1, 3);

    // The limit, the selection and the buttons.
    auto* bottom = new QHBoxLayout;
    limit_ = named(new ui::CDigitEdit(this), graphpage::Limit);
    auto* limitLabel = new QLabel(QStringLiteral("Retrieval &limit:"), this);
    limitLabel->setBuddy(limit_);
    QPushButton* selection = pushButton(this, graphpage::Selection, "Sele&ction");
    QPushButton* run = pushButton(this, graphpage::Run, "&Run");
    QPushButton* exit = pushButton(this, graphpage::Exit, "E&xit");
    exit->setDefault(true);
    bottom->addWidget(limitLabel);
    bottom->addWidget(limit_);
    bottom->addStretch();
    bottom->addWidget(selection);
    bottom->addWidget(run);
    bottom->addWidget(exit);
    layout->addLayout(bottom, 10, 0, 1, 3);

    connect(fields_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item != nullptr)
            AddField(item->text());
    });
    // Every change of the current row, by the user or by code, reloads the title, the prefix and
    // the button states from y_. Code that changes both y_ and the list therefore has to update y_
    // first.
    connect(yList_, &QListWidget::currentRowChanged, this, [this] { ySelected(); });
    // The conditions are edited in the Where Assistant on the graph's fields.
    connect(selection, &QPushButton::clicked, this, [this] {
        // The assistant is given a pointer to conditions_ and to the page's own field list, so
        // both must outlive the modal call. The page is marked changed once it closes, whatever
        // DoModal returns.
        CWhereAssistantDlg where(whereids::WhereAssistant, this, fieldList_.get(), &conditions_, 0);
        where.DoModal();
        setChanged();
    });
    connect(up_, &QPushButton::clicked, this, [this] { MoveY(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveY(1); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteY(); });
    // activated reports only a choice by the user. ySelected can therefore set the index to show
    // an entry's prefix without prefixChosen rewriting that entry.
    connect(prefix_, &QComboBox::activated, this, [this](int index) { prefixChosen(index); });
    // Dropping the Y selection runs ySelected, which disables Up, Down, Delete and the prefix
    // while the X axis is the target.
    connect(xAxis_, &QRadioButton::clicked, this, [this] { yList_->setCurrentRow(-1); });
    // textEdited is raised by typing and not by setText, so loading a title into the edit neither
    // writes it back to y_ nor marks the request changed. Typing without a valid current row is
    // not stored anywhere.
    connect(yTitle_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = yList_->currentRow();
        if (row >= 0 && row < static_cast<int>(y_.size())) {
            y_[static_cast<std::size_t>(row)].title = text;
            setChanged();
        }
    });
    for (QLineEdit* edit : {xTitle_, heading_, footing_, formName_, controlName_, fileName_, limit_})
        connect(edit, &QLineEdit::textEdited, this, [this] { setChanged(); });
    // In contrast to textEdited, this signal also fires when code fills or clears the combo box.
    // The loading_ test keeps RefillLooks and showModel from counting as edits.
    connect(look_, &QComboBox::currentTextChanged, this, [this] {
        if (!loading_)
            setChanged();
    });
    connect(pie_, &QCheckBox::clicked, this, [this] { setChanged(); });
    // Prefixes apply to Summary alone, so switching the verb runs ySelected again to enable or
    // disable the prefix box for the current entry.
    connect(summary_, &QRadioButton::clicked, this, [this] {
        setChanged();
        ySelected();
    });
    connect(detail_, &QRadioButton::clicked, this, [this] {
        setChanged();
        ySelected();
    });
    connect(vertical_, &QRadioButton::clicked, this, [this] { setChanged(); });
    connect(horizontal_, &QRadioButton::clicked, this, [this] { setChanged(); });
    connect(run, &QPushButton::clicked, this, [this] { this->frame()->Run(); });
    connect(exit, &QPushButton::clicked, this, [this] { this->frame()->CloseTool(CCommandToolWnd::CloseMode::Exit); });
    yList_->installEventFilter(this);
    xField_->installEventFilter(this);
}

CGraphToolPage::~CGraphToolPage() = default;

// Defaults are set first, then the request is laid over them, so whatever showModel leaves alone,
// such as an empty look or limit, keeps its default. The result is true even when the request
// cannot be shown; that case is recorded in failed_ and ends with a queued close.
bool CGraphToolPage::OnInitDialog()
{
    auto* tool = static_cast<CGraphToolWnd*>(frame());
    loading_ = true;
    summary_->setChecked(true);
    vertical_->setChecked(true);
    yAxis_->setChecked(true);
    RefillLooks();
    look_->setCurrentIndex(-1);
    look_->setEditText(QString());
    const QString limit = shellSettings() != nullptr ? shellSettings()->GetRetrievalLimit() : QString();
    // A limit of zero, an empty one and one that is not a number all convert to 0 and leave the
    // edit empty.
    if (limit.toInt() != 0)
        limit_->setText(limit);
    outputs_[0]->setChecked(true);
    formGroup_->hide();
    fileLabel_->hide();
    fileName_->hide();
    conditions_.clear();
    adjustSize();

    const QStringList* lines = frame()->requestLines();
    bool ok = false;
    // Fewer than two lines means a new graph, the same test the window's constructor uses before
    // it asks for a data description. The model shown then holds nothing but the master name
    // chosen there.
    if (lines == nullptr || lines->size() < 2) {
        ok = parseMaster(tool->masterFile(), true);
        if (ok)
            showModel([&] {
                GraphModel model;
                model.master = tool->masterFile();
                return model;
            }());
    } else {
        // The two callbacks depend on each other: parseMaster fills fieldList_, and lookup
        // searches it. The reader has to ask for the data description before any field, or each
        // lookup finds nothing.
        const GraphReadResult read = ReadGraphRequest(
            *lines, [this](const QString& master) { return parseMaster(master, false); },
            [this](const QString& name) { return lookup(name); }, GraphLookFiles(), limit_->text());
        if (read.model) {
            showModel(*read.model);
            ok = true;
        } else if (read.masterParsed) {
            if (!read.fieldMessage.isEmpty())
                ui::messageBox(read.fieldMessage, ui::MB_OK, QStringLiteral("Graph"));
            // The field message, if there is one, comes first and names the cause; this second box
            // then shows the request line at which reading stopped.
            ui::messageBox(read.failedLine, ui::MB_OK, QStringLiteral("Error or Non-Supported GRAPH syntax"));
        } else if (master_.isEmpty() && !read.failedLine.isNull()) {
            // master_ is set only by a successful parseMaster, so this case is a read that stopped
            // without a parsed description. A null failedLine means there is no line to show, and
            // no second box appears.
            ui::messageBox(read.failedLine, ui::MB_OK, QStringLiteral("Error or Non-Supported GRAPH syntax"));
        }
    }
    loading_ = false;
    // Filling the controls is not an edit. Clearing the flag last means a request that was merely
    // opened does not count as changed, whatever the steps above have set.
    changed = false;
    if (!ok) {
        failed_ = true;
        // The close message: the tool goes without asking once it is up.
        QPointer<CCommandToolWnd> owner(frame());
        // The close is queued because the window is still being set up here. The call is dropped
        // if the page is destroyed before it runs, and the QPointer covers a frame that has gone
        // by then.
        QMetaObject::invokeMethod(
            this,
            [owner] {
                if (owner != nullptr)
                    owner->CloseTool(CCommandToolWnd::CloseMode::Silent);
            },
            Qt::QueuedConnection);
    }
    (void)kCloseMessage;
    return true;
}

// Loads the fields of a data description and makes it the page's current one. On failure the user
// is told here, so callers only pass the false on, and neither master_ nor the window's
// masterFile_ is touched. On success both are set together and must stay equal.
bool CGraphToolPage::parseMaster(const QString& master, bool newGraph)
{
    fieldList_ = std::make_unique<CFileFieldList>();
    fieldBox_ = std::make_unique<CFieldListBox>(fields_);
    // This is done only for a new graph in the ad hoc view, and before the fields are filled. An
    // existing request is opened without it.
    if (newGraph && CCommandToolWnd::adhocView())
        zolva::engineif::CZOLVA().CLEARJOINSANDDEFINES(master);
    const int result = fieldList_->FillFieldList(0, master);
    if (result != 0) {
        ui::messageBox(MasterParseMessage(result), ui::MB_OK, QStringLiteral("Graph"));
        return false;
    }
    fieldBox_->Fill(fieldList_->fields());
    master_ = master;
    static_cast<CGraphToolWnd*>(frame())->masterFile_ = master;
    return true;
}

// Positions in the field list count from 1 to GetCount() inclusive. The comparison is exact,
// including case, and the first match wins. The result holds a name, a title and whether the field
// type is 6, which the page treats as alphanumeric.
std::optional<GraphField> CGraphToolPage::lookup(const QString& name) const
{
    if (fieldList_ == nullptr || fieldList_->fields() == nullptr)
        return std::nullopt;
    CZolFieldList* fields = fieldList_->fields();
    for (int pos = 1; pos <= fields->GetCount(); ++pos) {
        const CZolField* field = fields->GetField(pos);
        if (field != nullptr && field->GetName() == name)
            return GraphField{field->GetName(), field->GetTitle(), field->GetType() == 6};
    }
    return std::nullopt;
}

// Puts a model into the controls. loading_ is on throughout, so the change signals raised by the
// setters do not mark the request changed, and it is off on return even if the caller had set it.
void CGraphToolPage::showModel(const GraphModel& model)
{
    loading_ = true;
    fieldsLabel_->setText(model.master + u':');
    int widest = 0;
    for (int n = 0; n < fields_->count(); ++n)
        widest = std::max(widest, fields_->fontMetrics().horizontalAdvance(fields_->item(n)->text()));
    // The minimum is the widest name plus 30 pixels, capped at 220: a widest name of 150 gives
    // 180, and one of 200 would give 230 and is held to 220.
    fields_->setMinimumWidth(std::min(widest + 30, 220));
    (model.verb == GraphVerb::Summary ? summary_ : detail_)->setChecked(true);
    (model.orientation == GraphOrientation::Vertical ? vertical_ : horizontal_)->setChecked(true);
    yAxis_->setChecked(true);
    // y_ and yList_ run in parallel: row n of the list shows y_[n].text. Each method that adds,
    // moves or deletes an entry has to change both.
    y_ = model.y;
    yList_->clear();
    for (const GraphYEntry& entry : y_)
        yList_->addItem(entry.text);
    xField_->setText(model.xField);
    xTitle_->setText(model.xTitle);
    heading_->setText(model.heading);
    footing_->setText(model.footing);
    pie_->setChecked(model.pie);
    if (!model.look.isEmpty()) {
        // A request may name a look without its suffix, so a prefix match is used: a look of "bar"
        // selects "bar.tdl". A name that matches no file is kept as typed text, so that it
        // survives writing the request again.
        const int at = look_->findText(model.look, Qt::MatchStartsWith);
        if (at >= 0)
            look_->setCurrentIndex(at);
        else
            look_->setEditText(model.look);
    }
    outputs_[static_cast<int>(model.output)]->setChecked(true);
    formName_->setText(model.formName);
    controlName_->setText(model.controlName);
    fileName_->setText(model.fileName);
    // An empty limit in the model leaves the one already in the edit, which OnInitDialog took from
    // the settings.
    if (!model.limit.isEmpty())
        limit_->setText(model.limit);
    conditions_ = model.conditions;
    // Checking a button that is already checked raises no toggled signal. With Screen preset by
    // OnInitDialog and Screen in the model, this call is what sets the visibility of the form and
    // file controls.
    outputChosen();
    ySelected();
    loading_ = false;
}

// Collects the request from the controls, except for master_, y_ and conditions_, which the page
// holds itself. Form, control and file names are copied whatever the output is, so hidden edits
// still go into the model.
GraphModel CGraphToolPage::Model() const
{
    GraphModel model;
    model.master = master_;
    model.heading = heading_->text().left(kGraphHeadingLength);
    model.footing = footing_->text().left(kGraphHeadingLength);
    model.verb = summary_->isChecked() ? GraphVerb::Summary : GraphVerb::Detail;
    model.y = y_;
    model.xField = xField_->text();
    model.xTitle = xTitle_->text();
    model.orientation = vertical_->isChecked() ? GraphOrientation::Vertical : GraphOrientation::Horizontal;
    model.look = look_->currentText();
    model.pie = pie_->isChecked();
    for (int n = 0; n < 4; ++n) {
        if (outputs_[n]->isChecked())
            model.output = static_cast<GraphOutput>(n);
    }
    model.formName = formName_->text();
    model.controlName = controlName_->text();
    model.fileName = fileName_->text();
    model.conditions = conditions_;
    model.limit = limit_->text();
    return model;
}

// Adds a field to whichever axis is checked. A name that lookup does not find returns false and
// changes nothing.
bool CGraphToolPage::AddField(const QString& name)
{
    const std::optional<GraphField> field = lookup(name);
    if (!field)
        return false;
    bool added = false;
    if (yAxis_->isChecked()) {
        // The Y axis takes at most 40 entries, and an alphanumeric field only under Summary,
        // because it can only be counted. An alphanumeric COUNTRY becomes "CNT.COUNTRY", while a
        // numeric SALES is stored as plain "SALES".
        if (static_cast<int>(y_.size()) < kMaxGraphY && (summary_->isChecked() || !field->alphanumeric)) {
            GraphYEntry entry;
            entry.text = field->alphanumeric ? QStringLiteral("CNT.") + field->name : field->name;
            entry.field = *field;
            entry.title = field->title.left(kGraphTitleLength);
            // The entry must be in y_ before the row is selected: setCurrentRow leads to
            // ySelected, which finds no entry for a row beyond the end of y_ and would treat it as
            // no selection.
            y_.push_back(entry);
            yList_->addItem(entry.text);
            yList_->setCurrentRow(yList_->count() - 1);
            added = true;
        }
    } else {
        // The X axis holds a single field, so a new choice replaces the old one. Neither the
        // field's type nor the verb is checked here.
        xField_->setText(field->name);
        added = true;
    }
    fields_->clearSelection();
    setChanged();
    return added;
}

// Brings the buttons, prefix and title into line with the current row. A row outside y_ counts as
// no selection. It changes controls only, never y_, so it can be called at any time, even when
// nothing has changed.
void CGraphToolPage::ySelected()
{
    const int row = yList_->currentRow();
    const bool selected = row >= 0 && row < static_cast<int>(y_.size());
    up_->setEnabled(selected);
    down_->setEnabled(selected);
    delete_->setEnabled(selected);
    prefix_->setEnabled(selected && summary_->isChecked());
    if (!selected) {
        prefix_->setCurrentIndex(-1);
        return;
    }
    const GraphYEntry& entry = y_[static_cast<std::size_t>(row)];
    if (summary_->isChecked()) {
        const QString prefix = PrefixOfEntry(entry.text);
        // An entry without a prefix shows an empty box. That includes one for which SUM was
        // chosen, since prefixChosen stores it as the bare field name.
        prefix_->setCurrentIndex(prefix.isEmpty() ? -1 : static_cast<int>(GraphPrefixes().indexOf(prefix)));
    }
    yTitle_->setText(entry.title);
}

// The text is rebuilt from the field name and not from the old text, so prefixes replace each
// other and do not pile up. For a numeric SALES, choosing CNT gives "CNT.SALES", and choosing SUM
// after that gives "SALES" again.
void CGraphToolPage::prefixChosen(int index)
{
    const int row = yList_->currentRow();
    if (row < 0 || row >= static_cast<int>(y_.size()) || index < 0)
        return;
    GraphYEntry& entry = y_[static_cast<std::size_t>(row)];
    // An alphanumeric field stays on CNT whatever was picked; the box is set back to CNT below so
    // that it agrees with the entry.
    const QString prefix = entry.field.alphanumeric ? QStringLiteral("CNT") : GraphPrefixes()[index];
    entry.text = prefix == u"SUM" ? entry.field.name : prefix + u'.' + entry.field.name;
    yList_->item(row)->setText(entry.text);
    if (entry.field.alphanumeric)
        prefix_->setCurrentIndex(static_cast<int>(GraphPrefixes().indexOf(prefix)));
    setChanged();
}

// Swaps the current entry with its neighbour, -1 for up and 1 for down. At either end the
// neighbour is out of range and nothing happens: row 0 with -1 gives -1. The list items stay in
// place and only their texts are rewritten.
void CGraphToolPage::MoveY(int delta)
{
    const int row = yList_->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= static_cast<int>(y_.size()))
        return;
    std::swap(y_[static_cast<std::size_t>(row)], y_[static_cast<std::size_t>(other)]);
    yList_->item(row)->setText(y_[static_cast<std::size_t>(row)].text);
    yList_->item(other)->setText(y_[static_cast<std::size_t>(other)].text);
    // The selection follows the moved entry, so repeated clicks carry the same entry along. This
    // comes after the swap because ySelected then reads y_ at the new row.
    yList_->setCurrentRow(other);
    setChanged();
}

void CGraphToolPage::DeleteY()
{
    const int row = yList_->currentRow();
    if (row < 0 || row >= static_cast<int>(y_.size()))
        return;
    y_.erase(y_.begin() + row);
    {
        // Removing the current item makes the list choose another and signal it. The blocker holds
        // that back, so ySelected does not run for a row that is only passing.
        const QSignalBlocker quiet(yList_);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete yList_->takeItem(row);
    }
    setChanged();
    if (y_.empty()) {
        yTitle_->clear();
        prefix_->setCurrentIndex(-1);
        yList_->setCurrentRow(-1);
        ySelected();
        return;
    }
    // The entry above the deleted one is selected: deleting row 2 selects row 1, and deleting row
    // 0 selects the new row 0.
    yList_->setCurrentRow(std::max(row - 1, 0));
    // If the list had already moved to this row while its signals were blocked, setCurrentRow
    // signals nothing, so the title and prefix are reloaded explicitly.
    ySelected();
}

void CGraphToolPage::outputChosen()
{
    const bool form = outputs_[2]->isChecked();
    const bool file = outputs_[3]->isChecked();
    formGroup_->setVisible(form);
    fileLabel_->setVisible(file);
    fileName_->setVisible(file);
    if (!loading_)
        setChanged();
}

// Rereads the look files while keeping what the box shows. clear() also empties the edit text, so
// it is saved first, then selected again if it is still a file name, or put back as typed text if
// not.
void CGraphToolPage::RefillLooks()
{
    // The former value is restored at the end and not simply set to false, because this also runs
    // inside OnInitDialog, where loading must stay on.
    const bool wasLoading = std::exchange(loading_, true);
    const QString shown = look_->currentText();
    look_->clear();
    look_->addItems(GraphLookFiles());
    const int at = look_->findText(shown);
    if (at >= 0)
        look_->setCurrentIndex(at);
    else {
        look_->setCurrentIndex(-1);
        look_->setEditText(shown);
    }
    loading_ = wasLoading;
}

// Reads the same data description again into the existing list. The Y entries, the X field and the
// titles are not touched, even if a field they use is no longer found.
bool CGraphToolPage::RefillFields()
{
    if (fieldList_ == nullptr || master_.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = fieldList_->FillFieldList(0, master_);
    // The wait cursor is taken off before the result is tested, so a failed refill does not leave
    // it on. Failure is reported only through the return value.
    QApplication::restoreOverrideCursor();
    if (result != 0)
        return false;
    fieldBox_->Fill(fieldList_->fields());
    return true;
}

// --- Window -------------------------------------------------------------------------------

CGraphToolWnd::MasterChooser CGraphToolWnd::setMasterChooser(MasterChooser chooser)
{
    return std::exchange(masterChooser(), std::move(chooser));
}

// A new graph asks for its data description before the tool is created. If the user cancels, the
// constructor returns without calling createTool, so the object can exist without a page; the
// graphPage() null tests in the methods below cover that.
CGraphToolWnd::CGraphToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure,
                             const QString& application, CCommentChunk* chunk, QMdiArea* area)
    : CCommandToolWnd(graphShape(), lines, owner, procedure, application, chunk)
{
    if (lines == nullptr || lines->size() < 2) {
        std::optional<QString> chosen;
        if (masterChooser()) {
            chosen = masterChooser()(application);
        } else {
            QString caption = zolva::engineif::GETRESSTRING(kChooserCaption);
            if (caption.isEmpty())
                caption = QStringLiteral("Graph: Choose a Data Description");
            CMasterPickDlg dialog(application, caption, 10048);
            if (dialog.DoModal() == 1)
                chosen = dialog.GetResult();
        }
        if (!chosen || chosen->isEmpty())
            return;
        // The chooser names the file; the request names the data description.
        masterFile_ = QFileInfo(*chosen).completeBaseName().left(8);
    }
    createTool(ToolTitle(QStringLiteral("GRAPH "), procedure, application), area);
}

CGraphToolWnd::~CGraphToolWnd() = default;

CCommandToolPage* CGraphToolWnd::makePage()
{
    return new CGraphToolPage(this);
}

bool CGraphToolWnd::IsModified()
{
    return CCommandToolWnd::IsModified() || (owner() != nullptr && owner()->ForceChanged());
}

// An edit alone is not enough: without at least one Y entry the page does not count as changed
// here. An owner that forces the change overrides both conditions.
bool CGraphToolWnd::requestChanged()
{
    if (graphPage() == nullptr)
        return false;
    return (graphPage()->changed && !graphPage()->Model().y.empty()) || (owner() != nullptr && owner()->ForceChanged());
}

QStringList CGraphToolWnd::requestText()
{
    return graphPage() != nullptr ? WriteGraphRequest(graphPage()->Model()) : QStringList();
}

QStringList CGraphToolWnd::runLines()
{
    QStringList lines;
    QString first;
    if (owner() != nullptr && owner()->GetHeaderLines(first) && !first.isEmpty()) {
        // Header text that ends in a newline splits into one empty last piece, which would become
        // a blank line before the request. "A\nB\n" gives A, B and an empty string, of which A and
        // B remain.
        QStringList split = first.split(u'\n');
        if (split.size() > 1 && split.last().isEmpty())
            split.removeLast();
        lines.append(split);
    }
    lines.append(requestText());
    return lines;
}

// Writes the owner's header, the request and the owner's trailer as one file. Header and trailer
// are appended as they come, so the header has to bring its own final newline or the GRAPH line
// would join its last line.
bool CGraphToolWnd::writeRequestFile(const QString& path)
{
    QString text;
    QString first;
    if (owner() != nullptr && owner()->GetHeaderLines(first))
        text += first;
    for (const QString& line : requestText())
        text += line + u'\n';
    QString last;
    if (owner() != nullptr && owner()->GetTrailerLines(last))
        text += last;
    // The size check below counts the converted bytes, not the characters of text, since the two
    // can differ after conversion.
    const std::string oem = zolva::win::utf8ToOem(text.toStdString());
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves an
    // existing procedure as it was. The file is opened without text mode, so line ends go out
    // exactly as built above.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(oem.data(), static_cast<qint64>(oem.size())) != static_cast<qint64>(oem.size()) || !file.commit()) {
        // The reason is fetched before cancelWriting, so that the message reports the failure
        // itself.
        const QString why = file.errorString();
        file.cancelWriting();
        ui::messageBox(ToolText(kSaveFailed).arg(path + QStringLiteral("\n") + why), ui::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool CGraphToolWnd::Save()
{
    if (owner() == nullptr || !owner()->CanGetToolFileName())
        return false;
    QString path;
    if (!owner()->GetToolFileName(this, path) || path.isEmpty())
        return false;
    if (!writeRequestFile(path))
        return false;
    // The flag is cleared only after the file is written; a failed save leaves the request marked
    // as changed.
    if (page() != nullptr)
        page()->changed = false;
    return true;
}

bool CGraphToolWnd::SaveAs()
{
    if (owner() == nullptr || !owner()->CanPromptFileName() || !owner()->CanRenameToolFile())
        return false;
    QString name;
    if (!owner()->PromptFileName(this, name) || name.isEmpty())
        return false;
    // The suffix is always appended, so PromptFileName has to deliver the name without one.
    name += QStringLiteral(".zex");
    zolva::engineif::CZOLAPP application(owner()->GetPath(), 1);
    QString existing;
    application.GETFQTASKNAME(name, existing);
    // A filled existing means the application already has a procedure of this name. Only Yes goes
    // on; No and Cancel both give up the save before anything is written.
    if (!existing.isEmpty() && ui::messageBox(ToolText(kReplaceText), ui::MB_ICONWARNING | ui::MB_YESNOCANCEL,
                                              ToolText(kReplaceCaption)) != ui::IDYES)
        return false;
    QString folder;
    application.GETTASKWRITEPATH(folder);
    // The two parts are joined directly, so GETTASKWRITEPATH has to return the folder with its
    // closing separator.
    const QString path = folder + name;
    if (!writeRequestFile(path))
        return false;
    if (page() != nullptr)
        page()->changed = false;
    // The application is saved and the viewers are told only when ADDTASK returns nonzero.
    // Otherwise the save still succeeds, because the file is already written.
    if (application.ADDTASK(name) != 0) {
        application.SAVE();
        if (shellServices() != nullptr)
            shellServices()->AddFileToAppViewers(owner()->GetPath(), path);
    }
    // The document takes the new name last, once the file exists, so that an earlier return leaves
    // it with the old one.
    owner()->RenameToolFile(this, name);
    setWindowTitle(path);
    return true;
}

bool CGraphToolWnd::RefreshFields()
{
    refreshing_ = true;
    const bool ok = graphPage() != nullptr && graphPage()->RefillFields();
    refreshing_ = false;
    return ok;
}

// Extends the shared menu according to what the owner can do: Save needs a file name to save to,
// Save As the ability to rename. Without an owner, or when the bar has no first menu, the shared
// menu is returned as it is.
std::unique_ptr<QMenuBar> CGraphToolWnd::toolMenu()
{
    std::unique_ptr<QMenuBar> bar = BuildSharedToolMenu();
    if (owner() == nullptr)
        return bar;
    const bool save = owner()->CanGetToolFileName();
    const bool saveAs = owner()->CanRenameToolFile();
    if (!save && !saveAs)
        return bar;
    QMenu* file = bar->actions().value(0) != nullptr ? bar->actions().value(0)->menu() : nullptr;
    if (file == nullptr)
        return bar;
    file->addSeparator();
    if (save)
        file->addAction(ui::commandAction(graphpage::SaveCommand, ToolText(kSaveText), file));
    if (saveAs)
        file->addAction(ui::commandAction(graphpage::SaveAsCommand, ToolText(kSaveAsText), file));
    return bar;
}

// Look files may come or go while another window is active, so the list is reread on each return.
// RefillLooks keeps the shown text and does not mark the request changed.
void CGraphToolWnd::gainedFocus()
{
    ActivateHelpContext();
    if (graphPage() != nullptr)
        graphPage()->RefillLooks();
}

// Both commands count as handled even if the save fails or is cancelled, so their results are not
// used and the base class does not see them.
bool CGraphToolWnd::onCommand(int id)
{
    if (id == graphpage::SaveCommand) {
        Save();
        return true;
    }
    if (id == graphpage::SaveAsCommand) {
        SaveAs();
        return true;
    }
    return CCommandToolWnd::onCommand(id);
}

// Both commands are always enabled: toolMenu adds them only for an owner that supports them, and
// Save and SaveAs check the owner again before they act.
bool CGraphToolWnd::onUpdateCommand(ui::CommandUpdate& update)
{
    if (update.id == graphpage::SaveCommand || update.id == graphpage::SaveAsCommand) {
        update.enabled = true;
        update.handled = true;
        return true;
    }
    return CCommandToolWnd::onUpdateCommand(update);
}

}  // namespace zolva::tools
