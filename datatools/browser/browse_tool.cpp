// The data browser's window: opens the master's data through the record access object, makes a
// view per segment in its own MDI area, and keeps the layout and the browser settings.
#include "datatools/browser/browse_tool.h"

#include "datatools/browser/browse_dialogs.h"
#include "platform/ui/message_box.h"
#include "shell/frame_services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace zolva::datatools {
namespace {

int& busyCount()
{
    static int count = 0;
    return count;
}

// A view's frame: closing or minimising only hides it.
class CBrowseViewFrame : public QMdiSubWindow {
public:
    using QMdiSubWindow::QMdiSubWindow;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        hide();
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && isMinimized()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        }
        QMdiSubWindow::changeEvent(event);
    }
};

}  // namespace

void BrowseBusyCursor(bool on)
{
    if (on) {
        if (busyCount()++ == 0 && qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyCount() > 0 && --busyCount() == 0 && qApp) {
        QApplication::restoreOverrideCursor();
    }
}

int browseBusyCount()
{
    return busyCount();
}

CBrowseTool::CBrowseTool(QStringList* lines, shell::CToolDocument* owner, const QString& applicationName,
                         QMdiArea* area)
    : shell::CShellObject(owner),
      lines_(lines),
      application_(applicationName),
      area_(area)
{
    setObjectName(QStringLiteral("DataBrowser"));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CBrowseTool::~CBrowseTool()
{
    CloseData();
    CBrowseFile ini("ZAVIZE.INI");
    settings_.Write(ini);
}

bool CBrowseTool::Open()
{
    if (open_)
        return true;
    CBrowseFile ini("ZAVIZE.INI");
    settings_.Read(ini);
    QStringList lines;
    if (lines_)
        for (const QString& line : *lines_)
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
    if (lines.size() == 2) {
        layout_.SetFiles(lines[0], lines[1]);
    } else if (lines.size() == 1) {
        layout_.SetFiles(lines[0], QString());
    } else {
        CBrowseOpenDlg dialog(application_);
        if (dialog.DoModal() != 1)
            return false;
        layout_.SetFiles(MasterNameOf(dialog.GetResult()), dialog.layoutFile());
        layout_.multiRecordViewer = dialog.multiple() ? 1 : 0;
        layout_.readOnly = dialog.readOnly() ? 1 : 0;
    }
    if (!OpenData())
        return false;
    QMdiArea* area = area_ ? area_.data() : (shell::shellFrame() ? shell::shellFrame()->mdiArea() : nullptr);
    const QString title = QStringLiteral("Data Browser - %1").arg(layout_.master);
    // Nine tenths of the area at first, the views inside it.
    const QRect place = area && area->width() > 100 ? QRect(QPoint(0, 0), area->size() * 9 / 10) : QRect();
    if (!Create(title, place, area, false)) {
        CloseData();
        delete client_;
        client_ = nullptr;
        return false;
    }
    setWidget(client_);
    open_ = true;
    return true;
}

bool CBrowseTool::OpenData()
{
    const int status = access_.Open(layout_.master, layout_.readOnly != 0);
    if (status != 0) {
        const QString engine = access_.EngineMessage();
        browseBox(access_.StatusText() + (engine.isEmpty() ? QString() : QStringLiteral("\n") + engine),
                  ui::MB_ICONERROR);
        return false;
    }
    if (!SetFilterLines(layout_.filters))
        layout_.filters.clear();
    client_ = new QMdiArea;
    client_->setObjectName(QStringLiteral("BrowseClient"));
    client_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    client_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    std::vector<CMultiRecordView*> bySegment(static_cast<std::size_t>(access_.SegmentCount()), nullptr);
    bool encrypted = false;
    const bool single = layout_.multiRecordViewer == 0;
    std::vector<CSingleRecordView*> singleBySegment(bySegment.size(), nullptr);
    for (int s = 0; s < access_.SegmentCount(); ++s) {
        if (access_.IsEncrypted(s)) {
            encrypted = true;
            continue;
        }
        auto* frame = new CBrowseViewFrame(client_);
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        const int parent = access_.Segment(s).parent;
        if (single) {
            auto* view = new CSingleRecordView(this, s, access_, layout_.readOnly != 0);
            view->SetUp();
            frame->setWidget(view);
            frame->setWindowTitle(view->title());
            client_->addSubWindow(frame);
            if (parent >= 0 && singleBySegment[static_cast<std::size_t>(parent)])
                view->setParentView(singleBySegment[static_cast<std::size_t>(parent)]);
            singleBySegment[static_cast<std::size_t>(s)] = view;
            singles_.push_back(view);
            singleFrames_.push_back(frame);
            placeFrame(frame, view->title(), nullptr);
            continue;
        }
        auto* view = new CMultiRecordView(this, s, access_, layout_.readOnly != 0);
        if (!view->SetUp(frame)) {
            delete view;
            delete frame;
            continue;
        }
        frame->setWidget(view);
        frame->setWindowTitle(view->title());
        client_->addSubWindow(frame);
        if (parent >= 0 && bySegment[static_cast<std::size_t>(parent)])
            view->setParentView(bySegment[static_cast<std::size_t>(parent)]);
        bySegment[static_cast<std::size_t>(s)] = view;
        views_.push_back(view);
        frames_.push_back(frame);
        placeFrame(frame, view->title(), view);
    }
    if (encrypted)
        browseBox(browseText(browsetext::Encrypted), ui::MB_ICONEXCLAMATION);
    for (CMultiRecordView* view : views_)
        if (view->isRoot()) {
            view->Reload();
            if (view->GetRecordCount() > 0)
                view->MoveTo(0, 0);
        }
    for (CSingleRecordView* view : singles_)
        if (view->isRoot()) {
            view->Reload();
            view->RefreshChildren();
        }
    if (!views_.empty())
        SetActiveView(views_.front());
    if (!singles_.empty())
        SetActiveSingle(singles_.front());
    return true;
}

void CBrowseTool::placeFrame(QMdiSubWindow* frame, const QString& title, shell::CTable* table)
{
    BrowsePlacement placement;
    int layoutValue = 0;
    if (layout_.ReadGridPlacement(title, placement, layoutValue)) {
        frame->setGeometry(placement.normal());
        if (table)
            table->SetLayoutValue(layoutValue);
        if (placement.show == 0)
            frame->hide();
        else
            frame->show();
    } else {
        frame->resize(420, 220);
        frame->show();
    }
}

void CBrowseTool::CloseData()
{
    if (access_.IsOpen()) {
        const int status = access_.Close();
        if (status != 0)
            browseBox(access_.StatusText(), ui::MB_ICONERROR);
    }
    active_ = nullptr;
    activeSingle_ = nullptr;
    views_.clear();
    frames_.clear();
    singles_.clear();
    singleFrames_.clear();
}

void CBrowseTool::Close()
{
    close();
}

void CBrowseTool::Activate()
{
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
}

bool CBrowseTool::CanClose()
{
    // A record being edited is saved (with the user's yes) before the browser goes.
    if (active_ && active_->isDirty())
        active_->SaveRecord();
    if (activeSingle_ && activeSingle_->isDirty() && activeSingle_->ValidateRecord())
        activeSingle_->SaveRecord();
    return true;
}

void CBrowseTool::SetActiveSingle(CSingleRecordView* view)
{
    if (activeSingle_ == view)
        return;
    CSingleRecordView* previous = activeSingle_;
    activeSingle_ = view;
    // Another view taken: the record edited in the one left is saved, with the user's yes.
    if (previous && previous->isDirty() && previous->ValidateRecord())
        previous->SaveRecord();
}

CSingleRecordView* CBrowseTool::singleView(const QString& segmentName) const
{
    for (CSingleRecordView* v : singles_)
        if (v->title() == QStringLiteral(" ") + segmentName)
            return v;
    return nullptr;
}

QMdiSubWindow* CBrowseTool::frameOf(const CSingleRecordView* view) const
{
    for (std::size_t i = 0; i < singles_.size(); ++i)
        if (singles_[i] == view)
            return singleFrames_[i];
    return nullptr;
}

void CBrowseTool::SetActiveView(CMultiRecordView* view)
{
    if (active_ == view)
        return;
    CMultiRecordView* previous = active_;
    active_ = view;
    if (previous && previous->isDirty()) {
        std::int32_t record = 0;
        int column = 0;
        previous->GetCurCell(record, column);
        if (previous->ValidateCell(column))
            previous->SaveRecord();
    }
}

CMultiRecordView* CBrowseTool::view(const QString& segmentName) const
{
    for (CMultiRecordView* v : views_)
        if (v->title() == QStringLiteral(" ") + segmentName)
            return v;
    return nullptr;
}

QMdiSubWindow* CBrowseTool::frameOf(const CMultiRecordView* view) const
{
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (views_[i] == view)
            return frames_[i];
    return nullptr;
}

std::vector<BrowseGridLine> CBrowseTool::gridLines() const
{
    std::vector<BrowseGridLine> lines;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        BrowseGridLine line;
        line.title = views_[i]->title();
        const QRect place = frames_[i]->geometry();
        line.placement.show = frames_[i]->isMaximized() ? 3 : 1;
        line.placement.minX = line.placement.minY = line.placement.maxX = line.placement.maxY = -1;
        line.placement.left = place.left();
        line.placement.top = place.top();
        line.placement.right = place.left() + place.width();
        line.placement.bottom = place.top() + place.height();
        line.hidden = frames_[i]->isHidden();
        std::int32_t value = 0;
        if (views_[i]->HasLayoutValue())
            views_[i]->GetLayoutValue(&value);
        line.layoutValue = value;
        lines.push_back(line);
    }
    for (std::size_t i = 0; i < singles_.size(); ++i) {
        BrowseGridLine line;
        line.title = singles_[i]->title();
        const QRect place = singleFrames_[i]->geometry();
        line.placement.show = singleFrames_[i]->isMaximized() ? 3 : 1;
        line.placement.minX = line.placement.minY = line.placement.maxX = line.placement.maxY = -1;
        line.placement.left = place.left();
        line.placement.top = place.top();
        line.placement.right = place.left() + place.width();
        line.placement.bottom = place.top() + place.height();
        line.hidden = singleFrames_[i]->isHidden();
        lines.push_back(line);
    }
    return lines;
}

bool CBrowseTool::SaveLayout()
{
    return layout_.Save(gridLines());
}

bool CBrowseTool::SaveLayoutAs(const QString& fileName, const QString& description)
{
    if (fileName.isEmpty())
        return false;
    QString name = fileName;
    // Only the name's own extension is replaced; dots in the folders stay.
    const QFileInfo info(name);
    if (info.suffix().compare(QStringLiteral("BRW"), Qt::CaseInsensitive) != 0)
        name = info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".BRW");
    layout_.fileName = name;
    layout_.description = description;
    return SaveLayout();
}

bool CBrowseTool::SetFilterLines(const QStringList& lines)
{
    QString error;
    if (!access_.SetFilters(lines, &error)) {
        ui::messageBox(error, ui::MB_OK | ui::MB_ICONEXCLAMATION, browseText(browsetext::FilterCaption));
        return false;
    }
    layout_.filters = lines;
    for (CMultiRecordView* view : views_)
        if (view->isRoot()) {
            view->Reload();
            if (view->GetRecordCount() > 0)
                view->MoveTo(0, 0);
        }
    for (CSingleRecordView* view : singles_)
        if (view->isRoot()) {
            view->Reload();
            view->RefreshChildren();
        }
    return true;
}

bool CBrowseTool::FindInViews(const QString& field, const QString& value, bool first)
{
    if (!access_.IsOpen()) {
        browseBox(browseText(browsetext::NoData), ui::MB_ICONEXCLAMATION);
        return false;
    }
    for (CMultiRecordView* v : views_)
        for (int f = v->firstField(); f <= access_.Segment(v->segment()).lastField; ++f)
            if (field == QString::fromLatin1(access_.Field(f).name))
                return v->Find(field, value, first);
    for (CSingleRecordView* v : singles_)
        for (int f = v->firstField(); f <= access_.Segment(v->segment()).lastField; ++f)
            if (field == QString::fromLatin1(access_.Field(f).name))
                return v->Find(field, value, first);
    return false;
}

void CBrowseTool::RestartFind(const QString& field)
{
    for (CMultiRecordView* v : views_)
        for (int f = v->firstField(); f <= access_.Segment(v->segment()).lastField; ++f)
            if (field == QString::fromLatin1(access_.Field(f).name)) {
                if (v->GetRecordCount() > 0)
                    v->MoveTo(0, 0);
                return;
            }
}

shell::CShellObject* MakeDataBrowser(const shell::ToolArguments& arguments)
{
    return new CBrowseTool(arguments.lines, arguments.owner, arguments.applicationName);
}

}  // namespace zolva::datatools
