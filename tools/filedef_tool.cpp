// The FILEDEF tool: its reader and writer, its page and its window.
#include "tools/filedef_tool.h"

#include "platform/ui/message_box.h"
#include "shell/command_dialogs.h"
#include "shell/generated_procedure.h"
#include "shell/shell_ids.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zolva::tools {

namespace ui = zolva::ui;

namespace {

// Reads the FILEDEF lines of a chunk into entries, lets the user edit them on a page, and writes
// them out as lines again. The window reads the lines when it is built and gives the entries to
// its page; the page edits its own copy, and runLines writes from that copy. On the page, row n of
// the list stands for entries_[n], and current_ is the row whose values the controls show. Typed
// text reaches the entry through StoreControls, which therefore has to run before the current row,
// the device or the set of entries changes.
constexpr const char* kErrorCaption = "Filedef Error";
// The reader refuses a name longer than this, while the page cuts typed text to it when storing.
constexpr int kNameLength = 8;
constexpr int kFileLength = 127;
// The order is that of the radio buttons: deviceClicked uses the button's index here, and
// ShowCurrentEntry relies on 0 being DISK and 2 being TERMINAL.
const char* const kDevices[4] = {"DISK", "PRINTER", "TERMINAL", "CLEAR"};

CommandToolShape filedefShape()
{
    CommandToolShape shape;
    shape.kind = zolva::shell::toolkind::Filedef;
    shape.pageId = filedefpage::Id;
    shape.helpContext = 0x44000000u;
    shape.closeBoxOnWindowClose = ui::MB_YESNO;
    shape.raiseBeforeAsk = true;
    return shape;
}

CFiledefToolPage::Chooser& chooser()
{
    // It is created empty on first use, and while it is empty browse() falls back to the frame's
    // own dialog.
    static CFiledefToolPage::Chooser c;
    return c;
}

// The words of a line at blanks; a double-quoted run is one word. False for a quote left open.
bool lineWords(const QString& line, QStringList& words)
{
    qsizetype at = 0;
    while (true) {
        while (at < line.size() && line[at] == u' ')
            ++at;
        if (at >= line.size())
            return true;
        // A quote opens a quoted run only at the start of a word. Within a word it is an ordinary
        // character, so A"B C" gives the two words A"B and C".
        if (line[at] == u'"') {
            const qsizetype close = line.indexOf(u'"', at + 1);
            if (close < 0)
                return false;
            // The quotes themselves are dropped, and "" gives an empty word. Text right after the
            // closing quote starts a new word.
            words.append(line.mid(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        const qsizetype start = at;
        while (at < line.size() && line[at] != u' ')
            ++at;
        words.append(line.mid(start, at - start));
    }
}

// One line read into an entry; false when the line does not say a whole FILEDEF the tool keeps.
bool readLine(const QStringList& words, CFiledefEntry& entry)
{
    // The caller has already skipped lines without words, so words[0] exists. The comparison is
    // case-sensitive.
    if (words[0] != u"FILEDEF" && words[0] != u"FI")
        return false;
    if (words.size() < 3 || words[1].size() > kNameLength)
        return false;
    entry.name = words[1];
    // TERM is stored as TERMINAL so that the page and the writer have one spelling to compare
    // with.
    entry.device = words[2] == u"TERM" ? QStringLiteral("TERMINAL") : words[2];
    qsizetype at = 3;
    if (entry.device == u"TERMINAL") {
        if (at < words.size() && words[at] == u"LOWER") {
            entry.lower = true;
            ++at;
        }
        // A word left over fails the line, because the entry has no place for it and writing the
        // entry back would drop it.
        return at == words.size();
    }
    // PRINTER, CLEAR and device words unknown to the page pass here if nothing follows them; the
    // word is kept and written back as read.
    if (entry.device != u"DISK")
        return at == words.size();
    if (at >= words.size() || words[at].size() > kFileLength)
        return false;
    entry.file = words[at++];
    // The options may come in any order, and a repeated one overrides the earlier value.
    while (at < words.size()) {
        const QString& word = words[at++];
        // A keyword standing last without its value fails the size test, falls through to the
        // final else and makes the line unreadable.
        if (word == u"RECFM" && at < words.size()) {
            entry.recordFormat = words[at++];
            // The first letter decides: F and FB count as fixed, V and VB do not.
            entry.fixed = entry.recordFormat.startsWith(u'F');
        } else if (word == u"LRECL" && at < words.size()) {
            bool ok = false;
            entry.recordLength = words[at++].toInt(&ok);
            if (!ok)
                return false;
        } else if (word == u"APPEND") {
            entry.append = true;
        } else {
            return false;
        }
    }
    return true;
}

// The file dialog's filter from the "name|pattern|…|" form (its last character separates).
QString dialogFilter(const QString& text)
{
    // With "Data Files(*.DAT)|*.dat|" the last character gives "|" as the separator, the split
    // gives a label and a pattern, and the result is "Data Files (*.dat *.DAT)".
    const QStringList parts = text.left(text.size() - 1).split(text.back());
    QStringList filters;
    for (qsizetype n = 0; n + 1 < parts.size(); n += 2) {
        QString pattern = parts[n + 1];
        // "*.*" becomes "*" so that names without a dot match too. Other patterns are given in
        // both cases for file systems that tell them apart.
        pattern = pattern == u"*.*" ? QStringLiteral("*") : pattern + u' ' + pattern.toUpper();
        filters.append(parts[n].section(u'(', 0, 0).trimmed() + QStringLiteral(" (") + pattern + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

// Reading stops at the first line that fails. The entries before it are still in the result, so
// the caller has to test failedLine before taking them.
FiledefRead ReadFiledefLines(const QStringList& lines)
{
    FiledefRead read;
    for (const QString& line : lines) {
        QStringList words;
        if (!lineWords(line, words)) {
            read.failedLine = line;
            return read;
        }
        if (words.isEmpty() || words.front().startsWith(QLatin1StringView("-*")))
            continue;
        CFiledefEntry entry;
        if (!readLine(words, entry)) {
            read.failedLine = line;
            return read;
        }
        read.entries.push_back(entry);
    }
    return read;
}

QStringList WriteFiledefLines(const std::vector<CFiledefEntry>& entries)
{
    QStringList lines;
    for (const CFiledefEntry& entry : entries) {
        if (entry.name.isEmpty())
            continue;
        QString line = QStringLiteral("FILEDEF ") + entry.name + u' ' + entry.device;
        if (entry.device == u"DISK") {
            // A DISK line without a file is one that readLine refuses, so the unfinished entry is
            // left out.
            if (entry.file.isEmpty())
                continue;
            // When engineArgument gives no value, the path is written just as it stands in the
            // entry.
            line += u' ' + zolva::shell::engineArgument(entry.file).value_or(entry.file);
            if (entry.fixed) {
                // FB that was read stays FB. An entry read as V or VB, or without a format, on
                // which Fixed was then ticked is written as F.
                const bool readFixed = entry.recordFormat.startsWith(u'F');
                line += QStringLiteral(" RECFM ") + (readFixed ? entry.recordFormat : QStringLiteral("F"));
                line += QStringLiteral(" LRECL ") + QString::number(entry.recordLength);
            } else {
                // A variable format and its length, as they were read, stay.
                if (entry.recordFormat == u"V" || entry.recordFormat == u"VB")
                    line += QStringLiteral(" RECFM ") + entry.recordFormat;
                // Zero stands for a length that was not given, so no LRECL is written for it.
                if (entry.recordLength > 0)
                    line += QStringLiteral(" LRECL ") + QString::number(entry.recordLength);
            }
            if (entry.append)
                line += QStringLiteral(" APPEND");
        } else if (entry.device == u"TERMINAL" && entry.lower) {
            line += QStringLiteral(" LOWER");
        }
        lines.append(line);
    }
    return lines;
}

// --- Page ---------------------------------------------------------------------------------

CFiledefToolPage::Chooser CFiledefToolPage::setChooser(Chooser c)
{
    // Handing back the previous chooser lets a caller restore it afterwards.
    return std::exchange(chooser(), std::move(c));
}

// Builds and connects the controls only; OnInitDialog fills them from entries_.
CFiledefToolPage::CFiledefToolPage(CFiledefToolWnd* frame, std::vector<CFiledefEntry> entries)
    : CCommandToolPage(frame, 0),
      entries_(std::move(entries))
{
    // The object name is the control's number as text, so a control can be found by its id.
    const auto named = [](auto* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    name_ = named(new QLineEdit(this), filedefpage::Name);
    // The field takes one character more than an entry keeps; StoreControls cuts the text to
    // eight.
    name_->setMaxLength(kNameLength + 1);
    list_ = named(new QListWidget(this), filedefpage::List);
    auto* deviceBox = new QGroupBox(QStringLiteral("Device"), this);
    auto* deviceLayout = new QVBoxLayout(deviceBox);
    const int deviceIds[4] = {filedefpage::Disk, filedefpage::Printer, filedefpage::Terminal, filedefpage::Clear};
    const char* const deviceTexts[4] = {"Disk", "Printer", "Terminal", "Clear"};
    for (int n = 0; n < 4; ++n) {
        devices_[n] = named(new QRadioButton(QString::fromUtf8(deviceTexts[n]), deviceBox), deviceIds[n]);
        deviceLayout->addWidget(devices_[n]);
        // clicked comes from the user's action and not from setChecked, so ShowCurrentEntry can
        // set the buttons without starting deviceClicked. The check boxes below rely on the same.
        connect(devices_[n], &QRadioButton::clicked, this, [this, n] { deviceClicked(n); });
    }
    file_ = named(new QLineEdit(this), filedefpage::File);
    file_->setMaxLength(kFileLength + 2);
    // No command line can carry a double quote inside a path.
    file_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"]*")), file_));
    fileLabel_ = new QLabel(QStringLiteral("Filename:"), this);
    fileLabel_->setBuddy(file_);
    browse_ = named(new QPushButton(QStringLiteral("Browse..."), this), filedefpage::Browse);
    fixed_ = named(new QCheckBox(QStringLiteral("Fixed"), this), filedefpage::Fixed);
    recordSize_ = named(new QLineEdit(this), filedefpage::RecordSize);
    recordSize_->setMaxLength(5);
    // The validator still lets unfinished text such as an empty field or a lone "-" stand, so
    // StoreControls checks the conversion again.
    recordSize_->setValidator(new QIntValidator(-9999, 99999, recordSize_));
    recordLabel_ = new QLabel(QStringLiteral("Record Size:"), this);
    recordLabel_->setBuddy(recordSize_);
    append_ = named(new QCheckBox(QStringLiteral("Append"), this), filedefpage::Append);
    lower_ = named(new QCheckBox(QStringLiteral("Lower Case"), this), filedefpage::Lower);
    const auto makeButton = [this, named](int id, const char* text) {
        auto* b = named(new QPushButton(QString::fromUtf8(text), this), id);
        // Keeps Enter in an edit field from pressing one of these buttons when the page is shown
        // as a dialog.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* exit = makeButton(filedefpage::Exit, "Exit");
    QPushButton* run = makeButton(filedefpage::Run, "Run");
    QPushButton* add = makeButton(filedefpage::New, "New");
    QPushButton* remove = makeButton(filedefpage::Delete, "Delete");
    browse_->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setBuddy(name_);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(name_, 1, 0);
    layout->addWidget(list_, 2, 0, 5, 1);
    layout->addWidget(deviceBox, 0, 1, 4, 1);
    layout->addWidget(fileLabel_, 0, 2);
    layout->addWidget(file_, 1, 2, 1, 2);
    layout->addWidget(browse_, 2, 3);
    layout->addWidget(fixed_, 3, 2);
    layout->addWidget(recordLabel_, 4, 2);
    layout->addWidget(recordSize_, 4, 3);
    layout->addWidget(append_, 5, 2);
    layout->addWidget(lower_, 6, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {exit, run, add, remove})
        buttons->addWidget(b);
    layout->addLayout(buttons, 7, 0, 1, 4);

    // loading_ is set while the code itself changes the list, so that only the user's selection
    // reaches selectionChanged.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!loading_)
            selectionChanged();
    });
    connect(name_, &QLineEdit::textEdited, this, [this] {
        // Typing into an empty list makes its first entry.
        if (entries_.empty()) {
            // newEntry clears the name field, so the typed text is saved first and put back after
            // it.
            const QString typed = name_->text();
            newEntry();
            name_->setText(typed);
        }
    });
    // The filter sees these two fields lose the focus, which is when their text is stored.
    name_->installEventFilter(this);
    file_->installEventFilter(this);
    connect(fixed_, &QCheckBox::clicked, this, [this] { fixedClicked(); });
    connect(append_, &QCheckBox::clicked, this, [this] { flagClicked(); });
    connect(lower_, &QCheckBox::clicked, this, [this] { flagClicked(); });
    connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    connect(add, &QPushButton::clicked, this, [this] { newEntry(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(run, &QPushButton::clicked, this, [frame] { frame->onCommand(zolva::shell::cmd::Run); });
    connect(exit, &QPushButton::clicked, this, [frame] { frame->onCommand(zolva::shell::cmd::Exit); });
}

CFiledefToolPage::~CFiledefToolPage() = default;

bool CFiledefToolPage::OnInitDialog()
{
    loading_ = true;
    for (const CFiledefEntry& entry : entries_)
        list_->addItem(entry.name);
    loading_ = false;
    // current_ is set by ShowCurrentEntry from the list's selection, so the first row has to be
    // selected before that call.
    current_ = -1;
    changed = false;
    if (!entries_.empty())
        selectRow(0);
    ShowCurrentEntry();
    adjustSize();
    return true;
}

// The pointer leads into entries_ and is no longer valid once an entry is added or erased. It is
// null when no row is current.
CFiledefEntry* CFiledefToolPage::currentEntry()
{
    return current_ >= 0 && current_ < static_cast<int>(entries_.size()) ? &entries_[static_cast<std::size_t>(current_)]
                                                                         : nullptr;
}

// Moves only the list's selection; current_ follows when ShowCurrentEntry runs. It ends with
// loading_ false, so a caller that needs the list quiet afterwards has to set it again.
void CFiledefToolPage::selectRow(int row)
{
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

bool CFiledefToolPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == name_) {
            // StoreControls ignores an empty name, and ShowCurrentEntry then brings the old one
            // back from the list: clearing ABC and leaving the field shows ABC again.
            StoreControls();
            if (current_ >= 0)
                selectRow(current_);
            ShowCurrentEntry();
        } else if (watched == file_) {
            CFiledefEntry* entry = currentEntry();
            // The file field is blank while another device is chosen. Without the isEnabled test
            // that blank would overwrite the path the entry still keeps for a return to Disk.
            if (entry != nullptr && file_->isEnabled() && file_->text().left(kFileLength) != entry->file) {
                entry->file = file_->text().left(kFileLength);
                changed = true;
            }
        }
    }
    return CCommandToolPage::eventFilter(watched, event);
}

// Takes the selected row as the current one and fills the controls from its entry. Without a
// selection it shows an empty DISK entry but leaves the name field alone, so deleteEntry sets that
// field itself.
void CFiledefToolPage::ShowCurrentEntry()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    current_ = selected.isEmpty() ? -1 : list_->row(selected.front());
    CFiledefEntry none;
    none.device = QStringLiteral("DISK");
    const CFiledefEntry* entry = currentEntry();
    const CFiledefEntry& shown = entry != nullptr ? *entry : none;
    if (entry != nullptr)
        name_->setText(selected.front()->text());
    // A device word not in kDevices leaves -1: no button is checked, and the disk and lower-case
    // controls are disabled.
    int device = -1;
    for (int n = 0; n < 4; ++n) {
        if (shown.device == QLatin1StringView(kDevices[n]))
            device = n;
    }
    for (int n = 0; n < 4; ++n) {
        // A group of radio buttons keeps one checked: none is checked for another device.
        devices_[n]->setAutoExclusive(false);
        devices_[n]->setChecked(n == device);
        devices_[n]->setAutoExclusive(true);
    }
    file_->setText(shown.file);
    fixed_->setChecked(shown.fixed);
    recordSize_->setText(QString::number(shown.recordLength));
    append_->setChecked(shown.append);
    lower_->setChecked(shown.lower);
    const bool disk = device == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{file_, fileLabel_, browse_, fixed_, append_})
        w->setEnabled(disk);
    recordSize_->setEnabled(disk && shown.fixed);
    recordLabel_->setEnabled(disk && shown.fixed);
    lower_->setEnabled(device == 2);
    // Only the field is cleared; the entry keeps its file, which shows again when Disk is chosen.
    if (!file_->isEnabled())
        file_->clear();
    if (!recordSize_->isEnabled())
        recordSize_->clear();
}

// Copies the text fields into the entry at current_, whatever row the list has selected by now.
// The check boxes and radio buttons are not read here, since their click handlers write to the
// entry themselves.
void CFiledefToolPage::StoreControls()
{
    CFiledefEntry* entry = currentEntry();
    if (entry == nullptr)
        return;
    const QString name = name_->text().left(kNameLength);
    if (!name.isEmpty() && name != entry->name) {
        entry->name = name;
        changed = true;
        loading_ = true;
        list_->item(current_)->setText(name);
        loading_ = false;
    }
    if (file_->isEnabled() && file_->text().left(kFileLength) != entry->file) {
        entry->file = file_->text().left(kFileLength);
        changed = true;
    }
    if (recordSize_->isEnabled()) {
        // Text that is not a number leaves the earlier length in place.
        bool ok = false;
        const int length = recordSize_->text().toInt(&ok);
        if (ok && length != entry->recordLength) {
            entry->recordLength = length;
            changed = true;
        }
    }
}

// Looks at the stored entry and not at the file field, so typed text has to be stored first. An
// entry without a name passes, because WriteFiledefLines leaves it out anyway.
bool CFiledefToolPage::CheckCurrentEntry()
{
    const CFiledefEntry* entry = currentEntry();
    if (entry == nullptr || entry->name.isEmpty() || entry->device != u"DISK" || !entry->file.isEmpty())
        return true;
    ui::messageBox(QStringLiteral("Enter a Filename"), ui::MB_OK, QString::fromUtf8(kErrorCaption));
    selectRow(current_);
    file_->setFocus();
    return false;
}

void CFiledefToolPage::selectionChanged()
{
    // The list has already moved but current_ still names the old row. Going from row 0 to row 2,
    // kept is 0 and wanted is 2: the fields are stored in entries_[0], and only then is entry 2
    // shown.
    const int kept = current_;
    if (kept >= 0 && !CheckCurrentEntry()) {
        // The entry still lacks its file, so the selection goes back to it and the controls stay
        // as they are.
        selectRow(kept);
        return;
    }
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    const int wanted = selected.isEmpty() ? -1 : list_->row(selected.front());
    // The pending edit belongs to the entry shown before.
    current_ = kept;
    StoreControls();
    selectRow(wanted);
    ShowCurrentEntry();
}

void CFiledefToolPage::deviceClicked(int n)
{
    CFiledefEntry* entry = currentEntry();
    if (entry == nullptr) {
        // Qt has already checked the clicked button, so the controls are set back to the state for
        // no entry.
        ShowCurrentEntry();
        return;
    }
    // The fields are stored while they are still enabled for the old device; after
    // ShowCurrentEntry a path typed for Disk would be gone from the field.
    StoreControls();
    entry->device = QString::fromLatin1(kDevices[n]);
    changed = true;
    selectRow(current_);
    ShowCurrentEntry();
}

void CFiledefToolPage::fixedClicked()
{
    CFiledefEntry* entry = currentEntry();
    if (entry == nullptr) {
        ShowCurrentEntry();
        return;
    }
    StoreControls();
    entry->fixed = fixed_->isChecked();
    if (!entry->fixed) {
        // With the length at zero and the format empty, the writer puts out neither RECFM nor
        // LRECL. This comes after StoreControls, which could otherwise store the old length again.
        entry->recordLength = 0;
        entry->recordFormat.clear();
    }
    changed = true;
    ShowCurrentEntry();
}

void CFiledefToolPage::flagClicked()
{
    CFiledefEntry* entry = currentEntry();
    if (entry == nullptr)
        return;
    // Both boxes share this handler, so both are compared, and changed is set only for a real
    // difference.
    if (entry->append != append_->isChecked() || entry->lower != lower_->isChecked()) {
        entry->append = append_->isChecked();
        entry->lower = lower_->isChecked();
        changed = true;
    }
}

void CFiledefToolPage::browse()
{
    const QString filter =
        dialogFilter(QStringLiteral("Data Files(*.DAT)|*.dat|Temporary Files(*.FTM)|*.ftm|All Files(*.*)|*.*|"));
    const std::optional<QString> chosen =
        chooser() ? chooser()(this, QStringLiteral("Browse"), filter, QStringLiteral("*.dat"))
                  : zolva::shell::CommandDialogs().chooseFile(this, QStringLiteral("Browse"), filter,
                                                              QStringLiteral("*.dat"));
    // A cancelled dialog or an empty path leaves the entry and the field untouched.
    if (!chosen || chosen->isEmpty())
        return;
    // setText does not apply the field's validator, and the field accepts more than 127
    // characters, so the path is checked before it gets there.
    if (chosen->size() > kFileLength || chosen->contains(u'"')) {
        // The path is filled in last, so a "%1" inside it is not taken for a place to fill.
        ui::messageBox(QStringLiteral("This path cannot be a FILEDEF's file (longer than %1 characters, or "
                                      "holding a double quote):\n%2")
                           .arg(kFileLength)
                           .arg(*chosen),
                       ui::MB_OK, QString::fromUtf8(kErrorCaption));
        return;
    }
    file_->setText(*chosen);
    CFiledefEntry* entry = currentEntry();
    if (entry != nullptr && file_->isEnabled() && entry->file != *chosen) {
        entry->file = *chosen;
        changed = true;
    }
}

void CFiledefToolPage::newEntry()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // A selected row without a name is already a new entry, so a second one is not added.
    if (!selected.isEmpty() && selected.front()->text().isEmpty())
        return;
    // The old entry takes its pending text before push_back, which may move the entries, and
    // before the selection goes to the new row.
    StoreControls();
    CFiledefEntry entry;
    entry.device = QStringLiteral("DISK");
    entries_.push_back(entry);
    loading_ = true;
    list_->addItem(QString());
    loading_ = false;
    selectRow(list_->count() - 1);
    name_->clear();
    name_->setFocus();
    changed = true;
    ShowCurrentEntry();
}

void CFiledefToolPage::deleteEntry()
{
    if (currentEntry() == nullptr)
        return;
    changed = true;
    // The entry and its list row go together, so that row n still stands for entries_[n]. Pending
    // text is not stored, since it belongs to the deleted entry.
    entries_.erase(entries_.begin() + current_);
    loading_ = true;
    // takeItem hands the item over to the caller, who has to delete it. loading_ keeps a selection
    // change during the removal away from selectionChanged.
    delete list_->takeItem(current_);
    loading_ = false;
    const int last = static_cast<int>(entries_.size()) - 1;
    // The last remaining entry becomes current; when none is left, last is -1 and the selection is
    // cleared.
    selectRow(last);
    name_->setText(last >= 0 ? entries_.back().name : QString());
    ShowCurrentEntry();
}

// --- Window -------------------------------------------------------------------------------

CFiledefToolWnd::CFiledefToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure,
                                 const QString& application, CCommentChunk* chunk, QMdiArea* area)
    : CCommandToolWnd(filedefShape(), lines, owner, procedure, application, chunk)
{
    // A null list of lines is read like an empty one and gives a tool without entries.
    FiledefRead read = ReadFiledefLines(lines != nullptr ? *lines : QStringList());
    if (read.failedLine) {
        // The tool does not open; the chunk keeps its lines.
        ui::messageBox(*read.failedLine, ui::MB_OK, QString::fromUtf8(kErrorCaption));
        return;
    }
    // makePage builds the page from read_, so the entries are put there before createTool is
    // called.
    read_ = std::move(read.entries);
    const QString title =
        adhocView() ? QStringLiteral("FILEDEF") : ToolTitle(QStringLiteral("FILEDEF "), procedure, application);
    // When the tool cannot be created, the owner is told that it is closing.
    if (!createTool(title, area) && owner != nullptr)
        owner->ToolClosing(this);
}

CFiledefToolWnd::~CFiledefToolWnd() = default;

CCommandToolPage* CFiledefToolWnd::makePage()
{
    // The page gets a copy, so read_ keeps the entries as they were when the tool opened.
    return new CFiledefToolPage(this, read_);
}

QStringList CFiledefToolWnd::runLines()
{
    // Without a page there are no lines. Text still in the fields is not included until
    // takePendingEdit has stored it.
    return filedefPage() != nullptr ? WriteFiledefLines(filedefPage()->entries()) : QStringList();
}

void CFiledefToolWnd::takePendingEdit()
{
    if (filedefPage() != nullptr)
        filedefPage()->StoreControls();
}

void CFiledefToolWnd::afterAnswer(int answer)
{
    CCommandToolWnd::afterAnswer(answer);
    // After Yes the entries no longer count as changed; any other answer leaves the mark as it is.
    if (answer == ui::IDYES && page() != nullptr)
        page()->changed = false;
}

bool CFiledefToolWnd::CanClose()
{
    // The pending text is stored first, so that a file name just typed counts in the check that
    // follows.
    takePendingEdit();
    if (filedefPage() != nullptr && !filedefPage()->CheckCurrentEntry())
        return false;
    return CCommandToolWnd::CanClose();
}

bool CFiledefToolWnd::onCommand(int id)
{
    if (id == zolva::shell::cmd::Exit) {
        takePendingEdit();
        // A DISK entry without its file stops the exit. The command still counts as handled, so it
        // is not passed on to the base class.
        if (filedefPage() != nullptr && !filedefPage()->CheckCurrentEntry())
            return true;
        CloseTool(CloseMode::Exit);
        return true;
    }
    return CCommandToolWnd::onCommand(id);
}

}  // namespace zolva::tools
