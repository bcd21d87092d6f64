// The packager window: list, menu, commands, tree clicks and the tools of its members.
#include "deploy/packager/packager.h"

#include "deploy/install_disks.h"
#include "deploy/packager/make_exe_dialog.h"
#include "deploy/packager/package_copy.h"
#include "deploy/packager/packager_dialogs.h"
#include "deploy/packager/packager_ids.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "shell/form_tool.h"
#include "shell/frame_services.h"
#include "shell/shell_ids.h"
#include "shell/shell_strings.h"
#include "shell/text_file.h"
#include "shell/tool_launchers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <ctime>

// Shows a CPackage as a list in an MDI child window and turns menu commands and clicks into calls
// on it. Create scans the application; after that a command changes the package, SyncList rebuilds
// the rows from its lines and UpdateExtent measures them, so that a row number is also a package
// line number. DrawLine paints a row straight from the package and leaves in the line the
// expander's position, which the click handlers test later. Scans and copies pump the event loop,
// so flags such as scanning_, closing_ and firstScan_ decide what may run in the middle of one.
// Editing tools are tied to members through openTool and report back through ToolClosing and
// Confirm, and Exit lets them close before it frees the package.
static void initPackagerBitmaps()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands
    // before zolva::deploy. Without the call, resources linked from a static library may not be
    // registered and the ":/zolva/bitmaps" paths would not resolve.
    Q_INIT_RESOURCE(packager_bitmaps);
}

namespace zolva::deploy {

// The shell's tool objects, launchers, frame services and text files.
using namespace zolva::shell;
namespace {

// Loads a bitmap on first use and keeps it. The map is node based, so a returned reference stays
// valid when later calls add entries; DrawLine relies on this when it holds the expander image
// while asking for the kind image.
const QImage& bitmap(int id)
{
    static std::map<int, QImage> loaded;
    auto it = loaded.find(id);
    if (it == loaded.end()) {
        QImage image(QStringLiteral(":/zolva/bitmaps/%1.bmp").arg(id));
        // A null image is cached like a good one, so a missing bitmap is reported once per id and
        // then counts as zero pixels wide.
        if (image.isNull())
            ui::messageBox(id == 20592 || id == 20593 ? QStringLiteral("loadbitmap failed")
                                                      : QStringLiteral("loadbitmap 2 failed"));
        it = loaded.emplace(id, image).first;
    }
    return it->second;
}

// Kinds without a picture of their own, filekind::Procedure among them, fall to 20594, which is
// also the image UpdateExtent takes as the typical width.
int kindBitmap(std::int16_t kind)
{
    switch (kind) {
        case filekind::Form:
            return 20596;
        case filekind::DataDescription:
            return 20595;
        case filekind::StyleSheet:
            return 20599;
        case filekind::GraphLook:
            return 20598;
        case filekind::Picture:
            return 20597;
        case filekind::LinkProfile:
            return 20602;
        case filekind::HostScript:
            return 20603;
        case filekind::RuntimeProgram:
            return 20604;
        default:
            return 20594;
    }
}

// The modification time as the list shows it: "%x   %I:%M%p".
QString timeText(const QDateTime& time)
{
    // strftime needs broken-down local time, so the QDateTime goes through epoch seconds and
    // localtime_r; anything finer than a second is dropped.
    const std::time_t seconds = time.toSecsSinceEpoch();
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%x   %I:%M%p", &local);
    // strftime writes in the encoding of the current locale, and %x can hold characters outside
    // ASCII, hence fromLocal8Bit.
    return QString::fromLocal8Bit(text);
}

// Hands the painting of a row to CPackager::DrawLine, passing just the row number and the selected
// state. The item's own text is not drawn, so the list must hold as many rows, in the same order,
// as the package has lines.
class LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(CPackager* packager) : QStyledItemDelegate(packager), packager_(packager) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        packager_->DrawLine(painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
    }

private:
    CPackager* packager_;
};

}  // namespace

// ---- CPackagerListBox

CPackagerListBox::CPackagerListBox(CPackager* packager) : QListWidget(packager)
{
    // The control id doubles as the object name, in decimal.
    setObjectName(QString::number(pkctl::List));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A view does not take ownership of its delegate; this one is a child of the packager and is
    // deleted with it.
    setItemDelegate(new LineDelegate(packager));
    connect(this, &QListWidget::itemDoubleClicked, packager, [packager] { packager->OnDoubleClick(); });
}

// Records where the left button was released and queues OnSelChange. The base class runs in
// between, so the selection has settled by the time the handler reads it.
void CPackagerListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Stored in viewport coordinates, the same ones in which DrawLine records boxLeft and
    // boxRight.
    if (event->button() == Qt::LeftButton)
        lastRelease_ = event->position().toPoint();
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        // Handled after the release, so the list is not refilled under its own mouse handling.
        QPointer<CPackagerListBox> self(this);
        // The timer's context object and the QPointer both cover the case that the list is
        // destroyed before the queued call runs.
        QTimer::singleShot(0, this, [self] {
            if (self != nullptr)
                if (auto* packager = qobject_cast<CPackager*>(self->parentWidget()))
                    packager->OnSelChange();
        });
    }
}

// ---- CPackager

CPackager::CPackager()
{
    initPackagerBitmaps();
    // Closing deletes the window, so a pointer to it must not be used after close(). Holders
    // outside are served by the owner slot, which is set back to null, and by QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PACKAGER"));
    list_ = new CPackagerListBox(this);
    setWidget(list_);
    // A default that holds until setProgramFolder gives another folder.
    programFolder_ = QCoreApplication::applicationDirPath();
}

// Covers destruction that did not go through Exit. The slot is cleared only if it still points
// here, so a newer window registered in the same slot is left alone.
CPackager::~CPackager()
{
    if (ownerSlot_ != nullptr && *ownerSlot_ == this)
        *ownerSlot_ = nullptr;
    // Rows go before the package, because painting a row reads the package's lines.
    list_->clear();
    package_.reset();
}

// Works before and after Create: the folder is kept for the package still to be made and passed on
// to one that exists.
void CPackager::setProgramFolder(const QString& folder)
{
    programFolder_ = folder;
    if (package_)
        package_->setEngineFolder(folder);
}

// Opens a packager and returns it, or null if its first scan did not finish. The failed window is
// not deleted here; Exit closes it and WA_DeleteOnClose disposes of it.
CPackager* CPackager::OpenPackager(const QString& applicationPath, QMdiArea* area, QWidget** slot)
{
    auto* packager = new CPackager;
    // Create pumps events while scanning, so the window can be gone by the time it returns; the
    // QPointer then yields null instead of a dangling address.
    QPointer<CPackager> alive(packager);
    if (!packager->Create(slot, applicationPath, area, ui::loadString(pkstr::Title)))
        return nullptr;
    return alive;
}

// Puts up the window, builds the package and runs the first scan before returning. The owner slot
// is filled before the scan, so code reached through pumped events can already find the window.
bool CPackager::Create(QWidget** ownerSlot, const QString& applicationPath, QMdiArea* parent, const QString& title)
{
    ownerSlot_ = ownerSlot;
    // A name from the manager's list becomes its file's full path.
    const QString resolved = engineif::CZOLAPP(applicationPath, 1).GETFILENAME();
    // A name that cannot be resolved is used as given.
    applicationPath_ = resolved.isEmpty() ? applicationPath : resolved;
    // Exit raises this flag to stop a scan; it is lowered here so that an earlier exit does not
    // carry over into the new scan.
    packagerCancelFlag() = 0;
    closing_ = false;
    if (ownerSlot_ != nullptr)
        *ownerSlot_ = this;
    // completeBaseName cuts at the last dot, so "/work/orders.v2.app" adds "orders.v2" to the
    // title.
    setWindowTitle(title + QLatin1Char(' ') + QFileInfo(applicationPath_).completeBaseName());
    if (parent != nullptr) {
        parent->addSubWindow(this);
        // Connected before show(), so that the activation that comes with showing the window
        // reaches onActivated. When no window is active the signal carries null, which counts as a
        // deactivation.
        connect(parent, &QMdiArea::subWindowActivated, this,
                [this](QMdiSubWindow* window) { onActivated(window == this); });
    }
    resize(460, 360);
    show();

    package_ = std::make_unique<CPackage>(applicationPath_);
    package_->setEngineFolder(programFolder_);
    // The callbacks capture this, which holds because the package is owned by this window. The
    // first one pumps events to keep the window and the Cancel button alive; as a result commands,
    // clicks and close requests can arrive while Rebuild is on the stack.
    package_->setObserver(ScanObserver{[] { QCoreApplication::processEvents(QEventLoop::AllEvents); },
                                       [this](const QString& file) {
                                           if (scanProgress_ != nullptr)
                                               scanProgress_->SetFile(file);
                                       },
                                       [this](const QString& detail) {
                                           if (scanProgress_ != nullptr)
                                               scanProgress_->SetDetail(detail);
                                       },
                                       [this](const QString& text) { ui::messageBox(text, ui::MB_OK); },
                                       [this](bool running) {
                                           // The progress dialog exists only between running true
                                           // and running false, so the file and detail callbacks
                                           // test the pointer. scanning_ follows the same span and
                                           // is what onCommand and Exit look at.
                                           scanning_ = running;
                                           if (running) {
                                               if (scanProgress_ == nullptr)
                                                   scanProgress_ = new CScanProgressDlg(this);
                                           } else {
                                               delete scanProgress_;
                                               scanProgress_ = nullptr;
                                           }
                                       }});
    package_->AddApplicationFiles();
    SyncList();

    // The window cannot be closed while its first scan runs: Cancel in the scan dialog ends it.
    if (QMenu* system = systemMenu())
        for (QAction* action : system->actions())
            if (action->shortcut() == QKeySequence(QKeySequence::Close) ||
                action->text().contains(QLatin1String("Close")))
                action->setEnabled(false);
    // While this is set closeEvent drops close requests, which also covers ways of closing that
    // bypass the system menu disabled above.
    firstScan_ = true;
    const bool scanned = package_->Rebuild(true);
    firstScan_ = false;
    if (QMenu* system = systemMenu())
        for (QAction* action : system->actions())
            action->setEnabled(true);
    // A false result ends the window. If closing_ is already set, an Exit is waiting in the timer
    // queue and will finish the job; otherwise it is started here.
    if (!scanned) {
        if (!closing_)
            Exit();
        return false;
    }
    // The order matters: UpdateExtent sets sizes on existing items, so SyncList has to create them
    // first. The other callers keep the same order.
    SyncList();
    UpdateExtent();
    return true;
}

// Rebuilds the rows from the package's current lines. Selection and current row are lost, so a
// caller that needs them must read them first or restore them afterwards.
void CPackager::SyncList()
{
    list_->clear();
    if (!package_)
        return;
    // Two pixels are added to the font height, with 18 as the least: a 15 pixel font gives 17,
    // which becomes 18.
    const int height = list_->fontMetrics().height() + 2;
    for (int i = 0; i < package_->lineCount(); ++i) {
        auto* item = new QListWidgetItem(list_);
        // The width is provisional, based on the previous measurement; UpdateExtent replaces it
        // and keeps the height.
        item->setSizeHint(QSize(std::max(widestLine_ + 220, 200), std::max(height, 18)));
        // The text is drawn by DrawLine; it is kept for the list's type-ahead search.
        item->setText(package_->ShownName(*package_->lineFile(i)));
    }
}

// Walks the rows from top to bottom, so the result is in ascending order whatever order the user
// clicked in. The numbers can be passed straight to lineFile.
QList<int> CPackager::SelectedLines() const
{
    QList<int> rows;
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->isSelected())
            rows << i;
    }
    return rows;
}

// Measures the lines and sets the row width, which drives the horizontal scroll bar. It also
// repaints, so commands that change just the look of the rows call it without SyncList.
void CPackager::UpdateExtent()
{
    if (!package_)
        return;
    int widest = 0;
    const QFontMetrics metrics(list_->font());
    for (int i = 0; i < package_->lineCount(); ++i) {
        const CPackageFile* file = package_->lineFile(i);
        // The indent is 16 pixels per level, as in DrawLine: a name 120 pixels wide at level 2
        // counts as 152.
        widest = std::max(widest, metrics.horizontalAdvance(package_->ShownName(*file)) + 16 * file->level);
    }
    // Adds the expander, the kind picture and the 4 pixel gap that DrawLine puts between picture
    // and name. The widths of 20592 and 20594 stand for those of the other expander and kind
    // images.
    widestLine_ = widest + bitmap(20592).width() + bitmap(20594).width() + 4;
    tabStop_ = 10 * metrics.averageCharWidth();
    // Leaves room for a 16 pixel gap and three tab stops after the name. With widestLine_ 200 and
    // an average character of 7 pixels, tabStop_ is 70 and the row becomes 200 + 16 + 210 = 426
    // wide.
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setSizeHint(QSize(widestLine_ + 16 + 3 * tabStop_, list_->item(i)->sizeHint().height()));
    list_->viewport()->update();
}

// Paints one line from left to right: indent, expander, kind picture, name, then size and date if
// shown. It also writes the expander's edges into the line, so a click can be tested only against
// a row that has been painted.
void CPackager::DrawLine(QPainter* painter, const QRect& rect, int index, bool selected)
{
    if (!package_)
        return;
    CPackageFile* file = package_->lineFile(index);
    if (file == nullptr)
        return;
    painter->save();
    int x = rect.left() + 16 * file->level;
    // The expander shows for lines with related names: 20593 while folded, 20592 once expanded.
    // For lines without any, 20592 supplies just the width of the blank, which keeps pictures and
    // names aligned.
    const bool hasRelated = !package_->relatedNames(*file).isEmpty();
    const QImage& expander = bitmap(hasRelated && !file->expanded ? 20593 : 20592);
    const int top = rect.top() + (rect.height() - expander.height()) / 2;
    painter->fillRect(QRect(rect.left(), rect.top(), x - rect.left(), rect.height()), Qt::white);
    if (hasRelated)
        painter->drawImage(x, top, expander);
    else
        painter->fillRect(QRect(x, rect.top(), expander.width(), rect.height()), Qt::white);
    // These edges are in viewport coordinates and include the indent. At level 1 with rect.left()
    // 0 and an expander 16 pixels wide, the box runs from 16 to 32.
    file->boxLeft = x;
    file->boxRight = x + expander.width();
    x += expander.width();
    const QImage& kind = bitmap(kindBitmap(file->kind));
    painter->fillRect(QRect(x, rect.top(), kind.width() + 4, rect.height()), Qt::white);
    painter->drawImage(x, rect.top() + (rect.height() - kind.height()) / 2, kind);
    x += kind.width() + 4;
    painter->fillRect(QRect(x, rect.top(), rect.right() - x + 1, rect.height()), Qt::white);
    const QString name = package_->ShownName(*file);
    const QRect textRect(x, rect.top(), rect.right() - x, rect.height());
    if (selected) {
        // The selection band covers the name alone, not the pictures or the columns.
        const QRect band(x, rect.top(), painter->fontMetrics().horizontalAdvance(name) + 2, rect.height());
        painter->fillRect(band, QColor(0, 0, 128));
        painter->setPen(Qt::white);
    } else {
        painter->setPen(file->missing ? QApplication::palette().color(QPalette::Disabled, QPalette::Text)
                                      : QColor(Qt::black));
    }
    painter->drawText(textRect.adjusted(1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
    // A missing file has no size or date to show, so its row ends after the greyed name.
    if (!file->missing && (package_->showSize || package_->showDate)) {
        QStringList columns;
        if (package_->showSize)
            columns << QString::number(file->size);
        if (package_->showDate)
            columns << timeText(file->modified);
        painter->setPen(Qt::black);
        // Counted from the row's left edge and not from the end of this name, so that the columns
        // line up across rows of different indent and length.
        int column = rect.left() + widestLine_ + 16;
        for (const QString& text : columns) {
            painter->drawText(QRect(column, rect.top(), rect.right() - column, rect.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, text);
            // A column takes at least one tab stop and more if its text needs it: with tabStop_
            // 70, text of 40 pixels moves on by 70 and text of 90 pixels by 98.
            column += std::max(tabStop_, painter->fontMetrics().horizontalAdvance(text) + 8);
        }
    }
    painter->restore();
}

// Runs after each left release in the list and folds or unfolds the line if the release was on its
// expander. Clicks elsewhere on the row change nothing here.
void CPackager::OnSelChange()
{
    const QList<int> selected = SelectedLines();
    if (selected.size() > 1 || !package_)
        return;
    // A Ctrl+click can leave nothing selected; the current row then tells which line was clicked.
    const int row = selected.isEmpty() ? list_->currentRow() : selected.front();
    CPackageFile* file = package_->lineFile(row);
    if (file == nullptr)
        return;
    const QPoint at = list_->lastRelease();
    const QRect rect = list_->visualItemRect(list_->item(row));
    // Tests the height alone, since x is taken from the row itself. It rejects a release below the
    // last row or on a row other than the one selected.
    if (!rect.contains(QPoint(rect.left() + 1, at.y())))
        return;
    // ToggleLine stands last in the condition because it changes the package; it must run only
    // after the box test has passed.
    if (file->boxLeft <= at.x() && at.x() <= file->boxRight && package_->ToggleLine(row, false)) {
        SyncList();
        UpdateExtent();
        // Folding changes the number of lines, so the row is checked against the new count.
        // NoUpdate restores the current row for the keyboard without selecting it.
        if (row < list_->count())
            list_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    }
}

// Opens the line that was double-clicked, just as the Open command would.
void CPackager::OnDoubleClick()
{
    const QList<int> selected = SelectedLines();
    if (selected.size() > 1 || selected.isEmpty() || !package_)
        return;
    const CPackageFile* file = package_->lineFile(selected.front());
    // The double-click signal comes with the second press, so this point is still the release of
    // the first click.
    const QPoint at = list_->lastRelease();
    // A double-click on the expander is left to OnSelChange, which handles its releases as
    // toggles; otherwise unfolding quickly would also open a tool.
    if (file != nullptr && file->boxLeft <= at.x() && at.x() <= file->boxRight)
        return;
    OpenSelected(true);
}

// ---- menu

std::unique_ptr<QMenuBar> CPackager::BuildMenu()
{
    // A new bar is built at each activation, because the frame takes ownership of the one it is
    // given.
    auto bar = std::make_unique<QMenuBar>();
    const auto add = &ui::addCommandItems;
    add(bar->addMenu(QStringLiteral("&File")), {{pkcmd::MakeExe, "&Make EXE..."},
                                                {pkcmd::Package, "P&ackage..."},
                                                {pkcmd::CopyFiles, "&Copy Files..."},
                                                {0, nullptr},
                                                {pkcmd::Open, "&Open..."},
                                                {pkcmd::Edit, "&Edit..."},
                                                {0, nullptr},
                                                {pkcmd::Print, "&Print"},
                                                {zolva::shell::cmd::PrintSetup, "P&rint Setup... "},
                                                {0, nullptr},
                                                {pkcmd::Exit, "E&xit"}});
    add(bar->addMenu(QStringLiteral("&Edit")), {{pkcmd::Add, "&Add..."},
                                                {pkcmd::Remove, "&Remove"},
                                                {pkcmd::UnRemove, "&UnRemove..."},
                                                {0, nullptr},
                                                {pkcmd::Rescan, "Re&scan  "},
                                                {0, nullptr},
                                                {pkcmd::AddData, "A&dd data..."}});
    add(bar->addMenu(QStringLiteral("&View")), {{pkcmd::SortByName, "Sort by &Name"},
                                                {pkcmd::SortByType, "Sort by &Type"},
                                                {pkcmd::LogicalView, "&Logical View"},
                                                {0, nullptr},
                                                {pkcmd::ParentToChild, "&Parent->Child"},
                                                {pkcmd::ChildToParent, "&Child->Parent"},
                                                {0, nullptr},
                                                {pkcmd::ShowFullPath, "&Show full pathname"},
                                                {pkcmd::ShowDate, "Show &date"},
                                                {pkcmd::ShowSize, "Show &size"},
                                                {0, nullptr},
                                                {pkcmd::ExpandAll, "&Expand All"},
                                                {pkcmd::CollapseAll, "C&ollapse All"}});
    add(bar->addMenu(QStringLiteral("&Window")),
        {{zolva::shell::cmd::Tile, "&Tile"}, {zolva::shell::cmd::Cascade, "&Cascade"}});
    add(bar->addMenu(QStringLiteral("&Help")),
        {{zolva::shell::cmd::HelpContents, "&Contents"}, {zolva::shell::cmd::About, "&About..."}});
    // Marks as checkable the commands whose check marks onUpdateCommand sets. The test is a range,
    // so the ids from SortByName to ShowSize must stay together, and a new command numbered
    // between them becomes checkable too.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (const int id = ui::commandIdOf(action); id >= pkcmd::SortByName && id <= pkcmd::ShowSize)
                action->setCheckable(true);
    return bar;
}

// Swaps the frame's menu when this window gains or loses activation. The work is queued and
// active_ is tested again when it runs, so a quick change back and forth does not leave the wrong
// menu up.
void CPackager::onActivated(bool active)
{
    // Comparing with the previous state makes repeated signals harmless: only a real change queues
    // a menu switch.
    const bool was = active_;
    active_ = active;
    CFrameServices* frame = shellFrame();
    if (frame == nullptr || frame->mdiArea() != mdiArea())
        return;
    if (active && !was) {
        // Put up after the window that was active has taken its own menu down.
        QPointer<CPackager> self(this);
        QTimer::singleShot(0, this, [self] {
            CFrameServices* shell = shellFrame();
            if (self == nullptr || shell == nullptr || shell->destroyed() || !self->active_)
                return;
            std::unique_ptr<QMenuBar> bar = self->BuildMenu();
            // Remembered before ownership moves to the frame, so that the deactivation branch can
            // tell whether the frame's bar is still this one.
            self->menu_ = bar.get();
            shell->SetToolMenu(std::move(bar), 3);
        });
    } else if (!active && was) {
        // The workbench's own menu comes back unless the window activated next put up its own.
        QPointer<CPackager> self(this);
        QTimer::singleShot(0, this, [self] {
            CFrameServices* shell = shellFrame();
            if (self == nullptr || shell == nullptr || shell->destroyed() || self->active_)
                return;
            if (self->menu_ != nullptr && shell->menuBar() == self->menu_)
                shell->InstallShellMenu();
        });
    }
}

// Sets the enabled or checked state of a packager command and returns true if the id is one of its
// own; false means it was not handled here.
bool CPackager::onUpdateCommand(ui::CommandUpdate& update)
{
    if (!package_)
        return false;
    const bool any = !SelectedLines().isEmpty();
    switch (update.id) {
        case pkcmd::Open:
        case pkcmd::Edit:
        case pkcmd::Remove:
        case pkcmd::Rescan:
            update.enabled = any;
            return true;
        case pkcmd::UnRemove:
            update.enabled = package_->removedCount > 0;
            return true;
        case pkcmd::ParentToChild:
            update.checked = package_->direction == 1;
            return true;
        case pkcmd::ChildToParent:
            update.checked = package_->direction == 0;
            return true;
        case pkcmd::SortByName:
        case pkcmd::SortByType:
        case pkcmd::LogicalView:
            // Maps the command id to its sort mode, so that exactly one of the three entries is
            // checked when sortMode holds one of those modes.
            update.checked = package_->sortMode == (update.id == pkcmd::SortByName   ? sortmode::ByName
                                                    : update.id == pkcmd::SortByType ? sortmode::ByType
                                                                                     : sortmode::Logical);
            return true;
        case pkcmd::ShowFullPath:
            update.checked = package_->fullPaths;
            return true;
        case pkcmd::ShowDate:
            update.checked = package_->showDate;
            return true;
        case pkcmd::ShowSize:
            update.checked = package_->showSize;
            return true;
        case pkcmd::MakeExe:
        case pkcmd::Package:
        case pkcmd::CopyFiles:
        case pkcmd::Print:
        case pkcmd::Exit:
        case pkcmd::Add:
        case pkcmd::AddData:
        case pkcmd::ExpandAll:
        case pkcmd::CollapseAll:
            // Greyed during a scan, in step with onCommand, which refuses to act then.
            update.enabled = !scanning_;
            return true;
        default:
            return false;
    }
}

bool CPackager::onCommand(int id)
{
    // Commands arrive during a scan because its observer pumps events. Acting on one would change
    // the package's lines and members under the running Rebuild.
    if (!package_ || scanning_)
        return false;
    switch (id) {
        case pkcmd::MakeExe:
            MakeExe();
            return true;
        case pkcmd::Package:
            Package();
            return true;
        case pkcmd::CopyFiles:
            CopyFiles();
            return true;
        case pkcmd::Open:
            OpenSelected(true);
            return true;
        case pkcmd::Edit:
            OpenSelected(false);
            return true;
        case pkcmd::Print:
            Print();
            return true;
        case pkcmd::Exit:
            Exit();
            return true;
        case pkcmd::Add:
            Add();
            return true;
        case pkcmd::Remove:
            Remove();
            return true;
        case pkcmd::UnRemove:
            UnRemove();
            return true;
        case pkcmd::Rescan:
            // The rows are read before SyncList, which drops the selection. RescanLines deals with
            // the chosen lines and Rebuild then brings the package up to date.
            package_->RescanLines(SelectedLines());
            package_->Rebuild(false);
            SyncList();
            UpdateExtent();
            return true;
        case pkcmd::AddData:
            AddData();
            return true;
        case pkcmd::SortByName:
            setSort(sortmode::ByName);
            return true;
        case pkcmd::SortByType:
            setSort(sortmode::ByType);
            return true;
        case pkcmd::LogicalView:
            setSort(sortmode::Logical);
            return true;
        case pkcmd::ParentToChild:
            setDirection(1);
            return true;
        case pkcmd::ChildToParent:
            setDirection(0);
            return true;
        case pkcmd::ShowFullPath:
            // The three display switches leave the number and order of lines alone, so measuring
            // and repainting is enough.
            package_->fullPaths = !package_->fullPaths;
            UpdateExtent();
            return true;
        case pkcmd::ShowDate:
            package_->showDate = !package_->showDate;
            UpdateExtent();
            return true;
        case pkcmd::ShowSize:
            package_->showSize = !package_->showSize;
            UpdateExtent();
            return true;
        case pkcmd::ExpandAll:
            // FillList builds the folded list, and ExpandAll unfolds from there. CollapseAll below
            // is therefore FillList with nothing after it.
            package_->FillList();
            package_->ExpandAll();
            SyncList();
            UpdateExtent();
            return true;
        case pkcmd::CollapseAll:
            package_->FillList();
            SyncList();
            UpdateExtent();
            return true;
        default:
            return false;
    }
}

// Choosing the current mode again returns early, which keeps the branches the user has unfolded; a
// real change refills the list.
void CPackager::setSort(int mode)
{
    if (package_->sortMode == mode)
        return;
    package_->sortMode = mode;
    package_->FillList();
    SyncList();
    UpdateExtent();
}

// Takes 1 for parent to child and 0 for child to parent, the values onUpdateCommand compares with.
// As in setSort, an unchanged value leaves the list alone.
void CPackager::setDirection(int direction)
{
    if (package_->direction == direction)
        return;
    package_->direction = direction;
    package_->FillList();
    SyncList();
    UpdateExtent();
}

// ---- commands

void CPackager::MakeExe()
{
    CMakeExeDialog dialog(applicationPath_, programFolder_, this);
    const QString program = dialog.Run();
    // An empty name means that no program came out of the dialog. The package is tested again
    // because the dialog runs its own event loop, during which the window's state can change.
    if (program.isEmpty() || !package_)
        return;
    package_->SetRuntimeProgram(program);
    SyncList();
    UpdateExtent();
}

void CPackager::Package()
{
    // Asks until there is a runtime program or the user decides otherwise: Yes runs MakeExe and
    // tests again, so a cancelled build brings the question back; No goes on without a program;
    // Cancel leaves.
    while (package_->runtimeProgram().isEmpty()) {
        const int answer = ui::messageBox(ui::loadString(pkstr::MakeExeFirst), ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION,
                                          ui::loadString(pkstr::Caption));
        if (answer == ui::IDCANCEL)
            return;
        if (answer == ui::IDNO)
            break;
        MakeExe();
    }
    CPackageDlg dialog(this, applicationPath_, package_.get(), programFolder_);
    dialog.DoModal();
}

// The callbacks keep the bare dialog pointer, so the dialog must outlive the copy. CopyFiles
// ensures this by holding it on the stack around the call.
CopyObserver CPackager::copyObserver(CCopyProgressDlg* dialog)
{
    return CopyObserver{[] { QCoreApplication::processEvents(QEventLoop::AllEvents); },
                        [dialog](const QString& source, const QString& target) {
                            dialog->SetSource(source);
                            dialog->SetTarget(target);
                        },
                        [](const QString& text, const QString& caption) {
                            ui::messageBox(text, ui::MB_OK | ui::MB_ICONSTOP, caption);
                        }};
}

void CPackager::CopyFiles()
{
    // Lowers the flag so that a cancel from an earlier operation does not end this copy at once.
    packagerCancelFlag() = 0;
    // The dialog starts from these two variables, and their values after OK decide where the files
    // go and whether they are zipped.
    QString destination = applicationPath_;
    bool compress = false;
    CCopyFilesDlg dialog(this, destination, compress);
    if (dialog.DoModal() != ui::IDOK)
        return;
    CCopyProgressDlg progress(this);
    if (compress) {
        progress.setWindowTitle(ui::loadString(pkstr::Compressing));
        // Zipping writes to a single target, so it is shown from the start.
        progress.SetTarget(destination);
        ZipPackage(*package_, false, {}, destination, copyObserver(&progress));
    } else {
        CopyPackageFiles(*package_, destination, copyObserver(&progress));
    }
}

void CPackager::Add()
{
    QString filter = ui::loadString(pkstr::AddFilter);
    // The string resource holds pairs of description and pattern separated by bars, while Qt wants
    // descriptions joined by ";;". From "Forms (*.frm)|*.frm|All (*.*)|*.*|" the loop takes parts
    // 0 and 2 and yields "Forms (*.frm);;All (*.*)". Qt reads the pattern from the parentheses, so
    // a description must contain it.
    QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList qtFilters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        qtFilters << parts[i];
    const QStringList names = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Add"), QFileInfo(applicationPath_).absolutePath(), qtFilters.join(QStringLiteral(";;")));
    if (names.isEmpty())
        return;
    package_->AddUserFiles(names);
    SyncList();
    UpdateExtent();
}

void CPackager::AddData()
{
    QStringList chosen;
    CPickFilesDlg dialog(pkctl::AddDataTemplate, this, QStringLiteral("Add Data Files"), package_->DataFileCandidates(),
                         &chosen);
    // Cancel and an OK with nothing chosen are treated alike: the package is not touched.
    if (dialog.DoModal() != ui::IDOK || chosen.isEmpty())
        return;
    package_->AddUserFiles(chosen);
    SyncList();
    UpdateExtent();
}

void CPackager::UnRemove()
{
    QStringList chosen;
    CPickFilesDlg dialog(pkctl::UnRemoveTemplate, this, QStringLiteral("UnRemove Files"), package_->RemovedMembers(),
                         &chosen);
    if (dialog.DoModal() != ui::IDOK || chosen.isEmpty())
        return;
    for (const QString& name : chosen)
        package_->AddFile(name);
    // One rebuild after the loop serves all the restored names, instead of a scan for each.
    package_->Rebuild(false);
    SyncList();
    UpdateExtent();
}

// Closes the tools open on the given rows, or on all members if the list is empty. It stops at the
// first tool that refuses and returns false; tools closed before that one stay closed.
bool CPackager::CloseMemberTools(const QList<int>& rows)
{
    QList<CPackageFile*> files;
    if (rows.isEmpty()) {
        for (int i = 0; i < package_->members().count(); ++i)
            files << package_->members().at(i);
    } else {
        // Only lines at level 0 are taken; the nested lines of an unfolded tree are skipped.
        for (const int row : rows)
            if (CPackageFile* line = package_->lineFile(row); line != nullptr && line->level == 0)
                files << line;
    }
    for (CPackageFile* file : files) {
        CShellObject* tool = file->openTool;
        if (tool == nullptr)
            continue;
        // CanClose comes before Close, so a refusal leaves the tool and its member's openTool as
        // they were.
        if (!tool->CanClose())
            return false;
        tool->Close();
        // Closing can come back through ToolClosing, which clears the pointer itself. The package
        // is tested first because file belongs to it.
        if (package_ && file->openTool == tool)
            file->openTool = nullptr;
    }
    return true;
}

void CPackager::Remove()
{
    // A member open in a tool is let go by its tool first (its kept changes written back).
    if (!CloseMemberTools(SelectedLines()))
        return;
    // The list has not been refilled since the tools closed, so the selection still names the same
    // lines. The message box is passed in as a callback, which keeps the user interface out of the
    // package.
    package_->RemoveLines(SelectedLines(), [] {
        ui::messageBox(ui::loadString(pkstr::DependentLine), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                       ui::loadString(pkstr::Caption));
    });
    SyncList();
    UpdateExtent();
}

void CPackager::Print()
{
    PrintStringArray(QFileInfo(applicationPath_).completeBaseName(), package_->PrintLines());
}

// Opens the selected members in tools chosen by kind. The flag matters for procedures and data
// descriptions: true starts their own tool, false the text editor. Forms go to the painter and
// style sheets, link profiles and host scripts to the text editor in both cases; other kinds are
// passed over.
void CPackager::OpenSelected(bool open)
{
    QList<int> rows = SelectedLines();
    if (rows.isEmpty() || !package_)
        return;
    // At most ten lines at a time.
    if (rows.size() > 10)
        rows = rows.mid(0, 10);
    const QPointer<CPackager> self(this);
    for (const int row : rows) {
        // Launching a tool or showing a dialog can run events, so the window and package are
        // tested again before each row.
        if (self == nullptr || !package_)
            return;
        // The tool is the member's, whichever line shows it: a folded tree line takes no tool
        // (and no unsaved edits) with it.
        CPackageFile* line = package_->lineFile(row);
        CPackageFile* file = line != nullptr ? package_->members().find(line->path) : nullptr;
        if (file == nullptr)
            continue;
        // A member has at most one tool: opening it again brings the existing one forward, even if
        // the file has since gone missing.
        if (file->openTool != nullptr) {
            file->openTool->Activate();
            continue;
        }
        if (file->missing)
            continue;
        const std::int16_t kind = file->kind;
        if (kind == filekind::Procedure && open) {
            CShellObject* tool =
                LaunchTaskViewer(CShellTool::sharedEmptyLines(), this, file->path, applicationPath_, nullptr);
            // A failed launch ends the whole run, not just this row; the same holds for the
            // failures below.
            if (tool == nullptr) {
                QApplication::beep();
                return;
            }
            file->openTool = tool;
            continue;
        }
        auto loadText = [file]() -> std::unique_ptr<CTextFile> {
            auto text = std::make_unique<CTextFile>(file->path);
            // Load returns 0 on failure. The user is told here, so the callers just stop when they
            // get null.
            if (text->Load() == 0) {
                ui::messageBox(file->path, ui::MB_OK, ui::loadString(pkstr::FileErrorCaption));
                return nullptr;
            }
            return text;
        };
        if (kind == filekind::DataDescription && open) {
            std::unique_ptr<CTextFile> text = loadText();
            if (!text)
                return;
            CShellObject* tool = LaunchFileTool(&text->GetLines(), this, file->path, applicationPath_);
            if (tool == nullptr)
                return;
            // The tool was given the address of these lines, so the text must live as long as the
            // tool. Moving the unique_ptr leaves the object where it is, and ToolClosing frees it.
            file->text = std::move(text);
            file->openTool = tool;
            continue;
        }
        if (kind == filekind::Form) {
            CFormChooserDialog chooser(7666, ui::loadString(pkstr::FormChooserCaption), this, applicationPath_,
                                       QFileInfo(file->path).completeBaseName(), QStringLiteral("*"));
            if (chooser.DoModal() != 1)
                return;
            // The painter receives a single command line: form CUSTOMER in orders.frm gives
            // "-WINFORM CUSTOMER IN orders.frm". It lives on the heap so that its address stays
            // the same when ownership passes to the member.
            auto lines = std::make_unique<QStringList>(
                QStringList{QStringLiteral("-WINFORM %1 IN %2").arg(chooser.GetFormName(), chooser.GetFormFile())});
            CShellObject* tool = LaunchFormPainter(lines.get(), this, QString(), applicationPath_, nullptr);
            if (tool == nullptr || !tool->Open()) {
                QApplication::beep();
                return;
            }
            file->formLines = std::move(lines);
            file->openTool = tool;
            continue;
        }
        if (kind == filekind::StyleSheet || kind == filekind::LinkProfile || kind == filekind::HostScript ||
            ((kind == filekind::Procedure || kind == filekind::DataDescription) && !open)) {
            std::unique_ptr<CTextFile> text = loadText();
            if (!text)
                return;
            CShellObject* tool = LaunchTextEditor(text->GetLines(), this, file->path, applicationPath_);
            if (tool == nullptr)
                return;
            // ToolClosing chooses by kind what to do with the text; without this mark an edited
            // file might not reach the branch that writes it back.
            tool->SetKind(toolkind::TextEditor);
            file->text = std::move(text);
            file->openTool = tool;
        }
    }
}

// Called when a tool closes: takes over its last edits, writes changed text to disk and unties the
// tool from its member. It returns true in every case, so it does not hold up the closing.
bool CPackager::ToolClosing(CShellObject* tool)
{
    if (!package_ || tool == nullptr)
        return true;
    // The tool's view holds the last edits: they go into its lines first.
    tool->UpdateFromView();
    for (int i = 0; i < package_->members().count(); ++i) {
        CPackageFile* file = package_->members().at(i);
        if (file->openTool != tool)
            continue;
        switch (tool->GetKind()) {
            case toolkind::TextEditor:
            case toolkind::FileTool:
                // The tool has asked already (Confirm) and put the kept text into the lines: what
                // differs from the file is written back, the file tool's text in OEM.
                if (file->text) {
                    // Converted before the comparison, so that both sides are in OEM; otherwise
                    // accented characters alone would make an unchanged file look edited.
                    if (tool->GetKind() == toolkind::FileTool)
                        StringArrayAnsiToOem(file->text->GetLines());
                    // The file is read afresh and saved only if its lines differ, which leaves the
                    // date of an unchanged file alone. Save returns 0 on failure.
                    CTextFile onDisk(file->path);
                    onDisk.Load();
                    if (onDisk.GetLines() != file->text->GetLines() && file->text->Save() == 0)
                        ui::messageBox(file->path, ui::MB_OK | ui::MB_ICONSTOP,
                                       ui::loadString(pkstr::FileErrorCaption));
                }
                file->text.reset();
                file->openTool = nullptr;
                break;
            case toolkind::Form:
                file->openTool = nullptr;
                // The painter was launched with a pointer to these lines, so they are kept until
                // its closing.
                file->formLines.reset();
                break;
            case toolkind::TaskViewer:
                file->openTool = nullptr;
                break;
            // For other kinds openTool stays set here; when the close came from CloseMemberTools,
            // it clears the pointer afterwards.
            default:
                break;
        }
    }
    // Brings the packager back to the front when a tool closes on its own, but not while the
    // packager is itself closing its tools.
    if (!closing_) {
        showNormal();
        raise();
    }
    return true;
}

// Asks the save question for a tool and returns the answer to the caller, which acts on it. The
// one thing done here is saving changed comments after a Yes.
int CPackager::Confirm(std::int16_t kind, QWidget*, CShellObject* tool, unsigned boxType)
{
    // The question names the member the tool shows, else the application.
    QString name = QFileInfo(applicationPath_).completeBaseName();
    // A null tool keeps the application's name, since members without a tool also hold null and
    // would match.
    for (int i = 0; package_ && i < package_->members().count(); ++i)
        if (package_->members().at(i)->openTool == tool && tool != nullptr)
            name = QFileInfo(package_->members().at(i)->path).fileName();
    const QString text =
        shell::shellText(pkstr::SaveChangesQuestion) + QLatin1Char(' ') + QStringLiteral("\"%1\"?").arg(name);
    const int answer = ui::messageBox(text, boxType | ui::MB_ICONQUESTION, shell::shellText(GetToolKindStringId(kind)));
    if (tool != nullptr && answer == ui::IDYES && tool->IsCommentChanged())
        tool->SaveCommentChanges();
    return answer;
}

QString CPackager::GetPath() const
{
    return applicationPath_;
}

// Closes the packager in stages: stop a running scan, let the tools close, free the package, then
// close the window. A tool that refuses cancels the whole exit.
void CPackager::Exit()
{
    // Closing tools and pumping events can lead back here; the flag makes such nested calls return
    // at once.
    if (closing_)
        return;
    closing_ = true;
    packagerCancelFlag() = 1;
    // The package cannot be freed while its Rebuild is on the stack. The queued call clears
    // closing_ to get past the guard above and tries again, repeating until scanning_ is false.
    if (scanning_) {
        // The scan on the stack stops at its next file and the window closes after it.
        QTimer::singleShot(0, this, [this] {
            closing_ = false;
            Exit();
        });
        return;
    }
    // The members' tools close as they would on their own: each asks about its changes, and a
    // kept change is written back; a tool that is not let go keeps the packager open.
    if (package_ && !CloseMemberTools({})) {
        // Both marks are taken back, so that a later Exit can start over and a later scan is not
        // cancelled.
        closing_ = false;
        packagerCancelFlag() = 0;
        return;
    }
    list_->clear();
    package_.reset();
    if (ownerSlot_ != nullptr && *ownerSlot_ == this)
        *ownerSlot_ = nullptr;
    // The slot belongs to the caller and may be gone by the time the window is deleted; with null
    // here the destructor does not touch it.
    ownerSlot_ = nullptr;
    close();
}

// A close request passes through here twice. The first time it is ignored and handed to Exit,
// which may refuse or wait for a scan; when Exit is done it calls close() with closing_ set, and
// that event goes on to the base class.
void CPackager::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        // During the first scan only Cancel ends the window; later a close stops the scan first.
        if (firstScan_) {
            event->ignore();
            return;
        }
        event->ignore();
        Exit();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

}  // namespace zolva::deploy
