// The Fields and Functions windows of the Define dialog, and the texts of the Define and Format
// dialogs.
#include "request/expr_fields_dlg.h"

#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "platform/ui/strings.h"
#include "request/define_dlg.h"
#include "shell/field_list.h"
#include "shell/shell_object.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace zolva::request {

namespace {

// Opens two modeless windows beside the Define dialog, one listing fields or given names and one
// listing function templates, and sends the text of a double-clicked row to the dialog as
// WM_TOOLTEXT. The constructors register the shared strings and build the list before Create,
// during which OnInitDialog fills it. The Fields window takes its rows from given names, from a
// field pane or from a description it loads itself, in that order of preference, and baseCount_
// separates those rows from names added later. Closing posts WM_TOOLNOTIFY to the dialog, with
// closing_ guarding against a second notice.
const char* const kFunctionTemplates[exprids::FunctionCount] = {
    " ABS ( field ) ",
    " EDIT ( field ) ",
    " EDIT ( field , 'mask' ) ",
    " LAST  fieldname ",
    " INT ( field ) ",
    " MAX ( field , field ) ",
    " MIN ( field , field ) ",
    " SQRT ( field ) ",
    " ROUND ( field ) ",
    " LOG ( field ) ",
    " DTYMD ( days , output ) ",
    " DTMDY ( days , output ) ",
    " DTDMY ( days , output ) ",
    " DADMY ( date , idays ) ",
    " DTMYD ( days , output ) ",
    " DTDYM ( days , output ) ",
    " DTYDM ( days , output ) ",
    " DAYMD ( date , idays ) ",
    " DAMDY ( date , idays ) ",
    " DAYDM ( date , idays ) ",
    " DAMYD ( date , idays ) ",
    " DADYM ( date , idays ) ",
    " AYMD ( oldate , ins , output ) ",
    " JULDAT ( dateg , datej ) ",
    " GREGDT ( datej , dateg ) ",
    " AYM ( oldate , ins , output ) ",
    " YM ( fromdate , todate , diff ) ",
    " DOWK ( date , output ) ",
    " DOWKL ( date , output ) ",
    " CHGDAT ( infmat , outfmt , input , output ) ",
    " FTOA ( data , '(format)' , output ) ",
    " RJUST ( length , input , output ) ",
    " LJUST ( length , input , output ) ",
    " HEXBYT ( input , output ) ",
    " GETTOK ( input , inlen , tokeno , delim , outlen , output ) ",
    " PARAG ( inlen , infld , delim , parlen , output ) ",
    " CTRAN ( inlen , infld , decfrm , decto , output ) ",
    " SUBSTR ( inlen , infld , start , end , outlen , outfld ) ",
    " ATODBL ( value , 1en , return ) ",
    " ARGLEN ( len , data , output ) ",
    " UPCASE ( len , string , output ) ",
    " POSIT ( field , len , string , len , output ) ",
    " TODAY ( output ) ",
    " HHMMSS ( output ) ",
    " OVRLAY ( field , len , string , len , pos , output ) ",
    " IMOD ( dividend , divisor , outfld ) ",
    " DMOD ( dividend , divisor , outfld ) ",
    " FMOD ( dividend , divisor , outfld ) ",
    " CTRFLD ( infld , inlen , outfld ) ",
    " SIMILAR ( inlen1 , str1 , inlen2 , str2 , outfld ) ",
    " BYTVAL ( char , outfld ) ",
    " YMD ( begin , end ) ",
    " MDY ( begin , end ) ",
    " DMY ( begin , end ) ",
    " DECODE fieldname ( code1 result1... [ELSE default] ) ",
    " REVERSE ( length , input , output ) ",
    " SOUNDEX ( inlength , infield , outfield ) ",
    " CHKFMT ( numchar , infield , mask , outfield ) ",
    " SPACE ( drive , freespace ) ",
    " CALLDOS ( length , string , returncode ) ",
};

// Moves the window so that its top left is at the point, left again when it would reach past
// the screen's right edge; without a size change and without activation.
void PlaceAt(QWidget* window, QPoint topLeft, bool keepOnScreen)
{
    if (keepOnScreen)
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const int right = screen->geometry().right();
            const int width = window->frameGeometry().width();
            // QRect::right() is the last column inside the rectangle, hence the 1 in both lines.
            // With right at 1919 and a width of 220, an x of 1800 would end at 2019, so x becomes
            // 1700 and the window ends exactly at 1919.
            if (topLeft.x() + width - 1 > right)
                topLeft.setX(right - width + 1);
        }
    window->move(topLeft);
}

// Once the window is shown its frame is known: moves it left again where the frame reaches past
// the screen's right edge.
void KeepRightEdgeOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int over = window->frameGeometry().right() - screen->geometry().right();
        if (over > 0)
            window->move(window->pos().x() - over, window->pos().y());
    }
}

// A window's outer rectangle on the screen; a child's own rectangle there.
QRect GlobalFrame(const QWidget* widget)
{
    // Only a top-level window has a frame of its own in screen coordinates. A child's geometry is
    // relative to its parent, so its origin has to be mapped first.
    if (widget->isWindow())
        return widget->frameGeometry();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QListWidget* MakeList(QWidget* window, int id, int margin)
{
    auto* list = new QListWidget(window);
    list->setObjectName(QString::number(id));
    // Top to bottom with wrapping fills a column downwards and then starts the next one to its
    // right. Adjust lays the columns out again when the list is resized.
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(list);
    return list;
}

}  // namespace

void RegisterDefineStrings()
{
    // The initialiser of a function-local static runs once, so both window constructors can call
    // this and later calls register nothing again.
    static const bool registered = [] {
        ui::registerStrings({
            {defineids::NotLegalName, "Not a legal field name"},
            {defineids::LineTooLong, "Line will exceed the Max Line Length for expression"},
            {9236, "Not a legal format"},
            {defineids::UpdateQuestion, "Update ZOLEXEC with Changes?"},
            {defineids::AcceptQuestion, " Do you want to accept the changes?"},
            {exprids::CannotFindMaster, "Can not find master file"},
            {exprids::ErrorOnMaster, "Error on master file"},
            {exprids::EngineBusy, " ZOLVA is busy, try it later"},
            {exprids::WrongPassword, "Wrong password"},
            {exprids::ErrorOnDefine, "Error on permanent define"},
            {defineids::FirstCaption + definemode::Define, "DEFINE"},
            {defineids::FirstCaption + definemode::Compute, "COMPUTE"},
            {defineids::FirstCaption + definemode::Where, "WHERE"},
            {defineids::FirstCaption + definemode::When, "WHEN"},
            {defineids::FirstCaption + definemode::Recap, "RECAP"},
            {defineids::FirstCaption + definemode::MasterDefine, "Master File Define"},
            // The keypad's insertions.
            {8241, " + "},
            {8242, " - "},
            {8243, " * "},
            {8244, " / "},
            {8245, " ** "},
            {8246, " LT "},
            {8247, " GT "},
            {8248, " LE "},
            {8249, " GE "},
            {8250, " EQ "},
            {8251, " NE "},
            {8252, " AND "},
            {8253, " OR "},
            {8254, " NOT "},
            {8255, "0"},
            {8256, "1"},
            {8257, "2"},
            {8258, "3"},
            {8259, "4"},
            {8260, "5"},
            {8261, "6"},
            {8262, "7"},
            {8263, "8"},
            {8264, "9"},
            {8265, "."},
            {8266, " (   ) "},
            {8267, " '' "},
            {8268, " | "},
            {8269, " || "},
            {8270, " IF "},
            {8271, " THEN "},
            {8272, " ELSE "},
            // The Format dialog's range texts, default date format, date formats and edit options.
            {8528, "1 - 256"},
            {8529, "1 - 9"},
            {8530, "0 - 8"},
            {8531, "1 - 9"},
            {8532, "1 - 16"},
            {8533, "0 - 9"},
            {8534, "1 - 16"},
            {8535, "0 - 9"},
            {8536, "MDY"},
            {8960, "W"},
            {8961, "Q"},
            {8962, "JUL"},
            {8963, "M"},
            {8964, "Y"},
            {8965, "D"},
            {8966, "YY"},
            {8967, "MY"},
            {8968, "MYY"},
            {8969, "MDY"},
            {8970, "MDYY"},
            {8971, "DMY"},
            {8972, "DMYY"},
            {8973, "YM"},
            {8974, "YMD"},
            {8975, "YYM"},
            {8976, "QY"},
            {8977, "QYY"},
            {8978, "YYMD"},
            {9303, "Comma Inclusion -- C"},
            {9304, "Zero suppression -- S"},
            {9305, "Bracket negatives -- B"},
            {9306, "Credit negative  -- R"},
            {9307, "Leading zeros -- L"},
            {9308, "Floating dollar -- M"},
            {9309, "Non-floating dollar -- N"},
            {9310, "Scientific notation -- E"},
        });
        // The position in the table decides the string id, and CExprFunctionsDlg::OnInitDialog
        // reads the same consecutive ids back. The table needs exactly FunctionCount entries,
        // because a missing one would leave a null pointer here.
        for (int i = 0; i < exprids::FunctionCount; ++i)
            ui::registerStrings({{exprids::FirstFunction + i, kFunctionTemplates[i]}});
        return true;
    }();
    (void)registered;
}

QStringList FunctionTemplates()
{
    QStringList templates;
    for (const char* text : kFunctionTemplates)
        templates << QString::fromLatin1(text);
    return templates;
}

CFieldPaneSource::~CFieldPaneSource() = default;

// --- Fields window -----------------------------------------------------------------

CExprFieldsDlg::CExprFieldsDlg(CDefineDlg* owner, std::int16_t mode, std::int16_t addFlag, const QString& fileName,
                               const QStringList* names, QWidget* fieldPane, std::uint32_t helpContext)
    : ui::CModelessHelpDialog(helpContext),
      owner_(owner),
      mode_(mode),
      fileName_(fileName),
      addFlag_(addFlag),
      names_(names),
      fieldPane_(fieldPane)
{
    RegisterDefineStrings();
    setWindowTitle(QStringLiteral("Fields"));
    setSizeGripEnabled(true);
    list_ = MakeList(this, exprids::FieldsList, 0);
    // The dialog font at normal weight.
    listFont_ = font();
    listFont_.setWeight(QFont::Normal);
    // Sent rather than posted, and with the row's text instead of its index, so the dialog needs
    // no knowledge of how the rows were filled.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item != nullptr && owner_ != nullptr)
            ui::sendMessage(owner_, WM_TOOLTEXT, exprids::FromFields, 0, item->text());
    });
    resize(220, 260);
    Create(exprids::FieldsTemplate, owner);
    // A description that could not be parsed closed the window while it opened.
    if (closing_) {
        // LoadFromMaster already did both while Create was running; they are applied again now
        // that Create has returned. The edge correction after this is only for a window that loads
        // its own description, as the other two kinds take their place from the owner or the pane.
        exists_ = false;
        hide();
    } else if (names_ == nullptr && fieldPane_ == nullptr)
        KeepRightEdgeOnScreen(this);
    // The plain title stays when there is no file name or when the window closed during loading.
    if (!fileName_.isEmpty() && IsWindow())
        setWindowTitle(fileName_);
}

CExprFieldsDlg::~CExprFieldsDlg()
{
    // The list box lets go of the list before the list goes.
    fieldListBox_.reset();
}

bool CExprFieldsDlg::OnInitDialog()
{
    ui::CModelessHelpDialog::OnInitDialog();
    QWidget* ownerParent = owner_ != nullptr ? owner_->parentWidget() : nullptr;
    // A first position for mode 1, just right of the window that contains the dialog. Names with
    // an owner, or a usable field pane, override it further down. A parent at x 100 with a width
    // of 600 has its right() at 699, so this window starts at 700.
    if (mode_ == definemode::Define && ownerParent != nullptr) {
        const QRect frame = GlobalFrame(ownerParent);
        PlaceAt(this, QPoint(frame.right() + 1, frame.top()), true);
    }
    list_->setFont(listFont_);

    // Given names win over both field sources. This path returns before the field box is made, so
    // fieldListBox_ stays null and RefreshList leaves such a window alone.
    if (names_ != nullptr) {
        list_->clear();
        baseCount_ = static_cast<int>(names_->size());
        list_->addItems(*names_);
        if (owner_ != nullptr) {
            const QRect frame = GlobalFrame(owner_);
            PlaceAt(this, QPoint(frame.right() + 1, frame.top()), false);
        }
        fitColumns();
        return false;
    }
    fieldListBox_ = std::make_unique<shell::CFieldListBox>(list_);

    if (fieldPane_ == nullptr) {
        if (!LoadFromMaster(addFlag_))
            return false;
    } else {
        // The pane's list must be a direct child of the pane. Its field box is looked for under
        // that list first and then anywhere in the pane.
        auto* paneList = fieldPane_->findChild<QListWidget*>(QString(), Qt::FindDirectChildrenOnly);
        shell::CFieldListBox* paneBox = paneList != nullptr ? paneList->findChild<shell::CFieldListBox*>() : nullptr;
        if (paneBox == nullptr)
            paneBox = fieldPane_->findChild<shell::CFieldListBox*>();
        if (paneList == nullptr)
            return false;
        // The field list is borrowed from the pane's box here, whereas LoadFromMaster points
        // fields_ into ownList_.
        fields_ = paneBox != nullptr ? paneBox->GetFieldList() : nullptr;
        fieldListBox_->Fill(fields_);
        setGeometry(fieldPane_->geometry());
        // The item near the viewport's top left corner is the pane's first visible row. Scrolling
        // the same row number to the top here, and then copying the current row, makes this list
        // open where the pane stood. That works because both lists are filled from the same fields
        // in the same order.
        if (QListWidgetItem* top = paneList->itemAt(2, 2))
            if (QListWidgetItem* same = list_->item(paneList->row(top)))
                list_->scrollToItem(same, QAbstractItemView::PositionAtTop);
        list_->setCurrentRow(paneList->currentRow());
    }
    // Mode 1 keeps the position chosen at the start; the other modes stand beside the dialog
    // itself when the window loaded its own description.
    if (owner_ != nullptr && fieldPane_ == nullptr && mode_ != definemode::Define) {
        const QRect frame = GlobalFrame(owner_);
        PlaceAt(this, QPoint(frame.right() + 1, frame.top()), true);
    }
    // COMPUTE cannot use the description's own computed fields.
    if (mode_ == definemode::Compute)
        for (int row = list_->count() - 1; row >= 0; --row) {
            // Rows are visited from last to first, so taking one out does not shift those still to
            // be tested: removing row 4 leaves rows 0 to 3 in place. takeItem gives up ownership,
            // which is why the item is deleted.
            const shell::CZolField* field = fieldListBox_->FieldAt(row);
            if (field != nullptr && field->GetKind() == 1)
                delete list_->takeItem(row);
        }
    // Counted after the removals, because RemoveName adds this number to its index to reach the
    // names appended after the fields.
    baseCount_ = list_->count();
    fitColumns();
    return false;
}

void CExprFieldsDlg::fitColumns()
{
    // Each grid cell is as wide as the longest text plus five blanks, which keep neighbouring
    // columns apart. The measuring font must be the one the list shows, or texts would be cut off
    // or spaced too widely.
    const QFontMetrics metrics(listFont_);
    const QString blanks(5, QLatin1Char(' '));
    int widest = 0;
    for (int row = 0; row < list_->count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(list_->item(row)->text() + blanks));
    list_->setGridSize(QSize(widest, metrics.height() + 2));
}

bool CExprFieldsDlg::LoadFromMaster(std::int16_t addFlag)
{
    ownList_ = std::make_unique<shell::CFileFieldList>();
    // Zero means the fields were read. Any other result takes the failure path below, which closes
    // the window.
    const std::int16_t result = ownList_->FillFieldList(addFlag != 0 ? 0 : 2, fileName_);
    if (result == 0) {
        fields_ = ownList_->fields();
        // OnInitDialog has normally made the box already; it is created here only when there is
        // none.
        if (fieldListBox_ == nullptr)
            fieldListBox_ = std::make_unique<shell::CFieldListBox>(list_);
        fieldListBox_->Fill(fields_);
        baseCount_ = list_->count();
        fitColumns();
        return true;
    }
    // Results 1 to 5 select consecutive string ids: 1 shows CannotFindMaster itself and 5 the id
    // four above it. Any other failure closes the window without a message.
    if (result >= 1 && result <= 5 && owner_ != nullptr)
        owner_->ShowMessage(ui::MB_OK, owner_->GetMode(), exprids::CannotFindMaster + result - 1);
    // The box goes before ownList_, since it was filled from fields that this list owns, and
    // fields_ is cleared so that it does not outlive them.
    fieldListBox_.reset();
    fields_ = nullptr;
    ownList_.reset();
    // Posted, not sent, because this can run inside the window's constructor; the owner then
    // handles the notice after the call has returned. Setting closing_ below keeps closeEvent from
    // posting a second one.
    if (owner_ != nullptr)
        ui::postMessage(owner_, shell::WM_TOOLNOTIFY, exprids::FromFields, 0);
    exists_ = false;
    closing_ = true;
    hide();
    return false;
}

void CExprFieldsDlg::RefreshList(int /*changeCode*/)
{
    // The change code is ignored: the list is refilled as a whole from the same fields_, and the
    // column width is measured again because the texts may differ.
    if (fieldListBox_ != nullptr) {
        fieldListBox_->Fill(fields_);
        fitColumns();
    }
}

void CExprFieldsDlg::AddName(const QString& name)
{
    list_->addItem(name);
}

void CExprFieldsDlg::RemoveName(int i)
{
    // The index counts only the names added after the base rows, from 0. With baseCount_ at 12,
    // index 2 removes row 14. An index past the end makes takeItem return null, and deleting that
    // does nothing.
    delete list_->takeItem(baseCount_ + i);
}

QStringList CExprFieldsDlg::items() const
{
    QStringList texts;
    for (int row = 0; row < list_->count(); ++row)
        texts << list_->item(row)->text();
    return texts;
}

shell::CFileFieldList* CExprFieldsDlg::GetFileFieldList() const
{
    // A list loaded by this window comes first, and it stays owned here, so the pointer is good
    // only while the window keeps it. Otherwise the pane is asked if it implements
    // CFieldPaneSource; a null pane fails the cast and the answer is null.
    if (ownList_ != nullptr)
        return ownList_.get();
    if (auto* source = dynamic_cast<CFieldPaneSource*>(fieldPane_))
        return source->GetFileFieldList();
    return nullptr;
}

void CExprFieldsDlg::SetClosable(bool closable)
{
    closable_ = closable;
    // Qt hides a window when its flags change, so visibility is read beforehand and the window
    // shown again afterwards. Showing it without activation leaves the keyboard focus where the
    // user is typing.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, closable);
    if (shown) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
    }
}

void CExprFieldsDlg::closeEvent(QCloseEvent* event)
{
    // A window that is not closable refuses the request, unless closing_ says that it is already
    // on its way out.
    if (!closable_ && !closing_) {
        event->ignore();
        return;
    }
    if (owner_ != nullptr && !closing_)
        ui::postMessage(owner_, shell::WM_TOOLNOTIFY, exprids::FromFields, 0);
    closing_ = true;
    ui::CModelessHelpDialog::closeEvent(event);
}

void CExprFieldsDlg::reject()
{
    // Escape reaches a QDialog through reject, which by default hides it without a close event.
    // Going through close() applies the closable test and tells the owner.
    close();
}

void CExprFieldsDlg::resizeEvent(QResizeEvent* event)
{
    ui::CModelessHelpDialog::resizeEvent(event);
    // The columns follow the new height (the layout keeps the list filling the window).
    list_->doItemsLayout();
}

// --- Functions window --------------------------------------------------------------

CExprFunctionsDlg::CExprFunctionsDlg(CDefineDlg* owner, std::int16_t mode, std::uint32_t helpContext)
    : ui::CModelessHelpDialog(helpContext),
      owner_(owner),
      mode_(mode)
{
    RegisterDefineStrings();
    setWindowTitle(QStringLiteral("Functions"));
    setSizeGripEnabled(true);
    list_ = MakeList(this, exprids::FunctionsList, 1);
    // Sorting makes the row order differ from the table order: ARGLEN stands ahead of EDIT
    // although the table lists it much later. A row number therefore cannot serve as a function
    // index, and the double-click passes the text.
    list_->setSortingEnabled(true);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item != nullptr && owner_ != nullptr)
            ui::sendMessage(owner_, WM_TOOLTEXT, exprids::FunctionText, 0, item->text());
    });
    resize(360, 260);
    Create(exprids::FunctionsTemplate, owner);
    // Repeats the edge check from OnInitDialog, now with the frame of the shown window.
    KeepRightEdgeOnScreen(this);
}

CExprFunctionsDlg::~CExprFunctionsDlg() = default;

bool CExprFunctionsDlg::OnInitDialog()
{
    ui::CModelessHelpDialog::OnInitDialog();
    if (owner_ != nullptr) {
        QRect rect;
        QWidget* ownerParent = owner_->parentWidget();
        if (mode_ == definemode::Define && ownerParent != nullptr) {
            rect = GlobalFrame(ownerParent);
            // Moves the top down by half its distance from the screen's top, so 200 becomes 300.
            // The Fields window's first position in this mode has the same left edge at the
            // unshifted top, and the offset keeps its title bar visible.
            rect.setTop(rect.top() + rect.top() / 2);
        } else
            rect = GlobalFrame(owner_);
        PlaceAt(this, QPoint(rect.right() + 1, rect.top()), true);
    }
    list_->clear();
    const QFontMetrics metrics(list_->font());
    int widest = 0;
    for (int i = 0; i < exprids::FunctionCount; ++i) {
        // Reads back the ids registered from the template table, so RegisterDefineStrings must
        // have run; the constructor calls it before Create.
        const QString text = ui::loadString(exprids::FirstFunction + i);
        widest = std::max(widest, metrics.horizontalAdvance(text));
        list_->addItem(text);
    }
    list_->setGridSize(QSize(widest + 10, metrics.height() + 2));
    return true;
}

void CExprFunctionsDlg::closeEvent(QCloseEvent* event)
{
    // The owner is told on the first close only, and by a posted message, so it does not act on
    // this window in the middle of its close event.
    if (owner_ != nullptr && !closing_)
        ui::postMessage(owner_, shell::WM_TOOLNOTIFY, exprids::FromFunctions, 0);
    closing_ = true;
    ui::CModelessHelpDialog::closeEvent(event);
}

void CExprFunctionsDlg::reject()
{
    // Escape takes the same path as the close button, so the owner gets its notice either way.
    close();
}

}  // namespace zolva::request
