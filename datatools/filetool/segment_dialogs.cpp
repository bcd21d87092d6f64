// The existing-data dialog and Add a Segment.
#include "datatools/filetool/segment_dialogs.h"

#include "datatools/filetool/file_tool_beep.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolva::datatools {

// Builds and runs two modal dialogs whose widgets carry numeric control ids as object names. The
// first stores a choice value on each radio click, readable after the dialog closes. The second
// mirrors its name, type and parent widgets in members through change signals, and Ready enables
// Add and Done only while all three are filled. Both buttons lead to AddNamed, which checks the
// name against the parent list, extends that list and then tells the owner. OnInitDialog has to
// run first, as it fills the lists and sets the members to match.
CExistingDataDlg::CExistingDataDlg(QWidget* parent) : CHelpDialog(kExistingDataTemplate, parent)
{
    setWindowTitle(QStringLiteral("An existing data file has been found."));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Do you want to"), this);
    group->setObjectName(QStringLiteral("16968"));
    auto* groupLayout = new QVBoxLayout(group);
    struct Choice {
        int id;
        const char* text;
        std::int16_t value;
    };
    const std::array<Choice, 3> choices{{
        {101, "Minimize changes so that the file need not be rebuilt.", changemode::MinimalChanges},
        {102, "Restrict File Tool to changes Rebuild will allow.", changemode::RebuildChanges},
        {103, "Allow all changes.", changemode::AllChanges},
    }};
    for (std::size_t i = 0; i < choices.size(); ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(choices[i].text), group);
        radio->setObjectName(QString::number(choices[i].id));
        groupLayout->addWidget(radio);
        // The value is copied into the lambda, because choices is a local array that is gone when
        // a click arrives. Checking a button from code does not emit clicked, so choice_ keeps its
        // initial MinimalChanges until the user clicks, which agrees with the button checked
        // below.
        const std::int16_t value = choices[i].value;
        connect(radio, &QRadioButton::clicked, this, [this, value] { choice_ = value; });
        radios_[i] = radio;
    }
    radios_[0]->setChecked(true);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(ui::IDOK));
    ok->setDefault(true);
    QPushButton* exit = buttons->addButton(QStringLiteral("Exit"), QDialogButtonBox::RejectRole);
    exit->setObjectName(QString::number(ui::IDCANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &CExistingDataDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CExistingDataDlg::reject);
    layout->addWidget(buttons);
}

int CExistingDataDlg::DoModal()
{
    return CHelpDialog::DoModal() == ui::IDOK ? 1 : 2;
}

QRadioButton* CExistingDataDlg::choiceRadio(int id) const
{
    // Ids 101 to 103 map to indexes 0 to 2, so 102 gives radios_[1]; another id gives null.
    return id >= 101 && id <= 103 ? radios_[static_cast<std::size_t>(id - 101)] : nullptr;
}

CSegmentOwner::~CSegmentOwner() = default;

// The owner is kept as a plain pointer and called while the dialog runs, so it must outlive it. A
// null owner is accepted: the parent list then starts empty and nothing is handed over. The parent
// name, cut to 8 characters, is only a wish until OnInitDialog looks it up.
CAddSegmentDlg::CAddSegmentDlg(CSegmentOwner* owner, const QString& parentName, QWidget* parent)
    : CHelpDialog(kAddSegmentTemplate, parent),
      owner_(owner),
      parent_(parentName.left(8))
{
    setWindowTitle(QStringLiteral("Add a Segment"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("101"));
    types_ = new QComboBox(this);
    types_->setObjectName(QStringLiteral("102"));
    parents_ = new QComboBox(this);
    parents_->setObjectName(QStringLiteral("103"));
    auto* nameLabel = new QLabel(QStringLiteral("&Name"), this);
    nameLabel->setBuddy(name_);
    auto* typeLabel = new QLabel(QStringLiteral("&Type"), this);
    typeLabel->setBuddy(types_);
    auto* parentLabel = new QLabel(QStringLiteral("&Parent"), this);
    parentLabel->setBuddy(parents_);
    form->addRow(nameLabel, name_);
    form->addRow(typeLabel, types_);
    form->addRow(parentLabel, parents_);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("&Add"), this);
    add_->setObjectName(QStringLiteral("104"));
    // With auto-default on, this button would become the default one when it gets the focus; off,
    // Enter keeps meaning Done.
    add_->setAutoDefault(false);
    done_ = new QPushButton(QStringLiteral("&Done"), this);
    done_->setObjectName(QString::number(ui::IDOK));
    done_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(ui::IDCANCEL));
    cancel->setAutoDefault(false);
    row->addWidget(add_);
    row->addWidget(done_);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        name_text_ = typed.left(8);
        Ready();
    });
    connect(types_, &QComboBox::currentIndexChanged, this, [this](int index) {
        type_ = index;
        Ready();
    });
    connect(parents_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means no parent is selected; the empty name then makes Ready disable both
        // buttons.
        parent_ = index >= 0 ? parents_->itemText(index).left(8) : QString();
        Ready();
    });
    connect(add_, &QPushButton::clicked, this, [this] { AddNamed(); });
    connect(done_, &QPushButton::clicked, this, [this] { OnDone(); });
    connect(cancel, &QPushButton::clicked, this, &CAddSegmentDlg::reject);
}

int CAddSegmentDlg::DoModal()
{
    return CHelpDialog::DoModal() == ui::IDOK ? 1 : 2;
}

bool CAddSegmentDlg::OnInitDialog()
{
    name_->setMaxLength(8);
    {
        // Adding items to an empty combo box makes the first one current, which would run the
        // change handlers with half-filled lists. The signals stay blocked until both selections
        // are settled.
        const QSignalBlocker blockTypes(types_);
        const QSignalBlocker blockParents(parents_);
        for (std::string_view text : kSegmentTypeTexts)
            types_->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        types_->setCurrentIndex(-1);
        QStringList names = owner_ != nullptr ? owner_->SegmentNames() : QStringList();
        names.sort(Qt::CaseInsensitive);
        parents_->addItems(names);
        // The match ignores case, and a name that is not found gives -1, which leaves no parent
        // selected.
        parents_->setCurrentIndex(parents_->findText(parent_, Qt::MatchFixedString));
    }
    // The blocked handlers did not set these members, so they are set here. The parent takes the
    // list's spelling: asked for "emp" with "EMP" listed, parent_ becomes "EMP".
    type_ = -1;
    parent_ = parents_->currentIndex() >= 0 ? parents_->currentText().left(8) : QString();
    Ready();
    name_->setFocus();
    return false;
}

void CAddSegmentDlg::Ready()
{
    const QString blanks(8, u' ');
    // The strings are compared by character code. An empty text or one of up to eight blanks is
    // not greater than eight blanks, while "A" is, so blank names count as missing.
    const bool ready = name_text_ > blanks && parent_ > blanks && type_ != -1;
    add_->setEnabled(ready);
    done_->setEnabled(ready);
}

bool CAddSegmentDlg::AddNamed()
{
    // Segment names are unique: an equal name (case aside) is refused, a longer one that merely
    // begins with it is not.
    const QString name = name_text_;
    // The parent list doubles as the list of names in use, including those added in this session.
    // The type test also guards the table index below.
    if (type_ < 0 || parents_->findText(name, Qt::MatchFixedString) >= 0) {
        FileToolBeep();
        return false;
    }
    // Listing the new name lets the next segment choose it as its parent and makes a second use of
    // it a duplicate.
    parents_->addItem(name);
    const std::string_view type = kSegmentTypeTexts[static_cast<std::size_t>(type_)];
    if (owner_ != nullptr)
        owner_->AddSegment(name, QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())), parent_);
    added_ = name;
    return true;
}

void CAddSegmentDlg::OnDone()
{
    // After Add, the name still in the field equals added_. Without that comparison Done would
    // offer it again and AddNamed would refuse it as its own duplicate.
    if (!done_->isEnabled())
        return;
    // The segment just added closes the dialog; another name is added first, and a refused one
    // keeps the dialog open.
    if (name_text_ == added_ || AddNamed())
        accept();
}

}  // namespace zolva::datatools
