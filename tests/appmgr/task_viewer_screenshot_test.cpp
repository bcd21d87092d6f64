// Grabs the Task Viewer, its chunk menu, the preview of a chunk, the chunk list of File Open, the
// parameters of "Run..." and the dialogs of a new EX and -WINFORM chunk to temporary PNGs
// (/tmp/zolva-taskviewer-*.png) to look at.
#include "tests/support/shots.h"
#include "task_viewer_test_place.h"

#include "appmgr/task_viewer_strings.h"
#include "appmgr/task_viewer_window.h"
#include "canvas/vis_element.h"
#include "shell/info_window.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

using zolva::appmgr::CTaskViewer;

using zolva::shell::CInfoWin;

using tvtest::Place;
namespace tv = zolva::appmgr::taskviewer;

namespace {

constexpr char kSample[] =
    "-* Sales report of the shop\n\nSET PAGE=OFF\nDEFINE FILE SALES\nMARGIN/D8=REVENUE-COST;\nEND\n"
    "-* by region\nTABLE FILE SALES\nSUM REVENUE BY REGION\nEND\nGRAPH FILE SALES\nSUM UNITS BY REGION\nEND\n"
    "-WINFORM ORDER IN SHOP\nEX MONTHLY\n-INCLUDE HEADER\nUSE\nSALES.DAT\nEND\nJOIN REGION IN SALES TO REGION IN "
    "AREAS\nFILEDEF SALES DISK sales.dat\nLET TOTAL=SUM\n";

QImage save(const QImage& image, const char* name)
{
    zolva::test::saveShot(image, QString::fromLatin1(name));
    return image;
}

// Grabs the modal dialog that the next step opens, then cancels it.
void grabNextDialog(const char* name, QImage& into)
{
    QTimer::singleShot(100, [name, &into] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            into = save(dialog->grab().toImage(), name);
            dialog->close();
        }
    });
}

TEST(TaskViewerScreenshotTest, GrabsTheViewerItsMenuThePreviewAndTheDialogs)
{
    Place p;
    p.window.resize(760, 520);
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("SALES.ZEX"), kSample));
    ASSERT_NE(viewer, nullptr);
    viewer->frame()->showMaximized();
    viewer->Select(1, false);
    viewer->Select(3, true);
    viewer->Select(7, true);
    QApplication::processEvents();
    const QImage whole = save(p.window.grab().toImage(), "zolva-taskviewer.png");
    EXPECT_GT(whole.width(), 600);

    QImage menu;
    auto kept = tv::setPopupRunner([&](QMenu& shown, QPoint global) {
        shown.popup(global);
        QApplication::processEvents();
        menu = save(shown.grab().toImage(), "zolva-taskviewer-menu.png");
        shown.close();
        return 0;
    });
    viewer->ShowChunkMenu(5);
    tv::setPopupRunner(kept);
    EXPECT_FALSE(menu.isNull());

    const QPoint at = viewer->canvas()->zoom().ScalePoint(viewer->elements()[7]->GetShape()->GetRect().center());
    CInfoWin preview(viewer->canvas()->canvasView()->viewport(), viewer->ChunkPreview(7, false), at,
                     tv::viewerText(20534), 14, true);
    preview.show();
    QApplication::processEvents();
    EXPECT_FALSE(save(preview.grab().toImage(), "zolva-taskviewer-preview.png").isNull());

    QImage list;
    grabNextDialog("zolva-taskviewer-open.png", list);
    viewer->OnCommand(viewer->frame(), tv::FileOpen, 0);
    EXPECT_FALSE(list.isNull());

    QImage parameters;
    grabNextDialog("zolva-taskviewer-run.png", parameters);
    viewer->OnCommand(viewer->frame(), tv::FileRunWith, 0);
    EXPECT_FALSE(parameters.isNull());

    // The two dialogs of a new chunk: the procedure of an EX chunk and the form of a -WINFORM one.
    const int elements = viewer->elements().GetSize();
    QImage procedure;
    grabNextDialog("zolva-taskviewer-new-procedure.png", procedure);
    viewer->OpenChunk(zolva::engineif::chunkkind::Ex, 0, viewer->frame());
    EXPECT_FALSE(procedure.isNull());
    QImage form;
    grabNextDialog("zolva-taskviewer-form.png", form);
    viewer->OpenChunk(zolva::engineif::chunkkind::WinForm, 0, viewer->frame());
    EXPECT_FALSE(form.isNull());
    EXPECT_EQ(viewer->elements().GetSize(), elements) << "cancelled, the new chunks went again";
}

}  // namespace
