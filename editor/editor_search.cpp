// WYD's search and replace, its line dialogs and its status bar.
#include "editor/editor_search.h"

#include "editor/editor_print.h"

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "shell/shell_ids.h"
#include "shell/shell_strings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace zolva::editor {

// Finds and replaces text, goes to and selects lines, and draws the status bar. Searches and line
// dialogs reach the text only through EditorSearchTarget: they read lines and the selection, then
// call Select, ReplaceLines or MoveCaretToLine. Columns are counted in lines with their tabs
// expanded, so a line must be expanded before a column is applied to it. CFindReplaceDialog does
// no searching itself; it emits notify with an action, and the receiver reads its fields. A status
// pane needs Create before it paints, since Create lays out the rectangles that paintEvent fills.
EditorSearchTarget::~EditorSearchTarget() = default;

namespace {
// ASCII letters only, as the search compares without match case.
QString asciiLower(const QString& text)
{
    // Each letter is replaced by one letter, so the text keeps its length and an index found in
    // the lowered copy is also valid in the original. Letters outside A to Z keep their case and
    // so match only themselves.
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

// Selection columns count expanded characters, so every place here that cuts a line by column or
// turns an index into a column has to use this form of the line, not the raw one.
QString expandedLine(const EditorSearchTarget& target, int line)
{
    return shell::ExpandTabs(target.Line(line), target.TabSize());
}
}  // namespace

// Searches line by line from the selection towards the end (direction above 0) or the start of the
// text, and selects the first match. A match lies within one line. The search does not wrap round:
// past the first or last line it answers false and leaves the selection alone.
bool FindInText(const QString& findText, int direction, bool matchCase, EditorSearchTarget& target)
{
    if (findText.isEmpty() || target.LineCount() == 0)
        return false;
    const EditorTextPos start = target.SelectionStart();
    const EditorTextPos end = target.SelectionEnd();
    const QString needle = matchCase ? findText : asciiLower(findText);
    int line = end.line;
    if (line < 0 || line >= target.LineCount())
        return false;
    QString text = expandedLine(target, line);
    // Going down, the search starts after the selection, and going up it stops before it, so
    // repeating the command moves on from the match just selected instead of finding it again.
    QString part = direction > 0 ? text.mid(end.column) : text.left(start.column);
    bool firstLine = true;
    for (;;) {
        const QString haystack = matchCase ? part : asciiLower(part);
        // Going up, the nearest match is the last one in the part, hence lastIndexOf.
        const qsizetype index = direction > 0 ? haystack.indexOf(needle) : haystack.lastIndexOf(needle);
        if (index >= 0) {
            // Only the first part of a downward search is cut at the front, so only there must the
            // cut be added back: with the selection ending at column 5, a match at index 2 of the
            // rest is at column 7. An upward part starts at column 0, as does every later line.
            const int column = static_cast<int>(index) + (firstLine && direction > 0 ? end.column : 0);
            // The match goes on the line where it was found, also after a selection of
            // several lines.
            const int matchLine = line;
            target.Select({matchLine, column}, {matchLine, column + static_cast<int>(findText.size())});
            return true;
        }
        line += direction > 0 ? 1 : -1;
        if (line < 0 || line >= target.LineCount())
            return false;
        // From the second line on, the whole line is searched in either direction.
        part = expandedLine(target, line);
        firstLine = false;
    }
}

// Puts the replacement in place of the selected columns and leaves the caret just after it. Both
// columns are applied to the line where the selection ends, so the selection is expected to lie
// within one line, as FindInText leaves it. The text is not compared with the search text here.
void ReplaceSelection(const QString& replacement, EditorSearchTarget& target)
{
    const EditorTextPos start = target.SelectionStart();
    const EditorTextPos end = target.SelectionEnd();
    if (end.line < 0 || end.line >= target.LineCount())
        return;
    // The line goes back to the target in its expanded form, because the columns would not fit the
    // raw one.
    const QString line = expandedLine(target, end.line);
    const QString replaced = line.left(start.column) + replacement + line.mid(end.column);
    target.ReplaceLines(end.line, {replaced}, {end.line, start.column + static_cast<int>(replacement.size())});
}

namespace {
// The expanded line with every match replaced, left to right, each search going on after the
// text put in (as Find Next and Replace in turn would); count grows by the matches and
// caretColumn is the column after the last replacement.
QString replaceInLine(const QString& line, const QString& findText, const QString& replacement, bool matchCase,
                      int& count, int& caretColumn)
{
    // The search runs over the original line, never over the text put in, so replacing "a" by "aa"
    // comes to an end. Matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba", one
    // match and caret column 1. The search text must not be empty, or the loop would never
    // advance; ReplaceAllInText sees to that.
    const QString haystack = matchCase ? line : asciiLower(line);
    const QString needle = matchCase ? findText : asciiLower(findText);
    QString out;
    qsizetype from = 0;
    for (qsizetype index = haystack.indexOf(needle); index >= 0; index = haystack.indexOf(needle, from)) {
        out += line.mid(from, index - from) + replacement;
        // Measured in the new text, so it already includes the shifts made by earlier replacements
        // in the line.
        caretColumn = static_cast<int>(out.size());
        from = index + needle.size();
        ++count;
    }
    return out + line.mid(from);
}
}  // namespace

// Collects the new lines first and hands them to the target in a single ReplaceLines call, so
// nothing has changed yet if the user says no. Answers the number of replacements; 0 also stands
// for an empty search text or a refused question.
int ReplaceAllInText(const QString& findText, const QString& replacement, bool matchCase, EditorSearchTarget& target)
{
    if (findText.isEmpty())
        return 0;
    int count = 0;
    int firstChanged = -1;
    EditorTextPos caret{0, 0};
    QStringList changed;  // from the first changed line to the last
    for (int line = 0; line < target.LineCount(); ++line) {
        int found = 0;
        int column = 0;
        const QString replaced =
            replaceInLine(expandedLine(target, line), findText, replacement, matchCase, found, column);
        if (found == 0) {
            if (firstChanged >= 0)
                changed.append(target.Line(line));
            continue;
        }
        if (firstChanged < 0)
            firstChanged = line;
        changed.append(replaced);
        count += found;
        // Overwritten at each changed line, so in the end it holds the last replacement, which
        // gives both the final caret and the end of the block.
        caret = {line, column};
    }
    if (count == 0) {
        // Without a match the text stays as it is, but the caret goes to its start.
        target.Select({0, 0}, {0, 0});
        return 0;
    }
    // Unchanged lines after the last change are not part of the step.
    changed.resize(caret.line - firstChanged + 1);
    // Deleting every match at once is easily done by mistake: ask first.
    if (replacement.isEmpty()) {
        const QString question = QStringLiteral(
                                     "\"Replace with\" is empty: Replace All deletes every \"%1\" "
                                     "in the text (%2 found).\n\nDelete them?")
                                     .arg(findText)
                                     .arg(count);
        // The second button, No, is the default, so pressing Enter without reading keeps the text.
        if (zolva::ui::messageBox(question, zolva::ui::MB_YESNO | zolva::ui::MB_ICONQUESTION |
                                                zolva::ui::MB_DEFBUTTON2) != zolva::ui::IDYES)
            return 0;
    }
    target.ReplaceLines(firstChanged, changed, caret);
    return count;
}

// Answers an empty text when the selection spans several lines or its line does not exist.
QString GetSelectedLineText(const EditorSearchTarget& target)
{
    const EditorTextPos start = target.SelectionStart();
    const EditorTextPos end = target.SelectionEnd();
    if (start.line != end.line || start.line < 0 || start.line >= target.LineCount())
        return {};
    // The columns may come in either order, so they are sorted before the cut.
    const int from = std::min(start.column, end.column);
    const int to = std::max(start.column, end.column);
    return expandedLine(target, start.line).mid(from, to - from);
}

// Builds both kinds of dialog. The replace field and its two buttons are made only for
// Kind::Replace; elsewhere a null pointer marks them as absent, so they must be tested before use.
CFindReplaceDialog::CFindReplaceDialog(Kind kind, const QString& findText, const QString& replaceText, bool matchCase,
                                       QWidget* owner)
    : QDialog(owner),
      kind_(kind),
      findEdit_(new QLineEdit(findText, this)),
      matchCase_(new QCheckBox(QStringLiteral("Match &case"), this)),
      up_(new QRadioButton(QStringLiteral("&Up"), this)),
      down_(new QRadioButton(QStringLiteral("&Down"), this)),
      findNext_(new QPushButton(QStringLiteral("&Find Next"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    // Modeless, so the text can still be worked on while the dialog is open; results therefore go
    // out through notify and not through a return value.
    setModal(false);
    setWindowTitle(kind == Kind::Find ? QStringLiteral("Find") : QStringLiteral("Replace"));
    zolva::ui::setDialogHelpId(this, kind == Kind::Find ? kFindTemplate : kReplaceTemplate);
    auto* layout = new QGridLayout(this);
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(findEdit_);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(findEdit_, 0, 1);
    layout->addWidget(findNext_, 0, 2);
    int row = 1;
    if (kind == Kind::Replace) {
        replaceEdit_ = new QLineEdit(replaceText, this);
        replace_ = new QPushButton(QStringLiteral("&Replace"), this);
        replaceAll_ = new QPushButton(QStringLiteral("Replace &All"), this);
        auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
        replaceLabel->setBuddy(replaceEdit_);
        layout->addWidget(replaceLabel, 1, 0);
        layout->addWidget(replaceEdit_, 1, 1);
        layout->addWidget(replace_, 1, 2);
        layout->addWidget(replaceAll_, 2, 2);
        // The replace widgets fill rows 1 and 2, which pushes the options and Cancel down to row
        // 3.
        row = 3;
        connect(replace_, &QPushButton::clicked, this, [this] { emit notify(this, Action::Replace); });
        connect(replaceAll_, &QPushButton::clicked, this, [this] { emit notify(this, Action::ReplaceAll); });
    }
    layout->addWidget(matchCase_, row, 0);
    auto* direction = new QHBoxLayout;
    direction->addWidget(up_);
    direction->addWidget(down_);
    layout->addLayout(direction, row, 1);
    layout->addWidget(cancel_, row, 2);
    matchCase_->setChecked(matchCase);
    // Up and Down share a parent, so Qt makes them exclusive, and searchDown needs to look at Down
    // alone.
    down_->setChecked(true);  // FR_DOWN
    findNext_->setDefault(true);
    connect(findNext_, &QPushButton::clicked, this, [this] { emit notify(this, Action::FindNext); });
    connect(cancel_, &QPushButton::clicked, this, &CFindReplaceDialog::reject);

    // Tab goes through the texts, then the options, then the buttons.
    QList<QWidget*> order{findEdit_};
    if (replaceEdit_ != nullptr)
        order << replaceEdit_;
    order << matchCase_ << up_ << down_ << findNext_;
    if (replace_ != nullptr)
        order << replace_ << replaceAll_;
    order << cancel_;
    // setTabOrder links two widgets at a time, so the chain is built from neighbouring pairs in
    // order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    zolva::ui::keepDialogSize(this);
}

QString CFindReplaceDialog::findText() const
{
    return findEdit_->text();
}
QString CFindReplaceDialog::replaceText() const
{
    return replaceEdit_ ? replaceEdit_->text() : QString();
}
bool CFindReplaceDialog::matchCase() const
{
    return matchCase_->isChecked();
}
bool CFindReplaceDialog::searchDown() const
{
    return down_->isChecked();
}

// Cancel and Escape arrive here. The base class is not called; closing does the hiding and the
// notice.
void CFindReplaceDialog::reject()
{
    closing();
}

// QDialog's handler calls reject for a visible dialog, so closing may already have run when it is
// called here; closed_ makes the second call do nothing.
void CFindReplaceDialog::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    closing();
}

void CFindReplaceDialog::closing()
{
    if (closed_)
        return;
    // Set before hide and notify, so that a call coming back in from either cannot send Closing
    // twice.
    closed_ = true;
    hide();
    emit notify(this, Action::Closing);
    // Deleted later, from the event loop, because the dialog's own handlers and the receiver of
    // notify are still running. After Closing, no one may keep the pointer.
    deleteLater();
}

EditorSearchState& editorSearchState()
{
    // One state shared by all callers, made at the first call and kept until the program ends.
    static EditorSearchState s;
    return s;
}

namespace {
// wvsprintf's %d and %s, each taking the next argument.
QString formatMessage(const QString& format, const QStringList& arguments)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            const QChar kind = format[i + 1];
            if (kind == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (kind == u'd' || kind == u's') {
                out += next < arguments.size() ? arguments[next] : QString();
                ++next;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
}  // namespace

QString FormatEditorMessage(int stringId, const QStringList& arguments)
{
    // The strings have to be registered before loadString looks one up.
    shell::registerShellStrings();
    return formatMessage(zolva::ui::loadString(stringId), arguments);
}

int ShowEditorMessage(unsigned style, int stringId, const QStringList& arguments)
{
    return zolva::ui::messageBox(FormatEditorMessage(stringId, arguments), style);
}

namespace {
// A whole decimal number of the edit, or 0 (not a legal line number).
long editNumber(const QLineEdit* edit, int maxCharacters)
{
    // Text such as "12x", an empty field or a number too big for long all fail in toLong and give
    // 0. A negative number is passed on, so callers must refuse everything below 1.
    bool ok = false;
    const long value = edit->text().left(maxCharacters).trimmed().toLong(&ok);
    return ok ? value : 0;
}
}  // namespace

// Keeps a reference to the target, which must outlive the dialog.
CGotoLineDlg::CGotoLineDlg(QWidget* parent, EditorSearchTarget& target)
    : CHelpDialog(shell::ved::GotoLineDialog, parent),
      target_(target),
      edit_(new QLineEdit(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Go To Line"));
    auto* layout = new QGridLayout(this);
    auto* lineLabel = new QLabel(QStringLiteral("&Line:"), this);
    lineLabel->setBuddy(edit_);
    layout->addWidget(lineLabel, 0, 0);
    layout->addWidget(edit_, 0, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(ok_, 1, 0);
    layout->addWidget(cancel, 1, 1);
    edit_->setMaxLength(19);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &CGotoLineDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CGotoLineDlg::reject);
}

void CGotoLineDlg::accept()
{
    const long line = editNumber(edit_, 19);
    // Lines are counted from 1 here. The check against the line count also comes before the cast,
    // so the number fits an int. On a bad number the dialog stays open for another try.
    if (line <= 0 || line > target_.LineCount()) {
        ShowEditorMessage(zolva::ui::MB_ICONEXCLAMATION, shell::ved::IllegalLineNumber);
        return;
    }
    target_.MoveCaretToLine(static_cast<int>(line));
    CHelpDialog::accept();
}

// The line count shown is taken when the dialog is made; accept asks the target again.
CSelectLinesDlg::CSelectLinesDlg(QWidget* parent, EditorSearchTarget& target)
    : CHelpDialog(shell::ved::SelectLinesDialog, parent),
      target_(target),
      count_(new QLabel(QString::number(target.LineCount()), this)),
      from_(new QLineEdit(this)),
      to_(new QLineEdit(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Select Lines"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Lines:"), this), 0, 0);
    layout->addWidget(count_, 0, 1);
    auto* fromLabel = new QLabel(QStringLiteral("&From:"), this);
    fromLabel->setBuddy(from_);
    layout->addWidget(fromLabel, 1, 0);
    layout->addWidget(from_, 1, 1);
    auto* toLabel = new QLabel(QStringLiteral("&To:"), this);
    toLabel->setBuddy(to_);
    layout->addWidget(toLabel, 2, 0);
    layout->addWidget(to_, 2, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(ok_, 3, 0);
    layout->addWidget(cancel, 3, 1);
    from_->setMaxLength(5);
    to_->setMaxLength(5);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &CSelectLinesDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSelectLinesDlg::reject);
}

void CSelectLinesDlg::accept()
{
    const long from = editNumber(from_, 5);
    const long to = editNumber(to_, 5);
    const long count = target_.LineCount();
    if (from <= 0 || from > count || to <= 0 || to > count) {
        ShowEditorMessage(zolva::ui::MB_ICONEXCLAMATION, shell::ved::IllegalLineNumber);
        return;
    }
    const int first = static_cast<int>(std::min(from, to)) - 1;
    const int last = static_cast<int>(std::max(from, to)) - 1;
    // The selection ends at the expanded length of the last line, so that line is taken whole even
    // when it has tabs.
    const int lastLength = static_cast<int>(shell::ExpandTabs(target_.Line(last), target_.TabSize()).size());
    target_.Select({first, 0}, {last, lastLength});
    CHelpDialog::accept();
}

// --- Status bar -----------------------------------------------------------------------

CEditorStatusBar::CEditorStatusBar(QWidget* parent) : QWidget(parent) {}

void CEditorStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    paintBorder(painter);
}

// Uses the current widget rectangle. In a bar 20 pixels high the frame takes rows 0 and 19, the
// white line row 1 and the dark line row 18. The frame is drawn one pixel smaller because drawRect
// with a thin pen reaches one pixel further.
void CEditorStatusBar::paintBorder(QPainter& painter)
{
    const QRect r = rect();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
}

CEditorStatusPane::CEditorStatusPane(QWidget* parent) : CEditorStatusBar(parent)
{
    font_.setStyleHint(QFont::SansSerif);
    font_.setPixelSize(13);
}

// Takes position and width from rect, but the height from sizeHint, so that the font fits. The
// four fields are laid side by side in widths of "M": with w = 10 they start at 8, 118, 218 and
// 358.
bool CEditorStatusPane::Create(QWidget* parent, const QRect& rect)
{
    setParent(parent);
    const QFontMetrics metrics(font_);
    const int w = metrics.horizontalAdvance(u'M');
    const int h = metrics.height();
    setGeometry(rect.x(), rect.y(), rect.width(), sizeHint().height());
    int x = 8;
    lineRect_ = QRect(x, 2, 11 * w, h);
    x += 11 * w;
    columnRect_ = QRect(x, 2, 10 * w, h);
    x += 10 * w;
    totalRect_ = QRect(x, 2, 14 * w, h);
    x += 14 * w;
    insertRect_ = QRect(x, 2, 7 * w, h);
    show();
    return true;
}

void CEditorStatusPane::SetTexts(const QString& message, const QString& line, const QString& column,
                                 const QString& total, const QString& insert)
{
    // Only stores the texts and asks for a repaint. An empty message brings the four fields back.
    message_ = message;
    line_ = line;
    column_ = column;
    total_ = total;
    insert_ = insert;
    update();
}

QSize CEditorStatusPane::sizeHint() const
{
    const QFontMetrics metrics(font_);
    return {200, 5 + metrics.height() + 4};
}

void CEditorStatusPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setFont(font_);
    painter.setPen(palette().color(QPalette::ButtonText));
    // A message takes the whole width in place of the four fields. It borrows its height from
    // lineRect_, which Create sets.
    if (!message_.isEmpty()) {
        painter.drawText(QRect(8, 2, width() - 8, lineRect_.height()), Qt::AlignLeft | Qt::AlignVCenter, message_);
    } else {
        painter.drawText(lineRect_, Qt::AlignLeft | Qt::AlignVCenter, line_);
        painter.drawText(columnRect_, Qt::AlignLeft | Qt::AlignVCenter, column_);
        painter.drawText(totalRect_, Qt::AlignLeft | Qt::AlignVCenter, total_);
        painter.drawText(insertRect_, Qt::AlignLeft | Qt::AlignVCenter, insert_);
    }
    // Drawn last, so that neither background nor text covers the border.
    paintBorder(painter);
}

}  // namespace zolva::editor
