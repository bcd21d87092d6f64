// ScanFrmFile: the ACTION lines of a form file go to NAME.inf and its USES names to NAME.ext, both
// in the private directory; a form open in the painter and an unreadable file give no files.
#include "platform/forms/form_scan.h"

#include "tests/support/scratch_dir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace zolva::forms;

namespace {

// A file that won't open reads as a marker text, not as empty, so a result that was not written
// can't pass for an empty one and the failure message shows which it was.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

TEST(FormScanTest, WritesProcedureLinesAndUsedFilesPrivately)
{
    zolva::test::ScratchDir dir("formscan");
    // The lines hold the awkward forms: a remark, a keyword in lower case, two spaces after USES
    // and a last ACTION with nothing behind it. That last one adds no line, so three ACTION lines
    // give two in the result.
    const auto form = dir.write("ORDERS.FRM",
                                "* the order forms\r\n"
                                "FORM ENTRY\r\n"
                                "FIELD CUSTOMER A20\r\n"
                                "action EX REGIONS\r\n"
                                "USES SALES.FTM\r\n"
                                "FORM REVIEW\r\n"
                                "ACTION -INCLUDE PICKS\r\n"
                                "USES  PICKS\r\n"
                                "ACTION\r\n");
    QStringList seen;
    QString inf;
    QString ext;
    const auto result = ScanFrmFile(
        QString::fromStdString(form.string()),
        [&seen](const QString& text) {
            seen << text;
            return 0;
        },
        &inf, &ext);
    ASSERT_EQ(result, formscan::Written);
    EXPECT_EQ(seen, (QStringList{"ENTRY", "REVIEW"}));
    EXPECT_EQ(QFileInfo(inf).fileName(), "ORDERS.inf");
    EXPECT_EQ(QFileInfo(ext).fileName(), "ORDERS.ext");
    EXPECT_NE(QFileInfo(inf).absolutePath(), QFileInfo(QString::fromStdString(form.string())).absolutePath());
    EXPECT_EQ(QFileInfo(inf).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    EXPECT_EQ(readAll(inf), "EX REGIONS\n-INCLUDE PICKS\n");
    EXPECT_EQ(readAll(ext), "SALES.FTM\nPICKS\n");
    // Both results lie outside the scratch directory, so they are removed by hand.
    QFile::remove(inf);
    QFile::remove(ext);
}

TEST(FormScanTest, PainterCancelAndUnreadableGiveNoFiles)
{
    zolva::test::ScratchDir dir("formscan2");
    const QString form = QString::fromStdString(dir.write("SHOW.FRM", "FORM A\nACTION EX B\n").string());
    struct Case {
        const char* name;
        QString path;
        bool inPainter;
        int cancel;
        std::int16_t expected;
    };
    // The first two cases use the same readable form, so only the painter mark or the callback's
    // answer can be what stops them.
    const Case cases[] = {
        {"open in the painter", form, true, 0, formscan::PainterRunning},
        {"cancelled", form, false, 1, formscan::Cancelled},
        {"not there", QString::fromStdString((dir / "NONE.FRM").string()), false, 0, formscan::Unreadable},
    };
    for (const Case& c : cases) {
        // The mark outlasts the scan and goes by path. It is cleared at the end of each round, or
        // the "cancelled" case, which has the same path, would start with the form still marked.
        setFormFileInPainter(c.path, c.inPainter);
        QString inf;
        QString ext;
        EXPECT_EQ(ScanFrmFile(
                      c.path, [&c](const QString&) { return c.cancel; }, &inf, &ext),
                  c.expected)
            << c.name;
        EXPECT_TRUE(inf.isEmpty() && ext.isEmpty()) << c.name;
        setFormFileInPainter(c.path, false);
    }
}
