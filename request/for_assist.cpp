// The FOR row painter's window with its entry lines, and the dialogs that edit one row.
#include "request/for_assist.h"

#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "request/define_dlg.h"
#include "request/for_painter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zolva::request {

namespace {

// These values index the parallel arrays in showLine and select the branch in closeLine, so the
// order here and the order of those arrays must stay the same.
enum Line { kRecapLine = 0, kTagLine = 1, kDataLine = 2 };

// These keys steer the grid even while an entry line has the focus. Press and release handlers
// both ask this function, so the grid gets the two halves of a keystroke as a pair.
bool isForwardedKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The text with blanks only taken as empty.
QString unlessBlank(const QString& text)
{
    // Trimming serves the test alone: a text with other characters comes back with its outer
    // blanks intact.
    return text.trimmed().isEmpty() ? QString() : text;
}

// Splits a list line at its first " TO " after the first character.
void splitLine(const QString& line, QString& value, QString& bound)
{
    // "A TO B" has the separator at 1, so the value is left(1) = "A" and the bound is mid(5) =
    // "B". With "A TO B TO C" the bound is "B TO C". A separator at 0 would leave an empty value,
    // so such a line is kept whole as the value, just like a line without a separator.
    const qsizetype to = line.indexOf(QStringLiteral(" TO "));
    if (to > 0) {
        value = line.left(to);
        bound = line.mid(to + 4);
    } else {
        value = line;
        bound.clear();
    }
}

// The top strip of the small row dialogs: the " =" button (OK) at its left and the title.
QPushButton* addTopStrip(QDialog& dialog, QVBoxLayout& layout, const QString& title)
{
    // The button is wired to QDialog::accept here. A dialog that has to store its input before
    // closing must disconnect that and connect its own handler, which is why the button is
    // returned.
    auto* strip = new QFrame(&dialog);
    strip->setFrameShape(QFrame::Panel);
    strip->setFrameShadow(QFrame::Raised);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(1, 1, 1, 1);
    auto* ok = new QPushButton(QStringLiteral(" ="), strip);
    ok->setObjectName(QStringLiteral("1"));
    ok->setFixedWidth(ok->fontMetrics().horizontalAdvance(QStringLiteral(" = ")) + 8);
    auto* label = new QLabel(title, strip);
    row->addWidget(ok);
    row->addWidget(label, 1);
    layout.addWidget(strip);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    return ok;
}

// Without the window frame there is no system caption or border, so the style sheet draws a thin
// edge and the top strip stands in for the title.
void makeBorderedPopup(QDialog& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setStyleSheet(QStringLiteral("QDialog { border: 1px solid palette(shadow); }"));
}

}  // namespace

// --- entry lines ---------------------------------------------------------------------

CForAssistEdit::CForAssistEdit(CForAssistWnd& window, QWidget* parent) : QLineEdit(parent), window_(window) {}

bool CForAssistEdit::event(QEvent* event)
{
    // Tab would move the focus before the key reaches the edit: it goes to the grid instead.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            window_.controller().ForwardKeyDown(key->key(), key->modifiers());
            return true;
        }
    }
    // The release is taken here as well, so that the grid sees the end of a Tab press that it was
    // given above.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            window_.controller().ForwardKeyUp(key->key(), key->modifiers());
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CForAssistEdit::keyPressEvent(QKeyEvent* event)
{
    // Tab and Backtab are already consumed in event(), so in practice this catches Up and Down,
    // which would otherwise be handled by the edit.
    if (isForwardedKey(event->key())) {
        window_.controller().ForwardKeyDown(event->key(), event->modifiers());
        return;
    }
    // A key combination that yields a tab character must not put it into the text.
    if (event->text() == QStringLiteral("\t"))
        return;
    // The Recap line takes expressions in upper case, as the request is written.
    if (this == window_.recapEdit() && !event->text().isEmpty() && event->text() != event->text().toUpper()) {
        // insert() replaces a selection and emits textChanged just as typing does, so the
        // controller receives the upper-case text. Digits, signs and control characters such as
        // Backspace equal their own upper case and go on to the base class.
        insert(event->text().toUpper());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CForAssistEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (isForwardedKey(event->key())) {
        window_.controller().ForwardKeyUp(event->key(), event->modifiers());
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CForAssistEdit::focusOutEvent(QFocusEvent* event)
{
    // The base class finishes its own focus handling first, because LineLostFocus may clear and
    // disable this edit.
    QLineEdit::focusOutEvent(event);
    // A line stays open while another window (a dialog, a box) is in front for a moment; it
    // closes when the keyboard input moves elsewhere in the program's windows.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Qt has already recorded the new focus widget when this event arrives, so focusWidget() names
    // where the focus went; it is null when no widget of the program has it.
    window_.LineLostFocus(this, QApplication::focusWidget());
}

// --- the window ----------------------------------------------------------------------

CForAssistWnd::CForAssistWnd(CForRowController& controller, QWidget* owner, const QString& fieldName)
    : QWidget(owner, Qt::Window),
      controller_(controller)
{
    setObjectName(QStringLiteral("CForAssistWnd"));
    setWindowTitle(QStringLiteral("FOR: ") + fieldName);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(palette);
    setAutoFillBackground(true);
    move(50, 50);
    resize(400, 300);
    // The three lines share the same rectangles and take turns in one strip. At width 400 the edit
    // is 250 wide and the button starts at 310; resizeEvent uses the same offsets of 150 and 90,
    // so a change here has to be made there too.
    const int w = 400;
    const QRect labelRect(5, 7, 45, 17);
    const QRect editRect(50, 5, w - 150, 20);
    const QRect buttonRect(w - 90, 5, 60, 20);
    // The edit and label are passed as references to pointers so that the lambda fills the members
    // themselves. Each line starts disabled and is enabled by showLine when it gets a target.
    auto makeLine = [&](const QString& text, int editId, CForAssistEdit*& edit, QLabel*& label) {
        label = new QLabel(text, this);
        label->setGeometry(labelRect);
        edit = new CForAssistEdit(*this, this);
        edit->setObjectName(QString::number(editId));
        edit->setGeometry(editRect);
        edit->setEnabled(false);
        label->setEnabled(false);
    };
    makeLine(QStringLiteral("Recap"), kRecapEdit, recapEdit_, recapLabel_);
    makeLine(QStringLiteral("Tag"), kTagEdit, tagEdit_, tagLabel_);
    makeLine(QStringLiteral("Data"), kDataEdit, dataEdit_, dataLabel_);
    recapAssist_ = new QPushButton(QStringLiteral("Assist"), this);
    recapAssist_->setObjectName(QString::number(kRecapAssist));
    recapAssist_->setGeometry(buttonRect);
    tagAssist_ = new QPushButton(QStringLiteral("Assist"), this);
    tagAssist_->setObjectName(QString::number(kTagAssist));
    tagAssist_->setGeometry(buttonRect);
    recapAssist_->setEnabled(false);
    tagAssist_->setEnabled(false);
    // An explicit hide keeps these children hidden when the window itself is shown; otherwise they
    // would appear on top of the Recap line.
    tagLabel_->hide();
    tagEdit_->hide();
    tagAssist_->hide();
    dataLabel_->hide();
    dataEdit_->hide();
    // Recap is reported to the controller at each change of the text, while Tag and Data are
    // handed over when their line closes. quiet_ separates the user's edits from texts that the
    // window sets or clears itself.
    connect(recapEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!quiet_)
            controller_.SetRecapExpression(text);
    });
    connect(tagAssist_, &QPushButton::clicked, this, &CForAssistWnd::tagAssistClicked);
    connect(recapAssist_, &QPushButton::clicked, this, &CForAssistWnd::recapAssistClicked);
}

CForAssistWnd::~CForAssistWnd()
{
    // The lines must not report into the editor while they go.
    quiet_ = true;
    for (CForAssistEdit* edit : {recapEdit_, tagEdit_, dataEdit_})
        edit->blockSignals(true);
    recapTarget_ = nullptr;
    tagTarget_ = nullptr;
    dataTarget_ = nullptr;
    // With this set, LineLostFocus returns at once and changeEvent stops notifying, so focus and
    // activation changes during destruction do not reach the controller.
    closing_ = true;
    // The edits go first, while the window can still answer their focus changes.
    delete recapEdit_;
    delete tagEdit_;
    delete dataEdit_;
}

// Swaps the requested line into the shared strip and enables it. The arrays run parallel to the
// Line values; Data has no Assist button, hence the null entry that each use has to check.
void CForAssistWnd::showLine(int which)
{
    QLabel* labels[3] = {recapLabel_, tagLabel_, dataLabel_};
    CForAssistEdit* edits[3] = {recapEdit_, tagEdit_, dataEdit_};
    QPushButton* buttons[3] = {recapAssist_, tagAssist_, nullptr};
    // The swap is needed just when another line occupies the strip. A closed line stays visible
    // but disabled, so reopening the same line skips this block and needs the enabling below.
    if (edits[which]->isHidden()) {
        for (int other = 0; other < 3; ++other) {
            if (other == which)
                continue;
            labels[other]->hide();
            edits[other]->hide();
            if (buttons[other] != nullptr)
                buttons[other]->hide();
        }
        labels[which]->show();
        edits[which]->show();
        if (buttons[which] != nullptr)
            buttons[which]->show();
    }
    edits[which]->setEnabled(true);
    labels[which]->setEnabled(true);
    if (buttons[which] != nullptr)
        buttons[which]->setEnabled(true);
}

// Opens the Recap line on a field that stays the caller's. The window keeps its address until
// closeLine resets it, so the field must live at least that long.
void CForAssistWnd::ShowRecapLine(CDefineField& field)
{
    showLine(kRecapLine);
    recapTarget_ = &field;
    // Loading the text would otherwise fire textChanged and send the field's own expression back
    // to the controller as if the user had typed it.
    quiet_ = true;
    recapEdit_->setText(field.GetExpression());
    quiet_ = false;
    // The focus is set once the current event has been handled. The edit is the timer's context
    // object, so Qt drops the call if the edit is deleted first.
    QTimer::singleShot(0, recapEdit_, [edit = recapEdit_] { edit->setFocus(Qt::OtherFocusReason); });
}

void CForAssistWnd::ShowTagLine(CForRowValueList& values)
{
    showLine(kTagLine);
    // The list is held by address for tagAssistClicked, which edits it in place; it must not be
    // destroyed while the line is open.
    tagTarget_ = &values;
    tagEdit_->setText(TagLineText(values));
    // closeLine leaves quiet_ set, so opening a line has to clear it again.
    quiet_ = false;
    QTimer::singleShot(0, tagEdit_, [edit = tagEdit_] { edit->setFocus(Qt::OtherFocusReason); });
}

void CForAssistWnd::ShowDataLine(double& number)
{
    showLine(kDataLine);
    dataTarget_ = &number;
    // The %g format drops trailing zeros, so 12.50 appears as 12.5 and 2.0 as 2.
    dataEdit_->setText(QString::asprintf("%g", number));
    quiet_ = false;
    QTimer::singleShot(0, dataEdit_, [edit = dataEdit_] { edit->setFocus(Qt::OtherFocusReason); });
}

// Joins the values with OR and puts TO between a value and its bound. A value A with bound B
// followed by a value C gives A TO B OR C, each part as QuoteForValue returns it. An empty list
// gives an empty text.
QString CForAssistWnd::TagLineText(const CForRowValueList& values)
{
    QString text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += QuoteForValue(values[i]->value);
        if (ForTextAboveBlank(values[i]->bound))
            text += QStringLiteral(" TO ") + QuoteForValue(values[i]->bound);
        if (i + 1 < values.size())
            text += QStringLiteral(" OR ");
    }
    return text;
}

// Receives the answer of the dialog opened by recapAssistClicked. Any status other than Accepted
// leaves the line as it was.
void CForAssistWnd::Done(int status, CDefineSet* set)
{
    if (status != exprstatus::Accepted || set == nullptr || set->GetFieldList() == nullptr)
        return;
    // Field 0 is the copy that recapAssistClicked put into the set. Writing its expression into
    // the edit fires textChanged, and that is how the accepted expression reaches the controller
    // while the line is open.
    if (const CDefineField* field = set->GetFieldList()->GetField(0))
        recapEdit_->setText(field->GetExpression());
}

void CForAssistWnd::recapAssistClicked()
{
    if (recapTarget_ == nullptr)
        return;
    // The dialog works on a copy of the field, so abandoning it leaves the row's own field
    // unchanged. The set and the labels are locals passed by address and are valid for the DoModal
    // call.
    CDefineSet set;
    set.SetMode(6);
    auto* list = new CDefineFieldList;
    list->AddTail(new CDefineField(*recapTarget_));
    set.SetFieldList(list);
    QStringList labels;
    controller_.GetRowLabels(labels);
    // The dialog answers through Done and releases itself.
    auto* dialog = new CDefineDlg(this, &set, nullptr, &labels, this, 0, 0, 0, 0);
    dialog->DoModal();
    recapEdit_->setFocus(Qt::OtherFocusReason);
}

// Empties and disables one line and drops its target, but leaves it visible. The Recap text has
// already been reported while it was typed; Tag and Data are delivered from here.
void CForAssistWnd::closeLine(int which)
{
    // Without this, clear() on the Recap edit would report an empty expression and wipe the one
    // just entered.
    quiet_ = true;
    if (which == kRecapLine) {
        recapEdit_->clear();
        recapEdit_->setEnabled(false);
        recapLabel_->setEnabled(false);
        recapAssist_->setEnabled(false);
        recapTarget_ = nullptr;
    } else if (which == kTagLine) {
        // The text is saved before clear() removes it, and the line is fully closed before the
        // controller is called, so the controller finds no open Tag line if it comes back into
        // this window.
        const QString text = tagEdit_->text();
        tagEdit_->clear();
        tagEdit_->setEnabled(false);
        tagLabel_->setEnabled(false);
        tagAssist_->setEnabled(false);
        tagTarget_ = nullptr;
        controller_.SetTagText(text);
    } else {
        // The same order as for Tag: save the text, close the line, then hand over the value.
        const QString text = dataEdit_->text();
        dataEdit_->clear();
        dataEdit_->setEnabled(false);
        dataLabel_->setEnabled(false);
        dataTarget_ = nullptr;
        controller_.SetDataValue(text);
    }
}

// Closes a line when the focus really leaves it. A disabled edit is already closed, and disabling
// a focused edit moves the focus too, so the isEnabled test prevents a second close.
void CForAssistWnd::LineLostFocus(CForAssistEdit* edit, QWidget* to)
{
    if (closing_ || to == edit || !edit->isEnabled())
        return;
    if (edit == recapEdit_) {
        // Clicking Assist moves the focus to the button before the click arrives. Closing the line
        // then would reset the target, and the click handler would return without opening the
        // dialog. The Tag line makes the same exception for its own button.
        if (to != recapAssist_)
            closeLine(kRecapLine);
    } else if (edit == tagEdit_) {
        if (to != tagAssist_)
            closeLine(kTagLine);
    } else if (edit == dataEdit_) {
        closeLine(kDataLine);
    }
}

void CForAssistWnd::tagAssistClicked()
{
    if (tagTarget_ == nullptr)
        return;
    CForRowValueList& values = *tagTarget_;
    // The values typed into the line so far go into the dialog first.
    controller_.SetTagText(tagEdit_->text());
    CForTagDlg dialog(grid_, values);
    dialog.DoModal();
    // The line is rebuilt from the list whether the dialog was confirmed or not, so it shows what
    // is stored rather than what was typed.
    tagEdit_->setText(TagLineText(values));
    if (grid_ != nullptr && grid_->gridWindow() != nullptr)
        grid_->gridWindow()->update();
    tagEdit_->setFocus(Qt::OtherFocusReason);
}

void CForAssistWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before there is a grid, as with the one in the constructor. A minimized
    // window is skipped so that its size does not squeeze the layout.
    if (grid_ == nullptr || isMinimized())
        return;
    const int cx = width();
    const int cy = height();
    for (CForAssistEdit* edit : {recapEdit_, tagEdit_, dataEdit_})
        edit->resize(std::max(0, cx - 150), 20);
    recapAssist_->move(cx - 90, 5);
    tagAssist_->move(cx - 90, 5);
    // The top 40 pixels belong to the entry strip: a window 300 high leaves 260 for the grid.
    // max() keeps the size from going negative in a very small window.
    grid_->resize(cx, std::max(0, cy - 40));
}

// Closing just hides the window. Ignoring the event stops Qt from going on with the close, so the
// object and its contents remain and can be shown again.
void CForAssistWnd::closeEvent(QCloseEvent* event)
{
    hide();
    event->ignore();
}

void CForAssistWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange arrives both when the window gains and when it loses activation; the
    // isActiveWindow test picks the loss, when the user turns to another window.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !closing_)
        controller_.NotifyRowsChanged();
}

// --- the Tag dialog ------------------------------------------------------------------

CForTagDlg::CForTagDlg(QWidget* parent, CForRowValueList& values) : CHelpDialog(10996, parent), values_(values)
{
    // The dialog edits plain list lines of the form "value TO bound" and leaves values_ alone
    // until ok() turns the lines back into values.
    makeBorderedPopup(*this);
    auto* layout = new QVBoxLayout(this);
    ok_ = addTopStrip(*this, *layout, QStringLiteral("Tag"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("101"));
    // Sorting applies to each insertion, so lines do not stay in the order they were added and
    // ok() stores the values in sorted order.
    list_->setSortingEnabled(true);
    layout->addWidget(list_);
    auto* tagLabel = new QLabel(QStringLiteral("Ta&g"), this);
    tagEdit_ = new QLineEdit(this);
    tagEdit_->setObjectName(QStringLiteral("102"));
    tagLabel->setBuddy(tagEdit_);
    auto* toLabel = new QLabel(QStringLiteral("&To (optional)"), this);
    toEdit_ = new QLineEdit(this);
    toEdit_->setObjectName(QStringLiteral("103"));
    toLabel->setBuddy(toEdit_);
    layout->addWidget(tagLabel);
    layout->addWidget(tagEdit_);
    layout->addWidget(toLabel);
    layout->addWidget(toEdit_);
    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("&Add"), this);
    add_->setObjectName(QStringLiteral("104"));
    delete_ = new QPushButton(QStringLiteral("&Delete"), this);
    delete_->setObjectName(QStringLiteral("105"));
    // Qt makes push buttons in a dialog auto-default. Switching that off keeps Enter in one of the
    // edits from pressing a button.
    for (QPushButton* b : {ok_, add_, delete_})
        b->setAutoDefault(false);
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    layout->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this, &CForTagDlg::addLine);
    connect(delete_, &QPushButton::clicked, this, &CForTagDlg::deleteLine);
    connect(list_, &QListWidget::currentRowChanged, this, &CForTagDlg::selectionChanged);
    connect(tagEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(text.left(4).compare(QString(5, QLatin1Char(' '))) > 0); });
    // If accept stayed connected it would run before ok() and close the dialog before the list was
    // stored.
    disconnect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok_, &QPushButton::clicked, this, &CForTagDlg::ok);
    tagEdit_->installEventFilter(this);
    list_->installEventFilter(this);
}

bool CForTagDlg::OnInitDialog()
{
    add_->setEnabled(false);
    delete_->setEnabled(false);
    // The lines have the same form as those built by addLine, so splitLine can take both apart
    // again.
    for (const auto& value : values_)
        list_->addItem(value->bound.isEmpty() ? value->value : value->value + QStringLiteral(" TO ") + value->bound);
    return CHelpDialog::OnInitDialog();
}

bool CForTagDlg::eventFilter(QObject* watched, QEvent* event)
{
    // QLineEdit may select its whole text when it gets the focus. That happens after this filter,
    // so the deselection waits for the next turn of the event loop.
    if (watched == tagEdit_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, tagEdit_, [edit = tagEdit_] { edit->deselect(); });
    if (watched == list_ && event->type() == QEvent::FocusIn)
        delete_->setEnabled(list_->count() > 0);
    // Delete is available while the list has the focus. When the focus passes to Delete itself the
    // button must stay enabled, or the click that moved the focus would have no effect.
    if (watched == list_ && event->type() == QEvent::FocusOut && QApplication::focusWidget() != delete_)
        delete_->setEnabled(false);
    return CHelpDialog::eventFilter(watched, event);
}

// Adds the edits' contents as one line. A blank value adds nothing, even if a bound was typed, and
// a blank bound gives a line with the value alone; the edits are emptied in each case.
void CForTagDlg::addLine()
{
    const QString value = unlessBlank(tagEdit_->text());
    const QString bound = unlessBlank(toEdit_->text());
    if (!value.isEmpty())
        list_->addItem(bound.isEmpty() ? value : value + QStringLiteral(" TO ") + bound);
    tagEdit_->clear();
    toEdit_->clear();
}

void CForTagDlg::deleteLine()
{
    const int at = list_->currentRow();
    // A list can have a current row that is not selected; such a row is not deleted.
    if (at < 0 || list_->item(at) == nullptr || !list_->item(at)->isSelected())
        return;
    // takeItem hands ownership of the item to the caller, so it has to be deleted here.
    delete list_->takeItem(at);
    tagEdit_->clear();
    toEdit_->clear();
    // With no lines left Delete is disabled, so the focus is moved on to OK.
    if (list_->count() == 0) {
        delete_->setEnabled(false);
        ok_->setFocus();
        return;
    }
    // The line that moved up into the gap becomes current, or the new last one. Deleting row 2 of
    // three leaves two lines, and min(2, 1) selects row 1.
    list_->setCurrentRow(std::min(at, list_->count() - 1));
}

// Copies the current line into the two edits. The edits are not tied to the line: Add then makes a
// new line and leaves this one unchanged. There is no current item once the list is empty.
void CForTagDlg::selectionChanged()
{
    QListWidgetItem* item = list_->currentItem();
    if (item == nullptr)
        return;
    QString value;
    QString bound;
    splitLine(item->text(), value, bound);
    tagEdit_->setText(value);
    toEdit_->setText(bound);
}

void CForTagDlg::ok()
{
    if (!tagEdit_->text().isEmpty())
        addLine();
    // This is the one place where the dialog changes the caller's list. The old value objects are
    // destroyed here, so pointers to single values from before are no longer valid, while the list
    // object itself stays the same.
    values_.clear();
    for (int i = 0; i < list_->count(); ++i) {
        QString value;
        QString bound;
        splitLine(list_->item(i)->text(), value, bound);
        values_.push_back(std::make_unique<CForRowValue>(value, bound));
    }
    EndDialog(ui::IDOK);
}

// --- the Options dialog --------------------------------------------------------------

CForOptionsDlg::CForOptionsDlg(QWidget* parent, CForRow& row) : CHelpDialog(10997, parent), row_(row)
{
    setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(this);
    noPrint_ = new QCheckBox(QStringLiteral("No &Print"), this);
    noPrint_->setObjectName(QStringLiteral("101"));
    whenExists_ = new QCheckBox(QStringLiteral("&When Exists"), this);
    whenExists_->setObjectName(QStringLiteral("102"));
    post_ = new QCheckBox(QStringLiteral("&Post"), this);
    post_->setObjectName(QStringLiteral("103"));
    toLabel_ = new QLabel(QStringLiteral("&To:"), this);
    toLabel_->setObjectName(QStringLiteral("105"));
    target_ = new QLineEdit(this);
    target_->setObjectName(QStringLiteral("104"));
    toLabel_->setBuddy(target_);
    layout->addWidget(noPrint_);
    layout->addWidget(whenExists_);
    auto* postRow = new QHBoxLayout;
    postRow->addWidget(post_);
    postRow->addWidget(toLabel_);
    postRow->addWidget(target_, 1);
    layout->addLayout(postRow);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CForOptionsDlg::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The target can be edited while Post is checked. toggled fires on a change of state, so
    // OnInitDialog has to set the first state itself.
    connect(post_, &QCheckBox::toggled, this, [this](bool on) {
        target_->setEnabled(on);
        toLabel_->setEnabled(on);
    });
}

// Looks up a box by the number that is also its object name; any other number gives null.
QCheckBox* CForOptionsDlg::check(int id) const
{
    return id == 101 ? noPrint_ : id == 102 ? whenExists_ : id == 103 ? post_ : nullptr;
}

bool CForOptionsDlg::OnInitDialog()
{
    noPrint_->setChecked(row_.noPrint != 0);
    whenExists_->setChecked(row_.whenExists != 0);
    post_->setChecked(row_.post != 0);
    if (row_.post != 0)
        target_->setText(row_.postTarget);
    // Setting an unchecked box to unchecked emits no toggled signal, so without these two lines
    // the target would stay enabled for a row without Post.
    target_->setEnabled(row_.post != 0);
    toLabel_->setEnabled(row_.post != 0);
    return CHelpDialog::OnInitDialog();
}

// The row is written here and nowhere else in the dialog, so Cancel leaves it as it was.
void CForOptionsDlg::ok()
{
    row_.noPrint = noPrint_->isChecked() ? 1 : 0;
    row_.whenExists = whenExists_->isChecked() ? 1 : 0;
    row_.post = post_->isChecked() ? 1 : 0;
    // Without Post the stored target is emptied, so a name left in the disabled edit is not kept
    // in the row.
    row_.postTarget = post_->isChecked() ? target_->text() : QString();
    EndDialog(ui::IDOK);
}

// --- the Bar dialog ------------------------------------------------------------------

CForOperatorDlg::CForOperatorDlg(QWidget* parent, CForRow& row, int typed)
    : CHelpDialog(10998, parent),
      row_(row),
      typed_(typed)
{
    makeBorderedPopup(*this);
    auto* layout = new QVBoxLayout(this);
    QPushButton* ok = addTopStrip(*this, *layout, QStringLiteral("Bar"));
    ok->setDefault(true);
    auto* label = new QLabel(QStringLiteral("&Character:"), this);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("101"));
    combo_->setEditable(true);
    // Enter in an editable combo box would otherwise add the typed text to the list of bars.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(combo_);
    QStringList bars{QStringLiteral("------------"), QStringLiteral("============"), QStringLiteral("____________"),
                     QStringLiteral("############"), QStringLiteral("++++++++++++"), QStringLiteral("************")};
    // QString sorts by character code, which gives the order # * + - = _.
    bars.sort();
    combo_->addItems(bars);
    layout->addWidget(label);
    layout->addWidget(combo_);
    // The default accept would close the dialog before the chosen bar was copied into the row.
    disconnect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok, &QPushButton::clicked, this, [this] {
        row_.text() = combo_->currentText();
        EndDialog(ui::IDOK);
    });
    // Turns whatever is entered into twelve copies of its first character: "-x" becomes
    // "------------". setEditText fires this signal again, and the comparison ends that second
    // pass because the text already equals the bar. An empty text is left alone, so the user can
    // clear the box and type another character.
    connect(combo_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            return;
        const QString bar(12, text.at(0));
        if (text != bar)
            combo_->setEditText(bar);
    });
}

bool CForOperatorDlg::OnInitDialog()
{
    static const QString barCharacters = QStringLiteral("-=_#+*");
    // typed_ is a character code, with 0 for none. A typed "=" starts the box with twelve of them;
    // a character outside the list leaves the row's present text as the start.
    if (typed_ != 0 && barCharacters.contains(QChar(typed_)))
        combo_->setEditText(QString(12, QChar(typed_)));
    else
        combo_->setEditText(row_.text());
    return CHelpDialog::OnInitDialog();
}

// --- the Text dialog -----------------------------------------------------------------

CForTextDlg::CForTextDlg(QWidget* parent, CForRow& row, int typed)
    : CHelpDialog(10999, parent),
      row_(row),
      typed_(typed)
{
    makeBorderedPopup(*this);
    auto* layout = new QVBoxLayout(this);
    QPushButton* ok = addTopStrip(*this, *layout, QStringLiteral("Text"));
    ok->setDefault(true);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("101"));
    edit_->setMinimumWidth(240);
    layout->addWidget(edit_);
    // As in the other row dialogs, accept is replaced so that the text is stored before the dialog
    // ends.
    disconnect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok, &QPushButton::clicked, this, [this] {
        row_.text() = edit_->text();
        EndDialog(ui::IDOK);
    });
    edit_->installEventFilter(this);
}

bool CForTextDlg::OnInitDialog()
{
    // A typed character starts a new text in place of the row's old one; with 0 the old text is
    // offered for editing. The row itself changes when OK is pressed.
    edit_->setText(typed_ != 0 ? QString(QChar(typed_)) : row_.text());
    return CHelpDialog::OnInitDialog();
}

bool CForTextDlg::eventFilter(QObject* watched, QEvent* event)
{
    // If the text stayed selected, the next key would replace the character the dialog was opened
    // with instead of following it.
    if (watched == edit_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edit_, [edit = edit_] { edit->deselect(); });
    return CHelpDialog::eventFilter(watched, event);
}

// --- the pick-up file ----------------------------------------------------------------

bool ChooseForPickupFile(QWidget* owner, CForRow& row)
{
    static const QString filter = QStringLiteral("Data Files (*.FTM);;Text Files (*.TXT);;All Files (*)");
    // A file dialog may change the process's current directory, so it is remembered here and set
    // back before the result is looked at, also when nothing was chosen.
    const QString saved = QDir::currentPath();
    // A row that already has a file starts from that file; an empty one starts in the current
    // directory with the pattern *.FTM.
    const QString start = row.text().isEmpty() ? QDir::current().filePath(QStringLiteral("*.FTM")) : row.text();
    const QString chosen = ui::chooseFilePath(owner, QStringLiteral("Data Pickup"), start, filter, false);
    QDir::setCurrent(saved);
    // An empty result means that no file was chosen; the row keeps its text and the caller is told
    // by false.
    if (chosen.isEmpty())
        return false;
    // The full path is stored so that the row does not depend on the current directory later.
    row.text() = QFileInfo(chosen).absoluteFilePath();
    return true;
}

}  // namespace zolva::request
