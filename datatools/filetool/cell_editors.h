// The field grid's cell editors: small windows the grid places over its current cell, one per
// column, moved from cell to cell. A text cell and a name cell (which refuses the characters a
// field name may not hold) are line edits; a format cell is a line edit with a small button
// that opens the Format dialog; toggle and options cells are a small button at the cell's right
// end. Every editor passes the grid's navigation and row keys on, so the user can move through
// the grid and insert or delete fields without leaving the keyboard.
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace zolva::datatools {

class CFieldGrid;

// Button width of the format, toggle and options cells.
inline constexpr int kCellButtonWidth = 12;

class CCellEditorBase {
public:
    CCellEditorBase(CFieldGrid* grid, int column) : grid_(grid), column_(column) {}
    virtual ~CCellEditorBase() = default;
    CCellEditorBase(const CCellEditorBase&) = delete;
    CCellEditorBase& operator=(const CCellEditorBase&) = delete;

    void Begin(int row, const QString& value)
    {
        PlaceAtRow(row);
        SetValue(value);
    }
    void ShowAtRow(int row)
    {
        PlaceAtRow(row);
        Show();
    }
    // Shows the value and takes the keyboard input.
    virtual void SetValue(const QString& value) = 0;
    // Moves over the cell of the row (hidden while it moves).
    virtual void PlaceAtRow(int row) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    // The edited text of a text, name or format cell; empty for the buttons.
    virtual QString GetValue() const = 0;
    virtual void SetEditorFont(const QFont& font) = 0;
    // The line edit of a text, name or format cell; none for the buttons.
    virtual QLineEdit* lineEdit() const { return nullptr; }
    // The button of a format, toggle or options cell; none for text and name cells.
    virtual QPushButton* button() const { return nullptr; }
    int column() const { return column_; }
    int row() const { return row_; }

protected:
    // The grid's operations the keys call.
    void next(bool forward);
    void cancel();
    void left();
    void right();
    void up();
    void down();
    void insertKey(bool shift, bool ctrl);
    void deleteKey(bool shift, bool ctrl);
    bool rowSelected() const;
    // Activates the editor's own cell (Enter on a button), or the grid's current cell (a click
    // on a button, a double click in a format cell's edit).
    void activateOwnCell();
    void activateCurrentCell();
    QRect cellRect(int row) const;

    CFieldGrid* grid_;
    int column_;
    int row_ = 1;
};

// The text cell: a frameless line edit.
class CCellEdit : public QLineEdit, public CCellEditorBase {
    Q_OBJECT
public:
    CCellEdit(CFieldGrid* grid, int id, int limit, int column);

    void SetValue(const QString& value) override;
    void PlaceAtRow(int row) override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    bool IsShown() const override { return isVisible(); }
    QString GetValue() const override { return text().left(maxLength()); }
    void SetEditorFont(const QFont& font) override;
    QLineEdit* lineEdit() const override { return const_cast<CCellEdit*>(this); }

protected:
    bool event(QEvent* event) override;
    // Whether a typed character is dropped.
    virtual bool drops(QChar c) const;
};

// The name cell: a text cell that drops the blank and | ' " - + * = / & :.
class CNameCellEdit : public CCellEdit {
    Q_OBJECT
public:
    using CCellEdit::CCellEdit;

protected:
    bool drops(QChar c) const override;
};

// The format cell: a line edit with the Format dialog's button over the cell's right end.
class CFormatCell : public QObject, public CCellEditorBase {
    Q_OBJECT
public:
    CFormatCell(CFieldGrid* grid, int id, int limit, int column);

    void SetValue(const QString& value) override;
    void PlaceAtRow(int row) override;
    void Show() override;
    void Hide() override;
    bool IsShown() const override { return edit_->isVisible(); }
    QString GetValue() const override { return edit_->text().left(edit_->maxLength()); }
    void SetEditorFont(const QFont& font) override;
    QLineEdit* lineEdit() const override { return edit_; }
    QPushButton* button() const override { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool editKey(QKeyEvent* key);
    bool buttonKey(QKeyEvent* key);

    QLineEdit* edit_;
    QPushButton* button_;
};

// The toggle cell (Key and Index) and the options cell: a small button at the cell's right end.
// Enter activates the cell; a click activates the grid's current cell.
class CToggleCell : public QPushButton, public CCellEditorBase {
    Q_OBJECT
public:
    CToggleCell(CFieldGrid* grid, int id, int column);

    void SetValue(const QString& value) override;
    void PlaceAtRow(int row) override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    bool IsShown() const override { return isVisible(); }
    QString GetValue() const override { return {}; }
    void SetEditorFont(const QFont&) override {}
    QPushButton* button() const override { return const_cast<CToggleCell*>(this); }

protected:
    bool event(QEvent* event) override;
};

class COptionsCell : public CToggleCell {
    Q_OBJECT
public:
    using CToggleCell::CToggleCell;
    void SetValue(const QString& value) override;
    QString value() const { return value_; }

private:
    QString value_;
};

}  // namespace zolva::datatools
