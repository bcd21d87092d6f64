// The field list: the engine's parse of real master files into fields, segments and header, the
// parse codes, descriptions from a description file and from the master, the finds, the field
// record's archive form, and the list box in a dialog with the frame's status bar.
#include "shell_test_app.h"

#include "shell/field_list.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"

#include "platform/engineif/czolva.h"

#include <QBuffer>
#include <QDataStream>
#include <QDialog>
#include <QListWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using zolva::workbench::CShellFrame;

using namespace zolva::shell;

namespace {

// ZOLPATH along the field-list fixtures and the sample application for the test's life.
class SearchPath {
public:
    // The old value is copied into a string before setenv runs, because the pointer getenv
    // returned may no longer be valid once the variable changes. An object of this class has to
    // exist before the first fill and outlive the last one.
    SearchPath()
    {
        const char* old = std::getenv("ZOLPATH");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        // Two directories joined by a semicolon, so one fill can reach either the fixtures or the
        // sample application's masters.
        const std::string path = std::string(ZOLVA_FIXTURES) + "/fieldlist;" + ZOLVA_EXAMPLES;
        setenv("ZOLPATH", path.c_str(), 1);
    }
    // Unsetting is kept apart from restoring an empty value, so a process that started without
    // ZOLPATH ends without it.
    ~SearchPath()
    {
        if (had_)
            setenv("ZOLPATH", old_.c_str(), 1);
        else
            unsetenv("ZOLPATH");
    }

private:
    // True when the variable existed at all, even as an empty string; old_ alone could not tell
    // the two apart.
    bool had_ = false;
    std::string old_;
};

// Needs a list whose last fill succeeded: after a refused fill fields() is null and the loop
// condition would dereference it.
QStringList Names(const CFileFieldList& list)
{
    QStringList names;
    for (int i = 0; i < list.fields()->GetCount(); ++i)
        names << list.GetField(i)->GetName();
    return names;
}

TEST(FieldListTest, FillsFieldsSegmentsAndHeaderFromTheEngine)
{
    ShellTestPlace place;
    testApp();
    SearchPath path;
    CFileFieldList sales;
    // The name is given in lower case and the header answers SALES below, so the case of a file
    // name does not matter to the fill.
    ASSERT_EQ(sales.FillFieldList(0, QStringLiteral("sales")), 0);
    EXPECT_EQ(Names(sales), QStringList({"REGION", "STORE_CODE", "CITY", "PRODUCT", "CATEGORY", "SALE_DATE", "UNITS",
                                         "UNIT_PRICE", "RETURNS", "REVENUE", "NET_REVENUE"}));
    const CFileInfo* header = sales.GetFileInfo();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetName(), QStringLiteral("SALES"));
    EXPECT_EQ(header->GetSuffix(), QStringLiteral("FIX"));
    EXPECT_EQ(header->GetFieldCount(), 11);
    EXPECT_EQ(header->GetSegmentCount(), 1);
    // The mode is the first argument of the fill handed back: 0 here, 2 for EMPLOYEE below.
    EXPECT_EQ(header->GetMode(), 0);
    const CZolField* region = sales.GetField(0);
    EXPECT_EQ(region->GetAliasString(), QStringLiteral("RGN"));
    EXPECT_EQ(region->GetFormat(), QStringLiteral("A5"));
    EXPECT_EQ(region->GetType(), 6);        // alphanumeric
    EXPECT_EQ(region->GetValidation(), 1);  // ACCEPT
    // REGION is headed by its own name, while PRODUCT below is headed by its title, comma
    // included.
    EXPECT_EQ(region->GetHeading(), QStringLiteral("REGION"));
    EXPECT_EQ(sales.GetField(3)->GetTitle(), QStringLiteral("Product,Code"));
    EXPECT_EQ(sales.GetField(3)->GetHeading(), QStringLiteral("Product,Code"));
    EXPECT_EQ(sales.GetField(7)->GetType(), 3);  // D7.2
    EXPECT_EQ(sales.GetField(9)->GetFormat(), QStringLiteral("D12.2"));
    EXPECT_EQ(sales.GetSegment(0)->GetName(), QStringLiteral("SALES"));
    // Segments count from 0, and a position past the last gives null instead of failing.
    EXPECT_EQ(sales.GetSegment(1), nullptr);
    EXPECT_TRUE(place.boxes.empty());

    CFileFieldList employee;
    ASSERT_EQ(employee.FillFieldList(2, QStringLiteral("EMPLOYEE")), 0);
    EXPECT_EQ(employee.GetFileInfo()->GetMode(), 2);
    EXPECT_EQ(employee.GetFileInfo()->GetSegmentCount(), 4);
    EXPECT_EQ(employee.GetFileInfo()->GetRelationCount(), 1);
    QStringList segments;
    for (int i = 0; i < 4; ++i)
        segments << employee.GetSegment(i)->GetName();
    EXPECT_EQ(segments, QStringList({"DEPT", "EMPLOYEE", "PAYREC", "JOBSEG"}));
    const CSegmentInfo* payrec = employee.GetSegment(2);
    // The parent is a number counted from 1. PAYREC stands at position 2, so a parent of 2 counted
    // from 0 would be PAYREC itself; counted from 1 it is EMPLOYEE.
    EXPECT_EQ(payrec->GetParent(), 2);
    // A segment holds its first and last field as numbers from 1, while GetField takes positions
    // from 0, hence the 1 taken off here and in the lines like it.
    EXPECT_EQ(employee.GetField(payrec->GetFirstField() - 1)->GetName(), QStringLiteral("RECTYPE"));
    EXPECT_EQ(employee.GetField(payrec->GetLastField() - 1)->GetName(), QStringLiteral("DEDUCTIONS"));
    // The cross-referenced segment brings the fields of JOBS; the master's DEFINE comes last.
    const CSegmentInfo* jobs = employee.GetSegment(3);
    EXPECT_EQ(employee.GetField(jobs->GetFirstField() - 1)->GetName(), QStringLiteral("JOBCODE"));
    EXPECT_EQ(Names(employee).back(), QStringLiteral("NET_PAY"));
    // Pointers are compared, not names: the find answers the list's own segment object, the same
    // one GetSegment gives.
    EXPECT_EQ(employee.FindSegment(QStringLiteral("JOBSEG")), jobs);
    EXPECT_EQ(employee.FindSegment(QStringLiteral("DEPT")), employee.GetSegment(0));
    // Segment names are matched with case, unlike the file name given to a fill.
    EXPECT_EQ(employee.FindSegment(QStringLiteral("dept")), nullptr);

    // A second fill replaces the first, a refused one leaves the list empty.
    ASSERT_EQ(employee.FillFieldList(0, QStringLiteral("ORDERS")), 0);
    EXPECT_EQ(employee.fields()->GetCount(), 6);
    // Code 1 is the answer for a master that is not found. The fields and the header then become
    // null, not empty objects, so callers must test the code or the pointers before using them.
    EXPECT_EQ(employee.FillFieldList(0, QStringLiteral("NOSUCH")), 1);
    EXPECT_EQ(employee.fields(), nullptr);
    EXPECT_EQ(employee.GetFileInfo(), nullptr);
}

TEST(FieldListTest, AnswersTheParseCodesAndTellsTheEngineMessage)
{
    testApp();
    SearchPath path;
    struct Case {
        const char* name;
        int code;
        const char* message;  // a part of the box's text; none for no box
    };
    // A missing master is reported by its code alone. A master that is found but cannot be used,
    // or whose DEFINE does not compile, also raises a box naming the file, and for the DEFINE the
    // field too.
    const Case cases[] = {
        {"NOSUCH", 1, nullptr},
        {"BROKEN", 2, "MASTER FILE CANNOT BE USED: BROKEN"},
        {"BADDEF", 5, "MASTER DEFINE DOES NOT COMPILE: BADDEF: TOTAL"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the count of boxes starts from none and a box of the case
        // before cannot be taken for this one's.
        ShellTestPlace place;
        CFileFieldList list;
        EXPECT_EQ(list.FillFieldList(0, QString::fromLatin1(c.name)), c.code) << c.name;
        EXPECT_EQ(list.fields(), nullptr) << c.name;
        EXPECT_EQ(list.GetFileInfo(), nullptr) << c.name;
        // A find on a list whose fill was refused answers null, though there are no segments to
        // look through.
        EXPECT_EQ(list.FindSegment(QStringLiteral("X")), nullptr);
        if (c.message == nullptr) {
            EXPECT_TRUE(place.boxes.empty()) << c.name;
        } else {
            // Stops the test here when the count is wrong, since the first box is read next.
            ASSERT_EQ(place.boxes.size(), 1u) << c.name;
            EXPECT_TRUE(place.boxes[0].text.contains(QString::fromLatin1(c.message)))
                << c.name << ": " << place.boxes[0].text.toStdString();
            // The box shows the engine's last message whole and unchanged; the check above looks
            // only for its telling part.
            EXPECT_EQ(zolva::engineif::lastParseMessage(), place.boxes[0].text);
        }
    }
}

TEST(FieldListTest, TakesDescriptionsFromTheDescriptionFileElseFromTheMaster)
{
    ShellTestPlace place;
    testApp();
    SearchPath path;
    CFileFieldList orders;
    ASSERT_EQ(orders.FillFieldList(0, QStringLiteral("ORDERS")), 0);
    // The found field is used without a null check, so each name passed in must exist in the
    // ORDERS master.
    const auto description = [&](const char* name) {
        return orders.FindField(QString::fromLatin1(name))->GetDescription();
    };
    EXPECT_EQ(description("COUNTRY"), QStringLiteral("Country of sale"));            // the second line ignored
    EXPECT_EQ(description("COST"), QStringLiteral("Cost of the line, before tax"));  // not the master's
    EXPECT_EQ(description("B2"), QStringLiteral("Two-digit code"));
    EXPECT_TRUE(description("ITEM").isEmpty());  // its line has 12 characters
    EXPECT_TRUE(description("ORDER_NO").isEmpty());
    EXPECT_EQ(orders.FindField(QStringLiteral("ORDER_NO"))->GetMark(), 1);  // FIELDTYPE=I
    // The mark of 1 is what goes with being a key here; ORDER_NO shows both.
    EXPECT_TRUE(orders.FindField(QStringLiteral("ORDER_NO"))->IsKey());
    EXPECT_EQ(orders.FindField(QStringLiteral("ITEM"))->GetTitle(), QStringLiteral("Item,Code"));

    // No description file: the master's DESCRIPTION texts, found by name.
    CFileFieldList sales;
    ASSERT_EQ(sales.FillFieldList(0, QStringLiteral("SALES")), 0);
    EXPECT_EQ(sales.FindField(QStringLiteral("UNIT_PRICE"))->GetDescription(),
              QStringLiteral("Price charged per unit, after any promotion"));
    EXPECT_EQ(sales.FindField(QStringLiteral("CITY"))->GetDescription(),
              QStringLiteral("Town of the store's premises"));
    // A field without a description in the master answers an empty text, and the fill still
    // succeeds.
    EXPECT_TRUE(sales.FindField(QStringLiteral("UNITS"))->GetDescription().isEmpty());
}

TEST(FieldListTest, FindsByNameAliasAndUniquePrefix)
{
    ShellTestPlace place;
    testApp();
    SearchPath path;
    CFileFieldList sales, orders;
    ASSERT_EQ(sales.FillFieldList(0, QStringLiteral("SALES")), 0);
    ASSERT_EQ(orders.FillFieldList(0, QStringLiteral("ORDERS")), 0);
    struct Case {
        const CFileFieldList* list;
        const char* text;
        const char* found;  // null: none
    };
    // None of the names in ORDERS begins with CTRY or Q, so those two rows can only be met through
    // an alias. A prefix counts only when it leads to one field: CO fits two names and finds
    // nothing, COU fits one.
    const Case cases[] = {
        {&sales, "UNIT", nullptr},  // UNITS and UNIT_PRICE: ambiguous
        {&sales, "UNIT_", "UNIT_PRICE"}, {&sales, "UNITS", "UNITS"},
        {&sales, "PRICE", "UNIT_PRICE"},                                   // exact alias
        {&sales, "PRI", "UNIT_PRICE"},                                     // alias prefix
        {&sales, "NET", "NET_REVENUE"},  {&sales, "units", nullptr},       // case counts
        {&orders, "CO", nullptr},                                          // COUNTRY and COST
        {&orders, "COU", "COUNTRY"},     {&orders, "COUNTRY", "COUNTRY"},  // the name before ITEM's alias met earlier
        {&orders, "CTRY", "COUNTRY"},    {&orders, "Q", "AMOUNT"},
        {&orders, "", nullptr},  // every name begins with it
    };
    // The texts are tried against two lists, as the prefix rule depends on which other names a
    // file has.
    for (const Case& c : cases) {
        const CZolField* field = c.list->FindField(QString::fromLatin1(c.text));
        if (c.found == nullptr)
            EXPECT_EQ(field, nullptr) << c.text;
        else
            EXPECT_TRUE(field != nullptr && field->GetName() == QString::fromLatin1(c.found)) << c.text;
    }
    // From a start position towards the first; -1 finds nothing.
    EXPECT_EQ(orders.FindField(QStringLiteral("COUNTRY"), 4)->GetName(), QStringLiteral("COUNTRY"));
    EXPECT_EQ(orders.FindField(QStringLiteral("AMOUNT"), 3), nullptr);
    EXPECT_EQ(orders.FindField(QStringLiteral("COST"), kNoPosition), nullptr);
    // The second text is tried when the first finds nothing. ONO does not begin the name ORDER_NO,
    // so it is met through the alias.
    EXPECT_EQ(orders.FindFieldEither(QStringLiteral("NOPE"), QStringLiteral("ONO"))->GetName(),
              QStringLiteral("ORDER_NO"));
    EXPECT_EQ(orders.FindFieldEither(QStringLiteral("NOPE"), QString()), nullptr);
}

TEST(ZolFieldTest, TrimsCopiesComparesAndArchivesInItsOrder)
{
    // The arguments are name, alias, format, title, validation, type and mark. Blanks, tabs, line
    // ends and the 1A character are cut from the end of the texts.
    CZolField field(QStringLiteral("NAME \t\x1A"), QStringLiteral("AL\r\n"), QStringLiteral("A20  "),
                    QStringLiteral("Title "), 1, 6, 1);
    EXPECT_EQ(field.GetName(), QStringLiteral("NAME"));
    EXPECT_EQ(field.GetAliasString(), QStringLiteral("AL"));
    EXPECT_EQ(field.GetFormat(), QStringLiteral("A20"));
    EXPECT_EQ(field.GetTitle(), QStringLiteral("Title"));
    EXPECT_EQ(field.GetKind(), 0);
    field.SetDescription(QStringLiteral("Not copied"));
    int attached = 0;
    // The attachment is the address of a local variable: the field keeps the pointer, and the copy
    // below shares it.
    field.SetAttachment(&attached);

    CZolField copy(field);
    // The two are equal although the copy has lost the description and has type 0 where the
    // original has 6, so neither takes part in the comparison.
    EXPECT_TRUE(copy == field);
    EXPECT_TRUE(copy.GetDescription().isEmpty());
    EXPECT_EQ(copy.GetType(), 0);
    EXPECT_EQ(copy.GetAttachment(), &attached);
    copy.SetFormat(QStringLiteral("A21"));
    EXPECT_TRUE(copy != field);

    // The constructor with three texts makes a defined field, kind 1, from name, format and
    // expression. Only the end of the expression is trimmed: the blanks inside it and the
    // semicolon stay.
    const CZolField defined(QStringLiteral("TOTAL "), QStringLiteral("D12.2"), QStringLiteral("A * B ;  "));
    EXPECT_EQ(defined.GetKind(), 1);
    EXPECT_EQ(defined.GetExpressionString(), QStringLiteral("A * B ;"));
    // A validation of 5 is not kept and reads back as 0, whereas the 1 given to the other fields
    // is kept.
    EXPECT_EQ(CZolField(QStringLiteral("X"), {}, QStringLiteral("D12.2"), {}, 5, 0).GetValidation(), 0);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // QDataStream is big-endian unless told otherwise, so writer and reader must both be set
        // or the two-byte numbers come out swapped.
        out.setByteOrder(QDataStream::LittleEndian);
        CZolField(QStringLiteral("PRICE"), QStringLiteral("PR"), QStringLiteral("D7.2"), QStringLiteral("Préis"), 1, 3,
                  1)
            .Serialize(out, true);
    }
    // name, alias, format, title, validation, expression, type, mark, kind
    const QByteArray expected = QByteArray(
        "\x05PRICE\x02PR\x04"
        "D7.2\x05Pr\xE9is\x01\x00\x00\x03\x00\x01\x00\x00\x00",
        29);
    // Each text is a length byte and its characters in Latin-1, so the é is the single byte E9;
    // the numbers take two bytes each. The four texts take 6 + 3 + 5 + 6 = 20 bytes, the
    // validation 2, the empty expression 1, and type, mark and kind 6, which makes 29. The length
    // is given outright because the zero bytes would otherwise end the literal early.
    EXPECT_EQ(bytes, expected);
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    CZolField loaded;
    // The same method reads when its second argument is false, so both directions must keep one
    // order of members.
    loaded.Serialize(in, false);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(loaded.GetTitle(), QStringLiteral("Préis"));
    EXPECT_EQ(loaded.GetType(), 3);
    EXPECT_EQ(loaded.GetMark(), 1);
    EXPECT_EQ(loaded.GetValidation(), 1);

    // A damaged stream: a length past its end is refused, not allocated.
    QByteArray damaged("\xFF\xFE\xFF", 3);
    QDataStream bad(damaged);
    CZolField partial;
    partial.Serialize(bad, false);
    // Serialize returns nothing to the caller here; failure shows in the stream's status, and the
    // name stays empty.
    EXPECT_NE(bad.status(), QDataStream::Ok);
    EXPECT_TRUE(partial.GetName().isEmpty());
}

TEST(ZolFieldTest, DeletesListContentsThroughTheVirtualDestructor)
{
    // Static because a member function of a local class cannot use an automatic variable of the
    // function around it.
    static int destroyed = 0;
    struct Counted : CObject {
        ~Counted() override { ++destroyed; }
    };
    CPainterObList list;
    // The list takes plain pointers, so the objects live until DeleteObListContents deletes them.
    list.AddTail(new Counted);
    list.AddHead(new Counted);
    EXPECT_EQ(list.GetCount(), 2);
    // Deletes through the base pointer, so the count reaches 2 only if the destructor of CObject
    // is virtual. The list itself stays usable and is left empty.
    DeleteObListContents(&list);
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.RemoveHead(), nullptr);
    // A null list is accepted and does nothing.
    DeleteObListContents(nullptr);
}

// A dialog with a list box 200, as the tools that pick fields have.
struct FieldDialog {
    FieldDialog()
    {
        auto* layout = new QVBoxLayout(&dialog);
        list = new QListWidget(&dialog);
        list->setObjectName(QStringLiteral("200"));
        layout->addWidget(list);
    }
    QDialog dialog;
    // Owned by the dialog as its Qt parent, so it is not deleted here.
    QListWidget* list;
};

TEST(FieldListBoxTest, ShowsTheFieldsAndTheSelectedDescriptionInTheStatusBar)
{
    ShellTestPlace place;
    testApp();
    SearchPath path;
    // Made before the services and the dialogs, so it is destroyed after them and its status bar
    // is there for the whole test.
    CShellFrame frame(&testApp());
    frame.show();
    std::optional<CShellServices> services;  // unless the application's is there
    if (shellServices() == nullptr)
        services.emplace();
    CFileFieldList orders;
    ASSERT_EQ(orders.FillFieldList(0, QStringLiteral("ORDERS")), 0);
    for (const bool sorted : {false, true}) {
        ASSERT_NE(shellSettings(), nullptr);
        // Set before the box is made and filled, so each pass starts with its own order.
        shellSettings()->SetSortedFieldList(sorted ? 1 : 0);
        FieldDialog dialog;
        // Declared after the dialog, so it goes first at the end of the pass, while the list
        // widget still exists.
        CFieldListBox box(dialog.list);
        box.Fill(orders.fields());
        // The box refers to the list it was given and does not copy it, so orders must outlive the
        // box.
        EXPECT_EQ(box.GetFieldList(), orders.fields());
        QStringList shown;
        for (int i = 0; i < dialog.list->count(); ++i)
            shown << dialog.list->item(i)->text();
        EXPECT_EQ(shown, sorted ? QStringList({"AMOUNT", "B2", "COST", "COUNTRY", "ITEM", "ORDER_NO"})
                                : QStringList({"ORDER_NO", "COUNTRY", "COST", "ITEM", "B2", "AMOUNT"}));
        dialog.dialog.show();
        // The rows must be laid out on the screen before their rectangles can be clicked.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog.dialog));

        // Click the row of COUNTRY: its description; ORDER_NO has none: its name.
        const auto click = [&](const char* name) {
            const QList<QListWidgetItem*> items = dialog.list->findItems(QString::fromLatin1(name), Qt::MatchExactly);
            // Leaves only this lambda when it fails, but that is enough to keep items[0] from
            // being read on an empty list.
            ASSERT_EQ(items.size(), 1);
            // The click goes to the viewport because visualItemRect answers in the viewport's
            // coordinates.
            QTest::mouseClick(dialog.list->viewport(), Qt::LeftButton, {},
                              dialog.list->visualItemRect(items[0]).center());
            QCoreApplication::processEvents();
        };
        click("ORDER_NO");
        EXPECT_EQ(frame.GetStatusText(), QStringLiteral("ORDER_NO"));
        click("COUNTRY");
        EXPECT_EQ(frame.GetStatusText(), QStringLiteral("Country of sale"));
        // COST follows COUNTRY in the file's order, row 1 to 2, but precedes it when sorted, row 3
        // to 2, so the key differs. It also shows that the keyboard moves the status text as a
        // click does.
        QTest::keyClick(dialog.list, sorted ? Qt::Key_Up : Qt::Key_Down);  // to COST
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.GetStatusText(), QStringLiteral("Cost of the line, before tax"));
        EXPECT_EQ(box.FieldAt(dialog.list->currentRow())->GetName(), QStringLiteral("COST"));

        dialog.dialog.reject();  // closing the dialog clears the status line
        EXPECT_TRUE(frame.GetStatusText().isEmpty());
    }
    // The loop ends with sorting on. The settings may belong to the application and outlast this
    // test, so the file's order is put back.
    shellSettings()->SetSortedFieldList(0);
}

}  // namespace
