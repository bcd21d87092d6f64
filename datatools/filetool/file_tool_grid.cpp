// The file tool grid window: geometry from the font, the scroll bars that appear only when
// needed, painting, hit tests, the mouse and the keys.
#include "datatools/filetool/file_tool_grid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace zolva::datatools {

namespace {

// Lays out, paints and scrolls a table whose cell contents, editors and key actions are left to
// virtual methods. SetUp fixes the columns and the row count once; computeGeometry then turns the
// font and the pixel widths into the edge lists x_ and y_, on which painting, hit tests and
// CellRect all rely. firstRow_ and firstUnit_ hold the scroll position, counted from 1. After a
// change of geometry or size placeScrollBars has to run, since it derives the visible rows and the
// space the bars take. Until SetUp has run, rows_ is 0 and painting, row hits and bar placement
// stop early.
int scrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

}  // namespace

CFileToolGrid::CFileToolGrid(QWidget* parent, int columnCount, int id)
    : QWidget(parent),
      columnCount_(columnCount),
      id_(id)
{
    setObjectName(QStringLiteral("Grid"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
    // rectangle first or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_->setObjectName(QString::number(0x3000));
    hbar_->setObjectName(QString::number(0x3000));
    // The bar reports an absolute value and ScrollRows takes a difference. Code that moves the
    // bars itself blocks their signals, so the two do not call each other in a circle.
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int value) { ScrollRows(value - firstRow_); });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int value) { ScrollUnits(value - firstUnit_); });
    hide();
}

CFileToolGrid::~CFileToolGrid() = default;

void CFileToolGrid::SetUp(int x, int y, int width, int height, const std::vector<GridColumn>& columns,
                          const std::vector<int>& pixelWidths, int rows)
{
    // rows_ is at least 1 after the first call, so a second call changes nothing.
    if (rows_ != 0)
        return;
    columns_ = columns;
    // Geometry and painting index both lists by column number without a check, so they are brought
    // to columnCount_ entries; a missing column gets an empty heading and width 0.
    columns_.resize(static_cast<std::size_t>(columnCount_));
    pixelWidths_ = pixelWidths;
    pixelWidths_.resize(static_cast<std::size_t>(columnCount_), 0);
    rows_ = std::max(rows, 1);
    firstRow_ = 1;
    firstUnit_ = 1;
    // Has to come before the stretching and the height limit, which use the natural width and
    // height it computes.
    computeGeometry();
    stretchLastColumn(width);
    setGeometry(x, y, width, std::min(height, naturalHeight_));
    placeScrollBars();
    show();
}

void CFileToolGrid::SetGridFont(const QFont& font)
{
    font_ = font;
    setFont(font);
    if (rows_ == 0)
        return;
    // This rebuilds the edges without any stretch, so the last column is stretched again for the
    // present width before the bars are placed.
    computeGeometry();
    stretchLastColumn(width());
    placeScrollBars();
    update();
}

void CFileToolGrid::computeGeometry()
{
    const QFontMetrics metrics(font_);
    rowNumberWidth_ = metrics.horizontalAdvance(QStringLiteral("3333"));
    textHeight_ = metrics.height();
    // y_[0] is the top of the headings and row slot r lies between y_[r] and y_[r + 1], hence two
    // entries more than rows. With a text height of 16 the edges are 2, 23, 44 and so on.
    y_.assign(static_cast<std::size_t>(rows_) + 2, 0);
    y_[0] = kMargin;
    for (std::size_t i = 1; i < y_.size(); ++i)
        y_[i] = y_[i - 1] + textHeight_ + kSpacing;
    rowHeight_ = textHeight_ + kSpacing;
    // The same scheme sideways: the row numbers lie between x_[0] and x_[1], and column c between
    // x_[c] and x_[c + 1].
    x_.assign(static_cast<std::size_t>(columnCount_) + 2, 0);
    x_[0] = kMargin;
    x_[1] = x_[0] + kSpacing + rowNumberWidth_;
    int smallest = 0;
    for (int c = 1; c <= columnCount_; ++c) {
        const int w = pixelWidths_[static_cast<std::size_t>(c - 1)];
        x_[static_cast<std::size_t>(c) + 1] = x_[static_cast<std::size_t>(c)] + w + kSpacing;
        smallest = smallest == 0 ? w : std::min(smallest, w);
    }
    // Half the narrowest column, so widths of 40 and 100 scroll in steps of 20. It is at least 1
    // because placeScrollBars divides by it.
    unitWidth_ = std::max(1, smallest / 2);
    naturalWidth_ = x_.back() + kLine + scrollBarExtent();
    naturalHeight_ = y_.back() + kLine + scrollBarExtent();
}

// Only the last edge moves; naturalWidth_ keeps the unstretched value, which placeScrollBars
// needs. A window narrower than that leaves x_ as it is, so callers run computeGeometry first to
// drop an earlier stretch.
void CFileToolGrid::stretchLastColumn(int width)
{
    if (columnCount_ == 0 || width < naturalWidth_)
        return;
    // The last column takes what the window has beyond the grid's natural width.
    const int extra = width - naturalWidth_;
    x_.back() = x_[x_.size() - 2] + pixelWidths_.back() + extra + kSpacing;
}

// Zero or negative, to be added to an x edge: with firstUnit_ 3 and units of 20 pixels everything
// shifts by -40.
int CFileToolGrid::horizontalOffset() const
{
    return -(firstUnit_ - 1) * unitWidth_;
}

int CFileToolGrid::verticalOffset() const
{
    return -(firstRow_ - 1) * rowHeight_;
}

void CFileToolGrid::placeScrollBars()
{
    if (rows_ == 0)
        return;
    const int extent = scrollBarExtent();
    const int gridRight = naturalWidth_ - kLine - extent;  // the unstretched grid's right edge
    // Counts the partly visible row too: 177 pixels of cells with rows of 21 give 8 + 1 = 9. It
    // reads hbarHeight_ when called, so it is called again below once that height is settled.
    auto visible = [&] { return std::max(1, (height() - y_[1] - hbarHeight_) / rowHeight_ + 1); };
    visibleRows_ = visible();
    // The bar goes away only when the data rows fit with one to spare, as the last visible row may
    // be cut off, and only at the first row, so that a scrolled view keeps its way back.
    vbarWidth_ = visibleRows_ >= DataRowCount() + 1 && firstRow_ == 1 ? 0 : extent;
    // Measured against the unstretched edge, because the stretched last column fills the window
    // anyway. With that edge at 300 the bar is gone from a width of 550 on.
    hbarHeight_ = gridRight + 250 <= width() && firstUnit_ == 1 ? 0 : extent;
    visibleRows_ = visible();
    const int cellHeight = y_.back() - y_[1];
    // Lets the last row come fully into view: 100 rows with 9 visible give 93, and the 8 whole
    // rows from there are 93 to 100.
    const int verticalMax = std::max(1, cellHeight / rowHeight_ - visibleRows_ + 2);
    visibleUnits_ = std::max(1, (width() - x_[1] - vbarWidth_) / unitWidth_ + 1);
    const int horizontalMax = std::max(1, x_.back() / unitWidth_);
    {
        // setRange may clamp the value and report it, which would scroll the grid in the middle of
        // the layout.
        const QSignalBlocker blockV(vbar_);
        const QSignalBlocker blockH(hbar_);
        vbar_->setRange(1, verticalMax);
        vbar_->setPageStep(std::max(1, visibleRows_ - 1));
        vbar_->setValue(firstRow_);
        hbar_->setRange(1, horizontalMax);
        hbar_->setPageStep(10);
        hbar_->setValue(firstUnit_);
    }
    vbar_->setGeometry(width() - vbarWidth_, y_[1], vbarWidth_, std::max(0, height() - y_[1] - hbarHeight_));
    hbar_->setGeometry(x_[0] - kMargin, height() - hbarHeight_, std::max(0, width() - vbarWidth_), hbarHeight_);
    vbar_->setVisible(vbarWidth_ > 0);
    hbar_->setVisible(hbarHeight_ > 0);
}

void CFileToolGrid::Resize(int newWidth, int newHeight)
{
    if ((newWidth == 0 || newWidth == width()) && (newHeight == 0 || newHeight == height()))
        return;
    int w = width();
    int h = height();
    if (newWidth != 0) {
        // Starts again from the unstretched edges, so that a narrower window does not keep the
        // wider last column.
        computeGeometry();
        stretchLastColumn(newWidth);
        w = newWidth;
    }
    if (newHeight != 0)
        h = std::min(newHeight, naturalHeight_);
    resize(w, h);
    // Needed besides resizeEvent: Qt holds that event back while the widget is hidden and sends
    // none when the size stays the same.
    placeScrollBars();
    if (currentRow_ != 0)
        ShowEditor();
}

void CFileToolGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeScrollBars();
}

void CFileToolGrid::RedrawAll(bool forgetCurrentCell)
{
    // The parameter hides the method of the same name, hence the explicit this.
    if (forgetCurrentCell)
        this->forgetCurrentCell();
    update();
}

// Below the last row the result goes beyond rows_, so callers check it. With y_[1] at 23, rows of
// 21 and firstRow_ 5, a y of 70 gives 46 / 21 + 5 = 7.
int CFileToolGrid::RowAt(int y) const
{
    if (rows_ == 0 || y < y_[1] + kLine)
        return 0;
    return (y - (y_[1] + kLine)) / rowHeight_ + firstRow_;
}

int CFileToolGrid::ColumnAt(int x) const
{
    const int at = x - horizontalOffset();
    for (int c = 1; c <= columnCount_; ++c) {
        // A position exactly on a line belongs to the column on its left, so no position falls
        // into two columns.
        if (x_[static_cast<std::size_t>(c)] < at && at <= x_[static_cast<std::size_t>(c) + 1])
            return c;
    }
    return 0;
}

QRect CFileToolGrid::CellRect(int row, int column) const
{
    if (row < 1 || row > rows_ || column < 1 || column > columnCount_)
        return {};
    const auto c = static_cast<std::size_t>(column);
    // Rows below the first visible one are shifted up by the scrolled rows.
    const int r = row - firstRow_ + 1;
    // A row scrolled off the top has no slot and gives an empty rectangle.
    if (r < 1 || r > rows_)
        return {};
    const auto ri = static_cast<std::size_t>(r);
    const int left = x_[c] + kLine + kMargin + horizontalOffset();
    int right = x_[c + 1] - kMargin + horizontalOffset();
    if (column == columnCount_ && vbarWidth_ == 0)
        right = width();
    const int top = y_[ri] + kLine + kMargin;
    // The text ends above the horizontal bar. For a row below the window this puts the bottom
    // above the top, which makes the rectangle invalid.
    const int bottom = std::min(y_[ri + 1] - kMargin, height() - hbarHeight_);
    // QRect counts its bottom right point as inside, hence the -1 on both ends.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void CFileToolGrid::setCurrentCell(int row, int column)
{
    currentRow_ = row;
    currentColumn_ = column;
    update();
}

void CFileToolGrid::SelectRow(int row)
{
    if (row > DataRowCount())
        return;
    // Row 0 clears the selection in either case.
    selectedRow_ = row == selectedRow_ ? 0 : row;
    if (selectedRow_ != 0 && currentRow_ != 0) {
        // The editor is hidden while the current cell is still known, so an override can still ask
        // which cell it belongs to.
        HideEditor();
        forgetCurrentCell();
    }
    update();
}

void CFileToolGrid::ScrollRows(int rows)
{
    // The bar's maximum is the limit, so the bar and firstRow_ stay equal; the inner max keeps the
    // bounds in the order std::clamp requires.
    const int wanted = std::clamp(firstRow_ + rows, 1, std::max(1, vbar_->maximum()));
    if (wanted == firstRow_)
        return;
    if (currentRow_ != 0)
        HideEditor();
    firstRow_ = wanted;
    {
        const QSignalBlocker block(vbar_);
        vbar_->setValue(firstRow_);
    }
    // A current cell scrolled out of view stays current without its editor, which returns when the
    // row is visible again.
    if (currentRow_ >= firstRow_ && currentRow_ < firstRow_ + visibleRows_)
        ShowEditor();
    update();
}

void CFileToolGrid::ScrollUnits(int units)
{
    const int wanted = std::clamp(firstUnit_ + units, 1, std::max(1, hbar_->maximum()));
    if (wanted == firstUnit_)
        return;
    firstUnit_ = wanted;
    {
        const QSignalBlocker block(hbar_);
        hbar_->setValue(firstUnit_);
    }
    if (currentRow_ != 0)
        ShowEditor();
    update();
}

void CFileToolGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    if (rows_ == 0)
        return;
    painter.setFont(font_);
    const int dx = horizontalOffset();
    const int cellsBottom = height() - hbarHeight_;
    // visibleRows_ may count past the end of the grid, so rows_ limits it; the slots used below
    // then stay within y_.
    const int lastVisible = std::min(rows_, firstRow_ + visibleRows_ - 1);
    // Grid lines and row numbers.
    painter.setPen(QPen(colours.color(QPalette::Disabled, QPalette::Text), kLine));
    for (std::size_t c = 1; c < x_.size(); ++c)
        painter.drawLine(x_[c] + dx, y_[1], x_[c] + dx, std::min(y_.back(), cellsBottom));
    for (int row = firstRow_; row <= lastVisible; ++row) {
        // Rows are not shifted by pixels but put into slots: with firstRow_ 5, row 7 is drawn in
        // slot 3.
        const auto r = static_cast<std::size_t>(row - firstRow_ + 1);
        painter.drawLine(x_[0], y_[r + 1], x_.back() + dx, y_[r + 1]);
        painter.drawText(kSpacing + dx, y_[r] + 1 + kMargin + QFontMetrics(font_).ascent(), QString::number(row));
    }
    // The rows, clipped to the cells above the horizontal bar.
    painter.save();
    // Keeps DrawRow off the scroll bars; the restore after the loop lifts the clip again for the
    // headings and the frame.
    painter.setClipRect(QRect(0, 0, width() - vbarWidth_, cellsBottom));
    for (int row = firstRow_; row <= lastVisible; ++row) {
        const bool selected = row == selectedRow_;
        if (selected) {
            const auto r = static_cast<std::size_t>(row - firstRow_ + 1);
            painter.fillRect(QRect(QPoint(x_[0], y_[r] + kLine), QPoint(width(), y_[r + 1] - 1)),
                             colours.color(QPalette::Highlight));
            painter.setPen(colours.color(QPalette::HighlightedText));
        } else {
            painter.setPen(colours.color(QPalette::Text));
        }
        DrawRow(painter, row);
    }
    painter.restore();
    // Headings and frame lines.
    painter.setPen(colours.color(QPalette::Text));
    for (int c = 1; c <= columnCount_; ++c)
        painter.drawText(x_[static_cast<std::size_t>(c)] + kLine + kMargin + dx,
                         kSpacing + QFontMetrics(font_).ascent() - kMargin,
                         columns_[static_cast<std::size_t>(c - 1)].heading);
    painter.setPen(QPen(colours.color(QPalette::WindowText), kLine));
    painter.drawLine(x_[0], y_[0], width(), y_[0]);
    painter.drawLine(x_[0], y_[1], width(), y_[1]);
    for (std::size_t c = 1; c < x_.size(); ++c)
        painter.drawLine(x_[c] + dx, y_[0], x_[c] + dx, y_[1]);
    painter.drawLine(x_[0], y_[0], x_[0], cellsBottom);
    painter.drawLine(x_[1], y_[0], x_[1], cellsBottom);
    // The current cell.
    if (currentRow_ >= firstRow_ && currentRow_ <= lastVisible) {
        painter.setPen(QPen(colours.color(QPalette::WindowText), kLine + 1));
        painter.drawRect(CellRect(currentRow_, currentColumn_).adjusted(-kMargin, -kMargin, kMargin, kMargin));
    }
}

void CFileToolGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || rows_ == 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const int row = RowAt(at.y());
    // Drops clicks on the headings, where RowAt gives 0, and below the last row.
    if (row < 1 || row > rows_)
        return;
    if (at.x() > x_[1] + kLine - 1) {
        if (const int column = ColumnAt(at.x()); column != 0)
            CellClicked(row, column);
    } else if (at.x() >= x_[0] + kLine) {
        SelectRow(row);
    }
}

void CFileToolGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && currentRow_ != 0 &&
        CellRect(currentRow_, currentColumn_).contains(event->position().toPoint())) {
        ActivateCell(currentRow_, currentColumn_);
        return;
    }
    // Qt sends a double click in place of the second press, so outside the current cell it counts
    // as an ordinary click and quick clicking loses none.
    mousePressEvent(event);
}

void CFileToolGrid::keyPressEvent(QKeyEvent* event)
{
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
        case Qt::Key_Tab:
            NextCell(!shift);
            return;
        case Qt::Key_Backtab:
            NextCell(false);
            return;
        case Qt::Key_Left:
            MoveLeft();
            return;
        case Qt::Key_Right:
            MoveRight();
            return;
        case Qt::Key_Up:
            MoveUp();
            return;
        case Qt::Key_Down:
            MoveDown();
            return;
        case Qt::Key_Insert:
            // Insert and Delete also go on to QWidget, which leaves the event to the parent; Tab
            // and the arrows end here.
            InsertKey(shift, ctrl);
            break;
        case Qt::Key_Delete:
            DeleteKey(shift, ctrl);
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

// Qt asks this before it delivers Tab; the false lets the key reach keyPressEvent, which calls
// NextCell.
bool CFileToolGrid::focusNextPrevChild(bool)
{
    // Tab moves between cells, not out of the grid.
    return false;
}

// Empty defaults: the grid calls these without asking whether a subclass has editors or key
// actions.
void CFileToolGrid::ActivateCell(int, int) {}
void CFileToolGrid::NextCell(bool) {}
void CFileToolGrid::MoveLeft() {}
void CFileToolGrid::MoveRight() {}
void CFileToolGrid::MoveUp() {}
void CFileToolGrid::MoveDown() {}
void CFileToolGrid::DeleteKey(bool, bool) {}
void CFileToolGrid::InsertKey(bool, bool) {}
void CFileToolGrid::HideEditor() {}
void CFileToolGrid::ShowEditor() {}

}  // namespace zolva::datatools
