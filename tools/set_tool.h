// The SET tool: the SET lines of a procedure as a list of used settings with their values,
// each value offered or checked by its setting's kind, written back as one SET line each.
#pragma once

#include "tools/command_tool_frame.h"
#include "tools/set_table.h"

#include <QMap>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace zolva::tools {

class CSetToolWnd;

// Control ids of the SET page.
namespace setpage {
inline constexpr unsigned Id = 12345;
inline constexpr int Used = 201;
inline constexpr int Available = 202;
inline constexpr int Value = 203;  // the value box: an edit above a list that is always open
inline constexpr int Add = 211;
inline constexpr int Delete = 212;
inline constexpr int Help = 213;
inline constexpr int Run = 214;
inline constexpr int ToTop = 250;
inline constexpr int Up = 251;
inline constexpr int Down = 252;
inline constexpr int ToBottom = 253;
inline constexpr int Exit = 1;
}  // namespace setpage

// The value box: the typed value in an edit, the kind's values in a list below it.
class CSetValueBox : public QWidget {
    Q_OBJECT
public:
    explicit CSetValueBox(QWidget* parent);
    QLineEdit* edit() const { return edit_; }
    QListWidget* list() const { return list_; }

private:
    QLineEdit* edit_;
    QListWidget* list_;
};

class CSetToolPage : public CCommandToolPage {
    Q_OBJECT
public:
    CSetToolPage(CSetToolWnd* frame, const SetRequest& request);
    ~CSetToolPage() override;

    // The SET lines of the used settings, then the kept lines.
    QStringList SetLines() const;
    QStringList usedNames() const;
    QString valueOf(const QString& name) const { return values_.value(name); }
    int kind() const { return kind_; }

    QListWidget* usedList() const { return used_; }
    QListWidget* availableList() const { return available_; }
    CSetValueBox* valueBox() const { return value_; }

    void addSelected();
    void deleteSelected();
    void moveSelected(int id);

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutControls();
    void usedSelectionChanged();
    void availableSelectionChanged();
    void fillValueBox(int kind, const QString& name);
    void valuePicked(QListWidgetItem* item);
    void valueLeft(QWidget* now);
    void selectUsed(int row);
    void updateMoveButtons(int row);
    void setMoves(bool top, bool up, bool down, bool bottom);

    SetTable table_;
    SetRequest request_;
    QMap<QString, QString> values_;
    int kind_ = 0;
    bool initialised_ = false;
    bool filling_ = false;  // the value box is being filled: no entry is picked
    QLabel* usedLabel_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QLabel* availableLabel_ = nullptr;
    QLabel* helpLabel_ = nullptr;
    QListWidget* used_ = nullptr;
    QListWidget* available_ = nullptr;
    CSetValueBox* value_ = nullptr;
    QPlainTextEdit* help_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* moves_[4] = {};
};

class CSetToolWnd : public CCommandToolWnd {
    Q_OBJECT
public:
    // The lines are read at once; the window and its page are made (Open tells).
    CSetToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CSetToolWnd() override;

    CSetToolPage* setPage() const { return static_cast<CSetToolPage*>(page()); }
    bool IsModified() override;  // the page's changed flag

protected:
    CCommandToolPage* makePage() override;
    QStringList runLines() override;
    void afterAnswer(int answer) override;

private:
    SetRequest request_;
};

}  // namespace zolva::tools
