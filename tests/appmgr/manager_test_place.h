// A main frame with the Application Manager over a folder of applications, for the manager's
// tests: a Windows directory of its own (ZAVIZE.INI naming the folder), the message boxes
// collected and answered from a queue, and a stand-in Application Viewer.
#pragma once

#include "tests/canvas/vis_test_app.h"

#include "appmgr/app_manager.h"
#include "appmgr/app_viewer.h"
#include "appmgr/viewer_frame.h"
#include "appmgr/viewer_frames.h"

#include "platform/ui/message_box.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_object.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// An Application Viewer stand-in: an MDI child that tells the manager when it closes.
class FakeViewer : public zolva::shell::CShellObject, public zolva::appmgr::CAppViewerHooks {
public:
    FakeViewer(zolva::appmgr::CAppManager* manager, const QString& application, QMdiArea* area)
        : zolva::shell::CShellObject(manager),
          manager_(manager),
          application_(application)
    {
        window_ = area->addSubWindow(new QWidget);
        window_->setWindowTitle(application);
        window_->setGeometry(600, 300, 200, 150);  // clear of the manager's entries
        window_->show();
        area->setActiveSubWindow(window_);
    }
    ~FakeViewer() override { delete window_; }
    bool IsModified() override { return false; }
    void Close() override
    {
        closed = true;
        manager_->ToolClosing(this);
    }
    void Activate() override { ++activations; }
    bool CanClose() override { return canClose; }
    bool Open() override { return true; }
    void AddFile(const QString& application, const QString& file) override
    {
        added.push_back(application + QStringLiteral("|") + file);
    }
    void UpdatePaneCaption() override { ++captionUpdates; }
    QWidget* ViewerFrame() const override { return window_.data(); }

    bool closed = false;
    bool canClose = true;
    int activations = 0;
    int captionUpdates = 0;
    std::vector<QString> added;

private:
    zolva::appmgr::CAppManager* manager_;
    QString application_;
    QPointer<QMdiSubWindow> window_;
};

class ManagerPlace {
public:
    // apps: a folder copied as the application folder (empty: an empty folder). ini: extra
    // lines of section [Shell].
    explicit ManagerPlace(const QString& apps = {}, const QString& ini = {})
    {
        visTestApp();
        QDir(root_.path()).mkpath(QStringLiteral("windows"));
        QDir(root_.path()).mkpath(QStringLiteral("temp"));
        QDir(root_.path()).mkpath(QStringLiteral("apps"));
        oldWindir_ = qgetenv("ZOLVA_WINDIR");
        oldTemp_ = qgetenv("TEMP");
        qputenv("ZOLVA_WINDIR", windowsDir().toLocal8Bit());
        qputenv("TEMP", QDir(root_.path()).filePath(QStringLiteral("temp")).toLocal8Bit());
        if (!apps.isEmpty()) {
            for (const QString& name : QDir(apps).entryList(QDir::Files))
                QFile::copy(QDir(apps).filePath(name), appsDir() + name);
        }
        QFile file(QDir(windowsDir()).filePath(QStringLiteral("ZAVIZE.INI")));
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[Shell]\nQSNPath=%1\n%2").arg(appsDir(), ini).toUtf8());
        file.close();
        oldHandler_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes.push_back(request);
            if (answers.empty())
                return zolva::ui::IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~ManagerPlace()
    {
        zolva::appmgr::SetAppViewerFactory({});
        frame.reset();
        services.reset();
        zolva::ui::setMessageBoxHandler(oldHandler_);
        qputenv("ZOLVA_WINDIR", oldWindir_);
        qputenv("TEMP", oldTemp_);
    }

    // The main frame, shown, after the start-up message made the manager.
    zolva::appmgr::CAppManager* Start()
    {
        if (zolva::shell::shellServices() == nullptr)
            services = std::make_unique<zolva::shell::CShellServices>();
        frame = std::make_unique<zolva::workbench::CShellFrame>(nullptr);
        frame->resize(1000, 700);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->StartAppManager();
        QCoreApplication::processEvents();
        return dynamic_cast<zolva::appmgr::CAppManager*>(frame->appManager());
    }
    zolva::appmgr::CAppManager* manager() const
    {
        return frame ? dynamic_cast<zolva::appmgr::CAppManager*>(frame->appManager()) : nullptr;
    }
    zolva::appmgr::CAppManagerFrame* managerFrame() const
    {
        return manager() != nullptr ? manager()->frame() : nullptr;
    }

    // Viewers made by Open are FakeViewers, kept here.
    void UseFakeViewers()
    {
        zolva::appmgr::SetAppViewerFactory(
            [this](const QString& application, zolva::appmgr::CAppManager* manager) -> zolva::shell::CShellObject* {
                viewers.push_back(std::make_unique<FakeViewer>(manager, application, frame->mdiArea()));
                return viewers.back().get();
            });
    }

    QString windowsDir() const { return QDir(root_.path()).filePath(QStringLiteral("windows")); }
    QString appsDir() const { return QDir(root_.path()).filePath(QStringLiteral("apps")) + QLatin1Char('/'); }

    std::unique_ptr<zolva::shell::CShellServices> services;
    std::unique_ptr<zolva::workbench::CShellFrame> frame;
    std::vector<zolva::ui::MessageBoxRequest> boxes;
    std::deque<int> answers;
    std::vector<std::unique_ptr<FakeViewer>> viewers;

private:
    QTemporaryDir root_;
    QByteArray oldWindir_, oldTemp_;
    zolva::ui::MessageBoxHandler oldHandler_;
};

// The index of the icon named name in the viewer's pane, -1 when it has none.
inline int IconIndex(const zolva::appmgr::CAppViewer& viewer, int pane, const QString& name)
{
    for (int i = 0; i < viewer.icons(pane).GetSize(); ++i)
        if (viewer.entry(pane, i)->name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The icon's centre on the pane's viewport, at the viewer's zoom.
inline QPoint IconCentre(zolva::appmgr::CAppViewer& viewer, int pane, int index)
{
    return viewer.link(pane, index)->GetRect().center() * viewer.zoom() / 100;
}

// The viewer's frame window.
inline zolva::appmgr::CViewerFrame* FrameOf(zolva::appmgr::CAppViewer& viewer)
{
    return qobject_cast<zolva::appmgr::CViewerFrame*>(viewer.ViewerFrame());
}

// Runs act on the next modal dialog (or pop-up menu) once it is up.
inline void OnNextModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            modal = QApplication::activePopupWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}
