// The WYD editor's file kinds, its "zvved" settings and the two dialogs of its
// Options menu that change them.
#include "editor/editor_options.h"

#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "shell/shell_ids.h"
#include "shell/shell_strings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace zolva::editor {

namespace ved = shell::ved;
namespace ui = zolva::ui;

namespace {

// The order matters: it becomes the row order of both kind tables and of the dialog's list.
// KindZex has to stay first, because showDefault falls back to entry 0 for a kind without a
// default.
constexpr int kKindIds[] = {ved::KindZex, ved::KindMas, ved::KindDat, ved::KindFtm, ved::KindOther};

// A built-in kind from its four texts: extension id, +16 description, +32
// maximum line length, +48 All Upper.
CFileKindDesc builtInKind(int id)
{
    CFileKindDesc kind;
    kind.extension = ui::loadString(id).toUpper();
    kind.description = ui::loadString(id + 16);
    // toInt answers 0 for a text that is not a number, so an unreadable length or flag text gives
    // 0 here, not an error.
    kind.maxLineLength = static_cast<std::int16_t>(ui::loadString(id + 32).toInt());
    kind.allUpper = static_cast<std::int16_t>(ui::loadString(id + 48).toInt());
    return kind;
}

// A decimal number at the start of the text, as the Windows readers take it
// (leading blanks skipped, digits up to the first other character); none when
// there are no digits.
std::optional<long> leadingNumber(const QString& text)
{
    // Examples: "120,1" gives 120, "-5x" gives -5, while "", "+" and "abc" give none, which
    // callers can tell apart from a typed 0.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    long value = 0;
    const int first = i;
    // Counting from first leaves the sign out of the ten-digit cap; i still equal to first
    // afterwards means that no digit was found.
    for (; i < t.size() && t[i].isDigit() && i - first < 10; ++i)
        value = value * 10 + (t[i].unicode() - u'0');
    if (i == first)
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

// --- File kinds ----------------------------------------------------------------------

CFileKindTable::CFileKindTable()
{
    // Has to come before the loop, since builtInKind reads its texts through loadString.
    shell::registerShellStrings();
    for (int id : kKindIds) {
        // Both tables start out equal. ApplySetting and the dialog change only the working copy,
        // so the defaults stay available to showDefault.
        defaults_.push_back(builtInKind(id));
        working_.push_back(builtInKind(id));
    }
}

// Goes by the text after the last dot, cut to three characters and compared with exact case:
// "A.DATA" counts as DAT, "A.mas" as KindOther. A name with no dot, or with its only dot in front,
// is ZEX; a name ending in a dot has an empty extension and is KindOther.
int CFileKindTable::KindIdOfName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return ved::KindZex;
    const QString extension = name.mid(dot + 1, 3);
    if (extension == u"MAS")
        return ved::KindMas;
    if (extension == u"DAT")
        return ved::KindDat;
    if (extension == u"FTM")
        return ved::KindFtm;
    if (extension == u"ZEX")
        return ved::KindZex;
    return ved::KindOther;
}

// Looks the kind up by its extension text, not by position, and remembers the row for Current. The
// answer refers into the working table, so don't hold it across ApplySetting, which may add an
// entry.
const CFileKindDesc& CFileKindTable::SelectKind(int kindId)
{
    const QString extension = ui::loadString(kindId).toUpper();
    // The fallback is set before the search: when no entry has the extension, the last row of the
    // table stays selected.
    current_ = working_.size() - 1;
    for (std::size_t i = 0; i < working_.size(); ++i) {
        if (working_[i].extension == extension) {
            current_ = i;
            break;
        }
    }
    return working_[current_];
}

const CFileKindDesc& CFileKindTable::SelectKindOfName(const QString& name)
{
    return SelectKind(KindIdOfName(name));
}

const CFileKindDesc& CFileKindTable::Current() const
{
    return working_[current_];
}

void CFileKindTable::SetCurrentIndex(std::size_t index)
{
    // An index beyond the table is ignored and the earlier selection stays, which keeps current_
    // usable as a subscript in Current.
    if (index < working_.size())
        current_ = index;
}

// Overwrites the first entry with exactly this extension, or appends a new one. Load passes
// upper-case extensions, matching the upper-case ones of builtInKind.
void CFileKindTable::ApplySetting(const QString& extension, std::int16_t maxLineLength, std::int16_t allUpper)
{
    for (CFileKindDesc& kind : working_) {
        if (kind.extension == extension) {
            kind.maxLineLength = maxLineLength;
            kind.allUpper = allUpper;
            return;
        }
    }
    // An added kind borrows the ZEX kind's description, the only field that is not replaced below.
    CFileKindDesc kind = builtInKind(ved::KindZex);
    kind.extension = extension;
    kind.maxLineLength = maxLineLength;
    kind.allUpper = allUpper;
    working_.push_back(kind);
}

// --- Settings -------------------------------------------------------------------------

CEditorOptions::CEditorOptions(CFileKindTable* kinds, const QString& frameName, std::string fileName)
    : shell::CIniFile(std::move(fileName)),
      name(frameName),
      kinds_(kinds)
{
    // Runs after kinds_ is set, because Load also merges the stored kinds into that table.
    Load();
}

CEditorOptions::~CEditorOptions()
{
    // Save reads the kind table, so the table must outlive this object. CEditorFrame ensures this
    // by declaring kinds_ before options_, as members are destroyed in reverse order.
    Save();
}

int CEditorOptions::Load()
{
    // The face is looked up in three steps: this section's "Font Name", then NAME of the FONT
    // section, then the fixed name. The font size follows the same path, ending in 0.
    const QString defaultFace = GetString("FONT", "NAME", QStringLiteral("Swiss Monospaced")).left(31);
    fontName = GetString(kSection, "Font Name", defaultFace).left(99);
    weight = GetInt(kSection, "Font Weight", 0);
    italic = GetInt(kSection, "Font Italic", 0);
    fontSize = GetInt(kSection, "Font Size", GetInt("FONT", "SIZE", 0));
    fixedPitch = GetInt(kSection, "Fixed Font", 1);
    showStatus = GetInt(kSection, "Show Status", 1);
    tabSize = GetInt(kSection, "Tab Size", 8);
    const int left = GetInt(kSection, "Win Left", 25);
    const int top = GetInt(kSection, "Win Top", 25);
    const int right = GetInt(kSection, "Win Right", 500);
    const int bottom = GetInt(kSection, "Win Bottom", 500);
    // QRect built from two corner points includes both: the defaults 25 and 500 give a width of
    // 476. Save writes right() and bottom(), so the same numbers come back on the next Load.
    windowRect = QRect(QPoint(left, top), QPoint(right, bottom));

    if (kinds_ == nullptr)
        return 1;
    // The added blank ends the last extension too, so indexOf finds a blank on every pass and the
    // text shrinks each time. Fewer than three characters left, such as the spare blank after
    // Save's own trailing one, ends the loop.
    QString rest = GetString(kSection, "Extentions").left(99).toUpper() + u' ';
    while (rest.size() >= 3) {
        const qsizetype blank = rest.indexOf(u' ');
        const QString extension = rest.left(blank);
        rest = rest.mid(blank + 1);
        const QString value = GetString(kSection, extension.toStdString()).left(99);
        // An extension without a stored value ends the whole reading; the ones listed after it
        // keep what the table already holds.
        if (value.isEmpty())
            break;
        // "132,1" gives length 132 and upper 1. Without a comma, left(-1) is the whole text, so
        // "132" gives length 132 and upper 0. A part without digits counts as 0.
        const qsizetype comma = value.indexOf(u',');
        const long length = leadingNumber(value.left(comma)).value_or(0);
        const long upper = comma < 0 ? 0 : leadingNumber(value.mid(comma + 1)).value_or(0);
        kinds_->ApplySetting(extension, static_cast<std::int16_t>(length), static_cast<std::int16_t>(upper));
    }
    return 1;
}

int CEditorOptions::Save()
{
    // All writes sit between BeginBatch and EndBatch, so an early return added in between would
    // leave the batch open.
    BeginBatch();
    WriteString(kSection, "Font Name", fontName);
    WriteInt(kSection, "Font Weight", weight);
    WriteInt(kSection, "Font Italic", italic);
    WriteInt(kSection, "Font Size", fontSize);
    WriteInt(kSection, "Fixed Font", fixedPitch);
    WriteInt(kSection, "Show Status", showStatus);
    WriteInt(kSection, "Tab Size", tabSize);
    WriteInt(kSection, "Win Left", windowRect.left());
    WriteInt(kSection, "Win Top", windowRect.top());
    WriteInt(kSection, "Win Right", windowRect.right());
    WriteInt(kSection, "Win Bottom", windowRect.bottom());
    if (kinds_ != nullptr) {
        QString list;
        // Lists the added kinds along with the built-in ones; Load finds each kind's values only
        // through this list.
        for (const CFileKindDesc& kind : kinds_->Working())
            list += kind.extension + u' ';
        WriteString(kSection, "Extentions", list.toUpper());
        // The extension is the key and "length,upper" the value, the form that Load splits at the
        // comma.
        for (const CFileKindDesc& kind : kinds_->Working())
            WriteString(kSection, kind.extension.toStdString(),
                        QStringLiteral("%1,%2").arg(kind.maxLineLength).arg(kind.allUpper));
    }
    EndBatch();
    return 1;
}

// --- Tab size dialog ------------------------------------------------------------------

CTabSizeDlg::CTabSizeDlg(QWidget* parent, int tabSize, std::function<void(int)> setTabSize)
    : CHelpDialog(ved::TabSizeDialog, parent),
      edit_(new QLineEdit(this)),
      ok_(new QPushButton(tr("OK"), this)),
      default_(new QPushButton(QStringLiteral("&Default"), this)),
      cancel_(new QPushButton(QStringLiteral("&Cancel"), this)),
      setTabSize_(std::move(setTabSize))
{
    setWindowTitle(QStringLiteral("Tab size"));
    setObjectName(QStringLiteral("16417"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Tab Size:"), this), 0, 0);
    layout->addWidget(edit_, 0, 1);
    auto* range = new QHBoxLayout;
    // The two labels show the bounds that IsLegalTabSize tests; change them together.
    auto* low = new QLabel(QStringLiteral("%1").arg(2), this);
    auto* high = new QLabel(QStringLiteral("%1").arg(100), this);
    low->setObjectName(QStringLiteral("16422"));
    high->setObjectName(QStringLiteral("16423"));
    range->addWidget(low);
    range->addWidget(new QLabel(QStringLiteral("-"), this));
    range->addWidget(high);
    layout->addLayout(range, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(default_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons, 2, 0, 1, 2);
    edit_->setMaxLength(5);
    edit_->setText(QStringLiteral("%1").arg(tabSize));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &CTabSizeDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CTabSizeDlg::reject);
    // Default takes effect at once through the callback and leaves the dialog open; a Cancel
    // afterwards does not bring the earlier size back.
    connect(default_, &QPushButton::clicked, this, [this] {
        edit_->setText(QStringLiteral("8"));
        // Calling an empty std::function throws, hence the test here and in accept.
        if (setTabSize_)
            setTabSize_(8);
    });
}

bool CTabSizeDlg::IsLegalTabSize(long value)
{
    // Both bounds are legal: 2 and 100 pass, 1 and 101 do not.
    return value >= 2 && value <= 100;
}

void CTabSizeDlg::accept()
{
    // Only the leading number counts, so "8abc" is taken as 8. An empty or illegal entry returns
    // before the base accept, which keeps the dialog open with the focus in the field.
    const std::optional<long> value = leadingNumber(edit_->text().left(5));
    if (!value || !IsLegalTabSize(*value)) {
        ui::messageBoxById(ved::IllegalTabSize, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        edit_->setFocus();
        return;
    }
    if (setTabSize_)
        setTabSize_(static_cast<int>(*value));
    CHelpDialog::accept();
}

// --- File Characteristic dialog -------------------------------------------------------

CFileCharDlg::CFileCharDlg(QWidget* parent, CFileKindTable* kinds)
    : CHelpDialog(ved::FileCharDialog, parent),
      kinds_(kinds),
      list_(new QListWidget(this)),
      allUpper_(new QRadioButton(QStringLiteral("All Upper"), this)),
      mixed_(new QRadioButton(QStringLiteral("Mixed Case"), this)),
      length_(new QLineEdit(this)),
      description_(new QLabel(this)),
      ok_(new QPushButton(QStringLiteral("&OK"), this)),
      save_(new QPushButton(QStringLiteral("&Save"), this)),
      default_(new QPushButton(QStringLiteral("&Default"), this)),
      cancel_(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setWindowTitle(QStringLiteral("File Characteristic"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("File Types:"), this), 0, 0);
    layout->addWidget(list_, 1, 0, 4, 1);
    auto* group = new QButtonGroup(this);
    group->addButton(allUpper_);
    group->addButton(mixed_);
    layout->addWidget(allUpper_, 1, 1);
    layout->addWidget(mixed_, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Max Line Length:"), this), 3, 1);
    layout->addWidget(length_, 4, 1);
    layout->addWidget(new QLabel(QStringLiteral("File type Description:"), this), 5, 0);
    layout->addWidget(description_, 6, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ok_, cancel_, save_, default_})
        buttons->addWidget(b);
    layout->addLayout(buttons, 7, 0, 1, 2);
    // Nine digits reach at most 999999999, which a 32-bit long holds; apply cuts the text to the
    // same length.
    length_->setMaxLength(9);
    ok_->setDefault(true);

    // Rows are added in table order, so a row number serves directly as the index into Working,
    // and into Defaults for the built-in kinds.
    for (const CFileKindDesc& kind : kinds_->Working())
        list_->addItem(kind.extension);
    list_->setCurrentRow(static_cast<int>(kinds_->CurrentIndex()));
    // The row was set before the signal was connected, so the fields need this first explicit
    // fill.
    showSelected();
    connect(list_, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    connect(ok_, &QPushButton::clicked, this, &CFileCharDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CFileCharDlg::reject);
    connect(default_, &QPushButton::clicked, this, [this] { showDefault(); });
    // Save puts the fields into the working table and keeps the dialog open for another kind; the
    // settings file is written later, by CEditorOptions::Save.
    connect(save_, &QPushButton::clicked, this, [this] {
        apply();
        activateWindow();
    });
}

bool CFileCharDlg::IsLegalLineLength(long value)
{
    return value >= 80 && value <= 2000;
}

void CFileCharDlg::show(const CFileKindDesc& kind)
{
    description_->setText(kind.description);
    length_->setText(QStringLiteral("%1").arg(kind.maxLineLength));
    allUpper_->setChecked(kind.allUpper != 0);
    mixed_->setChecked(kind.allUpper == 0);
}

// Refills the fields from the table, so values typed for the previous row are dropped unless Save
// was pressed first. currentRow is -1 when no row is selected, and the fields then stay.
void CFileCharDlg::showSelected()
{
    const int row = list_->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < kinds_->Working().size())
        show(kinds_->Working()[static_cast<std::size_t>(row)]);
}

// Changes only the fields; the table keeps its values until apply runs.
void CFileCharDlg::showDefault()
{
    // A kind read from the settings has no built-in default: the ZEX kind's.
    const int row = list_->currentRow();
    if (row < 0)
        return;
    const auto& defaults = kinds_->Defaults();
    // With five built-in kinds, rows 0 to 4 have their own default, while row 5, the first added
    // kind, takes index 0.
    const std::size_t index = static_cast<std::size_t>(row) < defaults.size() ? static_cast<std::size_t>(row) : 0;
    show(defaults[index]);
}

// Checks the row and the length before it writes, so a false answer leaves the entry unchanged.
bool CFileCharDlg::apply()
{
    const int row = list_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= kinds_->Working().size())
        return false;
    const std::optional<long> value = leadingNumber(length_->text().left(9));
    if (!value || !IsLegalLineLength(*value)) {
        ui::messageBoxById(ved::IllegalLineLength, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return false;
    }
    CFileKindDesc& kind = kinds_->Working()[static_cast<std::size_t>(row)];
    // The check above limits the value to 80 to 2000, so it fits the 16-bit field.
    kind.maxLineLength = static_cast<std::int16_t>(*value);
    kind.allUpper = allUpper_->isChecked() ? 1 : 0;
    return true;
}

void CFileCharDlg::accept()
{
    // A refused length keeps the dialog open, and its window is made active again after the
    // message box.
    if (apply())
        CHelpDialog::accept();
    else
        activateWindow();
}

}  // namespace zolva::editor
