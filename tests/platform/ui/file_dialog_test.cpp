// The file chooser's detail columns show their texts whole: the size, type and date of a file
// are not cut to "358...tes" or "27 Dec...:40".
#include "platform/ui/file_dialog.h"

#include "test_app.h"

#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace zolva::ui {
namespace {

// Fills a temporary folder with two files, opens Qt's own file dialog on it in detail view and
// compares each visible column's width with the texts in it. The columns are fitted before the
// dialog shows, while the rows arrive later, so the widths have to follow the model as it loads.
// The name column is left out.
TEST(FileDialog, DetailColumnsAreAsWideAsTheirTexts)
{
    testing::testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"REGIONS.ZEX", "A_PROCEDURE_WITH_A_LONG_NAME.ZEX"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(409, 'x'));
    }
    QFileDialog dialog(nullptr, "Open", dir.path(), "Procedures (*.ZEX)");
    // The test looks for a QTreeView inside the dialog, which a native dialog would not have.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(620, 430);  // the size Qt gives it by default
    fitFileDialogColumns(dialog);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    ASSERT_NE(model, nullptr);
    const QModelIndex root = view->rootIndex();
    // QFileSystemModel reads folders in the background, so the rows are waited for; measuring at
    // once could compare nothing and pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) == 2; }));
    QCoreApplication::processEvents();
    const QFontMetrics metrics(view->font());
    for (int row = 0; row < model->rowCount(root); ++row) {
        for (int column = 1; column < model->columnCount(root); ++column) {
            if (view->isColumnHidden(column))
                continue;
            const QString text = model->index(row, column, root).data().toString();
            // A lower bound only: the text's bare advance, without the margins a cell adds.
            EXPECT_GE(view->columnWidth(column), metrics.horizontalAdvance(text))
                << "column " << column << ": " << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace zolva::ui
