// WYD's search and replace (the Find and Replace dialogs and the repeat
// commands), the Go To Line and Select Lines dialogs and the editor's status bar.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zolva::editor {

// A position in the text: line and column counted from 0; columns count the
// line as shown, with tabs expanded.
struct EditorTextPos {
    int line = 0;
    int column = 0;
    bool operator==(const EditorTextPos&) const = default;
};

// What search and replace need of a text window (the editor frame's pane).
class EditorSearchTarget {
public:
    virtual ~EditorSearchTarget();
    virtual int LineCount() const = 0;
    // The stored line (tabs not expanded).
    virtual QString Line(int line) const = 0;
    virtual int TabSize() const = 0;
    virtual EditorTextPos SelectionStart() const = 0;
    virtual EditorTextPos SelectionEnd() const = 0;
    // Selects from start to end (the caret at end).
    virtual void Select(EditorTextPos start, EditorTextPos end) = 0;
    // Replaces as many stored lines from first on by lines, as one step that Undo takes
    // back; marks the text modified and puts the caret at caret.
    virtual void ReplaceLines(int first, const QStringList& lines, EditorTextPos caret) = 0;
    // Moves the caret to the 1-based line.
    virtual void MoveCaretToLine(int line) = 0;
};

// Searches from the selection in the direction (+1 forward, -1 backward);
// selects the match and answers true, or false (the selection stays). Does
// not wrap around the ends.
bool FindInText(const QString& findText, int direction, bool matchCase, EditorSearchTarget& target);
// Replaces the selection on its end line by the replacement (the line is
// stored with its tabs expanded).
void ReplaceSelection(const QString& replacement, EditorSearchTarget& target);
// The selected text when the selection lies in one line, else empty.
QString GetSelectedLineText(const EditorSearchTarget& target);
// Replace All: every match from the first line to the end replaced, as one step; the caret
// ends after the last replacement. With an empty replacement the user is asked first (Yes
// and No, No the default). Answers the number replaced (0 when the user said no).
int ReplaceAllInText(const QString& findText, const QString& replacement, bool matchCase, EditorSearchTarget& target);

// The modeless Find or Replace dialog (Qt has no common one).
class CFindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Find, Replace };
    enum class Action { FindNext, Replace, ReplaceAll, Closing };
    // The dialogs' ids for help (the numbers of the desktop's own Find and Replace).
    static constexpr unsigned kFindTemplate = 1540;
    static constexpr unsigned kReplaceTemplate = 1541;

    CFindReplaceDialog(Kind kind, const QString& findText, const QString& replaceText, bool matchCase, QWidget* owner);

    Kind kind() const { return kind_; }
    QString findText() const;
    QString replaceText() const;
    bool matchCase() const;
    bool searchDown() const;

    QLineEdit* findEdit() const { return findEdit_; }
    QLineEdit* replaceEdit() const { return replaceEdit_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QRadioButton* upButton() const { return up_; }
    QRadioButton* downButton() const { return down_; }
    QPushButton* findNextButton() const { return findNext_; }
    QPushButton* replaceButton() const { return replace_; }
    QPushButton* replaceAllButton() const { return replaceAll_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Cancel: the dialog closes and sends its closing notification.
    void reject() override;

signals:
    // The notification of the registered message: a button, or the closing.
    void notify(CFindReplaceDialog* dialog, CFindReplaceDialog::Action action);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closing();

    Kind kind_;
    bool closed_ = false;
    QLineEdit* findEdit_;
    QLineEdit* replaceEdit_ = nullptr;
    QCheckBox* matchCase_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
    QPushButton* replace_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
    QPushButton* cancel_;
};

// The search state every editor frame shares: the open dialogs, the last
// texts and match-case flags of each kind.
struct EditorSearchState {
    QPointer<CFindReplaceDialog> findDialog;
    QPointer<CFindReplaceDialog> replaceDialog;
    QString findText;
    QString replaceFindText;
    QString replaceText;
    bool findMatchCase = false;
    bool replaceMatchCase = false;
    // The frame that last gained the keyboard: owner of the editor's boxes.
    QPointer<QWidget> messageOwner;
};
EditorSearchState& editorSearchState();

// ShowEditorMessage: the string id's text formatted with the arguments
// (%d, %s, in order), caption the application's name; answers the button.
QString FormatEditorMessage(int stringId, const QStringList& arguments = {});
int ShowEditorMessage(unsigned style, int stringId, const QStringList& arguments = {});

// Dialog 16392: the line number to go to.
class CGotoLineDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CGotoLineDlg(QWidget* parent, EditorSearchTarget& target);
    QLineEdit* edit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void accept() override;

private:
    EditorSearchTarget& target_;
    QLineEdit* edit_;
    QPushButton* ok_;
};

// Dialog 16411: selects whole lines from one number to another.
class CSelectLinesDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CSelectLinesDlg(QWidget* parent, EditorSearchTarget& target);
    QLineEdit* fromEdit() const { return from_; }
    QLineEdit* toEdit() const { return to_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void accept() override;

private:
    EditorSearchTarget& target_;
    QLabel* count_;
    QLineEdit* from_;
    QLineEdit* to_;
    QPushButton* ok_;
};

// The sunken bar at the foot of an editor frame.
class CEditorStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit CEditorStatusBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the border over the whole window.
    void paintBorder(class QPainter& painter);
};

// The status pane: a message, or the line, column, total and insert fields.
class CEditorStatusPane : public CEditorStatusBar {
    Q_OBJECT
public:
    explicit CEditorStatusPane(QWidget* parent = nullptr);

    // Sizes itself (height from the font) and places the four fields.
    bool Create(QWidget* parent, const QRect& rect);
    void SetTexts(const QString& message, const QString& line, const QString& column, const QString& total,
                  const QString& insert);

    QString message() const { return message_; }
    QString lineText() const { return line_; }
    QString columnText() const { return column_; }
    QString totalText() const { return total_; }
    QString insertText() const { return insert_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_, line_, column_, total_, insert_;
    QRect lineRect_, columnRect_, totalRect_, insertRect_;
    QFont font_;
};

}  // namespace zolva::editor
