// The USE tool: its reader and writer, page and window.
#include "tools/use_tool.h"
#include "tools/tool_texts.h"

#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "shell/command_dialogs.h"
#include "shell/generated_procedure.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zolva::tools {

namespace {

// Turns a USE block held as text lines into an editable list of database files and back into
// lines. ReadUseRequest parses the lines into a UseRequest, CUseToolPage edits that request
// through its list and boxes, and WriteUseLines produces the text that the window hands out from
// runLines. The page keeps request_.entries and the list widget row for row, with selected_ naming
// the entry that the boxes show. Boxes are copied into that entry by storePendingEdits, which has
// to run before selected_ moves. While loading_ is set, row changes made by the code itself are
// ignored.
CommandToolShape useShape()
{
    CommandToolShape shape;
    shape.kind = 11;
    shape.pageId = usepage::Id;
    shape.helpContext = 0x4a000000u;
    shape.closeBoxOnWindowClose = zolva::ui::MB_YESNO;
    shape.raiseBeforeAsk = true;
    return shape;
}

void registerUseStrings()
{
    // A function-local static runs its initializer once, so the texts are registered with the
    // first page and later pages skip the work.
    static const bool registered = [] {
        RegisterToolTexts({{usepage::ErrorCaption, "Error in USE"},
                           {usepage::BrowseFilter, "ZOLVA Files(*.ZOL)|*.zol|All Files(*.*)|*.*|"}});
        return true;
    }();
    (void)registered;
}

// The file dialog's filter from the "name|pattern|…|" form (its last character separates).
QString dialogFilter(const QString& text)
{
    // Every second part is a pattern, so the parts are read in pairs. The registered text becomes
    // "ZOLVA Files (*.zol *.ZOL);;All Files (*)": the pattern in the label is cut at its bracket,
    // the lower-case pattern gets an upper-case twin, and "*.*" becomes "*" so that names without
    // a dot match too. Empty text has no last character to split on and gives an empty filter.
    if (text.isEmpty())
        return {};
    const QStringList parts = text.left(text.size() - 1).split(text.back());
    QStringList filters;
    for (qsizetype n = 0; n + 1 < parts.size(); n += 2) {
        QString pattern = parts[n + 1];
        if (pattern == u"*.*")
            pattern = QStringLiteral("*");
        // Names keep their case here: a pattern takes both.
        else if (pattern != pattern.toUpper())
            pattern += u' ' + pattern.toUpper();
        filters.append(parts[n].section(u'(', 0, 0).trimmed() + QStringLiteral(" (") + pattern + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

// The one chooser shared by all pages. While it is empty, browse() goes to the frame's own dialog.
CUseToolPage::Chooser& chooser()
{
    static CUseToolPage::Chooser c;
    return c;
}

// The tokens of a line: runs between blanks, a double-quoted run taken whole.
QStringList lineTokens(const QString& line)
{
    // The line "my file" AS CARS, with its first two words in double quotes, gives the three
    // tokens my file, AS and CARS. A quote opens a quoted run only at the start of a token, and a
    // run without a closing quote goes to the end of the line. Only blanks separate, and only
    // unquoted tokens are cut to 79 characters.
    QStringList tokens;
    qsizetype at = 0;
    while (true) {
        while (at < line.size() && line[at] == u' ')
            ++at;
        if (at >= line.size())
            break;
        if (line[at] == u'"') {
            const qsizetype close = line.indexOf(u'"', at + 1);
            const qsizetype end = close < 0 ? line.size() : close;
            tokens.append(line.mid(at + 1, end - at - 1));
            // Steps over the closing quote. For an unclosed run this lands past the end of the
            // line, which the bounds test at the top of the loop takes as finished.
            at = end + 1;
            continue;
        }
        const qsizetype start = at;
        while (at < line.size() && line[at] != u' ')
            ++at;
        tokens.append(line.mid(start, std::min<qsizetype>(at - start, 79)));
    }
    return tokens;
}

QString quoted(const QString& name)
{
    // Where engineArgument gives no value, the name is written as it stands.
    return zolva::shell::engineArgument(name).value_or(name);
}

}  // namespace

QString BareFileName(const QString& path)
{
    // Both kinds of slash are accepted, and a drive prefix is looked for only when there is no
    // slash. The name is then cut at its first dot, not its last: C:\data\car.zol and C:car.zol
    // both give car, and a.b.zol gives a.
    QString name = path;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    else if (name.size() >= 2 && name[1] == u':')
        name = name.mid(2);
    const qsizetype dot = name.indexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

UseReadResult ReadUseRequest(const QStringList& lines)
{
    // Exactly one outcome is filled in: request on success, failedLine otherwise. The words are
    // matched in upper case only. The lines "USE ADD", "car.zol AS CARS READ" and "END" give the
    // action Add and one read-only entry with the master name CARS.
    UseReadResult result;
    UseRequest request;
    bool first = true;
    bool sawAction = false;
    for (const QString& line : lines) {
        // Comment lines are dropped before the first-line test, so a block may open with them.
        if (line.startsWith(QLatin1StringView("-*")))
            continue;
        const QStringList tokens = lineTokens(line);
        // A blank line says nothing: a new USE block is one empty line, and reads as an empty list.
        if (tokens.isEmpty())
            continue;
        qsizetype at = 0;
        if (first) {
            first = false;
            // The first line that is neither blank nor a comment has to begin with USE, or nothing
            // is read. An empty list of lines never gets here and yields Clear with no entries.
            if (tokens.isEmpty() || tokens[0] != u"USE") {
                result.failedLine = line;
                return result;
            }
            at = 1;
            // The action word; a file may follow it on the same line.
            if (at < tokens.size()) {
                const QString& word = tokens[at];
                if (word == u"CLEAR" || word == u"ADD" || word == u"REPLACE") {
                    request.action = word == u"ADD"       ? UseAction::Add
                                     : word == u"REPLACE" ? UseAction::Replace
                                                          : UseAction::Clear;
                    sawAction = true;
                    ++at;
                }
            }
        }
        if (at >= tokens.size())
            continue;
        // Lines after END are ignored. A block without END is accepted as well, through the return
        // after the loop.
        if (tokens[at] == u"END") {
            result.request = request;
            return result;
        }
        CUseEntry entry;
        entry.fileName = tokens[at++].left(128);
        while (at < tokens.size()) {
            const QString& option = tokens[at++];
            // AS and ON need a word after them. When one of them ends the line, this test fails
            // and the word drops to the last branch, which rejects the whole block.
            if ((option == u"AS" || option == u"ON") && at < tokens.size()) {
                (option == u"AS" ? entry.masterName : entry.server) = tokens[at++].left(8);
            } else if (option == u"NEW") {
                entry.isNew = true;
            } else if (option == u"READ") {
                entry.readOnly = true;
            } else {
                result.failedLine = line;
                return result;
            }
        }
        request.entries.push_back(entry);
    }
    if (!sawAction)
        request.action = UseAction::Clear;
    result.request = request;
    return result;
}

QStringList WriteUseLines(const UseRequest& request)
{
    // Plain USE is read back as Clear, so a Clear request with entries needs no action word. The
    // word CLEAR is written only when there are no files to list.
    QString head = QStringLiteral("USE");
    if (request.action == UseAction::Clear && request.entries.empty())
        head += QStringLiteral(" CLEAR");
    else if (request.action == UseAction::Add)
        head += QStringLiteral(" ADD");
    else if (request.action == UseAction::Replace)
        head += QStringLiteral(" REPLACE");
    QStringList lines = {head};
    for (const CUseEntry& entry : request.entries) {
        // newEntry adds an entry before it has a name. Until one is given, the entry produces no
        // line.
        if (entry.fileName.isEmpty())
            continue;
        QString line = quoted(entry.fileName);
        // A server takes precedence: when both names are present only ON is written. This keeps to
        // the rule that a master name is used only without a server.
        if (!entry.masterName.isEmpty() && entry.server.isEmpty())
            line += QStringLiteral(" AS ") + quoted(entry.masterName);
        if (!entry.server.isEmpty())
            line += QStringLiteral(" ON ") + quoted(entry.server);
        if (entry.isNew)
            line += QStringLiteral(" NEW");
        if (entry.readOnly)
            line += QStringLiteral(" READ");
        lines.append(line);
    }
    lines.append(QStringLiteral("END"));
    return lines;
}

// --- Page ---------------------------------------------------------------------------------

CUseToolPage::Chooser CUseToolPage::setChooser(Chooser c)
{
    // Hands back the previous chooser so that the caller can put it back later.
    return std::exchange(chooser(), std::move(c));
}

CUseToolPage::CUseToolPage(CUseToolWnd* frame) : CCommandToolPage(frame, frame->shape().helpContext)
{
    registerUseStrings();
    auto* layout = new QGridLayout(this);
    auto* actionBox = new QGroupBox(this);
    auto* actionLayout = new QVBoxLayout(actionBox);
    const std::pair<int, const char*> actions[] = {{usepage::Clear, "Clear/Replace current list of USE databases."},
                                                   {usepage::Add, "Append to the present database list."},
                                                   {usepage::Replace, "Replace only specified files in list."}};
    // The array order has to match the values of UseAction, 0 to 2, because show() and
    // actionClicked() convert between button index and action by a plain cast.
    for (int n = 0; n < 3; ++n) {
        actions_[n] = new QRadioButton(QString::fromUtf8(actions[n].second), actionBox);
        actions_[n]->setObjectName(QString::number(actions[n].first));
        actionLayout->addWidget(actions_[n]);
        connect(actions_[n], &QRadioButton::clicked, this, [this] { actionClicked(); });
    }
    layout->addWidget(actionBox, 0, 0, 1, 3);

    // A double quote marks the ends of a name in the block's lines, so none of the three boxes
    // accepts one inside a name.
    const auto* noQuote = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"]*")), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(usepage::List));
    file_ = new QLineEdit(this);
    file_->setObjectName(QString::number(usepage::FileName));
    file_->setMaxLength(128);
    file_->setValidator(noQuote);
    master_ = new QLineEdit(this);
    master_->setObjectName(QString::number(usepage::MasterName));
    master_->setMaxLength(8);
    master_->setValidator(noQuote);
    server_ = new QLineEdit(this);
    server_->setObjectName(QString::number(usepage::Server));
    server_->setMaxLength(8);
    server_->setValidator(noQuote);
    newFile_ = new QCheckBox(QStringLiteral("New File"), this);
    newFile_->setObjectName(QString::number(usepage::NewFile));
    readOnly_ = new QCheckBox(QStringLiteral("Read Only"), this);
    readOnly_->setObjectName(QString::number(usepage::ReadOnly));
    const auto makeButton = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        // In a dialog an auto-default button takes the Enter key when it has the focus. Turning
        // that off leaves Enter to Exit, the default button.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* browse = makeButton(usepage::Browse, "Browse...");
    QPushButton* add = makeButton(usepage::New, "New");
    QPushButton* remove = makeButton(usepage::Delete, "Delete");
    QPushButton* run = makeButton(usepage::Run, "Run");
    QPushButton* exit = makeButton(usepage::Exit, "Exit");
    exit->setDefault(true);

    auto* fileLabel = new QLabel(QStringLiteral("&File Name:"), this);
    fileLabel->setBuddy(file_);
    auto* masterLabel = new QLabel(QStringLiteral("&Master Name:"), this);
    masterLabel->setBuddy(master_);
    auto* serverLabel = new QLabel(QStringLiteral("&Server:"), this);
    serverLabel->setBuddy(server_);
    layout->addWidget(new QLabel(QStringLiteral("Databases:"), this), 1, 0);
    layout->addWidget(list_, 2, 0, 6, 1);
    layout->addWidget(fileLabel, 1, 1);
    layout->addWidget(file_, 2, 1);
    layout->addWidget(browse, 2, 2);
    layout->addWidget(masterLabel, 3, 1);
    layout->addWidget(master_, 4, 1);
    layout->addWidget(serverLabel, 5, 1);
    layout->addWidget(server_, 6, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(newFile_);
    flags->addWidget(readOnly_);
    layout->addLayout(flags, 7, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, run, exit})
        buttons->addWidget(b);
    layout->addLayout(buttons, 8, 0, 1, 3);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (loading_)
            return;
        // selected_ still names the old row here, so the boxes are saved into the entry they
        // belong to before show() moves on to the new one.
        storePendingEdits();
        show(row);
    });
    connect(file_, &QLineEdit::textEdited, this, [this] {
        // Typing into an empty list makes its first entry.
        if (request_.entries.empty()) {
            // newEntry clears the file box, so the typed text is kept aside and put back.
            // textEdited reports only the user's typing, so this setText does not come back here.
            const QString typed = file_->text();
            newEntry();
            file_->setText(typed);
        }
    });
    connect(file_, &QLineEdit::editingFinished, this, [this] { storePendingEdits(); });
    connect(master_, &QLineEdit::editingFinished, this, [this] { storePendingEdits(); });
    connect(server_, &QLineEdit::editingFinished, this, [this] { storePendingEdits(); });
    connect(newFile_, &QCheckBox::clicked, this, [this] { flagClicked(true); });
    connect(readOnly_, &QCheckBox::clicked, this, [this] { flagClicked(false); });
    connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
    connect(add, &QPushButton::clicked, this, [this] { newEntry(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(run, &QPushButton::clicked, this, [this] { this->frame()->Run(); });
    connect(exit, &QPushButton::clicked, this, [this] { this->frame()->CloseTool(CCommandToolWnd::CloseMode::Exit); });
}

CUseToolPage::~CUseToolPage() = default;

bool CUseToolPage::OnInitDialog()
{
    // Without any lines the block is read as empty, and the page starts with Clear and no entries.
    const QStringList* lines = frame()->requestLines();
    const UseReadResult read = ReadUseRequest(lines != nullptr ? *lines : QStringList());
    adjustSize();
    if (!read.request) {
        zolva::ui::messageBox(read.failedLine, zolva::ui::MB_OK, ToolText(usepage::ErrorCaption));
        // The tool closes without asking once it is up.
        QPointer<CCommandToolWnd> tool(frame());
        // Closing is queued so that it happens from the event loop, after this method has
        // returned. The guarded pointer covers a window that is destroyed before the call is
        // delivered.
        QMetaObject::invokeMethod(
            this,
            [tool] {
                if (tool != nullptr)
                    tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
            },
            Qt::QueuedConnection);
        return true;
    }
    request_ = *read.request;
    loading_ = true;
    for (const CUseEntry& entry : request_.entries)
        list_->addItem(entry.fileName);
    loading_ = false;
    changed = false;
    if (!request_.entries.empty()) {
        // The row is set with the handler muted and shown by a direct call. Otherwise the handler
        // would first store boxes that have not been filled yet.
        loading_ = true;
        list_->setCurrentRow(0);
        loading_ = false;
        show(0);
    } else {
        show(-1);
    }
    return true;
}

void CUseToolPage::show(int index)
{
    // An index outside the entries becomes -1, which stands for no selection and empties the boxes
    // below.
    selected_ = index >= 0 && index < static_cast<int>(request_.entries.size()) ? index : -1;
    const int action = static_cast<int>(request_.action);
    for (int n = 0; n < 3; ++n)
        actions_[n]->setChecked(n == action);
    if (selected_ < 0) {
        file_->clear();
        master_->clear();
        server_->clear();
        newFile_->setChecked(false);
        readOnly_->setChecked(false);
        return;
    }
    const CUseEntry& entry = request_.entries[static_cast<std::size_t>(selected_)];
    file_->setText(list_->item(selected_)->text());
    master_->setText(entry.masterName);
    server_->setText(entry.server);
    newFile_->setChecked(entry.isNew);
    readOnly_->setChecked(entry.readOnly);
}

void CUseToolPage::select(int index)
{
    // loading_ is left clear on purpose: the row change then stores the current boxes and shows
    // the new entry, just as a click on the list does.
    list_->setCurrentRow(index);
}

void CUseToolPage::storePendingEdits()
{
    // Order matters below: name and master name are taken first, then the server, whose rule may
    // shorten the one and clear the other.
    if (selected_ < 0 || selected_ >= static_cast<int>(request_.entries.size()))
        return;
    CUseEntry& entry = request_.entries[static_cast<std::size_t>(selected_)];
    // An emptied file box does not erase the entry's name; the old one stays.
    if (!file_->text().isEmpty() && file_->text() != entry.fileName) {
        entry.fileName = file_->text();
        list_->item(selected_)->setText(entry.fileName);
        changed = true;
    }
    if (master_->text() != entry.masterName) {
        entry.masterName = master_->text();
        changed = true;
    }
    if (server_->text() != entry.server) {
        entry.server = server_->text();
        changed = true;
        // A file on a server is named by its bare name, and takes no master name.
        if (!entry.server.isEmpty()) {
            // With a server newly entered, C:\data\car.zol becomes car in the entry, the list and
            // the box alike, so that the three agree.
            entry.fileName = BareFileName(entry.fileName);
            list_->item(selected_)->setText(entry.fileName);
            file_->setText(entry.fileName);
            if (!master_->text().isEmpty()) {
                master_->clear();
                entry.masterName.clear();
            }
        }
    }
}

void CUseToolPage::newEntry()
{
    // Saves the boxes into the entry they belong to before the new one becomes selected.
    storePendingEdits();
    request_.entries.push_back(CUseEntry{});
    loading_ = true;
    list_->addItem(QString());
    list_->setCurrentRow(list_->count() - 1);
    loading_ = false;
    show(list_->count() - 1);
    changed = true;
    file_->clear();
    file_->setFocus();
}

void CUseToolPage::deleteEntry()
{
    if (selected_ < 0)
        return;
    changed = true;
    const int row = selected_;
    // Entry and list row go together, since both are addressed by the same index. The list is
    // changed with the handler muted; otherwise the deleted entry's boxes would be stored into a
    // neighbour.
    request_.entries.erase(request_.entries.begin() + row);
    loading_ = true;
    delete list_->takeItem(row);
    loading_ = false;
    if (request_.entries.empty()) {
        selected_ = -1;
        file_->clear();
        return;
    }
    // The entry that moved up into the gap is selected, or the new last one. Deleting row 2 of
    // three gives min(2, 1) = 1, and deleting row 0 gives 0.
    const int next = std::min(row, static_cast<int>(request_.entries.size()) - 1);
    loading_ = true;
    list_->setCurrentRow(next);
    loading_ = false;
    show(next);
}

void CUseToolPage::browse()
{
    const QString filter = dialogFilter(ToolText(usepage::BrowseFilter));
    std::optional<QString> chosen;
    if (chooser())
        chosen = chooser()(this, QStringLiteral("Browse"), filter, QStringLiteral("*.ZOL"));
    else
        chosen =
            zolva::shell::CommandDialogs().chooseFile(this, QStringLiteral("Browse"), filter, QStringLiteral("*.ZOL"));
    // A cancelled dialog and an empty path both leave the entries as they were.
    if (!chosen || chosen->isEmpty())
        return;
    if (request_.entries.empty())
        newEntry();
    file_->setText(server_->text().isEmpty() ? *chosen : BareFileName(*chosen));
    // Setting the text from code does not send editingFinished, so the path is stored by hand.
    storePendingEdits();
}

void CUseToolPage::flagClicked(bool newFile)
{
    // The box just clicked wins and unticks the other. setChecked does not send clicked, so this
    // method is not entered again.
    if (newFile && newFile_->isChecked())
        readOnly_->setChecked(false);
    if (!newFile && readOnly_->isChecked())
        newFile_->setChecked(false);
    if (selected_ < 0)
        return;
    CUseEntry& entry = request_.entries[static_cast<std::size_t>(selected_)];
    if (entry.isNew != newFile_->isChecked() || entry.readOnly != readOnly_->isChecked()) {
        entry.isNew = newFile_->isChecked();
        entry.readOnly = readOnly_->isChecked();
        changed = true;
    }
}

void CUseToolPage::actionClicked()
{
    for (int n = 0; n < 3; ++n) {
        if (actions_[n]->isChecked())
            request_.action = static_cast<UseAction>(n);
    }
    changed = true;
}

// --- Window -------------------------------------------------------------------------------

CUseToolWnd::CUseToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                         CCommentChunk* chunk, QMdiArea* area)
    : CCommandToolWnd(useShape(), lines, owner, procedure, application, chunk)
{
    // A window that cannot be made is told to the owner at once.
    if (!createTool(ToolTitle(QStringLiteral("USE "), procedure, application), area) && owner != nullptr)
        owner->ToolClosing(this);
}

CUseToolWnd::~CUseToolWnd() = default;

CCommandToolPage* CUseToolWnd::makePage()
{
    return new CUseToolPage(this);
}

QStringList CUseToolWnd::runLines()
{
    // Without a page there is nothing to write, and the list is empty.
    return usePage() != nullptr ? WriteUseLines(usePage()->request()) : QStringList();
}

void CUseToolWnd::takePendingEdit()
{
    // A box that still has the focus has not sent editingFinished, so its text would be missing
    // from the request without this call.
    if (usePage() != nullptr)
        usePage()->storePendingEdits();
}

void CUseToolWnd::afterAnswer(int answer)
{
    // The base class acts on the answer first. After a Yes the page no longer counts as changed;
    // the page is tested for null because it may not exist at this point.
    CCommandToolWnd::afterAnswer(answer);
    if (answer == zolva::ui::IDYES && page() != nullptr)
        page()->changed = false;
}

}  // namespace zolva::tools
