// The canvas's clipboard: a column copied or cut and pasted into a painter on the same data
// description, refused on another one, and blocks from elsewhere checked whole before Paste is
// offered, a damaged one refused with a message and no change.
#include "painter/column_items.h"
#include "painter/item_archive.h"
#include "painter/report_wnd.h"
#include "tests/examples/engine_run.h"
#include "tests/request/request_fixture.h"
#include "tests/support/qt_app.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

#include <string>

namespace zolva::painter {
namespace {

using request::test::ParsedRequest;
using request::test::RequestPlace;

// Keeps a parsed request together with the canvas built on it. The canvas is given a plain pointer
// to the request, so parsed is declared first and thereby outlives it.
struct Painted {
    explicit Painted(const char* text) : parsed(QString::fromLatin1(text))
    {
        // Result 1 means the text was parsed. With any other result canvas stays null, and
        // written() and select() may not be called.
        if (parsed.result == 1) {
            canvas = std::make_unique<CReportWnd>(parsed.request.get());
            canvas->noStyle = true;
            canvas->BuildCanvasFromRequest();
        }
    }
    // Gives the request as the canvas would write it now, with lines parted by CR LF even though
    // the source used LF. Comparing two of these texts shows whether a command changed the report.
    std::string written() const
    {
        QString text;
        canvas->WriteTableRequest(text);
        return text.toStdString();
    }
    // Makes the first column with this field name the whole selection, which the clipboard
    // commands then work on. Without a match it returns null and leaves the selection as it was.
    CColumnItem* select(const char* name) const
    {
        for (CColumnItem* c : canvas->DefaultColumns())
            if (c->GetFieldName() == QLatin1String(name)) {
                canvas->SetSelectedItems({c});
                return c;
            }
        return nullptr;
    }
    ParsedRequest parsed;
    std::unique_ptr<CReportWnd> canvas;
};

// Empties the clipboard when the test ends.
struct ClipboardScope {
    // The clipboard belongs to the Qt application, so the application has to exist before a test
    // touches it. Tests declare this scope first, which makes the clearing happen after their
    // painters are gone.
    ClipboardScope() { zolva::test::qtApp(); }
    ~ClipboardScope() { QApplication::clipboard()->clear(); }
};

TEST(CanvasClipboard, AColumnOfEveryTypeCopiedIsPastedAfterTheCurrentColumn)
{
    struct Case {
        const char* name;
        const char* field;
        const char* written;
    } const cases[] = {
        {"alpha", "CITY", "TABLE FILE SALES\r\nPRINT UNITS AND CITY BY REGION\r\nEND"},
        {"integer", "RETURNS", "TABLE FILE SALES\r\nPRINT UNITS AND RETURNS BY REGION\r\nEND"},
        {"decimal", "UNIT_PRICE", "TABLE FILE SALES\r\nPRINT UNITS AND UNIT_PRICE BY REGION\r\nEND"},
        {"date", "SALE_DATE", "TABLE FILE SALES\r\nPRINT UNITS AND SALE_DATE BY REGION\r\nEND"},
    };
    ClipboardScope clip;
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    for (const Case& c : cases) {
        RequestPlace place;
        Painted from("TABLE FILE SALES\nPRINT CITY AND RETURNS AND UNIT_PRICE AND SALE_DATE\nEND");
        Painted to("TABLE FILE SALES\nPRINT UNITS BY REGION\nEND");
        ASSERT_NE(from.select(c.field), nullptr) << c.name;
        // State 0 means the command is offered and 1 means it is greyed. Command 201 cuts, 202
        // copies and 203 pastes.
        EXPECT_EQ(from.canvas->SendCommandState(202), 0) << c.name;
        from.canvas->SendCommand(202);
        // Paste goes after the current column, so UNITS is selected first to fix where the new
        // column lands. The BY phrase keeps its place behind the verb's columns.
        ASSERT_NE(to.select("UNITS"), nullptr) << c.name;
        EXPECT_EQ(to.canvas->SendCommandState(203), 0) << c.name;
        EXPECT_EQ(to.canvas->SendCommand(203), 1) << c.name;
        const std::string written = to.written();
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_TRUE(place.boxes.empty()) << c.name << place.texts().toStdString();
        // The engine takes the request with the pasted column, and its report has the column.
        std::vector<std::string> lines;
        // The engine takes the request line by line. The written text has no line break after END,
        // so the split yields no empty last line.
        for (const QString& line : QString::fromStdString(written).split(QStringLiteral("\r\n")))
            lines.push_back(line.toStdString());
        const examples::Outcome run = engine.run(lines);
        // The same request without the pasted column is the yardstick: the exit status must match,
        // and the report must be longer by the added column.
        const examples::Outcome plain = engine.run({"TABLE FILE SALES", "PRINT UNITS BY REGION", "END"});
        EXPECT_TRUE(run.exited) << c.name;
        EXPECT_EQ(run.status, plain.status) << c.name;
        EXPECT_GT(run.output.size(), plain.output.size()) << c.name << run.output;
    }
}

TEST(CanvasClipboard, CutTakesTheColumnOut)
{
    ClipboardScope clip;
    RequestPlace place;
    Painted from("TABLE FILE SALES\nPRINT UNITS AND CITY BY REGION\nEND");
    ASSERT_NE(from.select("CITY"), nullptr);
    from.canvas->SendCommand(201);
    EXPECT_EQ(from.written(), "TABLE FILE SALES\r\nPRINT UNITS BY REGION\r\nEND");
    // The cut took the selected column away, so a new current column is chosen. Pasting after
    // UNITS then restores the original order.
    ASSERT_NE(from.select("UNITS"), nullptr);
    from.canvas->SendCommand(203);
    EXPECT_EQ(from.written(), "TABLE FILE SALES\r\nPRINT UNITS AND CITY BY REGION\r\nEND");
}

TEST(CanvasClipboard, APainterOnAnotherDataDescriptionDoesNotOfferPaste)
{
    ClipboardScope clip;
    RequestPlace place;
    Painted from("TABLE FILE SALES\nPRINT UNITS AND CATEGORY\nEND");
    Painted other("TABLE FILE PRODUCTS\nPRINT PROD_CODE\nEND");
    ASSERT_NE(other.canvas, nullptr) << place.texts().toStdString();
    ASSERT_NE(from.select("CATEGORY"), nullptr);
    from.canvas->SendCommand(202);
    const std::string before = other.written();
    ASSERT_NE(other.select("PROD_CODE"), nullptr);
    EXPECT_EQ(other.canvas->SendCommandState(203), 1);
    // Sent although the command is greyed: the paste itself must check the block again and not
    // rely on the state having been asked. It shows one message and leaves the report alone.
    other.canvas->SendCommand(203);
    EXPECT_EQ(other.written(), before);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(place.boxes[0].text.startsWith(QStringLiteral("The clipboard's item cannot be pasted")));
}

TEST(CanvasClipboard, ADamagedBlockIsRefusedWithoutAChange)
{
    ClipboardScope clip;
    RequestPlace place;
    Painted from("TABLE FILE SALES\nPRINT UNITS AND CITY\nEND");
    ASSERT_NE(from.select("CITY"), nullptr);
    from.canvas->SendCommand(202);
    // A real block is the starting point, so each damaged copy differs from a valid one in a known
    // place. The 15-byte header has the name in bytes 0 to 8, the kind at 9 and the archive's
    // length from 11, and the archive follows.
    const QByteArray good = QApplication::clipboard()->mimeData()->data(ClipboardMimeType());
    // There must be archive bytes behind the header, or the copies below would have nothing to
    // damage.
    ASSERT_GT(good.size(), 15);
    struct Case {
        const char* name;
        QByteArray block;
    };
    QByteArray longer = good;
    longer[11] = static_cast<char>(0x7F);  // claims more archive bytes than it holds
    QByteArray noName = good;
    // Overwrites all nine bytes of the name, its terminating zero included, so a reader that
    // trusts the terminator would run on into the next bytes.
    for (int i = 0; i < 9; ++i)
        noName[i] = 'X';
    QByteArray otherKind = good;
    otherKind[9] = 1;  // says BY, holds a PRINT column
    QByteArray cutShort = good.left(good.size() - 6);
    // The length is corrected to fit the shortened block, so the header agrees with the size and
    // only reading the archive can reveal the loss. A block of 60 bytes would become 54, with a
    // length of 39.
    cutShort[11] = static_cast<char>(cutShort.size() - 15);
    // Header and length stay valid here as well, so the refusal has to come from the archive's
    // content.
    QByteArray garbage = good.left(15) + QByteArray(good.size() - 15, '\xEE');
    const Case cases[] = {
        {"length past the end", longer}, {"name without its end", noName}, {"header kind not the item's", otherKind},
        {"archive cut short", cutShort}, {"archive of garbage", garbage},  {"header only", good.left(10)},
    };
    for (const Case& c : cases) {
        Painted to("TABLE FILE SALES\nPRINT UNITS BY REGION\nEND");
        const std::string before = to.written();
        auto* data = new QMimeData();
        data->setData(ClipboardMimeType(), c.block);
        // The clipboard takes ownership of the data object, so the test must not delete it.
        QApplication::clipboard()->setMimeData(data);
        ASSERT_NE(to.select("UNITS"), nullptr) << c.name;
        // The previous case left its refusal message in the list. Clearing it lets the checks
        // below count this case's messages alone.
        place.boxes.clear();
        EXPECT_EQ(to.canvas->SendCommandState(203), 1) << c.name;
        EXPECT_TRUE(place.boxes.empty()) << c.name << ": the check shows nothing";
        to.canvas->SendCommand(203);
        EXPECT_EQ(to.written(), before) << c.name;
        ASSERT_EQ(place.boxes.size(), 1u) << c.name << place.texts().toStdString();
        // The two are UNITS and the sort column REGION, since the canvas's list holds verb and
        // sort columns alike.
        EXPECT_EQ(to.canvas->DefaultColumns().size(), 2u) << c.name;
    }
}

TEST(CanvasClipboard, APastedComputedFieldIsAddedToTheReport)
{
    ClipboardScope clip;
    RequestPlace place;
    Painted from("TABLE FILE SALES\nSUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2;\nBY REGION\nEND");
    Painted to("TABLE FILE SALES\nSUM UNITS BY REGION\nEND");
    // TWICE exists only in the first request, where COMPUTE defines it. The target does not know
    // the field, so the paste has to bring in the definition along with the column.
    ASSERT_NE(from.select("TWICE"), nullptr) << from.written();
    from.canvas->SendCommand(202);
    ASSERT_NE(to.select("UNITS"), nullptr);
    EXPECT_EQ(to.canvas->SendCommandState(203), 0);
    to.canvas->SendCommand(203);
    EXPECT_TRUE(place.boxes.empty()) << place.texts().toStdString();
    // The field must join the target's own field list, not just appear as a column on the canvas.
    EXPECT_NE(to.parsed.fields.FindField(QStringLiteral("TWICE")), nullptr);
    EXPECT_NE(to.written().find("TWICE"), std::string::npos) << to.written();
}

}  // namespace
}  // namespace zolva::painter
