// The sort/group list model: verb words, renumbering into groups, placement of new entries by
// their class, the verb changes that move entries between the sections and the questions that
// settle a conflict, moves and removal.
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/ui/message_box.h"
#include "request/sort_group_list.h"
#include "request_fixture.h"

namespace {

using namespace zolva::request;

// The list as "group:Word NAME" items, the divider as "|".
QString dump(const CSortGroupList& list)
{
    // Shows order, group numbers and the divider's place in one string, so a single comparison
    // covers the whole state of the list.
    QStringList items;
    for (POSITION pos = list.GetEntries()->GetHeadPosition(); pos != nullptr; pos = CSortEntryList::Next(pos)) {
        const CSortGroupEntry* e = CSortEntryList::GetAt(pos);
        // The divider is an entry of the list too and is known by its position, not by its verb
        // code. It carries a group number, which is shown as in "2:|".
        if (pos == list.GetDivider())
            items << QStringLiteral("%1:|").arg(e->GetGroup());
        else
            items << QStringLiteral("%1:%2 %3")
                         .arg(e->GetGroup())
                         .arg(VerbDisplayWord(e->GetVerbCode()), e->GetFieldName());
    }
    return items.join(QStringLiteral(", "));
}

// A list built as the canvas builds it from a request: "By A, Sum B, |, Print C"; the divider
// stands where the text puts it.
struct Built {
    // An empty spec leaves just the divider. A "|" in the spec is passed over, because the store
    // brings its own divider; on which side of it an entry lands is settled by the list.
    explicit Built(const char* spec)
    {
        // Has to come before the first entry: attaching gives both lists one common store with the
        // divider in it.
        list.Attach(&peer);
        for (const QString& item : QString::fromLatin1(spec).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            if (item == QLatin1String("|"))
                continue;
            // The last space separates verb and field, since a verb may have two words: "By High
            // A" gives "By High" and "A".
            const qsizetype space = item.lastIndexOf(QLatin1Char(' '));
            // The new entry is handed over to the list; nothing here deletes it.
            list.AppendEntry(new CSortGroupEntry(VerbCodeFromWord(item.left(space)), item.mid(space + 1), true));
        }
        // Group numbers depend on neighbouring entries, so they are set once, after the last entry
        // is in.
        list.Renumber();
    }
    // Finds the first entry with exactly this name, or null, so field names within a spec should
    // be distinct.
    POSITION at(const char* name) const
    {
        for (POSITION pos = list.GetEntries()->GetHeadPosition(); pos != nullptr; pos = CSortEntryList::Next(pos))
            if (CSortEntryList::GetAt(pos)->GetFieldName() == QLatin1String(name))
                return pos;
        return nullptr;
    }
    // Declared before list, so it is destroyed after it.
    CSortGroupList peer;
    CSortGroupList list;
};

TEST(SortGroupListTest, VerbWordsAndChoices)
{
    struct Case {
        const char* word;
        int code;
    };
    // Upper and lower case make no difference, but blanks do: "Print" is 21 and "print " is 0, the
    // same answer as for an empty or unknown word.
    const Case cases[] = {{"SUM", 2},    {"Sum", 2},    {"sum", 2},     {"by high", 17}, {"across high", 19},
                          {"", 0},       {"print ", 0}, {"PCT.CNT", 4}, {"rpct", 11},    {"For", 20},
                          {"Print", 21}, {"Tot", 5},    {"Lst", 13},    {"By", 16},      {"nonsense", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VerbCodeFromWord(QString::fromLatin1(c.word)), c.code) << c.word;
    EXPECT_EQ(VerbDisplayWord(11), QStringLiteral("RPct"));
    // A code without a display word gives an empty string.
    EXPECT_EQ(VerbDisplayWord(14), QString());
    // The choices depend on the present verb: a For entry can go back to By or By High, a Print
    // entry has five ways, and a code out of range has none.
    EXPECT_EQ(VerbChoices(20), QStringList({"By", "By High"}));
    EXPECT_EQ(VerbChoices(21), QStringList({"By", "By High", "Across", "Print", "Sum"}));
    EXPECT_EQ(VerbChoices(2).size(), 15);
    EXPECT_TRUE(VerbChoices(-1).isEmpty());
}

TEST(SortGroupListTest, AFreshStoreHoldsOnlyTheDivider)
{
    CSortGroupList canvas;
    CSortGroupList window;
    // Neither list has been given a store by the test; attaching leaves both with the same one.
    window.Attach(&canvas);
    ASSERT_NE(canvas.GetStore(), nullptr);
    EXPECT_EQ(canvas.GetStore(), window.GetStore());
    // The one entry is the divider, which is in group 1 although no field is there yet.
    EXPECT_EQ(window.GetEntries()->GetCount(), 1);
    EXPECT_EQ(window.LastGroupNumber(), 1);
    // Detaching lets go of the store on this side only; the canvas keeps it.
    window.Attach(nullptr);
    EXPECT_EQ(window.GetStore(), nullptr);
    EXPECT_NE(canvas.GetStore(), nullptr);
}

TEST(SortGroupListTest, RenumberingMakesGroupsOfSortsAndVerbs)
{
    struct Case {
        const char* spec;
        const char* numbered;
    };
    // A sort field or the divider opens a new group when it follows an aggregate. In the first
    // case By C comes after Sum B and starts group 2, the divider comes after Sum D and starts
    // group 3, and Print E shares that number. In "By A, Print B" no aggregate stands above the
    // divider, so the number stays 1.
    const Case cases[] = {
        {"By A, Sum B, By C, Sum D, Print E", "1:By A, 1:Sum B, 2:By C, 2:Sum D, 3:|, 3:Print E"},
        {"Sum A, By B", "1:Sum A, 2:By B, 2:|"},
        {"By A, Print B", "1:By A, 1:|, 1:Print B"},
        {"", "1:|"},
        {"By A, For F, Across X, Sum B", "1:By A, 1:For F, 1:|, 1:Across X, 1:Sum B"},
    };
    for (const auto& c : cases) {
        Built built(c.spec);
        EXPECT_EQ(dump(built.list), QString::fromLatin1(c.numbered)) << c.spec;
    }
}

TEST(SortGroupListTest, AddEntryPlacesByClass)
{
    struct Case {
        const char* name;
        const char* spec;
        const char* verb;
        const char* field;
        // The button the message box handler returns; it has no effect in cases where no box is
        // shown.
        int answer;
        const char* after;
        bool asked;
    };
    // Without an Across, aggregates stand above the divider and prints below it. The first Across
    // goes below and takes the aggregates with it. Beside an Across, aggregates and prints do not
    // mix: adding Sum S to Print P asks first, Yes turns P into Sum P and places S before it, and
    // No leaves the list as it was.
    const Case cases[] = {
        {"first across moves the aggregates after it", "By A, Sum B", "Across", "X", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across X, 1:Sum B", false},
        {"sort after the last sort", "By A, Sum B", "By", "C", zolva::ui::IDYES, "1:By A, 1:By C, 1:Sum B, 2:|", false},
        {"aggregate before the divider", "By A, Print P", "Sum", "S", zolva::ui::IDYES,
         "1:By A, 1:Sum S, 2:|, 2:Print P", false},
        {"print after the divider", "By A, Sum B", "Print", "P", zolva::ui::IDYES, "1:By A, 1:Sum B, 2:|, 2:Print P",
         false},
        {"aggregate beside prints in a matrix: yes", "By A, Across X, Print P", "Sum", "S", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across X, 1:Sum S, 1:Sum P", true},
        {"aggregate beside prints in a matrix: no", "By A, Across X, Print P", "Sum", "S", zolva::ui::IDNO,
         "1:By A, 1:|, 1:Across X, 1:Print P", true},
        {"print beside aggregates in a matrix: yes", "By A, Across X, Sum S", "Print", "P", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across X, 1:Print P, 1:Print S", true},
        {"nothing for a code without a class", "By A", "nonsense", "Z", zolva::ui::IDYES, "1:By A, 1:|", false},
    };
    for (const auto& c : cases) {
        // Must be in place before the list is worked on, so that a question is answered by the
        // case and not shown.
        zolva::request::test::RequestPlace place(c.answer);
        Built built(c.spec);
        auto* entry =
            new CSortGroupEntry(VerbCodeFromWord(QString::fromLatin1(c.verb)), QString::fromLatin1(c.field), true);
        // A null position means that the entry was not placed and still belongs to the caller,
        // which then has to delete it. A placed entry belongs to the list.
        const POSITION placed = built.list.AddEntry(entry);
        if (placed == nullptr)
            delete entry;
        EXPECT_EQ(dump(built.list), QString::fromLatin1(c.after)) << c.name;
        EXPECT_EQ(!place.boxes.empty(), c.asked) << c.name;
        // EXPECT does not end the test, so the first box is read only if there is one.
        if (!place.boxes.empty()) {
            EXPECT_EQ(place.boxes[0].caption, QStringLiteral("Report Invalid")) << c.name;
        }
    }
}

TEST(SortGroupListTest, PlacementOfAnEntryAfterAPosition)
{
    Built built("By A, Sum B, Print P");
    // These three are just asked about and not inserted, so they can live on the stack; the entry
    // that is really inserted below is allocated with new.
    CSortGroupEntry print(21, QStringLiteral("Q"), true);
    CSortGroupEntry sum(2, QStringLiteral("S"), true);
    CSortGroupEntry across(18, QStringLiteral("X"), true);
    Built sorts("By A, Print P");
    // A print after the last sort field (followed by the divider) goes after the divider.
    POSITION chosen = nullptr;
    // The position asked for and the one chosen can differ: A is above the divider, a print
    // belongs below, so the divider itself is returned as the entry to insert after.
    EXPECT_TRUE(sorts.list.CanPlaceEntry(sorts.at("A"), &print, &chosen));
    EXPECT_EQ(chosen, sorts.list.GetDivider());
    sorts.list.InsertEntryAfter(sorts.at("A"), new CSortGroupEntry(21, QStringLiteral("Q"), true));
    // The replace puts the verb word in, so the expected text is "1:By A, 1:|, 1:Print Q, 1:Print
    // P": Q stands directly behind the divider, before P.
    EXPECT_EQ(
        dump(sorts.list),
        QStringLiteral("1:By A, 1:|, 1:Q, 1:Print P").replace(QStringLiteral("1:Q"), QStringLiteral("1:Print Q")));
    // An aggregate may follow the aggregate B, but not the print P, nor the divider in this list,
    // which has no Across. An Across may follow the divider.
    EXPECT_TRUE(built.list.CanPlaceEntry(built.at("B"), &sum));
    EXPECT_FALSE(built.list.CanPlaceEntry(built.at("P"), &sum));
    EXPECT_TRUE(built.list.CanPlaceEntry(built.list.GetDivider(), &across));
    EXPECT_FALSE(built.list.CanPlaceEntry(built.list.GetDivider(), &sum));
    // A null position asks for the place at the head of the list, where an aggregate would come
    // before the sort field A.
    EXPECT_TRUE(built.list.CanPlaceEntry(nullptr, &sum) == false);  // the head is a sort field
    Built empty("");
    // With nothing but the divider in the list, a print asked for at the head is again sent behind
    // the divider.
    EXPECT_TRUE(empty.list.CanPlaceEntry(nullptr, &print, &chosen));
    EXPECT_EQ(chosen, empty.list.GetDivider());
}

TEST(SortGroupListTest, VerbChangesMoveEntriesBetweenSections)
{
    struct Case {
        const char* name;
        const char* spec;
        const char* field;
        const char* verb;
        int answer;
        const char* after;
    };
    // Making By C an Across in "By A, By C, Sum B" moves it below the divider, and Sum B follows.
    // Turning the last Across back into By brings Sum B up again, so the divider becomes group 2.
    // Beside an Across, changing one aggregate to Print asks first: Yes changes Sum B and Sum C
    // together, No changes neither.
    const Case cases[] = {
        {"sort to aggregate stays", "By A, Sum B", "A", "Sum", zolva::ui::IDYES, "1:Sum A, 1:Sum B, 2:|"},
        {"sort to print goes down", "By A, By C, Sum B", "C", "Print", zolva::ui::IDYES,
         "1:By A, 1:Sum B, 2:|, 2:Print C"},
        {"sort to across takes the aggregates along", "By A, By C, Sum B", "C", "Across", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across C, 1:Sum B"},
        {"the only across back to by", "By A, Across X, Sum B", "X", "By", zolva::ui::IDYES,
         "1:By A, 1:By X, 1:Sum B, 2:|"},
        {"aggregate to sort moves after the sorts", "By A, Sum B, Sum C", "C", "By", zolva::ui::IDYES,
         "1:By A, 1:By C, 1:Sum B, 2:|"},
        {"print to aggregate without across goes up", "By A, Print P, Print Q", "Q", "Sum", zolva::ui::IDYES,
         "1:By A, 1:Sum Q, 2:|, 2:Print P"},
        {"matrix aggregate to print: yes", "By A, Across X, Sum B, Sum C", "B", "Print", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across X, 1:Print B, 1:Print C"},
        {"matrix aggregate to print: no", "By A, Across X, Sum B, Sum C", "B", "Print", zolva::ui::IDNO,
         "1:By A, 1:|, 1:Across X, 1:Sum B, 1:Sum C"},
        {"to For", "By A, Sum B", "A", "For", zolva::ui::IDYES, "1:For A, 1:Sum B, 2:|"},
        {"No changing nothing", "By A, Sum B", "B", "Sum", zolva::ui::IDYES, "1:By A, 1:Sum B, 2:|"},
        {"for back to by", "For A, Sum B", "A", "By", zolva::ui::IDYES, "1:By A, 1:Sum B, 2:|"},
        {"upper aggregate to across", "By A, Sum B, Sum C", "B", "Across", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across B, 1:Sum C"},
        {"by to by high", "By A, Sum B", "A", "By High", zolva::ui::IDYES, "1:By High A, 1:Sum B, 2:|"},
        {"matrix across to aggregate", "By A, Across X, Across Y, Sum S", "X", "Sum", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across Y, 1:Sum X, 1:Sum S"},
        {"matrix across to print: yes", "By A, Across X, Sum S", "X", "Print", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Print X, 1:Print S"},
        {"matrix across to print: no", "By A, Across X, Sum S", "X", "Print", zolva::ui::IDNO,
         "1:By A, 1:|, 1:Across X, 1:Sum S"},
        {"detail print to sort", "By A, Print P, Print Q", "Q", "By", zolva::ui::IDYES,
         "1:By A, 1:By Q, 1:|, 1:Print P"},
        {"matrix print to aggregate: yes", "By A, Across X, Print P, Print Q", "P", "Sum", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across X, 1:Sum P, 1:Sum Q"},
        {"matrix print to aggregate: no", "By A, Across X, Print P, Print Q", "P", "Sum", zolva::ui::IDNO,
         "1:By A, 1:|, 1:Across X, 1:Print P, 1:Print Q"},
        {"detail print to across", "By A, Print P, Print Q", "Q", "Across", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across Q, 1:Print P"},
        {"matrix aggregate to across", "By A, Across X, Sum S, Sum T", "T", "Across", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across X, 1:Across T, 1:Sum S"},
        {"matrix aggregate to sort", "By A, Across X, Sum S", "S", "By", zolva::ui::IDYES,
         "1:By A, 1:By S, 1:|, 1:Across X"},
        {"matrix aggregate to aggregate", "By A, Across X, Sum S", "S", "Max", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across X, 1:Max S"},
        {"across to across high", "By A, Across X, Sum S", "X", "Across High", zolva::ui::IDYES,
         "1:By A, 1:|, 1:Across High X, 1:Sum S"},
    };
    for (const auto& c : cases) {
        zolva::request::test::RequestPlace place(c.answer);
        Built built(c.spec);
        // Taken before the change and used again after it: the position must still lead to the
        // same entry, even where the entry has moved to the other section.
        POSITION pos = built.at(c.field);
        built.list.ChangeVerb(pos, VerbCodeFromWord(QString::fromLatin1(c.verb)));
        EXPECT_EQ(dump(built.list), QString::fromLatin1(c.after)) << c.name;
        EXPECT_EQ(CSortEntryList::GetAt(pos)->GetFieldName(), QString::fromLatin1(c.field)) << c.name;
    }
    Built forEntry("By A, Sum B");
    POSITION a = forEntry.at("A");
    // Changing to For also gives the entry its rows, starting with the single tag R1.
    forEntry.list.ChangeVerb(a, 20);
    // ASSERT, because the next line follows the pointer.
    ASSERT_NE(CSortEntryList::GetAt(a)->GetForRows(), nullptr);
    EXPECT_EQ(CSortEntryList::GetAt(a)->GetForRows()->tags, QStringList({"R1"}));
}

TEST(SortGroupListTest, MovesBetweenAndWithinSections)
{
    Built built("By A, Sum B, Print P");
    // True moves down across the divider, false up. The verb changes with the section: Sum B
    // becomes Print B at the end of the list and Sum B again on the way back. The returned
    // position replaces the old one for the next move.
    POSITION b = built.list.MoveBetweenSections(built.at("B"), true);
    EXPECT_EQ(dump(built.list), QStringLiteral("1:By A, 1:|, 1:Print P, 1:Print B"));
    b = built.list.MoveBetweenSections(b, false);
    EXPECT_EQ(dump(built.list), QStringLiteral("1:By A, 1:Sum B, 2:|, 2:Print P"));
    // A sort field moved down becomes an Across and goes ahead of the print. Here Sum B stays
    // above the divider, which therefore remains in group 2.
    built.list.MoveBetweenSections(built.at("A"), true);
    EXPECT_EQ(dump(built.list), QStringLiteral("1:Sum B, 2:|, 2:Across A, 2:Print P"));

    Built matrix("By A, Across X, Across Y, Sum S");
    // Moves stay among neighbours of the same class: Sum S cannot pass Across Y, nor Y go down
    // past S, while X and Y may change places.
    EXPECT_FALSE(matrix.list.CanMoveUp(matrix.at("S")));
    EXPECT_TRUE(matrix.list.CanMoveUp(matrix.at("Y")));
    EXPECT_FALSE(matrix.list.CanMoveDown(matrix.at("Y")));
    EXPECT_TRUE(matrix.list.CanMoveDown(matrix.at("X")));
    matrix.list.MoveDown(matrix.at("X"));
    EXPECT_EQ(dump(matrix.list), QStringLiteral("1:By A, 1:|, 1:Across Y, 1:Across X, 1:Sum S"));
    // Moving X up undoes the move down; its position is looked up by name again after the list has
    // changed.
    matrix.list.MoveUp(matrix.at("X"));
    EXPECT_EQ(dump(matrix.list), QStringLiteral("1:By A, 1:|, 1:Across X, 1:Across Y, 1:Sum S"));
}

TEST(SortGroupListTest, RemovingChoosesTheNextCurrentEntry)
{
    struct Case {
        const char* spec;
        const char* removed;
        const char* current;  // "" for none
        const char* after;
    };
    // The next entry becomes current, passing over the divider: without Sum B it is Print P. If no
    // entry follows, the one before is taken, and if none is left there is no current entry.
    // Removing the last Across also brings Sum S back above the divider.
    const Case cases[] = {
        {"By A, Sum B", "A", "B", "1:Sum B, 2:|"},
        {"By A, Sum B", "B", "A", "1:By A, 1:|"},
        {"Sum B, Print P", "B", "P", "1:|, 1:Print P"},
        {"Print P", "P", "", "1:|"},
        {"By A, Across X, Sum S", "X", "S", "1:By A, 1:Sum S, 2:|"},
    };
    for (const auto& c : cases) {
        Built built(c.spec);
        const POSITION pos = built.at(c.removed);
        // The entry must be current first, so that PrepareRemove has a choice to make.
        built.list.SetCurrent(pos);
        built.list.PrepareRemove(pos);
        // Read between preparing and removing, and kept as a name, so the comparison below does
        // not depend on positions in the changed list.
        const QString current = built.list.GetCurrent() != nullptr
                                    ? CSortEntryList::GetAt(built.list.GetCurrent())->GetFieldName()
                                    : QString();
        built.list.RemoveEntry(built.at(c.removed));
        EXPECT_EQ(current, QString::fromLatin1(c.current)) << c.spec << " less " << c.removed;
        EXPECT_EQ(dump(built.list), QString::fromLatin1(c.after)) << c.spec << " less " << c.removed;
    }
}

}  // namespace
