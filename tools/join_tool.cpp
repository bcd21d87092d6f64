// The JOIN tool: its reader and writer, its page and its window.
#include "tools/join_tool.h"

#include "tools/join_dialog.h"

#include "platform/ui/message_box.h"
#include "shell/common_dialogs.h"
#include "shell/shell_ids.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zolva::tools {

namespace ui = zolva::ui;

namespace {

// Turns the JOIN lines of a procedure chunk into a list of one-line statements, lets the user edit
// that list, and turns it back into lines. CJoinToolWnd splits its lines once, on construction,
// into joins_; makePage hands a copy to CJoinListPage, whose list widget is then the working
// store. When lines are wanted, runLines reads the statements back from the page while it is open,
// and CollectJoinLines lays them out. Statements are edited through compose, the names of a JOIN
// CLEAR through askNames, and either can be replaced by a function set from outside.
constexpr int kJoinLineWidth = 80;
constexpr const char* kJoinToolName = "Join Editor";

CommandToolShape joinShape()
{
    CommandToolShape shape;
    shape.kind = zolva::shell::toolkind::Join;
    shape.pageId = joinpage::Id;
    shape.helpContext = 0x4c000000u;
    return shape;
}

QStringList separatedWords(const QString& line)
{
    // Runs of blanks, commas, tabs and line breaks count as one separator: " JOIN  A, B" gives
    // JOIN, A and B. Skipping empty parts matters because callers take the first word as the
    // keyword, and a leading blank would otherwise put an empty one there.
    static const QRegularExpression separators(QStringLiteral("[ ,\n\t\r]+"));
    return line.split(separators, Qt::SkipEmptyParts);
}

CJoinListPage::Composer& composer()
{
    static CJoinListPage::Composer c;
    return c;
}

CJoinListPage::NamePrompt& namePrompt()
{
    static CJoinListPage::NamePrompt p;
    return p;
}

std::optional<QString> compose(QWidget* parent, const QString& text, const QString& application)
{
    if (composer())
        return composer()(parent, text, application);
    // The dialog works on this local copy, so leaving it without OK changes nothing; nullopt tells
    // newJoin and modifyJoin to leave the list alone.
    QString result = text;
    CJoinDialog dialog(parent, &result, application);
    if (dialog.DoModal() != ui::IDOK)
        return std::nullopt;
    return result;
}

std::optional<QString> askNames(QWidget* parent, const QString& initial)
{
    if (namePrompt())
        return namePrompt()(parent, initial);
    QString result = initial;
    zolva::shell::CPromptDialog prompt(20544, parent, 0x80015040u, &result, QStringLiteral("Join Clear"),
                                       QStringLiteral("Enter join name to clear:"), 10);
    if (prompt.DoModal() != ui::IDOK)
        return std::nullopt;
    return result;
}

void sayJoinEditor(const char* text)
{
    ui::messageBox(QString::fromUtf8(text), ui::MB_OK, QString::fromUtf8(kJoinToolName));
}

}  // namespace

// --- Reading and writing ------------------------------------------------------------------

JoinSplit SplitJoinStatements(const QStringList& lines)
{
    // The loop is either outside a block or inside one. The lines "JOIN", "A IN B", "TO C IN D",
    // "END" become the single statement "JOIN A IN B TO C IN D".
    JoinSplit split;
    bool inBlock = false;
    QString block;
    QString blockLine;
    for (const QString& line : lines) {
        const QStringList words = separatedWords(line);
        if (inBlock) {
            if (!words.isEmpty() && words.front() == u"END") {
                if (words.size() > 1) {
                    split.unreadable = line;
                    return split;
                }
                split.statements.append(block);
                inBlock = false;
                continue;
            }
            for (const QString& word : words)
                block += u' ' + word;
            continue;
        }
        // Empty lines and comments (the tool's comments are the chunk's own) hold no statement.
        if (words.isEmpty() || line.trimmed().startsWith(QLatin1StringView("-*")))
            continue;
        if (line.contains(QLatin1StringView("JOIN"))) {
            if (words.size() >= 2) {
                split.statements.append(line);
            } else {
                inBlock = true;
                block = QStringLiteral("JOIN");
                // Kept for the check after the loop: when no END follows, the line reported is the
                // one that opened the block, not the last one read.
                blockLine = line;
            }
            continue;
        }
        split.unreadable = line;
        return split;
    }
    if (inBlock)
        split.unreadable = blockLine;
    return split;
}

QStringList CollectJoinLines(const QStringList& statements)
{
    QStringList lines;
    for (const QString& statement : statements) {
        if (statement.size() <= kJoinLineWidth) {
            lines.append(statement);
            continue;
        }
        const QStringList words = separatedWords(statement);
        if (words.isEmpty())
            continue;
        // The first word stands alone because SplitJoinStatements takes a JOIN line for the start
        // of a block only when it has no second word.
        lines.append(words.front());
        QString current;
        for (qsizetype n = 1; n < words.size(); ++n) {
            // The 1 is the blank between words: 70 characters and a word of 9 make exactly 80 and
            // stay together, while a word of 10 makes 81 and starts a new line. A word that is
            // over 80 by itself gets its own line, uncut, and the test for an empty line keeps a
            // blank line from being written before it.
            if (!current.isEmpty() && current.size() + 1 + words[n].size() > kJoinLineWidth) {
                lines.append(current);
                current.clear();
            }
            current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + words[n];
        }
        if (!current.isEmpty())
            lines.append(current);
        lines.append(QStringLiteral("END"));
    }
    return lines;
}

bool IsJoinClear(const QString& statement, QString* names)
{
    // At least one blank, and nothing but blanks, must stand between JOIN and CLEAR. In "JOIN
    // CLEAR A" they start at 0 and 5, so position 4 is checked; "JOINCLEAR" fails because 0 + 4
    // already reaches CLEAR.
    const qsizetype clear = statement.indexOf(QLatin1StringView("CLEAR"), 1);
    if (clear < 0)
        return false;
    const qsizetype join = statement.indexOf(QLatin1StringView("JOIN"));
    if (join < 0 || join + 4 >= clear)
        return false;
    for (qsizetype at = join + 4; at < clear; ++at) {
        if (statement[at] != u' ')
            return false;
    }
    // The 6 is CLEAR and one blank: "JOIN CLEAR A" gives "A", and a statement that ends at CLEAR
    // gives an empty text.
    if (names != nullptr)
        *names = statement.mid(clear + 6);
    return true;
}

// --- Page ---------------------------------------------------------------------------------

CJoinListPage::Composer CJoinListPage::setComposer(Composer c)
{
    return std::exchange(composer(), std::move(c));
}

CJoinListPage::NamePrompt CJoinListPage::setNamePrompt(NamePrompt p)
{
    return std::exchange(namePrompt(), std::move(p));
}

CJoinListPage::CJoinListPage(CJoinToolWnd* tool, const QStringList& statements, const QString& applicationPath)
    : CCommandToolPage(tool, 0),
      initial_(statements),
      application_(applicationPath)
{
    auto* layout = new QGridLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(joinpage::List));
    auto* label = new QLabel(QStringLiteral("&Existing JOINs:"), this);
    label->setBuddy(list_);
    // Room for a statement of 80 columns.
    list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(QString(56, u'M')));
    layout->addWidget(label, 0, 0, 1, 6);
    layout->addWidget(list_, 1, 0, 1, 6);
    const auto makeButton = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* exit = makeButton(joinpage::Exit, "E&xit");
    exit->setDefault(true);
    QPushButton* run = makeButton(joinpage::Run, "&Run");
    QPushButton* add = makeButton(joinpage::New, "&New");
    modify_ = makeButton(joinpage::Modify, "&Modify");
    delete_ = makeButton(joinpage::Delete, "&Delete");
    QPushButton* clear = makeButton(joinpage::Clear, "&Join Clear");
    int column = 0;
    for (QPushButton* b : {exit, run, add, modify_, delete_, clear})
        layout->addWidget(b, 2, column++);
    connect(exit, &QPushButton::clicked, this, [tool] { tool->onCommand(zolva::shell::cmd::Exit); });
    connect(run, &QPushButton::clicked, this, [tool] { tool->Run(); });
    connect(add, &QPushButton::clicked, this, [this] { newJoin(); });
    connect(modify_, &QPushButton::clicked, this, [this] { modifyJoin(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteJoin(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearJoin(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { modifyJoin(); });
}

CJoinListPage::~CJoinListPage() = default;

bool CJoinListPage::OnInitDialog()
{
    list_->clear();
    list_->addItems(initial_);
    // Modify and Delete work on the selected row, so the first one is selected at once; in an
    // empty list both stay disabled until newJoin or clearJoin adds a row.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    else
        enableEditing(false);
    adjustSize();
    return true;
}

QStringList CJoinListPage::statements() const
{
    QStringList texts;
    for (int row = 0; row < list_->count(); ++row)
        texts.append(list_->item(row)->text());
    return texts;
}

void CJoinListPage::enableEditing(bool enable)
{
    modify_->setEnabled(enable);
    delete_->setEnabled(enable);
}

void CJoinListPage::newJoin()
{
    const std::optional<QString> made = compose(this, QString(), application_);
    if (!made)
        return;
    list_->addItem(*made);
    list_->setCurrentRow(list_->count() - 1);
    changed = true;
    enableEditing(true);
}

void CJoinListPage::modifyJoin()
{
    const int row = list_->currentRow();
    // Qt keeps the current row apart from the selection, so a row can be current without being
    // marked. Both are required before a statement is touched.
    if (row < 0 || list_->currentItem() == nullptr || !list_->currentItem()->isSelected()) {
        sayJoinEditor("Select one JOIN to modify");
        return;
    }
    const QString line = list_->item(row)->text();
    QString names;
    std::optional<QString> made;
    if (IsJoinClear(line, &names)) {
        const std::optional<QString> entered = askNames(this, names);
        if (!entered)
            return;
        // Keeps one blank after CLEAR whether or not the user typed it: "A" and " A" both give
        // "JOIN CLEAR A". IsJoinClear skips that one character on the next Modify.
        made = entered->startsWith(u' ') ? QStringLiteral("JOIN CLEAR") + *entered
                                         : QStringLiteral("JOIN CLEAR ") + *entered;
    } else {
        made = compose(this, line, application_);
        if (!made)
            return;
    }
    // takeItem gives up ownership, hence the delete. Inserting at the same row keeps the order of
    // the statements, and the row is made current again because the removal moved it.
    delete list_->takeItem(row);
    list_->insertItem(row, *made);
    list_->setCurrentRow(row);
    changed = true;
}

void CJoinListPage::deleteJoin()
{
    const int row = list_->currentRow();
    if (row < 0 || list_->currentItem() == nullptr || !list_->currentItem()->isSelected()) {
        sayJoinEditor("Select one JOIN to remove");
        return;
    }
    delete list_->takeItem(row);
    changed = true;
    if (list_->count() == 0)
        enableEditing(false);
}

void CJoinListPage::clearJoin()
{
    const std::optional<QString> entered = askNames(this, QString());
    if (!entered)
        return;
    list_->addItem(QStringLiteral("JOIN CLEAR ") + *entered);
    list_->setCurrentRow(list_->count() - 1);
    changed = true;
    enableEditing(true);
}

// --- Window -------------------------------------------------------------------------------

CJoinToolWnd::CJoinToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure,
                           const QString& application, CCommentChunk* chunk, QMdiArea* area)
    : CRequestToolWnd(joinShape(), lines, owner, procedure, application, chunk)
{
    const JoinSplit split = SplitJoinStatements(lines != nullptr ? *lines : QStringList());
    // One line that cannot be kept stops the tool before a window is created. The statements found
    // before it are not used, since writing back only those would drop the rest of the chunk.
    if (split.unreadable) {
        SayUnreadableLine(QString::fromUtf8(kJoinToolName), *split.unreadable);
        return;
    }
    joins_ = split.statements;
    if (!createRequestTool(
            RequestToolTitle(QStringLiteral("JOIN  "), QString::fromUtf8(kJoinToolName), procedure, application),
            area) &&
        owner != nullptr)
        owner->ToolClosing(this);
}

CJoinToolWnd::~CJoinToolWnd() = default;

CCommandToolPage* CJoinToolWnd::makePage()
{
    return new CJoinListPage(this, joins_, application());
}

QStringList CJoinToolWnd::runLines()
{
    // While the page is open its list is the newer copy; after it has closed, joins_ still holds
    // what was last read.
    if (joinPage() != nullptr && !pageClosed())
        joins_ = joinPage()->statements();
    return CollectJoinLines(joins_);
}

// Nothing is ever pending here: a dialog's result goes into the list as soon as it is accepted,
// and runLines reads that list.
void CJoinToolWnd::takePendingEdit() {}

}  // namespace zolva::tools
