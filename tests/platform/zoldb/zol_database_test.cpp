// The database store: values by kind, keys by segment type, the depth-first order, refusals of
// files that are no database or of another layout, the check and the reorganisation.
#include "platform/zoldb/zol_database.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/scratch_dir.h"

namespace zolva::zoldb {
namespace {

// REGION (S1) over PRODUCT (SH1, with UNITS, PRICE, DAY and RETURNS) and a NOTE segment (S0).
Layout salesLayout()
{
    // The tests address segments by their position in layout.segments: 0 is REGION, 1 is PRODUCT,
    // 2 is NOTE. The parent value 0 below refers to the same positions, so REGION must stay first.
    Layout layout;
    SegmentLayout region;
    region.name = "REGION";
    readSegmentType("S1", region);
    region.fields = {{"REGION", "RGN", "A5", ColumnKind::text, true}};
    SegmentLayout product;
    product.name = "PRODUCT";
    product.parent = 0;
    readSegmentType("SH1", product);
    // The order of these fields is part of the fixture: insert() takes its values in this order
    // and the readers ask for them by number, UNITS as 1 and PRICE as 2. A field put in the middle
    // would shift both.
    product.fields = {{"PRODUCT", "PCODE", "A3", ColumnKind::text, false},
                      {"UNITS", "UNT", "I5", ColumnKind::integer, false},
                      {"PRICE", "PRC", "P9.2", ColumnKind::decimal, false},
                      {"DAY", "DY", "I8YYMD", ColumnKind::integer, false},
                      {"RATE", "RT", "D7.2", ColumnKind::real, false}};
    SegmentLayout note;
    note.name = "NOTE";
    note.parent = 0;
    readSegmentType("S0", note);
    note.fields = {{"TEXT", "", "A10", ColumnKind::text, false}};
    layout.segments = {region, product, note};
    return layout;
}

// Goes through std::string so that a Value holds its own text and not a pointer. Decimals are also
// written this way: the packed rows below expect "12.80" with its trailing zero, which a floating
// value could not keep.
Value text(const char* t)
{
    return std::string(t);
}

TEST(ZolDatabase, ValuesFromTextByKind)
{
    struct Case {
        const char* name;
        ColumnKind kind;
        const char* text;
        bool missingAllowed;
        bool ok;
        Value expected;
    };
    // Blank input depends on missingAllowed: with it a blank becomes the empty Value; without it
    // alpha gives an empty text and integer gives 0. Trailing blanks of alpha text are dropped, so
    // "EAST " becomes "EAST", while numbers may have blanks in front, so "  -42" becomes -42.
    const Case cases[] = {
        {"alpha keeps text", ColumnKind::text, "EAST ", false, true, text("EAST")},
        {"alpha blank missing", ColumnKind::text, "     ", true, true, Value{}},
        {"alpha blank kept", ColumnKind::text, "   ", false, true, text("")},
        {"integer", ColumnKind::integer, "  -42", false, true, Value{int64_t{-42}}},
        {"integer date", ColumnKind::integer, "19950101", false, true, Value{int64_t{19950101}}},
        {"integer missing mark", ColumnKind::integer, "    .", true, true, Value{}},
        {"integer blank not missing", ColumnKind::integer, "   ", false, true, Value{int64_t{0}}},
        {"integer not a number", ColumnKind::integer, " 1x", false, false, Value{}},
        {"packed exact", ColumnKind::decimal, " 12.80", false, true, text("12.80")},
        {"packed negative", ColumnKind::decimal, "-0.05", false, true, text("-0.05")},
        {"packed bad", ColumnKind::decimal, "1.2.3", false, false, Value{}},
        {"real", ColumnKind::real, "  9.90", false, true, Value{9.9}},
        {"real missing", ColumnKind::real, "", true, true, Value{}},
    };
    for (const Case& c : cases) {
        Value v;
        EXPECT_EQ(valueFromText(c.kind, c.text, c.missingAllowed, v), c.ok) << c.name;
        // The expected value is compared only where conversion succeeds; the Value{} in the
        // refused rows is just a filler.
        if (c.ok) {
            EXPECT_EQ(v, c.expected) << c.name;
        }
    }
}

TEST(ZolDatabase, SegmentTypesKeyTheInstances)
{
    struct Case {
        const char* type;
        int keys;
        bool descending, unique, cross;
    };
    // The digit gives the number of key fields, so S2 has two and S0 none. SH1 has one key in
    // descending order, and an empty type behaves as S0.
    const Case cases[] = {{"S0", 0, false, false, false}, {"", 0, false, false, false}, {"S2", 2, false, false, false},
                          {"SH1", 1, true, false, false}, {"U", 0, false, true, false}, {"KU", 0, false, false, true}};
    for (const Case& c : cases) {
        // A fresh SegmentLayout for each row keeps a flag set by one type from showing up in the
        // next.
        SegmentLayout s;
        readSegmentType(c.type, s);
        EXPECT_EQ(s.keyFields, c.keys) << c.type;
        EXPECT_EQ(s.descending, c.descending) << c.type;
        EXPECT_EQ(s.unique, c.unique) << c.type;
        EXPECT_EQ(s.crossReferenced, c.cross) << c.type;
    }
}

TEST(ZolDatabase, ReadsDepthFirstInKeyAndEntryOrder)
{
    test::ScratchDir dir("zoldb");
    const std::string path = (dir / "SALES.ZOL").string();
    const Layout layout = salesLayout();
    ASSERT_TRUE(Database::create(path, layout, false));
    Status status;
    auto db = Database::open(path, false, &layout, status);
    ASSERT_TRUE(db) << status.detail;
    ASSERT_TRUE(db->begin());
    // WEST goes in before EAST, so a reader that followed entry order at the root would be caught.
    // A root record is inserted under parent 0, and the returned id is the parent for its
    // children.
    const int64_t west = db->insert(0, 0, {text("WEST")}, status);
    const int64_t east = db->insert(0, 0, {text("EAST")}, status);
    // Two same-key products under EAST keep their entry order; SH1 puts W20 before A10.
    db->insert(1, east, {text("A10"), Value{int64_t{5}}, text("1.50"), Value{int64_t{19950101}}, Value{}}, status);
    // The empty Value in UNITS is stored as missing, which the rows read back below show as "."
    // and not as 0.
    db->insert(1, east, {text("W20"), Value{}, text("2.00"), Value{}, Value{0.5}}, status);
    db->insert(1, east, {text("A10"), Value{int64_t{7}}, Value{}, Value{}, Value{}}, status);
    db->insert(2, east, {text("first")}, status);
    db->insert(1, west, {text("A11"), Value{int64_t{1}}, Value{}, Value{}, Value{}}, status);
    ASSERT_TRUE(status) << status.detail;
    ASSERT_TRUE(db->commit());

    // A match needs the segment, the parent id and the key values together, and the result is the
    // id that insert() returned.
    EXPECT_EQ(db->findMatch(0, 0, {text("EAST")}), east);
    EXPECT_FALSE(db->findMatch(0, 0, {text("NORTH")}));
    EXPECT_FALSE(db->findMatch(2, east, {text("first")})) << "an unkeyed segment never matches";

    auto reader = db->read({true, true, true});
    std::vector<std::string> order;
    // next() returns the segment number of the record it has moved to, and a negative number ends
    // the loop. Each row is written as segment:first field, with UNITS added for products, such as
    // "1:A10/5".
    for (int s; (s = reader->next()) >= 0;) {
        std::string row = std::to_string(s) + ":" + reader->text(s, 0);
        if (s == 1)
            row += reader->isNull(s, 1) ? "/." : "/" + std::to_string(reader->integer(s, 1));
        order.push_back(row);
    }
    // A negative result alone does not show why the reading stopped, so the status is checked too.
    EXPECT_TRUE(reader->status());
    // EAST comes before WEST by key. Under EAST the descending key puts W20 before both A10
    // records, which keep their entry order, 5 then 7, and the NOTE child follows all products
    // since its segment comes later in the layout.
    const std::vector<std::string> expected = {"0:EAST",  "1:W20/.", "1:A10/5", "1:A10/7",
                                               "2:first", "0:WEST",  "1:A11/1"};
    EXPECT_EQ(order, expected);
}

TEST(ZolDatabase, RefusesWhatIsNoDatabaseOfItsMaster)
{
    test::ScratchDir dir("zoldb");
    const Layout layout = salesLayout();
    dir.write("TEXT.ZOL", "REGION EAST\n");
    sqlite3* other = nullptr;
    // OTHER.ZOL is a sound SQLite file with a table foreign to the layout. It must be refused like
    // plain text, so being readable by SQLite is not enough.
    ASSERT_EQ(sqlite3_open((dir / "OTHER.ZOL").c_str(), &other), SQLITE_OK);
    sqlite3_exec(other, "CREATE TABLE t (a)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // This database is created with true as the last argument, where the other tests pass false.
    // The heldByHold() checks at the end expect true for this file alone.
    ASSERT_TRUE(Database::create((dir / "SALES.ZOL").string(), layout, true));
    {
        // A truncated copy of a database.
        std::ifstream in(dir / "SALES.ZOL", std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them C++ reads this
        // line as the declaration of a function.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        dir.write("CUT.ZOL", bytes.substr(0, 100));
    }
    // Only the expected layout changes, not the file. The same SALES.ZOL therefore gives
    // layoutChanged with one layout and opens with the other.
    Layout changed = layout;
    changed.segments[1].fields.push_back({"COST", "", "D8.2", ColumnKind::real, false});
    struct Case {
        const char* file;
        const Layout* expected;
        Fault fault;
    };
    const Case cases[] = {{"TEXT.ZOL", &layout, Fault::notDatabase},     {"OTHER.ZOL", &layout, Fault::notDatabase},
                          {"CUT.ZOL", &layout, Fault::notDatabase},      {"NONE.ZOL", &layout, Fault::notFound},
                          {"SALES.ZOL", &changed, Fault::layoutChanged}, {"SALES.ZOL", &layout, Fault::none}};
    for (const Case& c : cases) {
        Status status;
        auto db = Database::open((dir / c.file).string(), true, c.expected, status);
        EXPECT_EQ(status.fault, c.fault) << c.file;
        // A database object is returned exactly when the fault is none, so callers may test either
        // one.
        EXPECT_EQ(db != nullptr, c.fault == Fault::none) << c.file;
    }
    EXPECT_TRUE(Database::heldByHold((dir / "SALES.ZOL").string()));
    EXPECT_FALSE(Database::heldByHold((dir / "OTHER.ZOL").string()));
    EXPECT_FALSE(Database::heldByHold((dir / "TEXT.ZOL").string()));
}

TEST(ZolDatabase, ReadOnlyRefusesChangesAndAFailedChangeKeepsNothing)
{
    test::ScratchDir dir("zoldb");
    const std::string path = (dir / "SALES.ZOL").string();
    const Layout layout = salesLayout();
    ASSERT_TRUE(Database::create(path, layout, false));
    Status status;
    auto reading = Database::open(path, true, &layout, status);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->begin().fault, Fault::readOnly);
    // The read-only handle is still open here, so this also needs a second handle on the same file
    // to be able to write.
    auto db = Database::open(path, false, &layout, status);
    ASSERT_TRUE(db->begin());
    db->insert(0, 0, {text("EAST")}, status);
    db->rollback();
    auto reader = db->read({true, true, true});
    // The rolled back insert was the only one, so the reader must end at its first step.
    EXPECT_EQ(reader->next(), -1);
}

TEST(ZolDatabase, CheckFindsAPlantedOrphanAndReorganizeKeepsEveryRecord)
{
    test::ScratchDir dir("zoldb");
    const std::string path = (dir / "SALES.ZOL").string();
    const Layout layout = salesLayout();
    ASSERT_TRUE(Database::create(path, layout, false));
    Status status;
    {
        // The inner block closes the database before reorganize() works on the same path.
        auto db = Database::open(path, false, &layout, status);
        ASSERT_TRUE(db->begin());
        const int64_t east = db->insert(0, 0, {text("EAST")}, status);
        db->insert(1, east, {text("A10"), Value{int64_t{5}}, text("1.50"), Value{}, Value{}}, status);
        db->insert(1, east, {text("A11"), Value{int64_t{6}}, text("2.50"), Value{}, Value{}}, status);
        ASSERT_TRUE(db->commit());
        EXPECT_TRUE(db->check().integrityOk);
        EXPECT_TRUE(db->check().orphans.empty());
    }
    // A field added to PRODUCT: REORG carries every instance over, the new field missing.
    Layout changed = layout;
    // The new field goes to the end, so it is number 5 and the older fields keep their numbers.
    // Field 5 is what the loop below tests for missing.
    changed.segments[1].fields.push_back({"COST", "", "D8.2", ColumnKind::real, false});
    ASSERT_TRUE(Database::reorganize(path, changed, false));
    auto db = Database::open(path, false, &changed, status);
    ASSERT_TRUE(db) << status.detail;
    auto reader = db->read({true, true, true});
    std::vector<std::string> rows;
    for (int s; (s = reader->next()) >= 0;)
        rows.push_back(reader->text(s, 0) +
                       (s == 1 ? "/" + reader->text(s, 2) + (reader->isNull(s, 5) ? "/." : "") : ""));
    // PRODUCT has a descending key, so A11 is read before A10 although it was entered later. The
    // final "/." shows that COST is missing in both carried records.
    EXPECT_EQ(rows, (std::vector<std::string>{"EAST", "A11/2.50/.", "A10/1.50/."}));
    // The reader goes before the database it reads from, and both go before the plain SQLite
    // connection writes to the file.
    reader.reset();
    db.reset();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Writing by SQL goes round the store's own insert(). No REGION record has the id 99, so this
    // product is an orphan.
    ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO \"PRODUCT\" (\"#parent\", \"PRODUCT\") VALUES (99, 'ZZZ')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // check() has to work on a database opened read-only.
    db = Database::open(path, true, &changed, status);
    const CheckReport report = db->check();
    // An orphan is a fault in the records and not in the file's structure, so integrityOk stays
    // true while the orphan is listed under its segment.
    EXPECT_TRUE(report.integrityOk);
    EXPECT_EQ(report.orphans, std::vector<std::string>{"PRODUCT: 1"});
}

TEST(ZolDatabase, NamesWithQuotesAreQuotedIdentifiers)
{
    // A double quote inside a name is doubled and the whole is put in double quotes, so a";b
    // becomes "a"";b" and the semicolon cannot end the statement.
    EXPECT_EQ(sqlName("a\";b"), "\"a\"\";b\"");
    test::ScratchDir dir("zoldb");
    Layout layout;
    SegmentLayout s;
    // Both kinds of quote appear in the segment name, and the stored value has an apostrophe too,
    // so creating, inserting and matching must each cope with them.
    s.name = "O'BRIEN\"X";
    readSegmentType("S1", s);
    s.fields = {{"A\";B", "", "A4", ColumnKind::text, true}};
    layout.segments = {s};
    const std::string path = (dir / "Q.ZOL").string();
    ASSERT_TRUE(Database::create(path, layout, false));
    Status status;
    auto db = Database::open(path, false, &layout, status);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->begin());
    db->insert(0, 0, {text("O'B")}, status);
    ASSERT_TRUE(db->commit());
    // The id of the first record in a new database is 1.
    EXPECT_EQ(db->findMatch(0, 0, {text("O'B")}), 1);
}

}  // namespace
}  // namespace zolva::zoldb
