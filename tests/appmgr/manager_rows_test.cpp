// The Application Manager's table follows the application files: when a file is written (by a
// viewer or another program) its row shows the new size, without the manager being touched.
#include "manager_test_place.h"

#include "canvas/vis_shapes.h"

#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

using zolva::appmgr::CAppManager;

using zolva::canvas::CVisTabbedTextElement;

namespace {

QString RowOf(CAppManager& manager, const QString& name)
{
    for (int i = 0; i < manager.elements().GetSize(); ++i)
        if (manager.EntryName(i) == name)
            if (const auto* row = dynamic_cast<const CVisTabbedTextElement*>(manager.Link(i)->GetSecondShape()))
                return row->GetText();
    return {};
}

TEST(ManagerRowsTest, TheSizeColumnFollowsAFileWrittenMeanwhile)
{
    ManagerPlace place(QStringLiteral(ZOLVA_EXAMPLES), QStringLiteral("Iconic=0\nOpenLastApplication=0\n"));
    CAppManager* manager = place.Start();
    ASSERT_NE(manager, nullptr);
    const QString before = RowOf(*manager, QStringLiteral("SALES"));
    ASSERT_TRUE(before.startsWith(QStringLiteral("SALES.QSN\t"))) << before.toStdString();
    const QString path = place.appsDir() + QStringLiteral("SALES.QSN");
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    // Replaced as the system writes every file: a new file renamed over the old one.
    QSaveFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(bytes).replace("END\n", "DATA \"EXTRA.MAS\"\nEND\n"));
    ASSERT_TRUE(out.commit());
    const QString size = QString::number(bytes.size() + 17);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return RowOf(*manager, QStringLiteral("SALES")).contains(u'\t' + size + u'\t');
    })) << RowOf(*manager, QStringLiteral("SALES")).toStdString()
        << " wanted size " << size.toStdString();
}

}  // namespace
