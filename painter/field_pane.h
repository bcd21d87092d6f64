// The painter-wide Fields pane: the fields of the active painter's data description ending in the
// page-number pseudo-field, with each painter's scroll position and selection kept; and the busy
// cursor the painter's shared panes show while the engine runs.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QListWidget;

namespace zolva::shell {
class CFieldListBox;
class CFileFieldList;
class CZolField;
}  // namespace zolva::shell

namespace zolva::painter {

// The page-number pseudo-field that ends every field list of the pane.
inline constexpr const char* kPageNumberField = "TABPAGENO";

// True while the engine runs a request that no tool started (the busy flag set and the run-tool
// flag not 1). Tests set their own probe; none puts the engine's back.
bool PainterEngineBusy();
void SetPainterBusyProbe(std::function<bool()> probe);
// The widget (and its children) shows the busy cursor while PainterEngineBusy, else the arrow.
void InstallBusyCursor(QWidget* widget);

// Where one painter's list stood: its top row and its selection (-1 none).
struct CFieldPaneState {
    QObject* painter = nullptr;
    shell::CFileFieldList* fields = nullptr;
    int topIndex = 0;
    int selectedIndex = -1;
};

class CPainterListPane : public QWidget {
    Q_OBJECT
public:
    explicit CPainterListPane(QWidget* parent);
    ~CPainterListPane() override;

    // Shows the painter's fields: the shown painter's place is kept first, the new painter's
    // place restored (a new painter starts at the top with nothing selected).
    void ShowFields(QObject* painter, shell::CFileFieldList* fields);
    // Drops the painter's state; when it was shown, the pane shows no painter.
    void ForgetPainter(QObject* painter);
    QObject* shownPainter() const { return painter_; }
    // The field of the selected entry (none for nothing selected or for the page number).
    shell::CZolField* GetSelectedField() const;
    shell::CZolField* GetSelectedText(QString& text) const;
    // A copy of the font at normal weight, applied to the list.
    void SetPaneFont(const QFont& font);
    QListWidget* list() const { return list_; }
    const CFieldPaneState* StateOf(QObject* painter) const;

signals:
    // A double-click on an entry: its field (none for the page number), its text, and whether
    // Shift was held.
    void fieldChosen(QObject* painter, zolva::shell::CZolField* field, const QString& text, bool shift);

private:
    void KeepPlace();

    QListWidget* list_;
    std::unique_ptr<shell::CFieldListBox> box_;
    QPointer<QObject> painter_;
    std::map<QObject*, CFieldPaneState> states_;
};

}  // namespace zolva::painter
