// The report-item archive bytes, the clipboard block, and what a damaged block does.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/item_archive.h"
#include "platform/ui/message_box.h"
#include "tests/painter/stand_in_canvas.h"
#include "tests/support/qt_app.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

using test::StandInCanvas;
using test::TestFont;

// Puts the low byte first, the order the archive uses for its 16-bit words: Tag(0x8009) gives the
// bytes 09 80.
QByteArray Tag(std::uint16_t tag)
{
    return QByteArray(1, static_cast<char>(tag & 0xFF)) + QByteArray(1, static_cast<char>(tag >> 8));
}

// Builds the record that stands before the first object of a class: the marker 0xFFFF, a zero
// word, the length of the name and the name without a closing zero. For "CByItem" that makes 6 + 7
// = 13 bytes. Later objects of the class carry a short tag instead.
QByteArray NewClass(const char* name)
{
    return Tag(0xFFFF) + Tag(0) + Tag(static_cast<std::uint16_t>(std::strlen(name))) + QByteArray(name);
}

// Answers every box and remembers its text.
class BoxCatcher {
public:
    // The handler captures this, so the catcher has to stay at one address for as long as the
    // handler is installed. Answering IDOK at once keeps a test from waiting on a box.
    BoxCatcher()
    {
        previous_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            texts.push_back(request.text);
            return ui::IDOK;
        });
    }
    // Puts the earlier handler back, so no handler with a dead pointer is left for the next test.
    ~BoxCatcher() { ui::setMessageBoxHandler(previous_); }
    std::vector<QString> texts;

private:
    ui::MessageBoxHandler previous_;
};

TEST(ItemArchive, StringLengthsAroundTheOneByteLimit)
{
    // A length up to 254 fits in one byte. From 255 on, the byte 0xFF announces a 16-bit length,
    // so 300 is written as FF 2C 01.
    struct Case {
        int length;
        QByteArray prefix;
    } const cases[] = {
        {0, QByteArray(1, '\0')},
        {254, QByteArray(1, static_cast<char>(254))},
        {255, QByteArray(1, static_cast<char>(0xFF)) + Tag(255)},
        {300, QByteArray(1, static_cast<char>(0xFF)) + Tag(300)},
    };
    for (const auto& c : cases) {
        CArchive out;
        out.WriteString(QString(c.length, QLatin1Char('a')));
        EXPECT_EQ(out.bytes().left(c.prefix.size()), c.prefix) << c.length;
        // One byte for each character after the prefix, so the total also shows that no closing
        // zero is written.
        EXPECT_EQ(out.bytes().size(), c.prefix.size() + c.length) << c.length;
        CArchive in(out.bytes());
        EXPECT_EQ(in.ReadString().size(), c.length) << c.length;
        // Standing at the end after the read shows that prefix and text were used up exactly, with
        // nothing left to shift the next value.
        EXPECT_TRUE(in.AtEnd()) << c.length;
    }
    // The prefix promises ten bytes and only three follow, so the read has to throw instead of
    // returning a short string.
    CArchive cut(QByteArray(1, static_cast<char>(10)) + QByteArray("abc"));
    EXPECT_THROW(cut.ReadString(), CArchiveException);
}

// A BY column on a REGION field with two subheads and one subtotal, the source for most of the
// tests here. The order of the members matters: the field comes from the canvas and the item takes
// both, and since members are destroyed in reverse, the item goes before the canvas it points to.
struct ByFixture {
    StandInCanvas canvas;
    shell::CZolField* region = canvas.AddField(QStringLiteral("REGION"), QStringLiteral("A10"), QStringLiteral("Area"));
    std::unique_ptr<CByItem> by = std::make_unique<CByItem>(&canvas, region, TestFont(), RGB(1, 2, 3), kWhiteColor);
    ByFixture()
    {
        by->AddSubhead()->SetText(QStringLiteral("First"));
        by->AddSubhead()->SetText(QStringLiteral("Second"));
        by->AddSubtotal(true)->SetText(QStringLiteral("Area's total"));
        by->SetLimit(4);
        by->SetFlags(12);  // the grids no longer follow the report
        by->SetOwnHGrid(2);
    }
    // Joins the column's request words with those of its break items, so one string comparison
    // covers texts, order and options together.
    QString Words()
    {
        QString out;
        by->WriteRequest(out);
        by->WriteBreakItems(out);
        return out;
    }
};

TEST(ItemArchive, ByColumnWithSubheadsAndASubtotalHasItsTagsAndComesBack)
{
    ByFixture source;
    // The block is laid out as nine bytes for the name and its zero, the kind at 9, a four-byte
    // archive length at 11 and the archive itself from 15.
    const QByteArray block = BuildClipboardBlock(QStringLiteral("SALES"), *source.by);
    ASSERT_GT(block.size(), 15);
    // The explicit size of 6 keeps the closing zero in the comparison; without it the array would
    // end at the S.
    EXPECT_EQ(block.left(6), QByteArray("SALES\0", 6));
    EXPECT_EQ(block.mid(9, 2), Tag(1)) << "the kind of a BY column";
    const QByteArray archive = block.mid(15);
    // The length is a 32-bit value with its low word first. This archive is well below 65536
    // bytes, so the high word is zero.
    EXPECT_EQ(block.mid(11, 4), Tag(static_cast<std::uint16_t>(archive.size())) + Tag(0));

    // Classes and objects share one index: CByItem 1 and its object 2, CZolField 3/4,
    // CColumnTitleItem 5/6, the list 7/8, CSubheadItem 9/10, the second subhead 0x8009 as 11.
    EXPECT_TRUE(archive.startsWith(NewClass("CByItem")));
    // A class that is absent gives -1, which the ordered assertions below turn into a failure.
    // CByItem stands at 0, so a real match for the field lies above 0.
    const qsizetype field = archive.indexOf(NewClass("CZolField"));
    const qsizetype title = archive.indexOf(NewClass("CColumnTitleItem"));
    const qsizetype list = archive.indexOf(NewClass("CSubControlBreakItemList"));
    ASSERT_GT(field, 0);
    ASSERT_GT(title, field);
    ASSERT_GT(list, title);
    // The list's count comes straight after its class name, and the first element straight after
    // the count, hence the two-byte step to CSubheadItem.
    const qsizetype afterList = list + NewClass("CSubControlBreakItemList").size();
    EXPECT_EQ(archive.mid(afterList, 2), Tag(3)) << "three break items";
    EXPECT_EQ(archive.indexOf(NewClass("CSubheadItem")), afterList + 2);
    // A class seen before is written as 0x8000 plus its index, here 9 for CSubheadItem. The search
    // starts behind the list so that equal bytes further up can't match.
    const qsizetype second = archive.indexOf(Tag(0x8009), afterList);
    const qsizetype subtotal = archive.indexOf(NewClass("CSubtotalItem"));
    ASSERT_GT(second, afterList);
    EXPECT_GT(subtotal, second);

    // The target has a REGION field of its own, and the pasted column must end up bound to this
    // one, not to the source's.
    StandInCanvas target;
    target.AddField(QStringLiteral("REGION"), QStringLiteral("A10"), QStringLiteral("Area"));
    QString why;
    std::unique_ptr<CColumnItem> pasted = ReadClipboardItem(block, target, &why);
    ASSERT_NE(pasted, nullptr) << why.toStdString();
    auto* by = dynamic_cast<CByItem*>(pasted.get());
    ASSERT_NE(by, nullptr);
    EXPECT_EQ(by->GetSubheadList().size(), 2u);
    EXPECT_EQ(by->GetSubtotalList().size(), 1u);
    EXPECT_EQ(target.counts.subtotalledBy, 1);
    EXPECT_EQ(by->flags(), 12);
    EXPECT_EQ(by->GetOwnHGrid(), 2);
    EXPECT_EQ(by->GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(by->field(), target.fields.front().get()) << "bound to the painter's own field";
    QString words;
    by->WriteRequest(words);
    by->WriteBreakItems(words);
    EXPECT_EQ(words, source.Words());
    // Destroying the item while the canvas still lives lets it take back its counts; all three
    // must return to zero.
    pasted.reset();
    EXPECT_EQ(target.counts.by, 0);
    EXPECT_EQ(target.counts.visible, 0);
    EXPECT_EQ(target.counts.subtotalledBy, 0);
}

TEST(ItemArchive, VerbColumnsComeBackWithTheirFormatsHiddenFlagAndComputedField)
{
    StandInCanvas source;
    shell::CZolField* units = source.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    // This field is built with an expression as its third argument, which makes it the computed
    // one that the COMPUTE line below is written from.
    source.fields.push_back(std::make_unique<shell::CZolField>(QStringLiteral("MARGIN"), QStringLiteral("D8.2"),
                                                               QStringLiteral("SALES - COST")));
    CSumItem sum(&source, units, TestFont(), 0, kWhiteColor);
    sum.SetPrefix(QStringLiteral("Ave"));
    sum.SetFormat(QStringLiteral("I8"));
    sum.SetVisible(false);
    sum.title()->SetTitleText(QStringLiteral("Avg,Units"));
    CPrintItem computed(&source, source.fields.back().get(), TestFont(), 0, kWhiteColor);

    // The target knows UNITS but not MARGIN, so the computed field can only come out of the block.
    StandInCanvas target;
    target.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    struct Case {
        CColumnItem* item;
        // The expected words show each setting surviving: the prefix Ave as AVE., the format as
        // /I8, the hidden flag as NOPRINT and the title after AS.
        const char* words;
    } const cases[] = {{&sum, "AVE.UNITS/I8 NOPRINT AS 'Avg,Units'"},
                       {&computed, "\r\nCOMPUTE MARGIN/D8.2 = SALES - COST;"}};
    for (const auto& c : cases) {
        QString why;
        std::unique_ptr<CColumnItem> pasted =
            ReadClipboardItem(BuildClipboardBlock(QStringLiteral("SALES"), *c.item), target, &why);
        ASSERT_NE(pasted, nullptr) << c.words << ": " << why.toStdString();
        QString words;
        pasted->WriteRequest(words);
        EXPECT_EQ(words.toStdString(), c.words);
    }
    // UNITS and the added MARGIN make two. The field stays in the list although the pasted item
    // that brought it is already destroyed.
    EXPECT_EQ(target.fields.size(), 2u) << "the computed field joined the painter's list";
    // Each pasted item dies at the end of its round, so all the counts are back at zero here.
    EXPECT_EQ(target.counts.hidden, 0);
    EXPECT_EQ(target.counts.verb, 0);
    EXPECT_EQ(target.counts.computed, 0);
}

TEST(ItemArchive, DamagedOrForeignBlocksAreRefusedAndInsertNothing)
{
    ByFixture source;
    const QByteArray good = BuildClipboardBlock(QStringLiteral("SALES"), *source.by);
    // Works on a copy and writes the length at offset 11, low byte first. It lets a case damage
    // the archive while the header still agrees with the data.
    auto withLength = [](QByteArray block, std::uint32_t length) {
        for (int i = 0; i < 4; ++i)
            block[11 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        return block;
    };
    // Changes the first occurrence in a copy of the good block. The searched bytes must occur
    // there, and the length in the header is left as it was.
    auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray block = good;
        block.replace(block.indexOf(from), from.size(), to);
        return block;
    };
    // All 64 characters of the name are present and the length is right, so the refusal comes from
    // the name's size and not from missing data.
    QByteArray longName = good.left(15) + Tag(0xFFFF) + Tag(0) + Tag(64) + QByteArray(64, 'C');
    longName = withLength(longName, static_cast<std::uint32_t>(longName.size() - 15));
    // Twenty bytes are cut and the header is corrected to match, so the end is met while reading
    // objects and not by the check of the header.
    QByteArray truncated = good.left(good.size() - 20);
    truncated = withLength(truncated, static_cast<std::uint32_t>(truncated.size() - 15));
    // The whole archive is one reference to object 5, at a point where no object has been read
    // yet.
    QByteArray badIndex = good.left(15) + Tag(0x0005);
    badIndex = withLength(badIndex, 2);
    QByteArray noName = good;
    // Overwrites all nine bytes of the name field, the closing zero included.
    std::fill(noName.begin(), noName.begin() + 9, 'X');
    // The last column is a piece of the reason that must be reported. A length equal to the size
    // of the whole block claims 15 bytes too many, because the header is not part of the archive.
    struct Case {
        const char* name;
        QByteArray block;
        const char* why;
    } const cases[] = {
        {"shorter than the header", good.left(10), "shorter than its header"},
        {"a length past the data", withLength(good, static_cast<std::uint32_t>(good.size())), "claims more"},
        {"an unknown class", replaced("CSubheadItem", "CSubhexdItem"), "not known"},
        {"a class name of 64 characters", longName, "too long"},
        {"an archive cut short", truncated, "ends early"},
        {"an object before it is read", badIndex, "before it is read"},
        {"a title of the wrong class", replaced("CColumnTitleItem", "CSubfootItem\0\0\0\0"), ""},
        {"a name without its end", noName, "has no end"},
        {"the column as its own break item",
         [&] {
             // Index 2 is the BY column itself, so the list would hold its own parent and the
             // object would have two owners. The two-byte tag replaces an 18-byte class record,
             // which is why the length is worked out again.
             QByteArray block = replaced(NewClass("CSubheadItem"), Tag(2));
             return withLength(block, static_cast<std::uint32_t>(block.size() - 15));
         }(),
         "referred to twice"},
    };
    for (const auto& c : cases) {
        // A fresh canvas for each block, so its counts can only come from the block under test.
        StandInCanvas target;
        target.AddField(QStringLiteral("REGION"), QStringLiteral("A10"), QStringLiteral("Area"));
        QString why;
        EXPECT_EQ(ReadClipboardItem(c.block, target, &why), nullptr) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << c.name << ": " << why.toStdString();
        // Some blocks fail after the column has been partly read, and even then nothing may stay
        // counted on the canvas.
        EXPECT_EQ(target.counts.by, 0) << c.name;
        EXPECT_EQ(target.counts.visible, 0) << c.name;
        EXPECT_EQ(target.counts.subtotalledBy, 0) << c.name;
    }
    EXPECT_TRUE(CanPasteBlock(good, QStringLiteral("SALES"), false));
    EXPECT_FALSE(CanPasteBlock(good, QStringLiteral("STOCK"), false)) << "another data description";
    EXPECT_FALSE(CanPasteBlock(good, QStringLiteral("sales"), false)) << "the name is compared exactly";
    // Twelve bytes end inside the length field, which runs from 11 to 14.
    EXPECT_FALSE(CanPasteBlock(good.left(12), QStringLiteral("SALES"), false));
}

TEST(ItemArchive, AFieldThePainterLacksIsToldAndNothingIsPasted)
{
    ByFixture source;
    StandInCanvas target;
    target.AddField(QStringLiteral("STORE"), QStringLiteral("A4"));
    // Has to be in place before the read, because the box is raised while the block is being read.
    BoxCatcher boxes;
    QString why;
    EXPECT_EQ(ReadClipboardItem(BuildClipboardBlock(QStringLiteral("SALES"), *source.by), target, &why), nullptr);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Cannot paste item - cannot find field match for field 'REGION'"));
    EXPECT_EQ(target.counts.by, 0);
}

TEST(ItemArchive, ClipboardDataCarriesTheBlockAndTheFieldName)
{
    ByFixture source;
    // The caller owns the returned data, so a unique_ptr takes it over.
    std::unique_ptr<QMimeData> data(MakeClipboardData(QStringLiteral("SALES"), *source.by));
    EXPECT_EQ(ClipboardMimeType(), QStringLiteral("application/x-zolva-RAROZOZA_VORTELL"));
    EXPECT_EQ(data->text(), QStringLiteral("REGION"));
    // Comparing with a second build also requires that the same item gives the same bytes each
    // time.
    EXPECT_EQ(data->data(ClipboardMimeType()), BuildClipboardBlock(QStringLiteral("SALES"), *source.by));
}

TEST(ItemArchive, EditorWindowsTravelOnlyInADragMove)
{
    ::zolva::test::qtApp();
    QWidget window;
    EXPECT_EQ(EditorWindowToken(&window), 0u) << "a copy writes no window";
    // A token is given only while a drag move is on. The state outlives the test body, so it is
    // switched off again at the end.
    SetDragMoveState(true);
    const std::uint32_t token = EditorWindowToken(&window);
    EXPECT_NE(token, 0u);
    // The failed take must leave the real token usable, which the next line shows.
    EXPECT_EQ(TakeEditorWindow(token + 1), nullptr) << "a token the table never gave";
    EXPECT_EQ(TakeEditorWindow(token), &window);
    EXPECT_EQ(TakeEditorWindow(token), nullptr) << "taken once";
    SetDragMoveState(false);
    EXPECT_EQ(TakeEditorWindow(token), nullptr);
}

}  // namespace
}  // namespace zolva::painter
