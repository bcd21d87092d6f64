// The Report Images dialog: the bitmap images the style sheet places on the report, each with a
// position and a size in the painter's units, and the image editor started on one of them.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "request/request_model.h"

#include <QString>

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace zolva::painter {

namespace imageids {
inline constexpr unsigned Template = 107;
inline constexpr int List = 1000;
inline constexpr int Units = 1001;
inline constexpr int X = 1002;
inline constexpr int Y = 1003;
inline constexpr int Width = 1004;
inline constexpr int Height = 1005;
inline constexpr int FileName = 1006;
inline constexpr int New = 3;
inline constexpr int Browse = 4;
inline constexpr int Delete = 5;
}  // namespace imageids

using CReportImageList = request::COwningList<request::CReportImage>;

// The image editor: the program named by [Painter] ImageEditor of ZAVIZE.INI, xdg-open when the
// key is missing.
QString ImageEditorProgram();
// Starts the image editor on the file (a relative name taken from the working directory), the
// path its one argument, never through a shell. False, after a message saying why, when the
// setting names no program or the program cannot be started.
bool StartImageEditor(const QString& file);

class CReportImagesDlg : public ui::CCenteredDialog {
    Q_OBJECT
public:
    CReportImagesDlg(QWidget* parent, CReportImageList* images, const QString& units);
    ~CReportImagesDlg() override;

    QWidget* control(int id) const;
    bool newEntryPending() const { return pending_; }
    // The entry's position and size (four zeros for an entry without them).
    static std::array<float, 4> EntryRecord(const QListWidgetItem* item);

protected:
    bool OnInitDialog() override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QListWidgetItem* addEntry(const QString& name, const std::array<float, 4>& record);
    void showSelected();
    void showZeros();
    void showName(const QString& name);
    void commitName();
    void commitNumbers();
    void newEntry();
    void browse();
    void deleteEntry();

    CReportImageList* images_;
    QString units_;
    bool pending_ = false;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* unitsLabel_ = nullptr;
    QLineEdit* numbers_[4] = {};  // x, y, width, height
};

}  // namespace zolva::painter
