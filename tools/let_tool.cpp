// The LET tool: its reader and writer, its page and its window.
#include "tools/let_tool.h"

#include "platform/ui/message_box.h"
#include "shell/shell_ids.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zolva::tools {

namespace ui = zolva::ui;

namespace {

// Reads LET lines into entries, each a word with its phrase or a word to clear, shows them for
// editing, and writes them out again. CLetToolWnd owns the CLetList and CLetWordsPage edits that
// same list through a pointer. Row n of the page's list widget stands for entry n, so both have to
// change together; current_ is the entry shown in the controls, or -1 for none. Typed text stays
// in the controls until StoreCurrentEntry copies it to the entry. While loading_ is set, selection
// changes made by the page itself are ignored.
constexpr const char* kLetToolName = "LET Editor";
constexpr int kLetLineWidth = 80;

CommandToolShape letShape()
{
    CommandToolShape shape;
    shape.kind = zolva::shell::toolkind::Let;
    shape.pageId = letpage::Id;
    shape.helpContext = 0x4d000000u;
    return shape;
}

// One definition, appended to the entries; false when it is neither a word's phrase nor a clear.
bool readDefinition(const QString& text, std::vector<CLetEntry>& entries)
{
    // The equals sign is looked for first, so in "A = CLEAR" the CLEAR is phrase text and not the
    // keyword. Blank text passes without adding an entry.
    const qsizetype equals = text.indexOf(u'=');
    if (equals >= 0) {
        QString phrase = TrimLeadingBlanks(text.mid(equals + 1));
        if (phrase.endsWith(u';'))
            phrase.chop(1);
        entries.emplace_back(text.left(equals).trimmed(), phrase, false);
        return true;
    }
    const qsizetype clear = text.indexOf(QLatin1StringView("CLEAR"));
    if (clear >= 0) {
        // Each word gets an entry of its own: "CLEAR A B" adds two, both marked as clear and
        // without a phrase.
        for (const QString& word : text.mid(clear + 5).split(u' ', Qt::SkipEmptyParts))
            entries.emplace_back(word, QString(), true);
        return true;
    }
    return text.trimmed().isEmpty();
}

// A statement split at its ";" (one at the text's start or end separates nothing).
bool readStatement(QString text, std::vector<CLetEntry>& entries)
{
    while (true) {
        qsizetype split = -1;
        // In "X = 1; Y = 2;" the ";" at 5 splits off "X = 1". In the rest, " Y = 2;", the only one
        // is the last character, which this range leaves out, so readDefinition gets it and cuts
        // it off.
        for (qsizetype at = 1; at + 1 < text.size(); ++at) {
            if (text[at] == u';') {
                split = at;
                break;
            }
        }
        if (split < 0)
            break;
        if (!readDefinition(text.left(split), entries))
            return false;
        text = text.mid(split + 1);
    }
    return readDefinition(text, entries);
}

QString phraseFromEdit(const QString& text)
{
    QString phrase = text;
    // Breaks are first reduced to LF, because replacing LF directly would turn an existing CR LF
    // into CR CR LF. Entries hold CR LF, and WriteLetLines looks for exactly that when it chooses
    // the block form.
    phrase.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    phrase.replace(u'\n', QStringLiteral("\r\n"));
    return phrase;
}

QString phraseForEdit(const QString& phrase)
{
    QString text = phrase;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

// --- Entries ------------------------------------------------------------------------------

CLetList::~CLetList()
{
    clearAll();
}

CLetEntry* CLetList::entryAt(int index) const
{
    // Callers count from 0, GetAt from 1. A negative index, such as current_ when no entry is
    // shown, gives null.
    return index >= 0 ? static_cast<CLetEntry*>(GetAt(index + 1)) : nullptr;
}

// Empties the list into a vector, lets the callback edit that, and appends what is left in its
// order. The callback must delete an entry it drops, since the list no longer holds it. A pointer
// taken from entryAt before the call may be stale after it.
template <typename Change>
void CLetList::rebuild(Change change)
{
    std::vector<CLetEntry*> all;
    while (zolva::shell::CObject* object = RemoveHead())
        all.push_back(static_cast<CLetEntry*>(object));
    change(all);
    for (CLetEntry* entry : all)
        AddTail(entry);
}

void CLetList::replaceAt(int index, CLetEntry* entry)
{
    rebuild([&](std::vector<CLetEntry*>& all) {
        if (index < 0 || index >= static_cast<int>(all.size())) {
            // The list takes over the new entry from the call on, so it is deleted when there is
            // no place for it.
            delete entry;
            return;
        }
        delete all[static_cast<std::size_t>(index)];
        all[static_cast<std::size_t>(index)] = entry;
    });
}

void CLetList::removeAt(int index)
{
    rebuild([&](std::vector<CLetEntry*>& all) {
        if (index < 0 || index >= static_cast<int>(all.size()))
            return;
        delete all[static_cast<std::size_t>(index)];
        all.erase(all.begin() + index);
    });
}

void CLetList::clearAll()
{
    zolva::shell::DeleteObListContents(this);
}

LetParse ParseLetLines(const QStringList& lines)
{
    LetParse parse;
    if (lines.isEmpty())
        return parse;
    const QString first = TrimLeadingBlanks(lines.front());
    qsizetype last = lines.size() - 1;
    while (last > 1 && TrimLeadingBlanks(lines[last]).isEmpty())
        --last;
    const QString lastText = TrimLeadingBlanks(lines[last]);
    if (first.startsWith(QLatin1StringView("LET")) && lastText.startsWith(QLatin1StringView("END")) && last >= 2) {
        // Words beside the block's LET or END would be lost.
        if (!first.mid(3).trimmed().isEmpty()) {
            parse.unreadable = lines.front();
            return parse;
        }
        if (!lastText.mid(3).trimmed().isEmpty()) {
            parse.unreadable = lines[last];
            return parse;
        }
        qsizetype at = 1;
        while (at < last) {
            // A line with an equals sign starts a definition, and the lines after it without one
            // continue it, their breaks kept in the phrase: "A = B", "C", "D = E" give A with a
            // phrase of two lines, and D. The first line is taken without the test, so every round
            // moves forward.
            QString group = lines[at];
            const QString start = lines[at];
            ++at;
            while (at < last && !lines[at].contains(u'=')) {
                group += QStringLiteral("\r\n") + lines[at];
                ++at;
            }
            if (!readStatement(group, parse.entries)) {
                parse.unreadable = start;
                return parse;
            }
        }
        return parse;
    }
    for (const QString& line : lines) {
        // Outside a block each line is read by itself. One without LET may only be blank or a
        // comment; anything else is reported, as no entry could hold it and it would be missing
        // when the lines are written.
        const qsizetype let = line.indexOf(QLatin1StringView("LET"));
        if (let < 0) {
            if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1StringView("-*")))
                continue;
            parse.unreadable = line;
            return parse;
        }
        if (!readStatement(line.mid(let + 3), parse.entries)) {
            parse.unreadable = line;
            return parse;
        }
    }
    return parse;
}

QStringList WriteLetLines(const CLetList& entries)
{
    QStringList lines;
    for (int n = 0; n < entries.GetCount(); ++n) {
        const CLetEntry* entry = entries.entryAt(n);
        if (entry->clear) {
            lines.append(QStringLiteral("LET CLEAR ") + entry->word);
        } else if (!entry->phrase.contains(QStringLiteral("\r\n"))) {
            lines.append(QStringLiteral("LET ") + entry->word + QStringLiteral(" = ") + entry->phrase);
        } else {
            // A phrase with a break needs the block form, because a line outside a block is read
            // alone and could not be continued.
            lines.append(QStringLiteral("LET"));
            AppendContinuedText(lines, entry->word + QStringLiteral(" = "), entry->phrase);
            lines.append(QStringLiteral("END"));
        }
    }
    return lines;
}

// --- Page ---------------------------------------------------------------------------------

CLetWordsPage::CLetWordsPage(CLetToolWnd* tool, CLetList* entries)
    : CCommandToolPage(tool, 0),
      tool_(tool),
      entries_(entries)
{
    auto* layout = new QGridLayout(this);
    words_ = new QLineEdit(this);
    words_->setObjectName(QString::number(letpage::Words));
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(letpage::List));
    clear_ = new QCheckBox(QStringLiteral("Clear"), this);
    clear_->setObjectName(QString::number(letpage::Clear));
    phrase_ = new QPlainTextEdit(this);
    phrase_->setObjectName(QString::number(letpage::Phrase));
    phrase_->setLineWrapMode(QPlainTextEdit::NoWrap);
    phrase_->setMinimumWidth(phrase_->fontMetrics().horizontalAdvance(QString(60, u'M')) / 2);
    auto* wordsLabel = new QLabel(QStringLiteral("&Words:"), this);
    wordsLabel->setBuddy(words_);
    auto* phraseLabel = new QLabel(QStringLiteral("&Phrase:"), this);
    phraseLabel->setBuddy(phrase_);
    const auto makeButton = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* exit = makeButton(letpage::Exit, "&Exit");
    QPushButton* run = makeButton(letpage::Run, "&Run");
    QPushButton* add = makeButton(letpage::New, "&New");
    delete_ = makeButton(letpage::Delete, "&Delete");
    layout->addWidget(wordsLabel, 0, 0);
    layout->addWidget(words_, 1, 0);
    layout->addWidget(list_, 2, 0, 3, 1);
    layout->addWidget(clear_, 1, 1);
    layout->addWidget(phraseLabel, 0, 2);
    layout->addWidget(phrase_, 1, 2, 4, 1);
    auto* buttons = new QGridLayout;
    buttons->addWidget(exit, 0, 0);
    buttons->addWidget(run, 0, 1);
    buttons->addWidget(add, 0, 2);
    buttons->addWidget(delete_, 0, 3);
    layout->addLayout(buttons, 5, 0, 1, 3);
    words_->installEventFilter(this);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!loading_)
            selectionChanged();
    });
    connect(exit, &QPushButton::clicked, this, [this] { exitPage(); });
    connect(run, &QPushButton::clicked, this, [this] { tool_->Run(); });
    connect(add, &QPushButton::clicked, this, [this] { newEntry(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteEntry(); });
}

CLetWordsPage::~CLetWordsPage() = default;

bool CLetWordsPage::OnInitDialog()
{
    words_->setMaxLength(kLetLineWidth);
    loading_ = true;
    list_->clear();
    loading_ = false;
    if (entries_->IsEmpty()) {
        delete_->setEnabled(false);
        current_ = -1;
        words_->setFocus();
    } else {
        loading_ = true;
        for (int n = 0; n < entries_->GetCount(); ++n)
            list_->addItem(entries_->entryAt(n)->word);
        loading_ = false;
        // Selecting the row does not fill the controls, since selectRow keeps selectionChanged
        // from running; showEntry has to follow.
        selectRow(0);
        showEntry(0);
    }
    adjustSize();
    return true;
}

bool CLetWordsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == words_ && event->type() == QEvent::FocusOut)
        wordsLeft();
    return CCommandToolPage::eventFilter(watched, event);
}

void CLetWordsPage::selectRow(int row)
{
    // Qt reports a selection made by code as well, and without the flag selectionChanged would
    // store the controls in the middle of the caller's work. The flag ends as false whatever it
    // was before, so a caller that needs it longer must set it again. A row of 0 or more must
    // exist in the list.
    loading_ = true;
    if (row < 0) {
        list_->clearSelection();
        list_->setCurrentRow(-1);
    } else {
        list_->setCurrentRow(row);
        list_->item(row)->setSelected(true);
    }
    loading_ = false;
}

CLetEntry CLetWordsPage::controlsEntry() const
{
    return CLetEntry(words_->text().trimmed(), phraseFromEdit(phrase_->toPlainText()), clear_->isChecked());
}

void CLetWordsPage::showEntry(int index)
{
    const CLetEntry* entry = entries_->entryAt(index);
    current_ = entry != nullptr ? index : -1;
    if (entry == nullptr)
        return;
    words_->setText(entry->word);
    clear_->setChecked(entry->clear);
    phrase_->setPlainText(phraseForEdit(entry->phrase));
    // From here on the flag stands for typing done since this entry was shown, which is what
    // exitPage asks it for.
    phrase_->document()->setModified(false);
}

void CLetWordsPage::StoreCurrentEntry()
{
    const CLetEntry built = controlsEntry();
    // In a filled list the shown entry is replaced only when the controls differ from it, so
    // merely visiting an entry does not set changed. With no entry shown nothing is stored.
    // replaceAt deletes the old object, so entry must not be used after it.
    if (!entries_->IsEmpty()) {
        CLetEntry* entry = entries_->entryAt(current_);
        if (entry == nullptr || entry->sameAs(built))
            return;
        entries_->replaceAt(current_, new CLetEntry(built));
        loading_ = true;
        list_->item(current_)->setText(built.word);
        loading_ = false;
        changed = true;
        return;
    }
    // An empty list has no entry to replace; the typed text becomes the first one, provided it has
    // both a word and a phrase.
    if (built.word.isEmpty() || built.phrase.isEmpty())
        return;
    entries_->append(new CLetEntry(built));
    loading_ = true;
    list_->addItem(built.word);
    loading_ = false;
    current_ = 0;
    selectRow(0);
    changed = true;
}

bool CLetWordsPage::HasChanged()
{
    const CLetEntry built = controlsEntry();
    if (entries_->IsEmpty() && built.word.isEmpty() && built.phrase.isEmpty())
        return false;
    // Asking has a side effect: a difference found here also sets changed, though the entry itself
    // is left for StoreCurrentEntry to replace.
    if (const CLetEntry* entry = entries_->entryAt(current_)) {
        if (entry->sameAs(built))
            return false;
        changed = true;
        return true;
    }
    return true;
}

void CLetWordsPage::selectionChanged()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // The controls still show the former entry at this point, so it is stored under current_
    // before showEntry overwrites the controls and the index.
    const int row = list_->row(selected.front());
    if (current_ >= 0)
        StoreCurrentEntry();
    selectRow(row);
    showEntry(row);
}

void CLetWordsPage::wordsLeft()
{
    if (current_ < 0 || entries_->entryAt(current_) == nullptr)
        return;
    const CLetEntry built = controlsEntry();
    // Blanking the word is a way to delete the entry. current_ is reset only after both removals,
    // because each uses it as its index.
    if (built.word.isEmpty()) {
        entries_->removeAt(current_);
        loading_ = true;
        delete list_->takeItem(current_);
        list_->clearSelection();
        loading_ = false;
        current_ = -1;
        changed = true;
        if (entries_->IsEmpty())
            delete_->setEnabled(false);
        return;
    }
    StoreCurrentEntry();
    selectRow(current_);
}

void CLetWordsPage::newEntry()
{
    // Must come first, as current_ moves on below. If the list was empty and a word and phrase
    // were typed, they become entry 0 here and the new blank one becomes entry 1.
    StoreCurrentEntry();
    changed = true;
    entries_->append(new CLetEntry);
    loading_ = true;
    list_->addItem(QString());
    loading_ = false;
    current_ = list_->count() - 1;
    selectRow(current_);
    phrase_->clear();
    words_->clear();
    clear_->setChecked(false);
    delete_->setEnabled(true);
    // If the word is still blank when the field is left, wordsLeft removes this entry again.
    words_->setFocus();
}

void CLetWordsPage::deleteEntry()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = list_->row(selected.front());
    changed = true;
    entries_->removeAt(row);
    // Taking out the selected row can change the selection, and selectionChanged would then store
    // the deleted text, still in the controls, over the entry that moved into its place.
    loading_ = true;
    delete list_->takeItem(row);
    loading_ = false;
    if (entries_->IsEmpty()) {
        delete_->setEnabled(false);
        selectRow(-1);
        words_->clear();
        phrase_->clear();
        clear_->setChecked(false);
        current_ = -1;
        words_->setFocus();
        return;
    }
    // The entry after the deleted one moves up into its row; if there is none, the one before is
    // shown. Of 3 entries, deleting row 2 gives min(2, 1) = 1, and deleting row 0 gives 0.
    const int next = std::min(row, entries_->GetCount() - 1);
    selectRow(next);
    showEntry(next);
}

void CLetWordsPage::exitPage()
{
    // Three places can hold a change: changed covers edits already stored, the document's flag
    // covers typing in the phrase, and HasChanged compares all the controls with the shown entry.
    if (!changed && !phrase_->document()->isModified() && !HasChanged()) {
        tool_->ToolNotify(false);
        return;
    }
    // Blanks at the ends are trimmed as in controlsEntry, so only a space inside the word counts.
    // Written after CLEAR, such a word would be read back as two.
    if (words_->text().trimmed().contains(u' ')) {
        ui::messageBox(QStringLiteral("LET words may not contain spaces"), ui::MB_OK);
        words_->setFocus();
        return;
    }
    const QStringList phraseLines = phrase_->toPlainText().split(u'\n');
    for (qsizetype n = 0; n < phraseLines.size(); ++n) {
        if (phraseLines[n].size() > kLetLineWidth) {
            ui::messageBox(QStringLiteral("Line %1 is longer than 80 characters").arg(n + 1), ui::MB_OK);
            phrase_->setFocus();
            return;
        }
    }
    // Without an owner the answer counts as no. Cancel leaves the page open as it is; on no, the
    // controls are not stored and the tool is told false.
    const int answer = tool_->owner() != nullptr
                           ? tool_->owner()->Confirm(tool_->shape().kind, tool_, tool_, ui::MB_YESNOCANCEL)
                           : ui::IDNO;
    if (answer == ui::IDCANCEL)
        return;
    if (answer == ui::IDYES)
        StoreCurrentEntry();
    tool_->ToolNotify(answer == ui::IDYES);
}

// --- Window -------------------------------------------------------------------------------

CLetToolWnd::CLetToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                         CCommentChunk* chunk, QMdiArea* area)
    : CRequestToolWnd(letShape(), lines, owner, procedure, application, chunk)
{
    const LetParse parse = ParseLetLines(lines != nullptr ? *lines : QStringList());
    // Entries read before the unreadable line are in parse but are not taken over, and no window
    // is created.
    if (parse.unreadable) {
        SayUnreadableLine(QString::fromUtf8(kLetToolName), *parse.unreadable);
        return;
    }
    for (const CLetEntry& entry : parse.entries)
        entries_.append(new CLetEntry(entry));
    if (!createRequestTool(RequestToolTitle(QStringLiteral("LET  "), QString(), procedure, application), area) &&
        owner != nullptr)
        owner->ToolClosing(this);
}

CLetToolWnd::~CLetToolWnd() = default;

CCommandToolPage* CLetToolWnd::makePage()
{
    return new CLetWordsPage(this, &entries_);
}

QStringList CLetToolWnd::runLines()
{
    // Writes what the entries hold; text still in the controls is included only after
    // takePendingEdit has stored it.
    return WriteLetLines(entries_);
}

void CLetToolWnd::takePendingEdit()
{
    if (letPage() != nullptr && !pageClosed())
        letPage()->StoreCurrentEntry();
}

bool CLetToolWnd::requestChanged()
{
    if (letPage() == nullptr)
        return false;
    // What is typed into an empty list is a change too, though no entry holds it yet.
    const bool typed = letPage()->HasChanged();
    // The comparison covers only the entry on show; changed adds the edits, additions and removals
    // already made in the list.
    return typed || letPage()->changed;
}

void CLetToolWnd::pageExit()
{
    // Leaving through the window goes through the same checks and the same question as the Exit
    // button.
    if (letPage() != nullptr)
        letPage()->exitPage();
}

}  // namespace zolva::tools
