// The Output window's list of engine lines, its limit and its Edit commands.
#include "shell/output_wnd.h"

#include "shell/painter_services.h"
#include "shell/shell_ids.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QMdiArea>

namespace zolva::shell {

COutputWnd::COutputWnd()
{
    setAttribute(Qt::WA_DeleteOnClose);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(kListId));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Each line's own width counts, so that the list scrolls to the longest
    // one (with uniform sizes the first line's width would be taken for all),
    // and a line wider than the window is scrolled to, not elided.
    list_->setUniformItemSizes(false);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setWordWrap(false);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    list_->setFont(fixed);
    setFont(fixed);
    setWidget(list_);
    // Once the user sees the window, the next unseen line is told again.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this] {
        if (seen())
            unseenTold_ = false;
    });
}

COutputWnd::~COutputWnd()
{
    // The base's destruction still changes the window's state: this part is gone by then.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    if (ownerPointer_ != nullptr && *ownerPointer_ == this)
        *ownerPointer_ = nullptr;
}

void COutputWnd::closeEvent(QCloseEvent* event)
{
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && ownerPointer_ != nullptr && *ownerPointer_ == this)
        *ownerPointer_ = nullptr;
}

bool COutputWnd::Create(const QString& title, const QRect& rect, QMdiArea* area, bool minimised,
                        COutputWnd** ownerPointer)
{
    if (area == nullptr)
        return false;
    ownerPointer_ = ownerPointer;
    setWindowTitle(title);
    area->addSubWindow(this);
    if (!rect.isNull())
        setGeometry(rect);
    if (minimised)
        showMinimized();
    else
        show();
    return true;
}

void COutputWnd::Append(const QString& line)
{
    if (list_->count() > kLineLimit)
        delete list_->takeItem(0);
    QString text = line;
    TrimTrailingBlanks(text);
    list_->addItem(text);
    list_->clearSelection();
    list_->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
    list_->scrollToItem(list_->item(list_->count() - 1), QAbstractItemView::PositionAtTop);
    if (!seen() && !unseenTold_) {
        unseenTold_ = true;
        emit unseenOutput();
    } else if (seen()) {
        unseenTold_ = false;
    }
}

bool COutputWnd::seen() const
{
    const QMdiArea* area = mdiArea();
    return area != nullptr && !isMinimized() && isVisible() && area->currentSubWindow() == this;
}

void COutputWnd::Clear()
{
    list_->clear();
}

void COutputWnd::Copy()
{
    QString text;
    int taken = 0;
    for (int row = 0; row < list_->count() && taken < kLineLimit; ++row) {
        if (!list_->item(row)->isSelected())
            continue;
        text += list_->item(row)->text() + QStringLiteral("\r\n");
        ++taken;
    }
    if (taken == 0)
        return;
    QApplication::clipboard()->setText(text);
    list_->clearSelection();
}

int COutputWnd::lineCount() const
{
    return list_->count();
}

QString COutputWnd::line(int index) const
{
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr ? item->text() : QString();
}

bool COutputWnd::onCommand(int id)
{
    switch (id) {
        case shell::cmd::Copy:
            Copy();
            return true;
        case shell::cmd::Clear:
            Clear();
            return true;
        default:
            return false;
    }
}

bool COutputWnd::onUpdateCommand(ui::CommandUpdate& update)
{
    switch (update.id) {
        case shell::cmd::Copy:
            update.enabled = !list_->selectedItems().isEmpty();
            return true;
        case shell::cmd::Clear:
            update.enabled = list_->count() > 0;
            return true;
        default:
            return false;
    }
}

}  // namespace zolva::shell
