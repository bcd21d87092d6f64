// The field grid of the file tool: one row per field of the current segment, one column per
// attribute, on the grid window. The ZOL column set (the product's own data files) and the other
// set differ in their fourth and fifth columns. Edits go straight into the parsed master; the
// row after the last field stands for a new field, made only once a value is committed there.
#pragma once

#include "datatools/filetool/file_tool_grid.h"

#include <QString>

#include <functional>
#include <vector>

class QLineEdit;

namespace zolva::schema {
class CMASTERFIELD;
class CMASTERSEGMENT;
}  // namespace zolva::schema

namespace zolva::datatools {

class CCellEditorBase;

// Status texts of a refused commit.
namespace fieldgridstr {
inline constexpr int Duplicate = 20808;      // "This name is used by another field."
inline constexpr int InvalidFormat = 20809;  // "This is not a valid format."
}  // namespace fieldgridstr

// Attribute indexes of the grid's get and set (the Field Options dialog uses them too).
namespace fieldattr {
inline constexpr int Name = 0;
inline constexpr int Alias = 1;
inline constexpr int Format = 2;
inline constexpr int KeyedOrActual = 3;
inline constexpr int Indexed = 4;
inline constexpr int Title = 6;
inline constexpr int Help = 7;
inline constexpr int Description = 8;
inline constexpr int Group = 10;
inline constexpr int Missing = 11;
}  // namespace fieldattr

class CFieldGrid : public CFileToolGrid {
    Q_OBJECT
public:
    // The segment whose fields the grid shows, asked for at every use; whether changes may be
    // made (a new field, in particular).
    using SegmentSource = std::function<schema::CMASTERSEGMENT*()>;
    using ChangePolicy = std::function<bool()>;

    CFieldGrid(QWidget* parent, bool zolColumns, SegmentSource segment, ChangePolicy mayChange = {});

    // The columns of the two sets.
    static std::vector<GridColumn> Columns(bool zolColumns);
    // Pixel widths from the font: the ZOL set in half-way units, the other in the widest
    // character; a column is never narrower than its heading.
    static std::vector<int> PixelWidths(bool zolColumns, const QFont& font);
    // Sets the grid window up at the place, 1500 rows.
    void CreateEditors(int x, int y, int width, int height);
    // The grid's font, given to every cell editor too.
    void SetGridFont(const QFont& font);

    // The attribute as text ("1"/"0" for flags); the other set has no flags in 3 and 4, and
    // gives 0 for missing.
    QString Get(const schema::CMASTERFIELD& field, int attribute) const;
    void Set(schema::CMASTERFIELD& field, int attribute, const QString& value);
    // Stores an edited text by the column's rules; 1 when accepted, 0 after the status bar was
    // told why (the value is stored all the same) and the grid beeped.
    int Commit(int row, int column, const QString& text);
    // Whether the format text is one the engine knows (its format-size routine).
    static bool ValidFormat(const QString& text);

    // Makes the cell current, committing the one before; nothing for a row beyond the new-field
    // row, or the new-field row when changes are refused.
    void GoTo(int row, int column);
    // Commits the current cell's editor (before a save or close).
    void EndEditing();
    // Hides the current cell's editor (the frame, when another segment is shown).
    void HideCellEditor() { HideEditor(); }
    // Row operations on the selected row (else the current cell's row). Copy puts the field on
    // the clipboard as a small master (plain text, lines ended by LF); Paste reads the clipboard
    // as a master first and, only when it reads, replaces the selected field by its fields (or
    // inserts them at the current row); Insert makes an empty field before the row (after the
    // last field on its row). Each answers whether it changed or copied anything.
    bool DeleteSelected();
    bool Copy();
    bool Cut();
    bool Paste();
    bool Insert();
    // The line edit of the current column's editor (the first column's when that column has
    // none), and the editor of a column (from 1).
    QLineEdit* editor() const;
    CCellEditorBase* cellEditor(int column) const;
    bool zolColumns() const { return zol_; }
    // The last status text a refused commit gave.
    QString lastStatus() const { return lastStatus_; }

protected:
    friend class CCellEditorBase;

    int DataRowCount() const override;
    void DrawRow(QPainter& painter, int row) override;
    void CellClicked(int row, int column) override;
    void ActivateCell(int row, int column) override;
    void NextCell(bool forward) override;
    void MoveLeft() override;
    void MoveRight() override;
    void MoveUp() override;
    void MoveDown() override;
    void DeleteKey(bool shift, bool ctrl) override;
    void InsertKey(bool shift, bool ctrl) override;
    void HideEditor() override;
    void ShowEditor() override;
    // Escape in an editor: the cell shows its stored value again and nothing is stored.
    void CancelCell();

private:
    schema::CMASTERFIELD* fieldAt(int row) const;
    bool isTextColumn(int column) const;
    bool isFormatColumn(int column) const;
    // Opens the Format dialog on the format of the cell; on OK a changed format is stored.
    void chooseFormat(schema::CMASTERFIELD& field, int column);
    // The value the column's editor is given for the row.
    QString editorValue(int row, int column) const;
    bool mayChange() const { return !mayChange_ || mayChange_(); }
    // The row the row operations work on: the selected one, else the current cell's; 0 for none.
    int operationRow() const;
    void tell(int textId, const char* fallback);

    bool zol_;
    SegmentSource segment_;
    ChangePolicy mayChange_;
    std::vector<CCellEditorBase*> editors_;  // one a column, children of the grid
    int begunRow_ = 0;                       // the cell the editor was last given a value for
    int begunColumn_ = 0;
    QString lastStatus_;
};

}  // namespace zolva::datatools
