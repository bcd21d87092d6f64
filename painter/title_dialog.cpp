// The column Title dialog.
#include "painter/title_dialog.h"

#include "editor/edit_pane.h"
#include "painter/column_items.h"
#include "painter/item_choosers.h"
#include "platform/ui/message_box.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolva::painter {

// Edits a column title's text, font and colour with two records: current_ is what the dialog works
// on, and baseline_ is the state at opening or after the last Apply, so a difference between them
// is what counts as a change. Apply and OK read the pane into current_ before they compare; Cancel
// hands baseline_ back. The owner, which may be null, receives 0 from Apply, 1 from OK with a
// change, and 2 from OK without one or from Cancel. The pane has to exist before the constructor
// shows the record in it.
CColumnTitleDlg::CColumnTitleDlg(const QString& text, const LOGFONT& font, COLORREF textColor,
                                 CTitleEditorClient* owner, QWidget* parent)
    : QDialog(parent),
      owner_(owner)
{
    setWindowTitle(QStringLiteral("Title"));
    setObjectName(QStringLiteral("TitleDialog"));
    current_ = {text, font, textColor};
    baseline_ = current_;
    pane_ = new editor::TWpEditPane(this, QRect(0, 0, 366, 184));
    pane_->SetLeftMargin(0);
    pane_->setMinimumSize(366, 184);
    auto* buttons = new QHBoxLayout();
    auto makeButton = [&](const char* label, int id) {
        auto* b = new QPushButton(QString::fromLatin1(label), this);
        b->setProperty("controlId", id);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    apply_ = makeButton("Apply", kApply);
    ok_ = makeButton("OK", 1);
    cancel_ = makeButton("Cancel", 2);
    fonts_ = makeButton("Fonts", kFonts);
    help_ = makeButton("Help", kHelp);
    ok_->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, &CColumnTitleDlg::OnApply);
    connect(ok_, &QPushButton::clicked, this, &CColumnTitleDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &CColumnTitleDlg::OnCancel);
    connect(fonts_, &QPushButton::clicked, this, &CColumnTitleDlg::OnFonts);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pane_);
    layout->addLayout(buttons);
    ShowRecordInPane();
    pane_->SetText(current_.text, true);
    pane_->setFocus();
}

CColumnTitleDlg::~CColumnTitleDlg() = default;

QPushButton* CColumnTitleDlg::button(int id) const
{
    // The controlId property set by makeButton is the key, so 1 finds OK and 2 finds Cancel; an id
    // that no button carries gives null.
    for (QPushButton* b : {apply_, ok_, cancel_, fonts_, help_}) {
        if (b->property("controlId").toInt() == id)
            return b;
    }
    return nullptr;
}

void CColumnTitleDlg::ShowRecordInPane()
{
    LOGFONT screen = current_.font;
    // Only this copy is converted to screen height. current_ keeps the printer height, so showing
    // the record again does not scale it twice.
    screen.height = static_cast<std::int16_t>(dc_.PrinterToScreenY(current_.font.height));
    pane_->SetFont(CPrinterDC::CreateFont(screen), 0, 0);
    pane_->SetTextColor(ToQColor(current_.color));
}

int CColumnTitleDlg::ReadPaneText(QString& out) const
{
    pane_->GetText(out);
    return pane_->GetLineCount();
}

bool CColumnTitleDlg::RefuseTooManyLines(int lines)
{
    if (lines <= kMaxLines)
        return false;
    ui::messageBox(QStringLiteral("A maximum of 5 lines for column title is allowed"), ui::MB_OK);
    return true;
}

void CColumnTitleDlg::OnOK()
{
    QString text;
    // A refusal returns before current_ is touched, and the dialog stays open.
    if (RefuseTooManyLines(ReadPaneText(text)))
        return;
    current_.text = text;
    const bool changed = !(current_ == baseline_);
    if (changed)
        baseline_ = current_;
    if (owner_ != nullptr)
        owner_->OnTitleEdited(changed ? 1 : 2, current_.text, current_.font, current_.color);
    done(QDialog::Accepted);
}

void CColumnTitleDlg::OnCancel()
{
    if (owner_ != nullptr)
        owner_->OnTitleEdited(2, baseline_.text, baseline_.font, baseline_.color);
    done(QDialog::Rejected);
}

void CColumnTitleDlg::OnApply()
{
    QString text;
    if (RefuseTooManyLines(ReadPaneText(text)))
        return;
    current_.text = text;
    // A second Apply without an edit in between does not call the owner. OK after an Apply
    // likewise finds no change and sends 2.
    if (current_ == baseline_)
        return;
    if (owner_ != nullptr)
        owner_->OnTitleEdited(0, current_.text, current_.font, current_.color);
    baseline_ = current_;
}

void CColumnTitleDlg::OnFonts()
{
    LOGFONT font = current_.font;
    COLORREF color = current_.color;
    const bool accepted = ChooseItemFont(font, color, nullptr, this);
    // Comes before the test so that the focus returns to the Fonts button after a cancelled choice
    // too.
    fonts_->setFocus();
    if (!accepted)
        return;
    // The choice goes into the record only; the owner hears of it at the next Apply or OK.
    current_.font = font;
    current_.color = color;
    if (!(current_ == baseline_))
        ShowRecordInPane();
}

void CColumnTitleItem::EditTitle()
{
    // The item passes itself as owner, so edits arrive through OnTitleEdited while exec runs and
    // nothing is read back afterwards.
    CColumnTitleDlg dialog(lines_, font_, textColor_, this);
    dialog.exec();
}

}  // namespace zolva::painter
