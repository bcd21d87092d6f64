// Report Assist's page and window.
#include "tools/report_assist.h"

#include "tools/tool_texts.h"
#include "tools/tool_widgets.h"
#include "tools/where_assistant.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "shell/field_list.h"
#include "shell/mask_edit.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/text_file.h"
#include "shell/tool_launchers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace zolva::tools {

using zolva::shell::CFieldListBox;
using zolva::shell::CFileFieldList;
using zolva::shell::CMaskEdit;
using zolva::shell::CTextFile;
using zolva::shell::CZolField;
using zolva::shell::shellServices;
using zolva::shell::shellSettings;
using zolva::shell::shellText;

namespace ui = zolva::ui;
namespace cmd = zolva::shell::cmd;

namespace {

// Ids under which registerAssistTexts puts the texts and ToolText looks them up. The page and the
// window each register before their first lookup. A %1 in a text is filled by the caller, as
// writeFile does with the path.
constexpr int kSaveText = 20831;
constexpr int kSaveAsText = 20832;
constexpr int kSaveFailed = 20833;
constexpr int kCannotShow = 20863;
constexpr int kCannotShowCaption = 20864;
constexpr std::uint32_t kWhereHelp = 0x80015F88u;

const QString& assistCaption()
{
    static const QString caption = QStringLiteral("Report Assist");
    return caption;
}

// The static is initialized on the first call, so the lambda registers the texts once however many
// pages and windows are made. It returns true just to give the static a value, and the cast to
// void quiets the unused-variable warning.
void registerAssistTexts()
{
    static const bool registered = [] {
        RegisterToolTexts({{kSaveText, "&Save"},
                           {kSaveAsText, "Save &As..."},
                           {kSaveFailed, "The procedure cannot be written:\n%1"},
                           {kCannotShow, "Report Assist cannot show this request: it opens in the report painter."},
                           {kCannotShowCaption, "Report Assist"}});
        return true;
    }();
    (void)registered;
}

// The shape passed to the base window's constructor. The assistant goes under the report painter's
// tool kind and uses the assistant's own page id.
CommandToolShape assistShape()
{
    CommandToolShape shape;
    shape.kind = zolva::shell::toolkind::ReportPainter;
    shape.pageId = assistpage::Id;
    shape.icon = QStringLiteral(":/zolva/bitmaps/20489.bmp");
    shape.closeBoxOnWindowClose = ui::MB_YESNOCANCEL;
    shape.raiseAfterAsk = true;
    return shape;
}

QLabel* label(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setBuddy(buddy);
    return l;
}

// Text split into lines, a last empty piece (after a final line end) left out.
QStringList splitLines(const QString& text)
{
    // "a\nb\n" splits into "a", "b" and "", and the last piece is dropped, leaving two lines. One
    // empty piece at most goes: "a\n\n" keeps "a" and one empty line, so blank lines inside header
    // or trailer text survive.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The assistant's own document part: every call goes to the opener, the tool named in four of
// them being the assistant; the last line and the forced change keep their defaults, and the
// end of a painter that took over ends the assistant.
class AssistDocument : public CToolDocument {
public:
    // Both pointers are borrowed. The tool owns this object through document_, so tool_ outlives
    // it; owner_ may be null, which is why each forwarding call tests it and has an answer of its
    // own for that case.
    AssistDocument(CReportAssistWnd* tool, CToolDocument* owner) : tool_(tool), owner_(owner) {}

    // Unlike ToolClosing and the file name calls, this passes on the tool it was given instead of
    // the assistant. Without an opener the answer is No.
    int Confirm(std::int16_t kind, QWidget* owner, CShellObject* tool, unsigned boxType) override
    {
        return owner_ != nullptr ? owner_->Confirm(kind, owner, tool, boxType) : ui::IDNO;
    }
    // The opener knows the assistant and not the painter, so the painter's pointer is dropped and
    // tool_ goes in its place. Without an opener the answer is true, where the other yes-or-no
    // calls here answer false.
    bool ToolClosing(CShellObject*) override { return owner_ == nullptr || owner_->ToolClosing(tool_); }
    QString GetName() const override { return owner_ != nullptr ? owner_->GetName() : QString(); }
    void SetName(const QString& name) override
    {
        if (owner_ != nullptr)
            owner_->SetName(name);
    }
    QString GetPath() const override { return owner_ != nullptr ? owner_->GetPath() : QString(); }
    void SetPath(const QString& path) override
    {
        if (owner_ != nullptr)
            owner_->SetPath(path);
    }
    // Not forwarded to the opener. PainterClosed ends the assistant, which owns this very object;
    // that works in the middle of this call because destroyTool deletes the window later, from the
    // event loop.
    void ToolClosed(CShellObject*) override { tool_->PainterClosed(); }
    bool IsSourceChanged() override { return owner_ != nullptr && owner_->IsSourceChanged(); }
    bool CanRenameToolFile() override { return owner_ != nullptr && owner_->CanRenameToolFile(); }
    bool RenameToolFile(CShellObject*, const QString& newName) override
    {
        return owner_ != nullptr && owner_->RenameToolFile(tool_, newName);
    }
    bool CanPromptFileName() override { return owner_ != nullptr && owner_->CanPromptFileName(); }
    bool PromptFileName(CShellObject*, QString& name) override
    {
        return owner_ != nullptr && owner_->PromptFileName(tool_, name);
    }
    bool CanGetToolFileName() override { return owner_ != nullptr && owner_->CanGetToolFileName(); }
    bool GetToolFileName(CShellObject*, QString& fullName) override
    {
        return owner_ != nullptr && owner_->GetToolFileName(tool_, fullName);
    }
    bool GetHeaderLines(QString& text) override { return owner_ != nullptr && owner_->GetHeaderLines(text); }

private:
    CReportAssistWnd* tool_;
    CToolDocument* owner_;
};

}  // namespace

// --- Page ---------------------------------------------------------------------------------

CReportAssistPage::CReportAssistPage(CReportAssistWnd* frame) : CCommandToolPage(frame, 0), assist_(frame)
{
    // The page is built in two stages: the constructor makes the widgets and connects them, and
    // OnInitDialog fills them. The handlers connected in build must therefore cope with empty
    // lists.
    registerAssistTexts();
    build();
}

CReportAssistPage::~CReportAssistPage() = default;

// Makes the widgets, lays them out and connects them, without reading the request. Row i of
// columnList_ belongs to columns_[i] and row i of sortList_ to sorts_[i]; the handlers connected
// below rely on that pairing and keep it.
void CReportAssistPage::build()
{
    auto* layout = new QGridLayout(this);

    // The data description's fields.
    fieldList_ = named(new QListWidget(this), assistpage::Fields);
    fieldList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fieldsLabel_ = named(label(this, "Fields:", fieldList_), assistpage::FieldsLabel);
    auto* selectAll = pushButton(this, assistpage::SelectAll, "&Select All");
    auto* add = pushButton(this, assistpage::Add, "&Add >>");
    layout->addWidget(fieldsLabel_, 0, 0);
    layout->addWidget(fieldList_, 1, 0, 7, 1);
    auto* fieldButtons = new QHBoxLayout;
    fieldButtons->addWidget(selectAll);
    fieldButtons->addWidget(add);
    layout->addLayout(fieldButtons, 8, 0);

    // Columns, sort fields and the across field.
    columnsRadio_ = named(new QRadioButton(QStringLiteral("Columns:"), this), assistpage::ColumnsRadio);
    sortsRadio_ = named(new QRadioButton(QStringLiteral("Sort Fields:"), this), assistpage::SortsRadio);
    acrossRadio_ = named(new QRadioButton(QStringLiteral("Across Field:"), this), assistpage::AcrossRadio);
    // The place buttons and the Detail and Summary buttons share one parent, and Qt makes
    // ungrouped radio buttons of one parent exclude each other. Without the two groups, choosing
    // Summary would uncheck Columns.
    auto* places = new QButtonGroup(this);
    places->addButton(columnsRadio_);
    places->addButton(sortsRadio_);
    places->addButton(acrossRadio_);
    columnList_ = named(new QListWidget(this), assistpage::Columns);
    sortList_ = named(new QListWidget(this), assistpage::Sorts);
    // The first index is 0 for columns and 1 for sort fields, the second is Up, Down, Delete.
    // enableButtons and the connections below use the same order, so ids, texts and buttons_ have
    // to change together.
    const int ids[2][3] = {{assistpage::ColumnUp, assistpage::ColumnDown, assistpage::ColumnDelete},
                           {assistpage::SortUp, assistpage::SortDown, assistpage::SortDelete}};
    const char* texts[3] = {"Up", "Down", "Delete"};
    for (int list = 0; list < 2; ++list) {
        for (int b = 0; b < 3; ++b)
            buttons_[list][b] = pushButton(this, ids[list][b], texts[b]);
    }
    layout->addWidget(columnsRadio_, 0, 1);
    layout->addWidget(columnList_, 1, 1, 3, 1);
    auto* columnButtons = new QVBoxLayout;
    for (QPushButton* b : buttons_[0])
        columnButtons->addWidget(b);
    columnButtons->addStretch();
    layout->addLayout(columnButtons, 1, 2, 3, 1);
    layout->addWidget(sortsRadio_, 4, 1);
    layout->addWidget(sortList_, 5, 1, 2, 1);
    auto* sortButtons = new QVBoxLayout;
    for (QPushButton* b : buttons_[1])
        sortButtons->addWidget(b);
    sortButtons->addStretch();
    layout->addLayout(sortButtons, 5, 2, 2, 1);
    across_ = named(new QLineEdit(this), assistpage::Across);
    // The across field comes from the field list through AddSelected and goes through its Delete
    // button. Typing is barred so that the box and acrossTitle_ change together.
    across_->setReadOnly(true);
    auto* acrossDelete = pushButton(this, assistpage::AcrossDelete, "Delete");
    auto* acrossRow = new QHBoxLayout;
    acrossRow->addWidget(acrossRadio_);
    acrossRow->addWidget(across_);
    acrossRow->addWidget(acrossDelete);
    layout->addLayout(acrossRow, 7, 1, 1, 2);
    title_ = named(new QLineEdit(this), assistpage::Title);
    title_->setMaxLength(39);  // the longest title a request is read back with
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(this, "Fields Display Title:", title_));
    titleRow->addWidget(title_);
    layout->addLayout(titleRow, 8, 1, 1, 2);

    // Detail or summary, and the prefix of a column.
    detail_ = named(new QRadioButton(QStringLiteral("Detail"), this), assistpage::Detail);
    summary_ = named(new QRadioButton(QStringLiteral("Summary"), this), assistpage::Summary);
    auto* verbs = new QButtonGroup(this);
    verbs->addButton(detail_);
    verbs->addButton(summary_);
    prefix_ = named(new QComboBox(this), assistpage::Prefix);
    auto* verbRow = new QHBoxLayout;
    verbRow->addWidget(detail_);
    verbRow->addWidget(summary_);
    verbRow->addWidget(prefix_);
    verbRow->addStretch();
    layout->addLayout(verbRow, 9, 0, 1, 3);

    // Heading, footing, limit and style sheet. A double quote would end the heading's text.
    heading_ = named(new QLineEdit(this), assistpage::Heading);
    footing_ = named(new QLineEdit(this), assistpage::Footing);
    // The validator matches the whole text, so this pattern admits anything without a double
    // quote. It checks typing, not setText, so a heading that showForm puts in passes unchecked.
    const QRegularExpression noDoubleQuote(QStringLiteral("[^\"]*"));
    heading_->setValidator(new QRegularExpressionValidator(noDoubleQuote, heading_));
    footing_->setValidator(new QRegularExpressionValidator(noDoubleQuote, footing_));
    limit_ = named(new QLineEdit(this), assistpage::Limit);
    style_ = named(new QComboBox(this), assistpage::Style);
    style_->setEditable(true);
    // Enter in the edit part would otherwise add the typed name to the list, which is to hold the
    // sheets found in the working directory.
    style_->setInsertPolicy(QComboBox::NoInsert);
    auto* texts2 = new QGridLayout;
    texts2->addWidget(label(this, "Page Heading:", heading_), 0, 0);
    texts2->addWidget(heading_, 0, 1, 1, 3);
    texts2->addWidget(label(this, "Page Footing:", footing_), 1, 0);
    texts2->addWidget(footing_, 1, 1, 1, 3);
    texts2->addWidget(label(this, "Retrieval Limit:", limit_), 2, 0);
    texts2->addWidget(limit_, 2, 1);
    texts2->addWidget(label(this, "Style Sheet:", style_), 2, 2);
    texts2->addWidget(style_, 2, 3);
    layout->addLayout(texts2, 10, 0, 1, 3);

    // The actions.
    auto* where = pushButton(this, assistpage::RecordSelection, "&Record Selection");
    auto* painter = pushButton(this, assistpage::Painter, "Report &Painter");
    auto* run = pushButton(this, assistpage::Run, "R&un");
    auto* exit = pushButton(this, assistpage::Exit, "E&xit");
    auto* actions = new QHBoxLayout;
    actions->addWidget(where);
    actions->addWidget(painter);
    actions->addStretch();
    actions->addWidget(run);
    actions->addWidget(exit);
    layout->addLayout(actions, 11, 0, 1, 3);

    connect(fieldList_, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    connect(selectAll, &QPushButton::clicked, this, [this] {
        fieldList_->selectAll();
        setChanged();
    });
    connect(add, &QPushButton::clicked, this, [this] { AddSelected(); });
    // clicked comes from the user, not from setChecked. That is why the event filter, which checks
    // a button by code, has to call showTitle itself, and why moving the focus alone does not mark
    // the request as changed.
    for (QRadioButton* radio : {columnsRadio_, sortsRadio_, acrossRadio_}) {
        connect(radio, &QRadioButton::clicked, this, [this] {
            showTitle();
            setChanged();
        });
    }
    // currentRowChanged also fires when code moves the row. Both handlers mark the request as
    // changed, so code that refills a list or removes a row blocks the signal and does the
    // handler's work itself.
    connect(columnList_, &QListWidget::currentRowChanged, this, [this] { columnSelected(); });
    connect(sortList_, &QListWidget::currentRowChanged, this, [this] { sortSelected(); });
    for (int list = 0; list < 2; ++list) {
        // A copy for the lambdas to capture: they run long after the loop variable is gone, and
        // Move and Delete take this flag to pick the list and its entries.
        const bool columns = list == 0;
        connect(buttons_[list][0], &QPushButton::clicked, this, [this, columns] { Move(columns, -1); });
        connect(buttons_[list][1], &QPushButton::clicked, this, [this, columns] { Move(columns, 1); });
        connect(buttons_[list][2], &QPushButton::clicked, this, [this, columns] { Delete(columns); });
    }
    // The across field has its text in the box and its title in acrossTitle_, so both are cleared.
    // The title box is shared with the columns and sort fields; it is emptied only while it shows
    // the across title, otherwise a column's title would vanish from view.
    connect(acrossDelete, &QPushButton::clicked, this, [this] {
        across_->clear();
        acrossTitle_.clear();
        if (acrossRadio_->isChecked())
            title_->clear();
        setChanged();
    });
    // textEdited reports typing and not setText. With textChanged, each showTitle would come back
    // through titleEdited as if the user had typed the title.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) { titleEdited(text); });
    connect(detail_, &QRadioButton::clicked, this, [this] { verbChosen(); });
    connect(summary_, &QRadioButton::clicked, this, [this] { verbChosen(); });
    // activated fires on a user's choice and not on setCurrentIndex, so columnSelected can show a
    // column's prefix here without prefixChosen rewriting the column.
    connect(prefix_, &QComboBox::activated, this, [this](int index) { prefixChosen(index); });
    for (QLineEdit* edit : {heading_, footing_, limit_})
        connect(edit, &QLineEdit::textEdited, this, [this] { setChanged(); });
    connect(where, &QPushButton::clicked, this, [this] { recordSelection(); });
    connect(painter, &QPushButton::clicked, this, [this] { assist_->HandOver(); });
    connect(run, &QPushButton::clicked, this, [this] { assist_->Run(); });
    connect(exit, &QPushButton::clicked, this, [this] { assist_->CloseTool(CCommandToolWnd::CloseMode::Exit); });
    // The focus entering one of these three decides which place is current; see eventFilter.
    for (QWidget* watched : std::initializer_list<QWidget*>{columnList_, sortList_, across_})
        watched->installEventFilter(this);
    adjustSize();
}

// Fills the page in a fixed order: choices and defaults first, then either the fields of a new
// request or the content of an existing one, which overrides the defaults. Failures are kept in
// loadFailed_ and parseFailed_ for the window to act on, and the result is true in either case.
bool CReportAssistPage::OnInitDialog()
{
    loadFailed_ = false;
    prefix_->addItems(ReportPrefixes());
    // Adding items to an empty combo box selects the first one. No prefix may show before a column
    // is selected, so the choice is taken back.
    prefix_->setCurrentIndex(-1);

    // The style sheets of the working directory.
    QStringList sheets;
    zolva::engineif::CDOSFINDFILE(QStringLiteral("*.sty"), QDir::currentPath()).GETNEWFILENAMELIST(sheets);
    std::sort(sheets.begin(), sheets.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    style_->addItems(sheets);
    // Taken back for the same reason: the first sheet would otherwise look chosen, while an empty
    // box stands for no sheet named.
    style_->setCurrentIndex(-1);
    style_->clearEditText();

    columnsRadio_->setChecked(true);
    detail_->setChecked(true);
    prefix_->setEnabled(false);
    for (auto& list : buttons_) {
        for (QPushButton* b : list)
            b->setEnabled(false);
    }

    // The default limit from the settings. Zero, an empty text or one that is not a number all
    // convert to 0 and leave the box empty. A limit in the request replaces this one later, in
    // showForm.
    if (shellSettings() != nullptr) {
        const QString limit = shellSettings()->GetRetrievalLimit();
        if (limit.trimmed().toLongLong() != 0)
            limit_->setText(limit.trimmed());
    }
    limitMask_ = std::make_unique<CMaskEdit>();
    limitMask_->SubclassDlgItem(assistpage::Limit, this, zolva::shell::maskedit::Digits);

    QStringList* lines = assist_->requestLines();
    // Fewer than two lines cannot hold a request, so this counts as a new one on the data the
    // window was opened for. The extension is cut whatever its case: "car.MAS" becomes "car".
    if (lines == nullptr || lines->size() < 2) {
        fileName_ = assist_->dataName();
        if (fileName_.endsWith(QStringLiteral(".mas"), Qt::CaseInsensitive))
            fileName_.chop(4);
        // No message here: LoadFields has put the reason in errorText_, and the window's Open
        // shows it and closes the tool.
        if (!LoadFields(true))
            loadFailed_ = true;
    } else if (!ParseRequest()) {
        // The user is told before the window's constructor, seeing parseFailed, hands the
        // unchanged lines to the report painter.
        ui::messageBox(ToolText(kCannotShow), ui::MB_OK, ToolText(kCannotShowCaption));
        parseFailed_ = true;
    }
    // Has to wait until here, since the name comes from dataName for a new request and from the
    // loader in ParseRequest for an existing one.
    fieldsLabel_->setText(fileName_ + u':');
    // Filling the controls can run handlers that set the flag. It is reset last, so that a tool
    // nobody has touched does not count as changed.
    changed = false;
    written = false;
    return true;
}

// Makes a new field list and list box for fileName_ and fills both; fileName_ must be set before.
// The entries of columns_ and sorts_ keep pointers obtained from fields_, so a new list may
// replace it only before such entries exist, as during the page's start. On failure errorText_
// holds the message.
bool CReportAssistPage::LoadFields(bool clear)
{
    fields_ = std::make_unique<CFileFieldList>();
    fieldBox_ = std::make_unique<CFieldListBox>(fieldList_);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Joins and defines are cleared for a new request in the ad hoc view only. ParseRequest passes
    // false, so reading an existing request leaves them in place.
    if (clear && CCommandToolWnd::adhocView())
        zolva::engineif::CZOLVA().CLEARJOINSANDDEFINES(fileName_);
    const int result = fields_->FillFieldList(0, fileName_);
    // Override cursors form a stack in Qt, so each set needs its restore. It stands before the
    // test of the result so that a failure does not leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    if (result != 0) {
        errorText_ = MasterParseMessage(result);
        return false;
    }
    fieldBox_->Fill(fields_->fields());
    return true;
}

// Reads the fields again into the list LoadFields made, without clearing joins or replacing the
// objects. On failure it returns false without a message and leaves the list box as it was.
bool CReportAssistPage::RefillFields()
{
    if (fields_ == nullptr || fileName_.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = fields_->FillFieldList(0, fileName_);
    QApplication::restoreOverrideCursor();
    if (result != 0)
        return false;
    fieldBox_->Fill(fields_->fields());
    return true;
}

// Reads the request lines into a form and shows it, even when the reading fails, so the page then
// holds whatever the form got. The style sheet does not travel in the form: it goes to
// parsedStyle_, which showForm and WriteRequest use.
bool CReportAssistPage::ParseRequest()
{
    AssistForm form;
    QString unknown;
    // Called back with the file name found in the request. It sets fileName_ as a side effect,
    // which the fields label and Form need later, and returns null when the fields cannot be
    // loaded.
    const auto loader = [this](const QString& name) -> const CFileFieldList* {
        fileName_ = name;
        return LoadFields(false) ? fields_.get() : nullptr;
    };
    const bool ok = ReadAssistRequest(*assist_->requestLines(), loader, form, parsedStyle_, &unknown);
    if (!unknown.isEmpty())
        ui::messageBox(QStringLiteral("Fieldname not recognized: ") + unknown, ui::MB_OK, assistCaption());
    showForm(form);
    return ok;
}

// The reverse of Form: spreads the form over the controls and members. It expects the defaults of
// OnInitDialog to be in place and parsedStyle_ to be set.
void CReportAssistPage::showForm(const AssistForm& form)
{
    heading_->setText(form.heading);
    footing_->setText(form.footing);
    (form.summary ? summary_ : detail_)->setChecked(true);
    columns_ = form.columns;
    sorts_ = form.sorts;
    {
        // While the lists are refilled, a row change would run columnSelected or sortSelected,
        // with their changed flag and title, on a half-filled list. The blockers end with this
        // scope, after which the signals work again.
        const QSignalBlocker quietColumns(columnList_);
        const QSignalBlocker quietSorts(sortList_);
        columnList_->clear();
        for (const AssistEntry& entry : columns_)
            columnList_->addItem(entry.text);
        sortList_->clear();
        for (const AssistEntry& entry : sorts_)
            sortList_->addItem(entry.text);
    }
    across_->setText(form.across);
    acrossTitle_ = form.acrossTitle;
    whereLines_ = form.where;
    // A request without a limit keeps the default that OnInitDialog took from the settings.
    if (!form.limit.isEmpty())
        limit_->setText(form.limit);
    // ON is what an empty box writes; a sheet not in this directory keeps its name in the box.
    if (!parsedStyle_.isEmpty() && parsedStyle_.compare(QStringLiteral("ON"), Qt::CaseInsensitive) != 0) {
        // The extension is part of the search, so "blue" finds "Blue.sty" (findText ignores case
        // unless told otherwise) but not "blue2.sty", which a search for the bare name could hit
        // first.
        const int at = style_->findText(parsedStyle_ + QStringLiteral(".sty"), Qt::MatchStartsWith);
        if (at >= 0)
            style_->setCurrentIndex(at);
        else
            style_->setEditText(parsedStyle_);
    }
}

// Collects what WriteAssistRequest needs, partly from controls and partly from members such as
// columns_ and whereLines_, which carry more than the widgets show. The style sheet is missing
// here because WriteRequest works it out separately.
AssistForm CReportAssistPage::Form() const
{
    AssistForm form;
    form.fileName = fileName_;
    form.heading = heading_->text();
    form.footing = footing_->text();
    form.summary = summary_->isChecked();
    form.columns = columns_;
    form.sorts = sorts_;
    form.across = across_->text();
    form.acrossTitle = acrossTitle_;
    form.where = whereLines_;
    form.limit = limit_->text();
    return form;
}

// Does not empty the list itself: fileLines puts the header lines there first, and HandOver clears
// it beforehand. Without withStyle the writer gets a null style, as in a remote run.
void CReportAssistPage::WriteRequest(QStringList& lines, bool withStyle)
{
    QString style;
    if (withStyle) {
        // The opener's path wins over the application the window was opened with; the latter
        // serves when there is no opener.
        const QString application = assist_->owner() != nullptr ? assist_->owner()->GetPath() : assist_->application();
        style = AssistStyleName(style_->currentText(), parsedStyle_, application, assist_->procedure(),
                                QDir::currentPath());
    }
    WriteAssistRequest(Form(), fields_.get(), withStyle ? &style : nullptr, lines);
}

// Makes the place that gets the focus the current one, so that Add and the title box work on the
// list the user is in. The event still goes on to the base class, and an already checked button is
// left alone.
bool CReportAssistPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == columnList_ || watched == sortList_ || watched == across_)) {
        QRadioButton* radio = watched == columnList_ ? columnsRadio_
                              : watched == sortList_ ? sortsRadio_
                                                     : acrossRadio_;
        if (!radio->isChecked()) {
            radio->setChecked(true);
            showTitle();
        }
    }
    return CCommandToolPage::eventFilter(watched, event);
}

// Adds the selected fields to the place whose radio button is checked. The across field takes one
// field and replaces the old one; the lists are appended to until they are full.
void CReportAssistPage::AddSelected()
{
    QList<int> rows;
    for (const QListWidgetItem* item : fieldList_->selectedItems())
        rows << fieldList_->row(item);
    if (rows.isEmpty())
        return;
    // selectedItems promises no order, so the rows are sorted to add the fields as they stand in
    // the list. The cut after it then keeps the topmost ones.
    std::sort(rows.begin(), rows.end());
    if (rows.size() > assistpage::MaxColumns)
        rows = rows.mid(0, assistpage::MaxColumns);
    setChanged();
    // A name without a field in the list still gives an entry: its field is null and the name
    // serves as its title. Code using an entry must therefore test the field, as prefixChosen
    // does.
    const auto entryFor = [this](int row) {
        const QString name = fieldList_->item(row)->text();
        const CZolField* field = fields_ != nullptr ? fields_->FindField(name) : nullptr;
        return AssistEntry{name, field, field != nullptr ? field->GetHeading() : name};
    };
    if (acrossRadio_->isChecked()) {
        const AssistEntry entry = entryFor(rows.front());
        across_->setText(entry.text);
        acrossTitle_ = entry.title;
        showTitle();
    } else {
        const bool columns = columnsRadio_->isChecked();
        const std::size_t limit = columns ? assistpage::MaxColumns : assistpage::MaxSorts;
        std::vector<AssistEntry>& entries = entriesOf(columns);
        for (int row : rows) {
            // Limits the total, not just this selection: with one place left and three rows
            // selected, the first is added and the other two are dropped without a message.
            if (entries.size() >= limit)
                break;
            // The entry and its row are appended together, which keeps the row numbers valid as
            // indexes into the vector.
            entries.push_back(entryFor(row));
            listOf(columns)->addItem(entries.back().text);
        }
    }
    fieldList_->clearSelection();
}

// Up, Down and Delete act on the current row, so without one they are off. Up on the first row
// stays enabled; Move ignores it.
void CReportAssistPage::enableButtons(bool columns)
{
    const bool on = listOf(columns)->currentRow() >= 0 && listOf(columns)->count() > 0;
    for (QPushButton* b : buttons_[columns ? 0 : 1])
        b->setEnabled(on);
}

// Brings the buttons, the prefix box and the title in line with the current column. The prefix is
// enabled for a summary with a column selected. A prefix missing from the list gives indexOf -1,
// which leaves the box without a choice.
void CReportAssistPage::columnSelected()
{
    setChanged();
    enableButtons(true);
    const int row = columnList_->currentRow();
    // The row is -1 when nothing is selected, so it is checked before it becomes an index.
    const bool selected = row >= 0 && row < static_cast<int>(columns_.size());
    prefix_->setEnabled(selected && summary_->isChecked());
    if (selected && summary_->isChecked())
        prefix_->setCurrentIndex(static_cast<int>(ReportPrefixes().indexOf(PrefixOfColumn(columns_[row].text))));
    if (columnsRadio_->isChecked())
        showTitle();
}

void CReportAssistPage::sortSelected()
{
    setChanged();
    enableButtons(false);
    if (sortsRadio_->isChecked())
        showTitle();
}

// Rewrites the current column's text with the chosen prefix. For a field named SALES, the prefix
// AVE gives "AVE.SALES", while SUM gives plain "SALES", since SUM is expressed by having no
// prefix.
void CReportAssistPage::prefixChosen(int index)
{
    const int row = columnList_->currentRow();
    if (row < 0 || row >= static_cast<int>(columns_.size()) || index < 0)
        return;
    setChanged();
    AssistEntry& entry = columns_[static_cast<std::size_t>(row)];
    // Starting from the field's own name makes a new prefix replace the old one instead of piling
    // up. An entry without a field has just its text, so the old prefix and the dot are cut: if
    // PrefixOfColumn gives "MAX" for "MAX.SALES", mid(4) leaves "SALES".
    QString name = entry.field != nullptr ? entry.field->GetName() : entry.text;
    if (entry.field == nullptr && !PrefixOfColumn(name).isEmpty())
        name = name.mid(PrefixOfColumn(name).size() + 1);
    const QString& prefix = ReportPrefixes()[index];
    entry.text = prefix == u"SUM" ? name : prefix + u'.' + name;
    columnList_->item(row)->setText(entry.text);
    columnList_->setCurrentRow(row);
}

// One title box serves three places: the checked radio button decides whether it shows the across
// title or that of the current row of a list. With no row selected it is emptied. Call this after
// anything that changes the place, the row or the entry.
void CReportAssistPage::showTitle()
{
    QString text;
    if (acrossRadio_->isChecked()) {
        text = acrossTitle_;
    } else {
        const bool columns = columnsRadio_->isChecked();
        const int row = listOf(columns)->currentRow();
        const std::vector<AssistEntry>& entries = entriesOf(columns);
        if (row >= 0 && row < static_cast<int>(entries.size()))
            text = entries[static_cast<std::size_t>(row)].title;
    }
    title_->setText(text);
}

// The counterpart of showTitle: stores the typed title where showTitle would read it from. With no
// row selected there is no entry to hold the text, and the next showTitle clears it.
void CReportAssistPage::titleEdited(const QString& text)
{
    if (acrossRadio_->isChecked()) {
        acrossTitle_ = text;
        return;
    }
    const bool columns = columnsRadio_->isChecked();
    const int row = listOf(columns)->currentRow();
    std::vector<AssistEntry>& entries = entriesOf(columns);
    if (row >= 0 && row < static_cast<int>(entries.size()))
        entries[static_cast<std::size_t>(row)].title = text;
}

// Detail switches the prefix box off but leaves the texts in columns_ alone, so prefixes already
// chosen are still there on return to Summary.
void CReportAssistPage::verbChosen()
{
    setChanged();
    if (detail_->isChecked()) {
        prefix_->setCurrentIndex(-1);
        prefix_->setEnabled(false);
        return;
    }
    const int row = columnList_->currentRow();
    const bool selected = row >= 0 && row < static_cast<int>(columns_.size());
    prefix_->setEnabled(selected);
    if (selected)
        prefix_->setCurrentIndex(static_cast<int>(ReportPrefixes().indexOf(PrefixOfColumn(columns_[row].text))));
}

// Swaps the entry with its neighbour, with delta -1 for up and 1 for down. A move past either end
// does nothing: with three entries, row 2 and delta 1 give 3, which is outside.
void CReportAssistPage::Move(bool columns, int delta)
{
    QListWidget* list = listOf(columns);
    std::vector<AssistEntry>& entries = entriesOf(columns);
    const int row = list->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= static_cast<int>(entries.size()))
        return;
    std::swap(entries[static_cast<std::size_t>(row)], entries[static_cast<std::size_t>(other)]);
    // The two rows exchange their texts instead of the items being moved, so the selection does
    // not jump. setCurrentRow comes after both, because its signal runs a handler that reads the
    // entries and must find them in step with the rows.
    list->item(row)->setText(entries[static_cast<std::size_t>(row)].text);
    list->item(other)->setText(entries[static_cast<std::size_t>(other)].text);
    list->setCurrentRow(other);
    setChanged();
    showTitle();
}

// Removes the current entry and its row, then selects the row above: deleting row 2 selects 1,
// deleting row 0 selects the new row 0, and an emptied list gets -1.
void CReportAssistPage::Delete(bool columns)
{
    QListWidget* list = listOf(columns);
    std::vector<AssistEntry>& entries = entriesOf(columns);
    const int row = list->currentRow();
    if (row < 0 || row >= static_cast<int>(entries.size()))
        return;
    entries.erase(entries.begin() + row);
    {
        // takeItem shifts the current row by itself, and the handler would run before the final
        // row is set. takeItem also gives up ownership of the item, hence the delete.
        const QSignalBlocker quiet(list);
        delete list->takeItem(row);
        list->setCurrentRow(entries.empty() ? -1 : std::max(row - 1, 0));
    }
    setChanged();
    // The blocked signal did not run columnSelected or sortSelected, so their work on the buttons,
    // the prefix box and the title is done here by hand.
    enableButtons(columns);
    if (columns) {
        const int now = columnList_->currentRow();
        const bool selected = now >= 0 && summary_->isChecked();
        prefix_->setEnabled(selected);
        prefix_->setCurrentIndex(
            selected ? static_cast<int>(ReportPrefixes().indexOf(PrefixOfColumn(columns_[now].text))) : -1);
    }
    showTitle();
}

void CReportAssistPage::recordSelection()
{
    // The dialog gets a pointer to whereLines_, not a copy handed back afterwards. The request
    // then counts as changed however the dialog was closed, since the result of DoModal is not
    // looked at.
    CWhereAssistantDlg where(whereids::WhereAssistant, this, fields_.get(), &whereLines_, kWhereHelp);
    where.DoModal();
    setChanged();
}

// --- Window -------------------------------------------------------------------------------

CReportAssistWnd::CReportAssistWnd(QStringList* lines, CToolDocument* owner, const QString& dataName,
                                   const QString& procedure, const QString& application, CCommentChunk* chunk,
                                   QMdiArea* area)
    : CCommandToolWnd(assistShape(), lines, owner, procedure, application, chunk),
      dataName_(dataName),
      chunk_(chunk),
      document_(std::make_unique<AssistDocument>(this, owner))
{
    // Texts come first, because showing the page may already need them. createTool is called here
    // and not from the base constructor, where virtual calls would not yet reach this class. If it
    // fails there is no page, and Open ends the tool.
    registerAssistTexts();
    if (!createTool(ToolTitle(assistCaption() + u' ', procedure, application), area))
        return;
    // A request the form cannot show opens in the report painter as it is.
    if (assistPage()->parseFailed())
        HandOver(false);
}

CReportAssistWnd::~CReportAssistWnd() = default;

CCommandToolPage* CReportAssistWnd::makePage()
{
    return new CReportAssistPage(this);
}

// Edits count once the request has columns; changes to a form without columns are not written
// back. The opener can force a change regardless of the page.
bool CReportAssistWnd::dirty()
{
    return (assistPage() != nullptr && assistPage()->changed && assistPage()->hasColumns()) ||
           (owner() != nullptr && owner()->ForceChanged());
}

// Closing can arrive by more than one way, from Close, a failed Open or the painter's end, so a
// second call does nothing. deleteLater is needed because callers such as
// AssistDocument::ToolClosed are still running inside objects this window owns.
void CReportAssistWnd::destroyTool()
{
    if (destroying_)
        return;
    destroying_ = true;
    painter_ = nullptr;
    QMdiSubWindow::setVisible(false);
    deleteLater();
}

// After the handover the page no longer tells the state of the request, so the answer is true
// without asking it.
bool CReportAssistWnd::IsModified()
{
    if (handedOver_ || (owner() != nullptr && owner()->ForceChanged()))
        return true;
    return CCommandToolWnd::IsModified();
}

// With the painter in charge, closing is passed to it, and this window goes when the painter
// reports back through PainterClosed. Otherwise the opener is told first, while the window still
// exists, and then the window is destroyed.
void CReportAssistWnd::Close()
{
    if (handedOver_ && painter_ != nullptr) {
        painter_->Close();
        return;
    }
    if (!handedOver_ && owner() != nullptr)
        owner()->ToolClosing(this);
    destroyTool();
}

// Whoever activates the assistant after the handover must not bring back a form that no longer
// holds the request, so it is hidden and disabled again.
void CReportAssistWnd::Activate()
{
    if (handedOver_) {
        QMdiSubWindow::setVisible(false);
        setEnabled(false);
        return;
    }
    CCommandToolWnd::Activate();
}

bool CReportAssistWnd::IsCommentChanged()
{
    return !handedOver_ && CCommandToolWnd::IsCommentChanged();
}

QString CReportAssistWnd::GetSourceName()
{
    return assistPage() != nullptr ? assistPage()->fileName() : QString();
}

// After the handover the fields in use are the painter's, so the call goes there. refreshing_ is
// set just while the page's refill runs.
bool CReportAssistWnd::RefreshFields()
{
    if (handedOver_)
        return painter_ != nullptr && painter_->RefreshFields();
    refreshing_ = true;
    const bool ok = assistPage() != nullptr && assistPage()->RefillFields();
    refreshing_ = false;
    return ok;
}

// Finishes what the constructor began, as that cannot report failure. A false result means
// destroyTool has run and the window will be deleted by the event loop, so the caller must not
// keep the pointer.
bool CReportAssistWnd::Open()
{
    CReportAssistPage* assist = assistPage();
    // Tested before the base class opens anything, so the user sees the reason for the failure and
    // no empty tool.
    if (assist != nullptr && assist->loadFailed()) {
        ui::messageBox(assist->errorText(), ui::MB_OK, assistCaption());
        destroyTool();
        return false;
    }
    // Without a window, or with a request that neither the form nor a painter could take.
    if (!CCommandToolWnd::Open() || assist == nullptr || (assist->parseFailed() && !handedOver_)) {
        destroyTool();
        return false;
    }
    // A request handed over in the constructor is already in the painter; Open still succeeds,
    // with this window staying hidden.
    if (!handedOver_)
        show();
    return true;
}

void CReportAssistWnd::setVisible(bool visible)
{
    // A request handed over is the painter's: the assistant stays out of sight until it goes.
    if (visible && (handedOver_ || destroying_))
        return;
    CCommandToolWnd::setVisible(visible);
}

// Passes the request to the report painter and leaves this window alive but hidden, as the link
// between painter and opener. Returns true once the painter has it, also when called again. With
// writeLines false the lines go over untouched, which a request the form could not read needs.
bool CReportAssistWnd::HandOver(bool writeLines)
{
    if (handedOver_ || assistPage() == nullptr)
        return handedOver_;
    QStringList* lines = requestLines();
    // The painter works on the same list the opener gave, so the form has to be written into it
    // before the launch. The copy lets a failed launch put the old lines back.
    const QStringList kept = lines != nullptr ? *lines : QStringList();
    if (writeLines && lines != nullptr) {
        lines->clear();
        assistPage()->WriteRequest(*lines, true);
    }
    // The painter gets document_ as its opener, so its calls reach the real one under the
    // assistant's name, and its closing comes back to this window.
    CShellObject* painter =
        zolva::shell::LaunchReportPainter(lines, document_.get(), document_->GetName(), document_->GetPath(), chunk_);
    if (painter == nullptr) {
        // The painter said why it did not open; the assistant goes on with the lines it had.
        if (lines != nullptr)
            *lines = kept;
        return false;
    }
    painter_ = painter;
    handedOver_ = true;
    QMdiSubWindow::setVisible(false);
    setEnabled(false);
    return true;
}

// During the launch handedOver_ is still false, so a painter that reports its closing before
// HandOver has finished does not take the assistant down with it.
void CReportAssistWnd::PainterClosed()
{
    if (handedOver_)
        destroyTool();
}

// Builds a whole procedure: the opener's header lines, the request from the form and, with
// withLast, the trailer lines. Missing or empty header and trailer texts add nothing. The style is
// left out of a remote run.
QStringList CReportAssistWnd::fileLines(bool withLast)
{
    QStringList lines;
    QString text;
    if (owner() != nullptr && owner()->GetHeaderLines(text) && !text.isEmpty())
        lines << splitLines(text);
    if (assistPage() != nullptr)
        assistPage()->WriteRequest(lines, !remote_);
    // The same string received the header; it is emptied so that the header cannot turn up again
    // as a trailer.
    text.clear();
    if (withLast && owner() != nullptr && owner()->GetTrailerLines(text) && !text.isEmpty())
        lines << splitLines(text);
    return lines;
}

QStringList CReportAssistWnd::runLines()
{
    // The engine channel turns the text into the OEM form as it sends it.
    QStringList lines = fileLines(false);
    // The first insertion lengthens the list before its size is used for the second. Lines A, B
    // become BEGIN, A, B; the width line then goes in at index 2, giving BEGIN, A, width, B, and
    // END is appended. The width line thus stands before the request's last line.
    if (remote_) {
        lines.insert(0, QStringLiteral("-REMOTE BEGIN"));
        lines.insert(lines.size() - 1, QStringLiteral("ON TABLE SET WIDTH 320"));
        lines << QStringLiteral("-REMOTE END");
    }
    return lines;
}

QStringList CReportAssistWnd::requestText()
{
    // Only the comments changed: the request goes back as it came.
    if (!dirty() || assistPage() == nullptr)
        return requestLines() != nullptr ? *requestLines() : QStringList();
    // The bare request with its style sheet; header and trailer are not added here as they are in
    // fileLines.
    QStringList lines;
    assistPage()->WriteRequest(lines, true);
    return lines;
}

// Once handed over, the request is the painter's to report, so the form's leftover changes must
// not be written over it.
bool CReportAssistWnd::requestChanged()
{
    return !handedOver_ && dirty();
}

void CReportAssistWnd::afterAnswer(int answer)
{
    if (answer == ui::IDYES && dirty() && page() != nullptr)
        page()->written = true;
}

// remote_ steers fileLines and runLines, which take no argument for it. It holds just during Run,
// so the lines have to be made before Run returns, and later runs and saves are local again.
void CReportAssistWnd::RunRemote()
{
    remote_ = true;
    Run();
    remote_ = false;
}

// Writes header, request and trailer to the path. The conversion to OEM is done here on a fresh
// copy, because a file does not pass through the engine channel that converts the lines of a run.
// A result of 0 from Save is the failure case.
bool CReportAssistWnd::writeFile(const QString& path)
{
    QStringList lines = fileLines(true);
    zolva::shell::StringArrayAnsiToOem(lines);
    CTextFile file(path);
    file.GetLines() = lines;
    if (file.Save() == 0) {
        ui::messageBox(ToolText(kSaveFailed).arg(path), ui::MB_OK | ui::MB_ICONEXCLAMATION, assistCaption());
        return false;
    }
    return true;
}

// After the handover the painter saves. Otherwise the opener must supply a file name; without one
// the result is false and nothing is written.
bool CReportAssistWnd::Save()
{
    if (handedOver_)
        return painter_ != nullptr && painter_->Save();
    if (owner() == nullptr || !owner()->CanGetToolFileName())
        return false;
    QString path;
    if (!owner()->GetToolFileName(this, path) || path.isEmpty())
        return false;
    if (!writeFile(path))
        return false;
    // Cleared after the file is written, so that a failed save leaves the request marked as
    // changed.
    page()->changed = false;
    return true;
}

// Asks for a name, finds the target in the application, writes the file, and then registers it and
// renames the tool. The steps run in that order so that a cancelled question or a failed write
// leaves the application and the tool's name as they were.
bool CReportAssistWnd::SaveAs()
{
    if (owner() == nullptr || !owner()->CanRenameToolFile() || !owner()->CanPromptFileName())
        return false;
    // The extension is added to whatever name comes back: "sales" becomes "sales.zex", and that
    // full name is what the application and the opener receive.
    QString name;
    if (!owner()->PromptFileName(this, name) || name.isEmpty())
        return false;
    // File names stay as the user gave them: on Linux they are not in a DOS character set.
    name += QStringLiteral(".zex");
    const QString applicationFile = owner()->GetPath();
    zolva::engineif::CZOLAPP application(applicationFile, 1);
    QString path;
    application.GETFQTASKNAME(name, path);
    // A path means the application already finds a file of this name, and that file would be
    // replaced; any answer but Yes stops here. An empty path means a new file, which goes to the
    // application's write path.
    if (!path.isEmpty()) {
        QString question = shellText(zolva::shell::str::ReplaceInApplicationQuestion);
        if (question.isEmpty())  // the workbench's texts are not loaded
            question = QStringLiteral("%1 exists in the application %2. Do you want to replace it?");
        // Both names are filled in by one call to arg. With two chained calls, a "%2" inside the
        // first file name would be taken for the second placeholder.
        question = question.arg(QFileInfo(name).fileName(), QFileInfo(applicationFile).fileName());
        if (ui::messageBox(question, ui::MB_ICONEXCLAMATION | ui::MB_YESNOCANCEL,
                           shellText(zolva::shell::str::RunCaption)) != ui::IDYES)
            return false;
    } else {
        application.GETTASKWRITEPATH(path);
        path += name;
    }
    if (!writeFile(path))
        return false;
    page()->changed = false;
    // The application is saved, and the viewers told of the new file, only when ADDTASK returns
    // nonzero; on 0 both steps are skipped while the file and the new name stand.
    if (application.ADDTASK(name) != 0) {
        application.SAVE();
        if (shellServices() != nullptr)
            shellServices()->AddFileToAppViewers(QFileInfo(applicationFile).fileName(), path);
    }
    owner()->RenameToolFile(this, name);
    setWindowTitle(path);
    return true;
}

// Builds the menu anew for the caller, who owns it. The ids come back through onCommand, and
// onUpdateCommand enables them.
std::unique_ptr<QMenuBar> CReportAssistWnd::toolMenu()
{
    auto bar = std::make_unique<QMenuBar>();
    struct Item {
        int id;
        const char* text;
    };
    const auto fill = [](QMenu* menu, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            // An id of 0 marks a separator, so it cannot serve as a command in these lists.
            if (item.id == 0)
                menu->addSeparator();
            else
                menu->addAction(ui::commandAction(item.id, QString::fromUtf8(item.text), menu));
        }
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    fill(file, {{cmd::ApplicationManager, "&Application Manager"},
                {cmd::Run, "R&un"},
                {assistpage::RunRemoteCommand, "Run Re&mote"},
                {cmd::Break, "&Break..."},
                {cmd::Exit, "E&xit\tAlt+F4"}});
    fill(bar->addMenu(QStringLiteral("&Window")),
         {{cmd::Tile, "&Tile"}, {cmd::Cascade, "&Cascade"}, {0, ""}, {cmd::Options, "&Options..."}});
    fill(bar->addMenu(QStringLiteral("&Help")),
         {{cmd::HelpContents, "&Contents"}, {0, ""}, {cmd::HelpUsing, "&Using Help"}, {0, ""}, {cmd::About, "&About"}});
    // Save and Save As appear only if the opener can name or rename the tool's file, so a tool
    // without an opener has neither.
    const bool save = owner() != nullptr && owner()->CanGetToolFileName();
    const bool saveAs = owner() != nullptr && owner()->CanRenameToolFile();
    if (save || saveAs) {
        file->addSeparator();
        if (save)
            file->addAction(ui::commandAction(assistpage::SaveCommand, ToolText(kSaveText), file));
        if (saveAs)
            file->addAction(ui::commandAction(assistpage::SaveAsCommand, ToolText(kSaveAsText), file));
    }
    return bar;
}

// True says the command was taken, not that it succeeded: a cancelled or failed save returns true
// as well, which keeps the base class from handling the id again.
bool CReportAssistWnd::onCommand(int id)
{
    switch (id) {
        case assistpage::RunRemoteCommand:
            RunRemote();
            return true;
        case assistpage::SaveCommand:
            Save();
            return true;
        case assistpage::SaveAsCommand:
            SaveAs();
            return true;
        default:
            return CCommandToolWnd::onCommand(id);
    }
}

// The assistant's own three commands are enabled without conditions; other ids are left to the
// base class. A new command in onCommand needs its id here too if the base class does not know it.
bool CReportAssistWnd::onUpdateCommand(ui::CommandUpdate& update)
{
    if (update.id == assistpage::RunRemoteCommand || update.id == assistpage::SaveCommand ||
        update.id == assistpage::SaveAsCommand) {
        update.enabled = true;
        update.handled = true;
        return true;
    }
    return CCommandToolWnd::onUpdateCommand(update);
}

}  // namespace zolva::tools
