// The Format dialog.
#include "request/format_dlg.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "request/expr_fields_dlg.h"
#include "shell/mask_edit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>

#include <cstring>
#include <QVBoxLayout>

namespace zolva::request {

namespace {

// One row per numeric or alphanumeric format kind: its radio button, its type letter, its limits,
// the string ids of its range labels and the values a click on its radio fills in. Date has no
// row, so code that looks a kind up handles it separately.
struct KindInfo {
    FormatKind kind;
    int radio;
    char letter;
    // Upper limit of the spin button and of the check in buildFromControls; the lower limit is 1
    // for each kind.
    int lengthMax;
    int lengthRangeText;
    int decimalsMax;  // -1: the kind has no decimals
    int decimalsRangeText;
    // The defaults serve chooseKind; showFormat takes its numbers from the format text instead.
    int defaultLength;
    int defaultDecimals;
};

// The Float row, for example, allows lengths 1 to 9 and decimals 0 to 8 and starts at F7.2. A
// decimalsMax of -1 hides the decimals controls and keeps their text from being read.
constexpr KindInfo kKinds[] = {
    {FormatKind::Alpha, formatids::Alpha, 'A', 256, 8528, -1, 0, 20, 0},
    {FormatKind::Integer, formatids::Integer, 'I', 9, 8531, -1, 0, 5, 0},
    {FormatKind::Float, formatids::Float, 'F', 9, 8529, 8, 8530, 7, 2},
    {FormatKind::Decimal, formatids::Decimal, 'D', 16, 8534, 9, 8535, 12, 2},
    {FormatKind::Packed, formatids::Packed, 'P', 16, 8532, 9, 8533, 12, 2},
};

// Gives null for Date and None, which have no row; callers test for that or rule those kinds out
// first.
const KindInfo* InfoOf(FormatKind kind)
{
    for (const KindInfo& info : kKinds)
        if (info.kind == kind)
            return &info;
    return nullptr;
}

// The option letters by list position.
constexpr char kOptionLetters[formatids::OptionCount + 1] = "CSBRLMNE";

// The leading digits of a text as a number; none gives 0.
int LeadingNumber(const QString& text)
{
    int value = 0;
    for (const QChar c : text) {
        // isDigit also accepts digits of other scripts, whose codes lie above '9'; they end the
        // number here, as c - '0' would be meaningless for them.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        // The cap keeps a long run of digits from overflowing: the largest intermediate value is
        // 99999 * 10 + 9. The excess stays visible as a number beyond every length limit.
        value = std::min(value * 10 + (c.unicode() - '0'), 99999);
    }
    return value;
}

// A number typed into an edit: digits only, not empty.
bool ReadUnsigned(const QString& text, int* value)
{
    // Five digits at most keep toInt within range. On a false answer value is left untouched.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *value = text.toInt();
    return true;
}

// F1 in the dialog opens the language's help at the dialog's topic, before the workbench's
// own F1 (an application filter installed later runs first).
class LanguageHelpKey : public QObject {
public:
    // The dialog is the parent and so deletes the filter with itself; Qt drops a destroyed object
    // from the application's filters.
    explicit LanguageHelpKey(CFormatDlg* dialog) : QObject(dialog), dialog_(dialog) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // The filter is installed on the application and sees the events of all its windows, so
        // everything but key presses is passed on at once.
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(receiver);
        // Plain F1 counts when the receiver is the dialog or a control inside it. Receivers that
        // are not widgets and keys of other windows go on unhandled.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || widget == nullptr ||
            widget->window() != dialog_)
            return false;
        // The topic is the low 16 bits of the dialog's help context with the dialog bit set on
        // top.
        ui::winHelp(dialog_, QString::fromLatin1(kLanguageHelpFile), ui::HELP_CONTEXT,
                    ui::kDialogHelpBit | (dialog_->helpContext() & 0xFFFFu));
        // True ends the handling of the key, so that filters installed earlier do not open a
        // second help.
        return true;
    }

private:
    CFormatDlg* dialog_;
};

}  // namespace

CFormatDlgOwner::~CFormatDlgOwner() = default;

// Loads the names from consecutive string ids, after registering the strings they come from. The
// combo is filled in the same order, and FormatKindOf and KeepsDateTail compare against the same
// list.
QStringList DateFormats()
{
    RegisterDefineStrings();
    QStringList formats;
    for (int i = 0; i < formatids::DateFormatCount; ++i)
        formats << ui::loadString(formatids::FirstDateFormat + i);
    return formats;
}

namespace {

// Whether format is the integer or alphanumeric format shown followed by a date format.
bool KeepsDateTail(const QString& format, const QString& shown)
{
    // For format "I8YYMD" and shown "I8" the rest "YYMD" must be one of the date formats. The size
    // test demands a tail, so a plain "I8" does not qualify.
    return (shown.startsWith(QLatin1Char('I')) || shown.startsWith(QLatin1Char('A'))) && format.size() > shown.size() &&
           format.startsWith(shown) && DateFormats().contains(format.mid(shown.size()));
}

}  // namespace

// Looks for the type letter anywhere in the text, case-sensitively, so the order of the tests
// decides. None of the option letters CSBRLMNE is a type letter, so options cannot mislead it.
FormatKind FormatKindOf(const QString& text)
{
    // Whole date names go first, since letters in them such as the D of a day would otherwise be
    // taken for a type.
    if (DateFormats().contains(text))
        return FormatKind::Date;
    if (text.contains(QLatin1Char('A')))
        return FormatKind::Alpha;
    if (text.contains(QLatin1Char('I')))
        return FormatKind::Integer;
    // An empty format counts as Decimal; showFormat then presents it as 12.2.
    if (text.isEmpty() || text.contains(QLatin1Char('D')))
        return FormatKind::Decimal;
    if (text.contains(QLatin1Char('F')))
        return FormatKind::Float;
    if (text.contains(QLatin1Char('P')))
        return FormatKind::Packed;
    return FormatKind::None;
}

// current_ is the working format that BuildFormat rewrites, while initial_ keeps the given one for
// comparison. The masks are attached to their edits in OnInitDialog.
CFormatDlg::CFormatDlg(QWidget* parent, const QString& format, bool readOnly, std::uint32_t helpContext)
    : ui::CHelpDialog(formatids::Template, parent, helpContext),
      parent_(parent),
      current_(format),
      initial_(format),
      readOnly_(readOnly),
      lengthMask_(std::make_unique<shell::CMaskEdit>()),
      decimalsMask_(std::make_unique<shell::CMaskEdit>())
{
    RegisterDefineStrings();
    setWindowTitle(QStringLiteral("Format"));
    buildControls();
    // Not stored: the dialog owns it as its parent.
    new LanguageHelpKey(this);
}

CFormatDlg::~CFormatDlg() = default;

void CFormatDlg::buildControls()
{
    // The object name is the control id in decimal; control() and the read-only pass in
    // OnInitDialog find the widgets by it.
    auto named = [](auto* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    auto* types = named(new QGroupBox(QStringLiteral("Format Types"), this), formatids::TypesGroup);
    kinds_ = new QButtonGroup(this);
    auto* typeLayout = new QGridLayout(types);
    const std::pair<int, const char*> radios[] = {
        {formatids::Alpha, "&Alphanumeric"}, {formatids::Float, "&Floating Point"}, {formatids::Integer, "&Integer"},
        {formatids::Decimal, "Deci&mal"},    {formatids::Packed, "&Packed"},        {formatids::Date, "&Date"},
    };
    int index = 0;
    for (const auto& [id, text] : radios) {
        auto* radio = named(new QRadioButton(QString::fromLatin1(text), types), id);
        kinds_->addButton(radio, id);
        // Fills column by column, three radios each: Packed, at index 4, lands in row 1 of column
        // 1.
        typeLayout->addWidget(radio, index % 3, index / 3);
        ++index;
    }
    // idClicked comes from clicks and not from setChecked, so showFormat can check a radio without
    // chooseKind replacing the format's numbers by the defaults.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == formatids::Date)
            chooseKind(FormatKind::Date);
        for (const KindInfo& info : kKinds)
            if (info.radio == id)
                chooseKind(info.kind);
    });

    lengthLabel_ = named(new QLabel(QStringLiteral("&Length"), this), formatids::LengthLabel);
    lengthRange_ = named(new QLabel(this), formatids::LengthRange);
    decimalsLabel_ = named(new QLabel(QStringLiteral("D&ecimal"), this), formatids::DecimalsLabel);
    decimalsRange_ = named(new QLabel(this), formatids::DecimalsRange);
    lengthEdit_ = named(new QLineEdit(this), formatids::LengthEdit);
    decimalsEdit_ = named(new QLineEdit(this), formatids::DecimalsEdit);
    // Room for five digits, the most ReadUnsigned accepts.
    for (QLineEdit* edit : {lengthEdit_, decimalsEdit_})
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    lengthLabel_->setBuddy(lengthEdit_);
    decimalsLabel_->setBuddy(decimalsEdit_);
    lengthSpin_ = named(new shell::CMicroScroll(this), formatids::LengthSpin);
    decimalsSpin_ = named(new shell::CMicroScroll(this), formatids::DecimalsSpin);
    point_ = named(new QLabel(QStringLiteral("."), this), formatids::Point);
    dateLabel_ = named(new QLabel(QStringLiteral("Da&te Format"), this), formatids::DateLabel);
    dateCombo_ = named(new QComboBox(this), formatids::DateCombo);
    dateLabel_->setBuddy(dateCombo_);
    optionsLabel_ = named(new QLabel(QStringLiteral("Edit Optio&ns:"), this), formatids::OptionsLabel);
    options_ = named(new QListWidget(this), formatids::OptionsList);
    options_->setSelectionMode(QAbstractItemView::MultiSelection);
    optionsLabel_->setBuddy(options_);

    auto* numbers = new QGridLayout;
    numbers->addWidget(lengthLabel_, 0, 0);
    numbers->addWidget(decimalsLabel_, 0, 4);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->setSpacing(0);
    lengthRow->addWidget(lengthEdit_);
    lengthRow->addWidget(lengthSpin_);
    numbers->addLayout(lengthRow, 1, 0);
    numbers->addWidget(point_, 1, 2);
    auto* decimalsRow = new QHBoxLayout;
    decimalsRow->setSpacing(0);
    decimalsRow->addWidget(decimalsEdit_);
    decimalsRow->addWidget(decimalsSpin_);
    numbers->addLayout(decimalsRow, 1, 4);
    numbers->addWidget(lengthRange_, 2, 0);
    numbers->addWidget(decimalsRange_, 2, 4);
    // The date label and combo stand where the numbers are.
    numbers->addWidget(dateLabel_, 0, 0, 1, 5);
    // These share grid cells with the number controls, so showKind and showDate must hide one set
    // whenever they show the other.
    numbers->addWidget(dateCombo_, 1, 0, 1, 5);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    // The names "1" and "2" are what control() looks for when asked for IDOK and IDCANCEL.
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    // Keeps the Cancel button from becoming the default when it has the focus, so Enter stays with
    // OK.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    auto* left = new QVBoxLayout;
    left->addWidget(types);
    left->addLayout(numbers);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(optionsLabel_);
    right->addWidget(options_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
}

// Searches nested children too, such as the radios inside the group box; null when no widget
// carries the id.
QWidget* CFormatDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Fills the lists and attaches the masks before setUpFromFormat, which selects entries in those
// lists and sets the edits' texts.
bool CFormatDlg::OnInitDialog()
{
    ui::CHelpDialog::OnInitDialog();
    // Must come before the centring below, which uses the resulting size.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize size = frameGeometry().size();
        move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
    }
    dateFormats_ = DateFormats();
    if (!dateFormats_.isEmpty()) {
        dateCombo_->addItems(dateFormats_);
        dateCombo_->setCurrentIndex(0);
    }
    // The item order has to match kOptionLetters, because letters and list rows are converted into
    // each other by index.
    for (int i = 0; i < formatids::OptionCount; ++i)
        options_->addItem(ui::loadString(formatids::FirstOption + i));
    lengthMask_->SubclassDlgItem(formatids::LengthEdit, this, shell::maskedit::Digits);
    decimalsMask_->SubclassDlgItem(formatids::DecimalsEdit, this, shell::maskedit::Digits);
    // The spin buttons work on the masks, which by now stand for the two edits.
    lengthSpin_->SetPartner(lengthMask_.get());
    decimalsSpin_->SetPartner(decimalsMask_.get());
    setUpFromFormat();
    // Comes after setUpFromFormat, because that calls setOptionsEnabled and would enable the
    // options list again. Every child but OK is disabled, and Cancel is hidden.
    if (readOnly_) {
        for (QWidget* child : findChildren<QWidget*>())
            if (child->objectName() != QLatin1String("1") && !child->isWindow())
                child->setEnabled(false);
        if (QWidget* ok = control(ui::IDOK)) {
            ok->setEnabled(true);
            ok->setFocus();
        }
        if (QWidget* cancel = control(ui::IDCANCEL))
            cancel->hide();
    }
    // False goes with the read-only case, where the focus has just been put on OK.
    return !readOnly_;
}

// With no radio checked the id matches no row and the answer is None.
FormatKind CFormatDlg::checkedKind() const
{
    const int id = kinds_->checkedId();
    if (id == formatids::Date)
        return FormatKind::Date;
    for (const KindInfo& info : kKinds)
        if (info.radio == id)
            return info.kind;
    return FormatKind::None;
}

// Without deselect the selected options survive, which lets a user go between Integer, Decimal and
// Float and keep them.
void CFormatDlg::setOptionsEnabled(bool enabled, bool deselect)
{
    optionsLabel_->setEnabled(enabled);
    options_->setEnabled(enabled);
    if (deselect)
        options_->clearSelection();
}

// Switches the shared area to the number controls and fills them. The numbers are shown as given,
// even outside the kind's range; buildFromControls is what refuses them. Date and None change
// nothing.
void CFormatDlg::showKind(FormatKind kind, int length, int decimals)
{
    const KindInfo* info = InfoOf(kind);
    if (info == nullptr)
        return;
    const bool hasDecimals = info->decimalsMax >= 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{decimalsLabel_, decimalsRange_, decimalsEdit_, decimalsSpin_, point_})
        w->setVisible(hasDecimals);
    if (hasDecimals) {
        decimalsRange_->setText(ui::loadString(info->decimalsRangeText));
        decimalsEdit_->setText(QString::number(decimals));
        decimalsSpin_->SetRange(0, static_cast<std::int16_t>(info->decimalsMax));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lengthLabel_, lengthRange_, lengthEdit_, lengthSpin_})
        w->show();
    lengthRange_->setText(ui::loadString(info->lengthRangeText));
    lengthEdit_->setText(QString::number(length));
    lengthSpin_->SetRange(1, static_cast<std::int16_t>(info->lengthMax));
    dateLabel_->hide();
    dateCombo_->hide();
}

void CFormatDlg::showDate(const QString& format)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{lengthLabel_, lengthRange_, lengthEdit_, lengthSpin_, decimalsLabel_,
                                         decimalsRange_, decimalsEdit_, decimalsSpin_, point_})
        w->hide();
    dateLabel_->show();
    dateCombo_->show();
    // An entry needs just to begin with format, and the first such entry is taken. Without a match
    // the combo keeps its current entry.
    for (int i = 0; i < dateCombo_->count(); ++i)
        if (dateCombo_->itemText(i).startsWith(format)) {
            dateCombo_->setCurrentIndex(i);
            break;
        }
}

// Records what the controls yield right after being filled, or an empty text if that is not legal.
// BuildFormat and IsChanged compare with it to tell whether the user altered anything, so it must
// be taken after showFormat.
void CFormatDlg::setUpFromFormat()
{
    showFormat();
    bool valid = false;
    shownAtSetUp_ = buildFromControls(&valid);
}

void CFormatDlg::showFormat()
{
    const FormatKind kind = FormatKindOf(current_);
    // A text with no recognisable type is shown as Decimal 12.2.
    if (kind == FormatKind::None) {
        kinds_->button(formatids::Decimal)->setChecked(true);
        showKind(FormatKind::Decimal, 12, 2);
        return;
    }
    if (kind == FormatKind::Date) {
        kinds_->button(formatids::Date)->setChecked(true);
        // Options mean nothing to a date, as when Date is chosen.
        setOptionsEnabled(false, true);
        showDate(current_);
        return;
    }
    kinds_->button(InfoOf(kind)->radio)->setChecked(true);
    if (current_.isEmpty()) {
        setOptionsEnabled(true, true);
        showKind(kind, 12, 2);
        return;
    }
    QString text = current_;
    if (kind != FormatKind::Alpha) {
        setOptionsEnabled(true, true);
        // Up to three option letters at the end, taken off one by one.
        for (int round = 0; round < 3 && !text.isEmpty(); ++round) {
            // strchr also finds the terminating zero, hence the test of *letter; the test against
            // 0x7F keeps out characters beyond ASCII. For "D12.2CM" the rounds select M (row 5)
            // and C (row 0), then stop at the 2 and leave "D12.2".
            const char* letter = std::strchr(kOptionLetters, text.back().toLatin1());
            if (text.back().unicode() > 0x7F || text.back() == QChar() || letter == nullptr || *letter == 0)
                break;
            options_->item(static_cast<int>(letter - kOptionLetters))->setSelected(true);
            text.chop(1);
        }
    } else
        setOptionsEnabled(false, true);
    // The length between the type letter and the point, the decimals after it.
    QString number = text.trimmed();
    // Drops everything from the first blank on.
    number = number.left(number.indexOf(QLatin1Char(' ')) < 0 ? number.size() : number.indexOf(QLatin1Char(' ')));
    // The search starts behind the type letter. "D12.2" has its point at 3, giving length 12 and
    // decimals 2; "I8YYMD" has none, and reading its leading digits gives length 8 and decimals 0.
    const qsizetype point = number.indexOf(QLatin1Char('.'), 1);
    const int length = LeadingNumber(point > 0 ? number.mid(1, point - 1) : number.mid(1));
    const int decimals = point > 0 ? LeadingNumber(number.mid(point + 1)) : 0;
    showKind(kind, length, decimals);
}

// Runs when the user clicks a radio: typed numbers are replaced by the kind's defaults, and the
// options are kept or cleared depending on the kind.
void CFormatDlg::chooseKind(FormatKind kind)
{
    switch (kind) {
        case FormatKind::Alpha:
            setOptionsEnabled(false, true);
            break;
        case FormatKind::Integer:
        case FormatKind::Decimal:
        case FormatKind::Float:
            setOptionsEnabled(true, false);
            break;
        case FormatKind::Packed:
            setOptionsEnabled(true, true);
            break;
        case FormatKind::Date:
            // The combo goes to the default date, whatever entry it showed before.
            setOptionsEnabled(false, true);
            showDate(ui::loadString(formatids::DefaultDate));
            return;
        case FormatKind::None:
            return;
    }
    // Not null here, since Date and None have already returned.
    const KindInfo* info = InfoOf(kind);
    showKind(kind, info->defaultLength, info->defaultDecimals);
}

// Reads the controls without changing any state, so IsChanged can call it as well as BuildFormat.
// Whenever a rule is broken the text is empty and valid stays false.
QString CFormatDlg::buildFromControls(bool* valid) const
{
    *valid = false;
    const FormatKind kind = checkedKind();
    if (kind == FormatKind::Date) {
        *valid = dateCombo_->currentIndex() >= 0;
        return *valid ? dateCombo_->currentText() : QString();
    }
    const KindInfo* info = InfoOf(kind);
    if (info == nullptr)
        return {};
    int length = 0;
    int decimals = 0;
    const bool hasDecimals = info->decimalsMax >= 0;
    // The decimals edit is read for the kinds that show it only.
    if (!ReadUnsigned(lengthEdit_->text(), &length) || (hasDecimals && !ReadUnsigned(decimalsEdit_->text(), &decimals)))
        return {};
    if (length < 1 || length > info->lengthMax)
        return {};
    // Decimals must be fewer than the length: D3.2 passes, D2.2 does not.
    if (hasDecimals && (decimals > info->decimalsMax || decimals >= length))
        return {};
    // Written from the parsed number, so a typed "007" becomes 7. Zero decimals leave out the
    // point: 12 and 0 give "D12".
    QString text = QLatin1Char(info->letter) + QString::number(length);
    if (hasDecimals && decimals != 0)
        text += QLatin1Char('.') + QString::number(decimals);
    if (kind != FormatKind::Alpha) {
        QString letters;
        // The letters follow the list order, not the order in which they were selected.
        for (int i = 0; i < options_->count(); ++i)
            if (options_->item(i)->isSelected())
                letters += QLatin1Char(kOptionLetters[i]);
        // Three is also the number of letters showFormat takes off again.
        if (letters.size() > 3)
            return {};
        // E needs at least one decimal and six places beside the decimals. 12.2 leaves 10 and
        // passes; the Float default 7.2 leaves 5 and is refused, as is any Integer, whose decimals
        // are 0.
        if (letters.contains(QLatin1Char('E')) && (decimals < 1 || length - decimals < 6))
            return {};
        text += letters;
    }
    *valid = true;
    return text;
}

// Stores the result in current_ and returns it; an empty text means the controls hold no legal
// format, which is how OnOK recognises it.
QString CFormatDlg::BuildFormat()
{
    bool valid = false;
    const QString built = buildFromControls(&valid);
    // An integer or alphanumeric date (I8YYMD, A6MDY) shows as its number part: left as it was
    // set up, the dialog answers the whole format, not that part.
    if (valid && built == shownAtSetUp_ && KeepsDateTail(initial_, built))
        current_ = initial_;
    else
        current_ = valid ? built : QString();
    return current_;
}

// Illegal input builds an empty text and so counts as a change to a non-empty format. An untouched
// "I8YYMD" builds "I8", equal to shownAtSetUp_, and counts as unchanged thanks to its date tail.
bool CFormatDlg::IsChanged() const
{
    bool valid = false;
    const QString built = buildFromControls(&valid);
    return built != initial_ && !(built == shownAtSetUp_ && KeepsDateTail(initial_, built));
}

void CFormatDlg::SetFormat(const QString& format)
{
    current_ = format;
    initial_ = format;
    // Before the controls have been set up no radio is checked and the lists may still be empty;
    // the format then waits in current_ until OnInitDialog shows it.
    if (kinds_->checkedButton() != nullptr || isVisible())
        setUpFromFormat();
}

// An unchanged format closes as a cancel without asking. Otherwise Yes goes through OnOK, No
// through OnCancel, and any other answer returns false and leaves the dialog as it is.
bool CFormatDlg::QueryClose()
{
    if (!IsChanged()) {
        OnCancel();
        return true;
    }
    switch (ShowMessage(ui::MB_YESNOCANCEL, formatids::AcceptQuestion)) {
        case ui::IDYES:
            OnOK();
            return true;
        case ui::IDNO:
            OnCancel();
            return true;
        default:
            return false;
    }
}

// Each argument replaces the first "%s" or "%d" still in the text; arguments without a placeholder
// are dropped. The message is cut to 159 characters after the replacement.
int CFormatDlg::ShowMessage(unsigned type, int stringId, const QStringList& arguments)
{
    QString text = ui::loadString(stringId);
    for (const QString& argument : arguments) {
        const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("%[sd]")));
        if (at < 0)
            break;
        text.replace(at, 2, argument);
    }
    return ui::messageBox(text.left(159), type | ui::MB_TASKMODAL, engineif::GETRESSTRING(20490));
}

namespace {

// Closes the help window when it shows the language's help (the workbench's own stays).
void CloseLanguageHelp(QWidget* owner)
{
    // Compares just the end of the file name, so a path in front of it does not matter. Without a
    // help window there is nothing to close.
    if (const ui::HelpWindow* window = ui::helpWindow())
        if (window->helpFile().endsWith(QString::fromLatin1(kLanguageHelpFile), Qt::CaseInsensitive))
            ui::winHelp(owner, QString::fromLatin1(kLanguageHelpFile), ui::HELP_QUIT, 0);
}

}  // namespace

// An illegal format brings a message and leaves the dialog open for correction.
void CFormatDlg::OnOK()
{
    if (BuildFormat().isEmpty()) {
        ShowMessage(ui::MB_OK, formatids::NotLegal);
        return;
    }
    CloseLanguageHelp(this);
    end(ui::IDOK);
}

void CFormatDlg::OnCancel()
{
    CloseLanguageHelp(this);
    end(ui::IDCANCEL);
    // parent_ is read after end() returns, so the dialog object must still exist then:
    // FormatDlgDone may not delete it on the spot.
    if (parent_ != nullptr)
        parent_->window()->activateWindow();
}

// A modal dialog ends with the code. A modeless one is hidden, not destroyed, and its owner
// receives the code and the dialog, from which it can take the format.
void CFormatDlg::end(int code)
{
    if (modal_) {
        EndDialog(code);
        return;
    }
    hide();
    if (owner_ != nullptr)
        owner_->FormatDlgDone(code, this);
}

bool CFormatDlg::CreateModeless(CFormatDlgOwner* owner)
{
    // Mode and owner are set before the dialog is shown, because end() picks its way of closing by
    // them. With a null owner, closing just hides the dialog.
    modal_ = false;
    owner_ = owner;
    setModal(false);
    show();
    return isVisible();
}

}  // namespace zolva::request
