// The host link tool's host page and its device dialogs.
#include "deploy/host_page.h"

#include "deploy/link_ids.h"
#include "deploy/link_tool.h"
#include "platform/ui/message_box.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zolva::deploy {
namespace {

// Builds the page where host, terminal, protocol and device are chosen, and the dialogs for their
// settings. Each level below the host offers only the values that some table row allows together
// with the choices above it; a change refills the levels below and writes the new indices into the
// tool's profile. openSettings makes one dialog at a time, which disables the page, fills its
// controls from the profile and writes them back on OK. Widgets carry their control ID as object
// name, and the page's button handler and OpenDialog read it back as a number.
template <typename W>
W* named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Host, terminal, protocol and device indices (protocol 9 and device 6 are the empty entries).
constexpr HostRow kRows[] = {
    {0, 0, 5, 2}, {0, 0, 5, 3}, {0, 0, 5, 4}, {0, 1, 1, 0}, {0, 1, 1, 1}, {0, 1, 3, 0}, {0, 1, 3, 1}, {0, 1, 2, 0},
    {0, 1, 2, 1}, {0, 1, 4, 0}, {0, 1, 4, 1}, {0, 4, 8, 5}, {1, 0, 5, 2}, {1, 0, 5, 3}, {1, 0, 5, 4}, {1, 1, 1, 0},
    {1, 1, 1, 1}, {1, 1, 3, 0}, {1, 1, 3, 1}, {1, 1, 2, 0}, {1, 1, 2, 1}, {1, 1, 4, 0}, {1, 1, 4, 1}, {1, 4, 8, 5},
    {2, 1, 0, 0}, {2, 1, 0, 1}, {2, 3, 8, 5}, {3, 1, 0, 0}, {3, 1, 0, 1}, {3, 3, 8, 5}, {4, 2, 6, 6}, {4, 2, 7, 6},
    {4, 1, 0, 0}, {5, 2, 6, 6}, {5, 2, 7, 6}, {5, 1, 0, 0},
};

// Indexed by level, 0 to 3. The order must match levelValues and the columns that fillLevel
// compares.
constexpr std::size_t kLevelSlot[] = {link::kHost, link::kEmulate, link::kProtocol, link::kDevice};

// A value's position in these lists is the number that kRows holds for it, so a list and the table
// must be changed together.
std::span<const char* const> levelValues(int level)
{
    switch (level) {
        case 0:
            return link::hostList();
        case 1:
            return link::terminalList();
        case 2:
            return link::protocolList();
        default:
            return link::deviceList();
    }
}

// The devices whose dialog the device Settings button opens: SERIAL, LAT, the two adapters, TCP/IP.
bool deviceHasSettings(std::size_t device)
{
    // These are the indices for which MakeDeviceDialog has a case; for another index it answers
    // null and openSettings would open nothing.
    return device <= 3 || device == 5;
}

QString text(const char* value)
{
    return QString::fromLatin1(value);
}

// Each entry ties a control ID and its label to the profile slot that fill reads and take writes.
constexpr CTextDeviceDlg::Field kLatFields[] = {{lkctl::Service, "&Service:", link::kService},
                                                {lkctl::NodeName, "&Node Name:", link::kNodeName}};
constexpr CTextDeviceDlg::Field kTcpFields[] = {{lkctl::TcpHost, "&Host:", link::kTcpHost},
                                                {lkctl::TcpStack, "S&tack:", link::kTcpStack},
                                                {lkctl::TcpService, "&Port (service):", link::kTcpService}};

}  // namespace

std::span<const HostRow> hostTable()
{
    return kRows;
}

// ---- CHostPage

CHostPage::CHostPage(CLinkToolWnd* tool) : CModelessHelpDialog(lkdlg::HostPage), tool_(tool)
{
    setObjectName(QString::number(lkdlg::HostPage));
    auto* layout = new QGridLayout(this);
    host_ = named(new QComboBox(this), lkctl::Host);
    const char* titles[] = {"&Host:", "&Terminal:", "&Protocol:", "&Device:"};
    for (int level = 0; level < 4; ++level) {
        auto* label = new QLabel(QString::fromLatin1(titles[level]), this);
        layout->addWidget(label, 0, level);
        if (level == 0) {
            label->setBuddy(host_);
            layout->addWidget(host_, 1, 0, Qt::AlignTop);
            continue;
        }
        // The three lists take the IDs that follow the host's, so lkctl::Host + 1 to + 3 must stay
        // free for them.
        auto* list = named(new QListWidget(this), lkctl::Host + level);
        list->setFixedWidth(level == 2 ? 110 : 160);
        list->setFixedHeight(150);
        label->setBuddy(list);
        lists_[static_cast<std::size_t>(level)] = list;
        layout->addWidget(list, 1, level);
        // Rows are also selected by code during a fill. Without the filling_ test each such
        // selection would start another refill of the levels below.
        connect(list, &QListWidget::currentRowChanged, this, [this, level] {
            if (!filling_)
                levelChanged(level);
        });
    }
    connect(host_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            levelChanged(0);
    });
    hostSettings_ = named(new QPushButton(QStringLiteral("S&ettings..."), this), lkctl::HostSettings);
    deviceSettings_ = named(new QPushButton(QStringLiteral("Settin&gs..."), this), lkctl::DeviceSettings);
    layout->addWidget(hostSettings_, 2, 0);
    layout->addWidget(deviceSettings_, 2, 3);
    auto* directoryLabel = new QLabel(QStringLiteral("&File Transfer Directory:"), this);
    directory_ = named(new QLineEdit(this), lkctl::Directory);
    directory_->setMaxLength(static_cast<int>(link::kMaxLineLength));
    directoryLabel->setBuddy(directory_);
    layout->addWidget(directoryLabel, 3, 0);
    layout->addWidget(directory_, 3, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    auto* save = named(new QPushButton(QStringLiteral("&Save"), this), lkctl::Save);
    auto* saveAs = named(new QPushButton(QStringLiteral("S&ave As"), this), lkctl::SaveAs);
    auto* cancel = named(new QPushButton(QStringLiteral("&Cancel"), this), lkctl::Cancel);
    buttons->addStretch();
    for (QPushButton* button : {save, saveAs, cancel}) {
        // Keeps Enter from pressing Save, Save As or Cancel as the dialog's automatic default
        // button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, button] { tool_->pageButton(button->objectName().toInt()); });
    }
    layout->addLayout(buttons, 4, 0, 1, 4);
    connect(hostSettings_, &QPushButton::clicked, this, [this] { openSettings(false); });
    connect(deviceSettings_, &QPushButton::clicked, this, [this] { openSettings(true); });
    // textEdited comes only from the user's typing, so the setText in OnInitDialog does not mark
    // the profile as modified.
    connect(directory_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (tool_->profile().setValue(link::kDirectory, typed.toStdString()))
            tool_->SetModified(true);
    });
}

CHostPage::~CHostPage() = default;

bool CHostPage::CreatePage(QWidget* parent)
{
    // Qt::Widget takes away the dialog's own window, so the page sits inside parent, at its top
    // left corner.
    setParent(parent, Qt::Widget);
    move(0, 0);
    // Called by hand before adjustSize and show, so the page is measured and first seen with its
    // lists filled.
    OnInitDialog();
    exists_ = true;
    adjustSize();
    show();
    return true;
}

// For levels 1 to 3 only. Level 0 is the combo box host_, and the constructor puts no list in slot
// 0.
QListWidget* CHostPage::levelList(int level) const
{
    return lists_[static_cast<std::size_t>(level)];
}

void CHostPage::reject()
{
    // Escape is the page's Cancel.
    tool_->pageButton(lkctl::Cancel);
}

bool CHostPage::OnInitDialog()
{
    link::Profile& profile = tool_->profile();
    // These three are copied before anything else, because levelChanged(0) below refills the lower
    // levels with takeValues set and so overwrites their slots in the profile.
    const QString emulate = QString::fromStdString(profile.value(link::kEmulate));
    const QString protocol = QString::fromStdString(profile.value(link::kProtocol));
    const QString device = QString::fromStdString(profile.value(link::kDevice));
    index_ = {};
    // With takeValues false the first fill leaves the profile alone; the host is still to be read
    // from it.
    fillLevel(0, false);
    filling_ = true;
    selectText(0, QString::fromStdString(profile.value(link::kHost)));
    selectText(1, emulate);
    selectText(2, protocol);
    selectText(3, device);
    filling_ = false;
    // The lower lists still show what fitted the host selected during the fill. This refills them
    // for the profile's host and keeps a selected text where it is still allowed.
    levelChanged(0);
    // The levels below the host follow their own profile values where the table allows them.
    const QString remembered[] = {emulate, protocol, device};
    // Top down, because each levelChanged rebuilds the lists below it. A text that is not offered
    // leaves the level at the row fillLevel selected.
    for (int level = 1; level <= 3; ++level) {
        filling_ = true;
        const bool found = selectText(level, remembered[level - 1]);
        filling_ = false;
        if (found)
            levelChanged(level);
    }
    directory_->setText(QString::fromStdString(profile.value(link::kDirectory)));
    // Comes after the selections above, which may already have written other indices into the
    // profile.
    tool_->TakeSnapshot();
    return CModelessHelpDialog::OnInitDialog();
}

QString CHostPage::selectedText(int level) const
{
    if (level == 0)
        return host_->currentIndex() < 0 ? QString() : host_->currentText();
    const QListWidget* list = levelList(level);
    return list->currentItem() == nullptr ? QString() : list->currentItem()->text();
}

bool CHostPage::selectText(int level, const QString& wanted)
{
    // The entry equal to the text, else the first one beginning with it.
    const int count = level == 0 ? host_->count() : levelList(level)->count();
    auto itemText = [&](int row) { return level == 0 ? host_->itemText(row) : levelList(level)->item(row)->text(); };
    int found = -1;
    for (int row = 0; row < count && found < 0; ++row)
        if (itemText(row) == wanted)
            found = row;
    // An empty text equals an empty entry if the list shows one; otherwise any row begins with it,
    // and row 0 is taken.
    for (int row = 0; row < count && found < 0; ++row)
        if (itemText(row).startsWith(wanted))
            found = row;
    if (found < 0)
        return false;
    if (level == 0)
        host_->setCurrentIndex(found);
    else
        levelList(level)->setCurrentRow(found);
    return true;
}

// Rebuilds a level and then, by recursion, those below; index_ must already hold the choices
// above. A value is offered when some row of kRows equals index_ in all columns up to this level.
// For host 4 the rows {4,2,6,6}, {4,2,7,6} and {4,1,0,0} leave terminals 1 and 2; with terminal 1
// there remain protocol 0 and device 0, with terminal 2 protocols 6 and 7 and device 6.
void CHostPage::fillLevel(int level, bool takeValues)
{
    // Saved and put back at the end, since the caller may be in the middle of a fill of its own.
    const bool wasFilling = filling_;
    filling_ = true;
    const QString remembered = selectedText(level);
    // Asked separately, because selectedText answers an empty text both for no selection and for a
    // selected entry whose text is empty.
    const bool hadSelection = level == 0 ? host_->currentIndex() >= 0 : levelList(level)->currentItem() != nullptr;
    const auto values = levelValues(level);
    if (level == 0)
        host_->clear();
    else
        levelList(level)->clear();
    const auto u = static_cast<std::size_t>(level);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Until the loop ends, index_[u] only holds the candidate being compared; the real choice
        // is stored further down.
        index_[u] = i;
        // The host is the top of the chain, so its values are all shown, whatever the table says.
        bool allowed = level == 0;
        for (const HostRow& row : kRows) {
            const std::size_t columns[] = {row.host, row.terminal, row.protocol, row.device};
            bool equal = true;
            for (std::size_t column = 0; column <= u; ++column)
                equal = equal && columns[column] == index_[column];
            allowed = allowed || equal;
        }
        if (!allowed)
            continue;
        if (level == 0) {
            host_->addItem(text(values[i]), static_cast<qulonglong>(i));
        } else {
            auto* item = new QListWidgetItem(text(values[i]), levelList(level));
            // The value's index in the full list is kept with the item, because filtering shifts
            // the rows: for host 4, terminal 2 stands in row 1.
            item->setData(Qt::UserRole, static_cast<qulonglong>(i));
        }
    }
    // The old choice survives the refill when its text is still offered; otherwise the first row
    // is selected.
    if (!hadSelection || !selectText(level, remembered)) {
        if (level == 0)
            host_->setCurrentIndex(0);
        else
            levelList(level)->setCurrentRow(0);
    }
    // Needs a selected item, so each host in the list must have a row in kRows. Below the host
    // this holds by itself, since a value is offered only when some row carries on from it.
    index_[u] = level == 0 ? host_->currentData().toULongLong()
                           : levelList(level)->currentItem()->data(Qt::UserRole).toULongLong();
    if (takeValues)
        tool_->profile().setValueIndex(kLevelSlot[u], index_[u]);
    if (level < 3)
        fillLevel(level + 1, takeValues);
    filling_ = wasFilling;
}

// Handles a choice made at one level. Picking host 4 while the old terminal is not offered there,
// for example, moves the terminal to 1, the protocol to 0 and the device to 0, and the profile
// follows at all four levels.
void CHostPage::levelChanged(int level)
{
    const auto u = static_cast<std::size_t>(level);
    if (level == 0) {
        if (host_->currentIndex() < 0)
            return;
        index_[u] = host_->currentData().toULongLong();
    } else {
        if (levelList(level)->currentItem() == nullptr)
            return;
        index_[u] = levelList(level)->currentItem()->data(Qt::UserRole).toULongLong();
    }
    if (level < 3)
        fillLevel(level + 1, true);
    tool_->profile().setValueIndex(kLevelSlot[u], index_[u]);
    // Must follow the refill, which may have changed index_[3], the device that decides whether
    // its Settings button is enabled.
    updateSettings();
    tool_->CheckModified();
}

void CHostPage::updateSettings()
{
    hostSettings_->setEnabled(true);
    deviceSettings_->setEnabled(deviceHasSettings(index_[3]));
}

void CHostPage::openSettings(bool device)
{
    if (tool_->openDialog() != nullptr)
        return;
    CDeviceDlgBase* dialog = device ? MakeDeviceDialog(index_[3], tool_, this) : new CHostParamsDlg(tool_, this);
    if (dialog == nullptr)
        return;
    // Registered before it is opened, so that finish can take it off again if opening fails.
    tool_->setOpenDialog(dialog);
    tool_->CheckModified();
    // On failure OpenDialog has already enabled the page again and arranged the dialog's deletion,
    // so the pointer must not be used after this.
    if (!dialog->OpenDialog())
        return;
    dialog->ApplyHelpId();
}

// ---- CDeviceDlgBase

CDeviceDlgBase::CDeviceDlgBase(unsigned templateId, const QString& caption, CLinkToolWnd* tool, QWidget* disabled)
    : CModelessHelpDialog(templateId),
      tool_(tool),
      disabled_(disabled)
{
    setObjectName(QString::number(templateId));
    setWindowTitle(caption);
    // The dialog deletes itself when closed; openSettings keeps no pointer of its own.
    setAttribute(Qt::WA_DeleteOnClose);
}

CDeviceDlgBase::~CDeviceDlgBase()
{
    EndHelpId();
    // Covers a dialog destroyed without OK, Cancel or a close. The tool's pointer is cleared, but
    // the page is left untouched.
    if (!finished_ && tool_->openDialog() == this)
        tool_->setOpenDialog(nullptr);
}

link::Profile& CDeviceDlgBase::profile()
{
    return tool_->profile();
}

bool CDeviceDlgBase::OpenDialog()
{
    if (disabled_ != nullptr)
        disabled_->setEnabled(false);
    fill();
    // Create gets the template ID back from the object name that the constructor set. If it fails
    // no close will follow, so the dialog is released and deleted here.
    if (!Create(objectName().toUInt(), tool_)) {
        finish();
        deleteLater();
        return false;
    }
    raise();
    activateWindow();
    return true;
}

// Must come after the subclass has installed its layout, because layout() is null until then.
void CDeviceDlgBase::addButtons()
{
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), 1);
    named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDeviceDlgBase::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDeviceDlgBase::reject);
    layout()->addWidget(buttons);
}

// Gives up the tool's open-dialog slot and enables the page again. The callers test finished_
// first, so a close that follows OK or Cancel does not repeat it.
void CDeviceDlgBase::finish()
{
    finished_ = true;
    if (tool_->openDialog() == this)
        tool_->setOpenDialog(nullptr);
    if (disabled_ != nullptr)
        disabled_->setEnabled(true);
}

void CDeviceDlgBase::accept()
{
    if (!finished_) {
        // The controls are read while the dialog is still registered; the modified mark is set
        // only after the page has been released.
        const bool changed = take();
        finish();
        if (changed)
            tool_->SetModified(true);
    }
    // Hidden first, so that the close that follows goes through.
    QDialog::done(QDialog::Accepted);
    close();
}

void CDeviceDlgBase::reject()
{
    if (!finished_)
        finish();
    QDialog::done(QDialog::Rejected);
    close();
}

void CDeviceDlgBase::closeEvent(QCloseEvent* event)
{
    // A close that did not come through OK or Cancel ends here. Nothing is taken from the
    // controls, just as on Cancel.
    if (!finished_)
        finish();
    CModelessHelpDialog::closeEvent(event);
}

bool CDeviceDlgBase::takeText(std::size_t slot, const QString& typed)
{
    const QString now = QString::fromStdString(profile().value(slot));
    // A text that differs only in case counts as unchanged, and the profile keeps its old
    // spelling.
    if (now.compare(typed, Qt::CaseInsensitive) == 0)
        return false;
    return profile().setValue(slot, typed.left(static_cast<int>(link::kMaxLineLength)).toStdString());
}

bool CDeviceDlgBase::takeListed(std::size_t slot, const QString& chosen)
{
    // Read before setValue, so that choosing the value already set is not reported as a change.
    const std::size_t before = profile().valueIndex(slot);
    return profile().setValue(slot, chosen.toStdString()) && profile().valueIndex(slot) != before;
}

// ---- CHostParamsDlg

CHostParamsDlg::CHostParamsDlg(CLinkToolWnd* tool, QWidget* disabled)
    : CDeviceDlgBase(lkdlg::HostParams, QStringLiteral("Host Communication Parameters:"), tool, disabled)
{
    auto* layout = new QGridLayout(this);
    const char* labels[] = {"&Transfer delay:", "&Vortell delay:", "&Script send delay:"};
    const int editIds[] = {lkctl::XferDelay, lkctl::VortellDelay, lkctl::ScriptSendDelay};
    const int scrollIds[] = {lkctl::XferScroll, lkctl::VortellScroll, lkctl::ScriptSendScroll};
    for (std::size_t n = 0; n < 3; ++n) {
        auto* label = new QLabel(QString::fromLatin1(labels[n]), this);
        edits_[n] = named(new QLineEdit(this), editIds[n]);
        edits_[n]->setMaxLength(80);
        label->setBuddy(edits_[n]);
        scrolls_[n] = named(new QScrollBar(Qt::Horizontal, this), scrollIds[n]);
        scrolls_[n]->setRange(kMinimum, kMaximum);
        scrolls_[n]->setSingleStep(1);
        scrolls_[n]->setPageStep(1);
        scrolls_[n]->setMinimumWidth(160);
        const int row = static_cast<int>(n);
        layout->addWidget(label, row, 0);
        layout->addWidget(edits_[n], row, 1);
        layout->addWidget(scrolls_[n], row, 2);
        connect(edits_[n], &QLineEdit::textEdited, this, [this, n] { edited(n); });
        // The bar writes its number into the edit. There is no loop back, because setText does not
        // emit textEdited.
        connect(scrolls_[n], &QScrollBar::valueChanged, this,
                [this, n](int position) { edits_[n]->setText(QString::number(position)); });
    }
    addButtons();
}

void CHostParamsDlg::fill()
{
    const std::size_t profileSlots[] = {link::kXferDelay, link::kVortellDelay, link::kScriptSendDelay};
    for (std::size_t n = 0; n < 3; ++n) {
        const QString value = QString::fromStdString(profile().value(profileSlots[n]));
        bool number = false;
        const int position = value.toInt(&number);
        const QSignalBlocker blocker(scrolls_[n]);
        // A text that is no number puts the bar at its minimum, and the bar clamps a number
        // outside its range. The edit shows the profile's text unaltered in both cases.
        scrolls_[n]->setValue(number ? position : kMinimum);
        edits_[n]->setText(value);
    }
}

void CHostParamsDlg::edited(std::size_t n)
{
    QLineEdit* edit = edits_[n];
    const QString typed = edit->text();
    // Without the blocker the moving bar would write its plain number over what is being typed,
    // dropping a leading zero for instance.
    const QSignalBlocker blocker(scrolls_[n]);
    if (typed.isEmpty()) {
        scrolls_[n]->setValue(kMinimum);
        return;
    }
    bool digits = true;
    for (const QChar c : typed)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits) {
        edit->backspace();
        return;
    }
    const long long value = typed.toLongLong();
    // The length test also catches overflow: a 25-digit text makes toLongLong answer 0. Nine
    // digits reach at most 999999999, which fits the int passed to the bar.
    if (typed.size() > 9 || value < kMinimum || value > kMaximum) {
        zolva::ui::messageBox(QStringLiteral("Value in this field must be\n%1 through %2").arg(kMinimum).arg(kMaximum),
                              zolva::ui::MB_OK | zolva::ui::MB_ICONINFORMATION);
        edit->backspace();
        return;
    }
    scrolls_[n]->setValue(static_cast<int>(value));
}

bool CHostParamsDlg::take()
{
    const std::size_t profileSlots[] = {link::kXferDelay, link::kVortellDelay, link::kScriptSendDelay};
    bool changed = false;
    // takeText stands to the left of the || so that it runs for each field; the other way round,
    // the first change would keep the later fields from being stored.
    for (std::size_t n = 0; n < 3; ++n)
        changed = takeText(profileSlots[n], edits_[n]->text()) || changed;
    return changed;
}

// ---- CSerialDlg

CSerialDlg::CSerialDlg(CLinkToolWnd* tool, QWidget* disabled)
    : CDeviceDlgBase(lkdlg::Serial, QStringLiteral("Serial Device Settings:"), tool, disabled)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    const char* titles[] = {"&Baud", "&Data Bits", "S&top Bits", "&Parity"};
    // A radio button's ID is its group's first ID plus its place in the list, so the third baud
    // rate has FirstBaud + 2. The ID ranges must not overlap, and fill finds the buttons by the
    // same sum.
    const int firstIds[] = {lkctl::FirstBaud, lkctl::FirstDataBits, lkctl::FirstStopBits, lkctl::FirstParity};
    const std::span<const char* const> lists[] = {link::baudList(), link::dataBitsList(), link::stopBitsList(),
                                                  link::parityList()};
    for (std::size_t g = 0; g < 4; ++g) {
        auto* box = new QGroupBox(QString::fromLatin1(titles[g]), this);
        auto* column = new QVBoxLayout(box);
        groups_[g] = new QButtonGroup(this);
        for (std::size_t i = 0; i < lists[g].size(); ++i) {
            const int id = firstIds[g] + static_cast<int>(i);
            // The label is the list's own text, because take passes the checked button's text to
            // the profile as the value.
            auto* radio = named(new QRadioButton(text(lists[g][i]), box), id);
            groups_[g]->addButton(radio, id);
            column->addWidget(radio);
        }
        column->addStretch();
        top->addWidget(box);
    }
    layout->addLayout(top);
    auto* form = new QFormLayout;
    port_ = named(new QComboBox(this), lkctl::Port);
    form->addRow(QStringLiteral("P&ort:"), port_);
    modem_ = named(new QCheckBox(QStringLiteral("&Modem"), this), lkctl::Modem);
    form->addRow(modem_);
    const char* dialLabels[] = {"P&hone:", "Pre&fix:", "&Suffix:", "Han&gup:"};
    for (std::size_t n = 0; n < 4; ++n) {
        dial_[n] = named(new QLineEdit(this), lkctl::Phone + static_cast<int>(n));
        dial_[n]->setMaxLength(static_cast<int>(link::kMaxLineLength));
        dialLabels_[n] =
            named(new QLabel(QString::fromLatin1(dialLabels[n]), this), lkctl::PhoneLabel + static_cast<int>(n));
        dialLabels_[n]->setBuddy(dial_[n]);
        form->addRow(dialLabels_[n], dial_[n]);
    }
    disconnect_ = named(new QCheckBox(QStringLiteral("D&isconnect On Exit"), this), lkctl::Disconnect);
    echo_ = named(new QCheckBox(QStringLiteral("&Local Echo"), this), lkctl::LocalEcho);
    form->addRow(disconnect_);
    form->addRow(echo_);
    layout->addLayout(form);
    // clicked, unlike toggled, is not emitted by setChecked, so fill can set the box without
    // running modemClicked.
    connect(modem_, &QCheckBox::clicked, this, &CSerialDlg::modemClicked);
    addButtons();
}

void CSerialDlg::enableDial(bool on)
{
    for (std::size_t n = 0; n < 4; ++n) {
        dial_[n]->setEnabled(on);
        dialLabels_[n]->setEnabled(on);
    }
    disconnect_->setEnabled(on);
}

void CSerialDlg::fill()
{
    port_->clear();
    for (const char* port : link::portList())
        port_->addItem(text(port));
    port_->setCurrentIndex(static_cast<int>(profile().valueIndex(link::kPort)));
    const std::size_t profileSlots[] = {link::kBaud, link::kDataBits, link::kStopBits, link::kParity};
    const int firstIds[] = {lkctl::FirstBaud, lkctl::FirstDataBits, lkctl::FirstStopBits, lkctl::FirstParity};
    // If a group has no button for the index, none is checked here.
    for (std::size_t g = 0; g < 4; ++g)
        if (QAbstractButton* button =
                groups_[g]->button(firstIds[g] + static_cast<int>(profile().valueIndex(profileSlots[g]))))
            button->setChecked(true);
    const std::size_t dialSlots[] = {link::kNumber, link::kDialPrefix, link::kDialSuffix, link::kHangUp};
    // Whether a modem is used is worked out, not read from a slot of its own: one non-empty dial
    // text is enough to check the box.
    bool anyDial = false;
    for (std::size_t n = 0; n < 4; ++n) {
        dial_[n]->setText(QString::fromStdString(profile().value(dialSlots[n])));
        anyDial = anyDial || !dial_[n]->text().isEmpty();
    }
    // Only the exact text NO_DISCONNECT clears the box; another value, an empty one included,
    // shows it checked. Local echo works the same way with NO.
    disconnect_->setChecked(profile().value(link::kExitOption) != "NO_DISCONNECT");
    echo_->setChecked(profile().value(link::kEcho) != "NO");
    modem_->setChecked(anyDial);
    enableDial(anyDial);
}

// Switching off clears only the edits, not the profile, so switching on again before OK brings the
// stored texts back and drops what was typed meanwhile.
void CSerialDlg::modemClicked()
{
    const std::size_t dialSlots[] = {link::kNumber, link::kDialPrefix, link::kDialSuffix, link::kHangUp};
    const bool on = modem_->isChecked();
    for (std::size_t n = 0; n < 4; ++n)
        dial_[n]->setText(on ? QString::fromStdString(profile().value(dialSlots[n])) : QString());
    enableDial(on);
}

bool CSerialDlg::take()
{
    bool changed = takeListed(link::kPort, port_->currentText());
    const std::size_t profileSlots[] = {link::kBaud, link::kDataBits, link::kStopBits, link::kParity};
    for (std::size_t g = 0; g < 4; ++g)
        if (QAbstractButton* checked = groups_[g]->checkedButton())
            changed = takeListed(profileSlots[g], checked->text()) || changed;
    changed = takeListed(link::kEcho, echo_->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO")) || changed;
    const std::size_t dialSlots[] = {link::kNumber, link::kDialPrefix, link::kDialSuffix, link::kHangUp};
    // With the modem off, empty texts are stored in all four slots, which is how the next fill
    // knows to show it off.
    for (std::size_t n = 0; n < 4; ++n)
        changed = takeText(dialSlots[n], modem_->isChecked() ? dial_[n]->text() : QString()) || changed;
    changed = takeListed(link::kExitOption,
                         disconnect_->isChecked() ? QStringLiteral("DISCONNECT") : QStringLiteral("NO_DISCONNECT")) ||
              changed;
    return changed;
}

// ---- CTextDeviceDlg

CTextDeviceDlg::CTextDeviceDlg(unsigned templateId, const QString& caption, std::span<const Field> fields,
                               CLinkToolWnd* tool, QWidget* disabled)
    : CDeviceDlgBase(templateId, caption, tool, disabled),
      fields_(fields)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (std::size_t n = 0; n < fields_.size(); ++n) {
        edits_[n] = named(new QLineEdit(this), fields_[n].id);
        edits_[n]->setMaxLength(static_cast<int>(link::kMaxLineLength));
        edits_[n]->setMinimumWidth(220);
        // The form layout makes the edit the buddy of the label it creates, so the & shortcuts in
        // the field table work without further code.
        form->addRow(QString::fromLatin1(fields_[n].label), edits_[n]);
    }
    layout->addLayout(form);
    addButtons();
}

void CTextDeviceDlg::fill()
{
    for (std::size_t n = 0; n < fields_.size(); ++n)
        edits_[n]->setText(QString::fromStdString(profile().value(fields_[n].slot)));
}

bool CTextDeviceDlg::take()
{
    bool changed = false;
    for (std::size_t n = 0; n < fields_.size(); ++n)
        changed = takeText(fields_[n].slot, edits_[n]->text()) || changed;
    return changed;
}

// ---- CAdapterDlg

CAdapterDlg::CAdapterDlg(unsigned templateId, const QString& caption, std::span<const Field> fields, CLinkToolWnd* tool,
                         QWidget* disabled)
    : CDeviceDlgBase(templateId, caption, tool, disabled),
      fields_(fields)
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    for (std::size_t n = 0; n < fields_.size(); ++n) {
        auto* column = new QVBoxLayout;
        auto* label = new QLabel(QString::fromLatin1(fields_[n].label), this);
        lists_[n] = named(new QListWidget(this), fields_[n].id);
        lists_[n]->setFixedSize(120, 150);
        label->setBuddy(lists_[n]);
        column->addWidget(label);
        column->addWidget(lists_[n]);
        row->addLayout(column);
    }
    layout->addLayout(row);
    addButtons();
}

void CAdapterDlg::fill()
{
    for (std::size_t n = 0; n < fields_.size(); ++n) {
        lists_[n]->clear();
        for (const char* value : fields_[n].values)
            lists_[n]->addItem(text(value));
        // MatchFixedString compares whole texts without regard to case. A profile value that is
        // not listed selects the first entry, and take then passes that entry to the profile on
        // OK.
        const auto found =
            lists_[n]->findItems(QString::fromStdString(profile().value(fields_[n].slot)), Qt::MatchFixedString);
        lists_[n]->setCurrentItem(found.isEmpty() ? lists_[n]->item(0) : found.front());
    }
}

bool CAdapterDlg::take()
{
    bool changed = false;
    // An empty list has no current item, and its slot is then left as it is.
    for (std::size_t n = 0; n < fields_.size(); ++n)
        if (lists_[n]->currentItem() != nullptr)
            changed = takeListed(fields_[n].slot, lists_[n]->currentItem()->text()) || changed;
    return changed;
}

CDeviceDlgBase* MakeDeviceDialog(std::size_t deviceIndex, CLinkToolWnd* tool, QWidget* disabled)
{
    // Static, because the dialog goes on reading its fields in fill and take after this function
    // has returned.
    static const CAdapterDlg::Field ibmFields[] = {
        {lkctl::Ibm3278Address, "&Port Address:", link::kIbm3278Address, link::ibm3278AddressList()},
        {lkctl::RamSegment, "&RAM Segment:", link::kBoardSegment, link::ramSegmentList()}};
    static const CAdapterDlg::Field irmaFields[] = {
        {lkctl::IrmaAddress, "&Port Address:", link::kIrmaAddress, link::irmaAddressList()}};
    switch (deviceIndex) {
        case 0:
            return new CSerialDlg(tool, disabled);
        case 1:
            return new CTextDeviceDlg(lkdlg::Lat, QStringLiteral("LAT Device Settings:"), kLatFields, tool, disabled);
        case 2:
            return new CAdapterDlg(lkdlg::Ibm3278, QStringLiteral("IBM 3278/79 Emulation Adapter Settings:"), ibmFields,
                                   tool, disabled);
        case 3:
            return new CAdapterDlg(lkdlg::Irma, QStringLiteral("DCA IRMA Adapter Settings:"), irmaFields, tool,
                                   disabled);
        case 5:
            return new CTextDeviceDlg(lkdlg::TcpIp, QStringLiteral("TCP/IP Device Settings:"), kTcpFields, tool,
                                      disabled);
        default:
            return nullptr;
    }
}

}  // namespace zolva::deploy
