// The grid window: a QTableView over the owner's fixed-size records, with a
// current cell edited in place, record selection, colours per grid and per
// record, hidden columns, and records fetched from the owner on demand.
#pragma once

#include "platform/grid/grid_defs.h"
#include "platform/grid/record_cache.h"

#include <QColor>
#include <QTableView>

#include <functional>
#include <map>
#include <set>
#include <vector>

class QComboBox;
class QLineEdit;

namespace zolva::grid {

class GridModel;

class GridPane : public QTableView {
    Q_OBJECT
public:
    explicit GridPane(QWidget* parent = nullptr);
    ~GridPane() override;

    // The message entry (grid_defs.h says what each message takes and answers).
    GridArg message(unsigned message, std::uintptr_t wParam, GridArg lParam);

    // Sees every message before it is handled (an owner's trace, tests).
    void setMessageObserver(std::function<void(unsigned, std::uintptr_t)> observer) { observer_ = std::move(observer); }

    // What the model and the heading functions read.
    const std::vector<ColumnDescriptor>& columns() const { return columns_; }
    bool hasDefinition() const { return hasDefinition_; }
    std::int32_t recordCount() const { return cache_.count(); }
    bool showsAppendRow() const;
    std::int32_t currentRecord() const { return current_.record; }
    int currentColumn() const { return current_.column; }
    bool isEditing() const { return editing_; }
    bool isRecordSelected(std::int32_t record) const { return selected_.contains(record); }
    // The text a cell shows (through notification 30 for owner columns).
    QString cellText(std::int32_t record, int column);
    QColor recordTextColour(std::int32_t record) const;
    QColor recordBackgroundColour(std::int32_t record) const;
    // Records the grid holds in memory now (at most its buffer's worth).
    std::size_t heldRecords() const { return cache_.held(); }
    void setColumnHeading(int column, const char* text);
    int findColumnHeading(const char* text, int firstColumn) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Cell {
        std::int32_t record = -1;
        int column = -1;
    };
    struct Colours {
        bool set = false;
        std::uint32_t text = 0;
        std::uint32_t background = 0;
    };
    friend class GridModel;

    GridArg notify(int code, GridArg p1 = 0, GridArg p2 = 0, GridArg p3 = 0);
    int setTableDef(const TableDef& def);
    void makeEditors();
    std::span<std::byte> recordBytes(std::int32_t record);
    std::span<std::byte> fieldBytes(std::int32_t record, int column);
    QString defaultText(std::span<const std::byte> field) const;
    bool validCell(std::int32_t record, int column) const;
    std::int32_t rowCount() const;

    // Moving the current cell with its notifications; false when refused.
    bool moveTo(std::int32_t record, int column);
    void showCurrent(bool scroll = true);
    void moveBy(int records, int columns);
    void tabMove(bool forward);
    int nextShownColumn(int from, int step) const;
    bool beginEdit(const QString* typed);
    bool commitEdit();
    void cancelEdit();
    void placeEditor();
    QWidget* editorOf(int column) const;
    bool isEditable(int column) const;
    void cellButton(std::int32_t record, int column, int flag);
    void selectRange(std::int32_t from, std::int32_t to);
    void headingClicked(int section, int kind);

    void recordsChanged(bool appendOnly);
    void redrawRecord(std::int32_t record);
    void setRecordColours(std::int32_t record, const Colours& colours);
    void shiftRecords(std::int32_t from, std::int32_t delta);
    int copyRecords();
    int pasteRecords();
    bool canPaste() const;
    void applyHeading();

    GridModel* model_;
    TableDef definition_;
    bool hasDefinition_ = false;
    std::vector<ColumnDescriptor> columns_;
    ColumnDescriptor heading_;
    RecordCache cache_;
    std::vector<std::byte> appendRow_;
    bool appendModified_ = false;
    Cell current_;
    bool cellModified_ = false;
    bool recordModified_ = false;
    bool editing_ = false;
    bool forwardingKey_ = false;  // a key handed to the cell's editor, which may hand it back
    std::vector<std::byte> beforeEdit_;
    std::vector<QWidget*> editors_;
    std::set<std::int32_t> selected_;
    std::int32_t anchor_ = -1;
    QColor text_;
    QColor background_;
    std::map<std::int32_t, Colours> recordColours_;  // runs: from each key to the next
    bool redraw_ = true;
    std::int32_t topRecord_ = 0;
    std::int32_t layoutValue_ = 0;
    std::function<void(unsigned, std::uintptr_t)> observer_;
};

}  // namespace zolva::grid
