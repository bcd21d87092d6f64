// The drawing and scrolling half of the file tool's field grid: a heading row, a column of row
// numbers and a fixed number of rows of cells, painted by the grid itself, with scroll bars of
// its own (by rows vertically, by small units horizontally). It tells its subclass which cell or
// row was clicked and hands the cell contents and the keys to virtual operations.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QScrollBar;

namespace zolva::datatools {

// A column: its heading and its width in characters.
struct GridColumn {
    QString heading;
    int width = 0;
};

class CFileToolGrid : public QWidget {
    Q_OBJECT
public:
    // Margin, line width and spacing of the grid's geometry.
    static constexpr int kMargin = 2;
    static constexpr int kLine = 1;
    static constexpr int kSpacing = 2 * kMargin + kLine;

    CFileToolGrid(QWidget* parent, int columnCount, int id);
    ~CFileToolGrid() override;

    // Once: the place, the columns with their pixel widths and the number of rows; the height
    // shrinks to the natural height, the last column stretches to the right edge.
    void SetUp(int x, int y, int width, int height, const std::vector<GridColumn>& columns,
               const std::vector<int>& pixelWidths, int rows);
    void SetGridFont(const QFont& font);
    // Repaints the cells and headings; forgetting the current cell as asked.
    void RedrawAll(bool forgetCurrentCell);
    // A new size (0 keeps a dimension); the height never beyond the natural height.
    virtual void Resize(int width, int height);
    // Selects the row, or clears the selection when it is the selected one; a row beyond the
    // data's rows is not taken.
    virtual void SelectRow(int row);

    // The row at a y position (0 above the cells) and the column at an x position (0 for none).
    int RowAt(int y) const;
    int ColumnAt(int x) const;
    // The text rectangle of a cell in window coordinates; empty out of range.
    QRect CellRect(int row, int column) const;

    int selectedRow() const { return selectedRow_; }
    int currentRow() const { return currentRow_; }
    int currentColumn() const { return currentColumn_; }
    int firstVisibleRow() const { return firstRow_; }
    int visibleRows() const { return visibleRows_; }
    int firstVisibleUnit() const { return firstUnit_; }
    int naturalWidth() const { return naturalWidth_; }
    int naturalHeight() const { return naturalHeight_; }
    const std::vector<int>& xBounds() const { return x_; }
    const std::vector<int>& yBounds() const { return y_; }
    const std::vector<int>& pixelWidths() const { return pixelWidths_; }
    int rowHeight() const { return rowHeight_; }
    QScrollBar* verticalBar() const { return vbar_; }
    QScrollBar* horizontalBar() const { return hbar_; }
    bool verticalBarShown() const { return vbarWidth_ > 0; }
    bool horizontalBarShown() const { return hbarHeight_ > 0; }
    int columnCount() const { return columnCount_; }
    int controlId() const { return id_; }

protected:
    // The rows the data has (the field grid: its fields and the new-field row).
    virtual int DataRowCount() const = 0;
    // Draws the cells of one row inside their rectangles.
    virtual void DrawRow(QPainter& painter, int row) = 0;
    virtual void CellClicked(int row, int column) = 0;
    virtual void ActivateCell(int row, int column);
    virtual void NextCell(bool forward);
    virtual void MoveLeft();
    virtual void MoveRight();
    virtual void MoveUp();
    virtual void MoveDown();
    virtual void DeleteKey(bool shift, bool ctrl);
    virtual void InsertKey(bool shift, bool ctrl);
    // The current cell's editor is hidden or placed again (the field grid has editors).
    virtual void HideEditor();
    virtual void ShowEditor();

    void setCurrentCell(int row, int column);
    void forgetCurrentCell() { currentRow_ = currentColumn_ = 0; }
    // Scrolls the view by rows or horizontal units, within range.
    void ScrollRows(int rows);
    void ScrollUnits(int units);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void computeGeometry();
    void placeScrollBars();
    void stretchLastColumn(int width);
    int horizontalOffset() const;
    int verticalOffset() const;

    int columnCount_;
    int id_;
    std::vector<GridColumn> columns_;
    std::vector<int> pixelWidths_;
    std::vector<int> x_;
    std::vector<int> y_;
    int rows_ = 0;
    int rowNumberWidth_ = 0;
    int textHeight_ = 0;
    int rowHeight_ = 1;
    int unitWidth_ = 1;
    int naturalWidth_ = 0;
    int naturalHeight_ = 0;
    int selectedRow_ = 0;
    int currentRow_ = 0;
    int currentColumn_ = 0;
    int firstRow_ = 1;
    int visibleRows_ = 0;
    int firstUnit_ = 1;
    int visibleUnits_ = 0;
    int vbarWidth_ = 0;
    int hbarHeight_ = 0;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QFont font_;
};

}  // namespace zolva::datatools
