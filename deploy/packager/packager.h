// The packager window: the package's lines in an owner-drawn list with the menu "PACKAGER", its
// commands (Make EXE, Copy Files, Add, Remove, the sorts and the tree), and the owner document of
// the tools that show its members.
#pragma once

#include "deploy/packager/package_copy.h"
#include "deploy/packager/package_model.h"
#include "platform/ui/command.h"
#include "shell/shell_object.h"

#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

#include <memory>

class QMdiArea;
class QMenuBar;

namespace zolva::deploy {

using shell::CToolDocument;
class CCopyProgressDlg;
class CScanProgressDlg;
class CPackager;

// The list control 21001: remembers where the last left button went up (the expander test).
class CPackagerListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CPackagerListBox(CPackager* packager);
    QPoint lastRelease() const { return lastRelease_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint lastRelease_;
};

class CPackager : public QMdiSubWindow, public CToolDocument, public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    CPackager();
    ~CPackager() override;

    // Opens the packager of the application in the area (slot: the opener's pointer, cleared
    // when the window goes). Null when the first scan was cancelled.
    static CPackager* OpenPackager(const QString& applicationPath, QMdiArea* area, QWidget** slot);
    // Creates the window, lists the application's files and scans them; false when the scan was
    // cancelled (the window then closes itself).
    bool Create(QWidget** ownerSlot, const QString& applicationPath, QMdiArea* parent, const QString& title);

    CPackage& package() { return *package_; }
    CPackagerListBox* listBox() const { return list_; }
    // Where Make EXE finds vud.bin and the runtime finds the engine's files.
    void setProgramFolder(const QString& folder);
    // Refills the list control from the package's lines.
    void SyncList();

    // Commands.
    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;
    void MakeExe();
    void CopyFiles();
    void OpenSelected(bool open);
    void Exit();

    // CToolDocument.
    int Confirm(std::int16_t kind, QWidget* owner, CShellObject* tool, unsigned boxType) override;
    bool ToolClosing(CShellObject* tool) override;
    QString GetPath() const override;

    // The menu "PACKAGER" (its window list under the fourth popup).
    std::unique_ptr<QMenuBar> BuildMenu();
    // The selected line indices, in list order.
    QList<int> SelectedLines() const;
    // Draws one line (the list's delegate calls it).
    void DrawLine(QPainter* painter, const QRect& rect, int index, bool selected);
    void UpdateExtent();
    // The line's expander box test after a click.
    void OnSelChange();
    void OnDoubleClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onActivated(bool active);
    void RunScan(bool rescan);
    void Add();
    void AddData();
    void UnRemove();
    void Remove();
    void Package();
    void Print();
    void setSort(int mode);
    void setDirection(int direction);
    CopyObserver copyObserver(CCopyProgressDlg* dialog);
    // Asks the tools open on the members of the lines (all members for none) to close, each
    // writing its kept changes back; false when one of them is not let go.
    bool CloseMemberTools(const QList<int>& rows);

    std::unique_ptr<CPackage> package_;
    CPackagerListBox* list_ = nullptr;
    QWidget** ownerSlot_ = nullptr;
    QString applicationPath_;
    QString programFolder_;
    QPointer<QMenuBar> menu_;
    CScanProgressDlg* scanProgress_ = nullptr;
    bool closing_ = false;
    bool scanning_ = false;
    bool firstScan_ = false;
    bool active_ = false;
    int widestLine_ = 0;
    int tabStop_ = 0;
};

}  // namespace zolva::deploy
