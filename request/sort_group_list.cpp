// The sort/group list: verb codes and words, the entry list, and the operations that keep the
// sections, the groups and the two peers in step.
#include "request/sort_group_list.h"

#include <QApplication>

#include <array>
#include <vector>

#include "platform/ui/message_box.h"

namespace zolva::request {

namespace {

// Keeps one ordered list of report verbs and fields, split by a divider entry into an upper part
// for sorts and their aggregates and a lower part for Across entries and the prints or aggregates
// behind them. Two peer lists work on one shared store, so an edit through either shows in both.
// An edit sets the entry's verb code first, then re-links the entry where that code belongs, then
// renumbers the groups. Re-linking makes a new node, so callers must go on with the position
// handed back and drop the old one.
struct VerbWord {
    std::int16_t code;
    const char* read;
    const char* shown;
};

// The scans below use these codes as ranges: 16 to 17 for By and By High, 18 to 19 for the two
// Across verbs, 21 for Print. A new row has to fit those ranges. The last two rows have no word to
// read, so typed text cannot produce them.
constexpr std::array<VerbWord, 20> kVerbWords{{
    {2, "sum", "Sum"},  {3, "cnt", "Cnt"},          {4, "pct.cnt", "Pct.Cnt"}, {5, "tot", "Tot"},
    {6, "ave", "Ave"},  {7, "asq", "Asq"},          {8, "min", "Min"},         {9, "max", "Max"},
    {10, "pct", "Pct"}, {11, "rpct", "RPct"},       {12, "fst", "Fst"},        {13, "lst", "Lst"},
    {16, "By", "By"},   {17, "By High", "By High"}, {18, "Across", "Across"},  {19, "Across High", "Across High"},
    {20, "For", "For"}, {21, "print", "Print"},     {-1, nullptr, ""},         {0, nullptr, nullptr},
}};

// Folds only A to Z, so "BY HIGH" equals "By High", while any other character must match exactly.
// The lengths are compared first, which keeps the index into the bytes in range.
bool equalsAsciiNoCase(const QString& a, const char* b)
{
    const QByteArray bytes(b);
    if (a.size() != bytes.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char y = bytes[i];
        const auto lower = [](char16_t c) -> char16_t { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
        // The cast to unsigned char stops a byte above 127 from being sign-extended when it is
        // widened to char16_t.
        if (lower(x) != lower(static_cast<unsigned char>(y)))
            return false;
    }
    return true;
}

void beep()
{
    QApplication::beep();
}

}  // namespace

// Case is ignored, so the shown form reads back too: "Pct.Cnt" gives 4. A word that matches no row
// gives 0.
std::int16_t VerbCodeFromWord(const QString& word)
{
    for (const auto& w : kVerbWords)
        if (w.read != nullptr && equalsAsciiNoCase(word, w.read))
            return w.code;
    return 0;
}

// Rows without a shown word are skipped, so code 0 falls through to the same result as a code that
// has no row.
QString VerbDisplayWord(int code)
{
    for (const auto& w : kVerbWords)
        if (w.shown != nullptr && w.code == code)
            return QString::fromLatin1(w.shown);
    return {};
}

// The choices depend on the kind of verb the entry has now, not on where it stands. A code outside
// the four cases, such as 0 or 14, gives an empty list.
QStringList VerbChoices(int code)
{
    if (code >= 2 && code <= 13)
        return {"Print", "By",  "By High", "Sum",  "Cnt",     "Ave", "Tot", "Asq",
                "Max",   "Min", "Pct",     "RPct", "Pct.Cnt", "Fst", "Lst"};
    if (code >= 16 && code <= 19)
        return {"By", "By High", "Across", "Sum", "Print"};
    if (code == verb::kFor)
        return {"By", "By High"};
    if (code == verb::kPrint)
        return {"By", "By High", "Across", "Print", "Sum"};
    return {};
}

CSortGroupEntry::CSortGroupEntry(std::int16_t verbCode, const QString& fieldName, bool visible)
    : verb_(verbCode),
      name_(fieldName),
      visible_(visible)
{
}

CSortGroupEntry::~CSortGroupEntry() = default;

// Changes the code alone: the entry is not moved, renumbered or reported. The old code comes back
// so that a caller can restore it.
std::int16_t CSortGroupEntry::SetVerbCode(std::int16_t code)
{
    const std::int16_t old = verb_;
    verb_ = code;
    return old;
}

QString CSortGroupEntry::SetFieldName(const QString& name)
{
    QString old = name_;
    name_ = name;
    return old;
}

bool CSortGroupEntry::SetVisible(bool visible)
{
    const bool old = visible_;
    visible_ = visible;
    return old;
}

// A POSITION points to one of these nodes. The node does not own its entry: removing the node
// frees the node and hands the entry back, so a position is dead after RemoveAt even if the same
// entry is inserted again at once.
struct SortNode {
    SortNode* next = nullptr;
    SortNode* prev = nullptr;
    CSortGroupEntry* data = nullptr;
};

// Frees the nodes only. The entries are left to whoever owns them, which is why the store empties
// the list itself before this runs.
CSortEntryList::~CSortEntryList()
{
    while (head_ != nullptr)
        RemoveAt(head_);
}

POSITION CSortEntryList::Next(POSITION pos)
{
    return pos != nullptr ? pos->next : nullptr;
}

POSITION CSortEntryList::Prev(POSITION pos)
{
    return pos != nullptr ? pos->prev : nullptr;
}

CSortGroupEntry* CSortEntryList::GetAt(POSITION pos)
{
    return pos != nullptr ? pos->data : nullptr;
}

// Steps pos on before returning, so the caller may remove the node just read without losing its
// place. At the end pos becomes null.
CSortGroupEntry* CSortEntryList::GetNext(POSITION& pos)
{
    CSortGroupEntry* entry = GetAt(pos);
    pos = Next(pos);
    return entry;
}

CSortGroupEntry* CSortEntryList::GetPrev(POSITION& pos)
{
    CSortGroupEntry* entry = GetAt(pos);
    pos = Prev(pos);
    return entry;
}

POSITION CSortEntryList::AddHead(CSortGroupEntry* entry)
{
    return InsertBefore(head_, entry);
}

POSITION CSortEntryList::AddTail(CSortGroupEntry* entry)
{
    return InsertAfter(tail_, entry);
}

// A null position means the head, so on a list with entries this acts as AddHead. Code that wants
// the tail for a null target has to call AddTail or InsertAfter.
POSITION CSortEntryList::InsertBefore(POSITION pos, CSortGroupEntry* entry)
{
    if (pos == nullptr)
        pos = head_;
    auto* node = new SortNode{pos, pos != nullptr ? pos->prev : tail_, entry};
    if (pos == nullptr) {
        // An empty list.
        head_ = tail_ = node;
        node->prev = nullptr;
    } else {
        if (pos->prev != nullptr)
            pos->prev->next = node;
        else
            head_ = node;
        pos->prev = node;
    }
    ++count_;
    return node;
}

// A null position means the tail, the opposite of InsertBefore. An empty list is passed on to
// InsertBefore, which sets head and tail together.
POSITION CSortEntryList::InsertAfter(POSITION pos, CSortGroupEntry* entry)
{
    if (pos == nullptr)
        pos = tail_;
    if (pos == nullptr)
        return InsertBefore(nullptr, entry);
    auto* node = new SortNode{pos->next, pos, entry};
    if (pos->next != nullptr)
        pos->next->prev = node;
    else
        tail_ = node;
    pos->next = node;
    ++count_;
    return node;
}

// Unlinks and deletes the node and returns its entry, which now belongs to the caller. Anything
// needed from the node, such as a neighbour or whether it was current, must be read before this
// call.
CSortGroupEntry* CSortEntryList::RemoveAt(POSITION pos)
{
    if (pos == nullptr)
        return nullptr;
    if (pos->prev != nullptr)
        pos->prev->next = pos->next;
    else
        head_ = pos->next;
    if (pos->next != nullptr)
        pos->next->prev = pos->prev;
    else
        tail_ = pos->prev;
    CSortGroupEntry* entry = pos->data;
    delete pos;
    --count_;
    return entry;
}

// The search starts behind the given position, or at the head when it is null, so passing the last
// hit finds a further node holding the same entry.
POSITION CSortEntryList::Find(const CSortGroupEntry* entry, POSITION after) const
{
    for (POSITION pos = after != nullptr ? after->next : head_; pos != nullptr; pos = pos->next)
        if (pos->data == entry)
            return pos;
    return nullptr;
}

int CSortEntryList::IndexOf(POSITION pos) const
{
    int index = 0;
    for (POSITION p = head_; p != nullptr; p = p->next, ++index)
        if (p == pos)
            return index;
    return -1;
}

// The divider is an entry like the others and is put in at once. Code that reads the head's verb
// or walks from the divider relies on its being there for the life of the store, and RemoveEntry
// refuses to take it out.
CSortGroupStore::CSortGroupStore()
{
    divider = entries.AddHead(new CSortGroupEntry(verb::kDivider, QString(), false));
}

namespace {
// An entry a column item holds goes with that item, not with the list it stands in.
void releaseEntry(CSortGroupEntry* entry)
{
    if (entry != nullptr && entry->columnItem == nullptr)
        delete entry;
}
}  // namespace

// Takes the entries out one at a time and deletes those no column item holds. The list's own
// destructor then finds no nodes left.
CSortGroupStore::~CSortGroupStore()
{
    while (entries.GetHeadPosition() != nullptr)
        releaseEntry(entries.RemoveAt(entries.GetHeadPosition()));
}

CSortGroupList::CSortGroupList(CSortGroupList* peer) : peer_(peer)
{
    // One new store is given to both sides. The peer's own link back is not set here; that takes
    // an Attach on the peer. Without a peer this list has no store yet, and methods that test for
    // one do nothing.
    if (peer != nullptr) {
        store_ = std::make_shared<CSortGroupStore>();
        peer->store_ = store_;
    }
}

CSortGroupList::~CSortGroupList() = default;

bool CSortGroupList::CanChangeVerb(POSITION, std::int16_t)
{
    return true;
}

// The current position lives in the shared store, so both peers see the same one.
void CSortGroupList::SetCurrent(POSITION pos)
{
    if (store_)
        store_->current = pos;
}

// Joins the peer's store if it has one, otherwise makes one for both. A null peer drops this
// side's share, while the store lives on as long as the other side holds it.
std::shared_ptr<CSortGroupStore> CSortGroupList::Attach(CSortGroupList* peer)
{
    peer_ = peer;
    if (peer == nullptr) {
        store_.reset();
    } else if (peer->store_) {
        store_ = peer->store_;
    } else {
        store_ = std::make_shared<CSortGroupStore>();
        peer->store_ = store_;
    }
    return store_;
}

// Searches the whole list from the tail, across the divider, with both bounds included: 16 and 17
// find the last By or By High. The store must exist.
POSITION CSortGroupList::lastWithCode(int lo, int hi) const
{
    for (POSITION pos = store_->entries.GetTailPosition(); pos != nullptr; pos = CSortEntryList::Prev(pos)) {
        const int code = CSortEntryList::GetAt(pos)->GetVerbCode();
        if (code >= lo && code <= hi)
            return pos;
    }
    return nullptr;
}

// Tests the entry at pos as well as those behind it. Callers pass the divider to ask what the
// lower part holds.
bool CSortGroupList::anyFrom(POSITION pos, int lo, int hi) const
{
    for (; pos != nullptr; pos = CSortEntryList::Next(pos)) {
        const int code = CSortEntryList::GetAt(pos)->GetVerbCode();
        if (code >= lo && code <= hi)
            return true;
    }
    return false;
}

// Only Yes counts as agreement; any other way of ending the box is a refusal.
bool CSortGroupList::ask(const char* question) const
{
    return ui::messageBox(QString::fromLatin1(question), ui::MB_YESNO | ui::MB_ICONQUESTION,
                          QStringLiteral("Report Invalid")) == ui::IDYES;
}

// A For entry needs at least one row tag, so it gets "R1" when it has no rows. Rows it already has
// are kept, and they also stay when the verb changes away from For and back.
void CSortGroupList::setCode(CSortGroupEntry* entry, std::int16_t code)
{
    entry->SetVerbCode(code);
    if (code == verb::kFor && entry->GetForRows() == nullptr) {
        auto rows = std::make_unique<SortForRows>();
        rows->tags << QStringLiteral("R1");
        entry->SetForRows(std::move(rows));
    }
}

// A converted entry is told to both sides, whose ChangeVerb finds the code already set.
void CSortGroupList::report(POSITION pos, std::int16_t code)
{
    POSITION at = pos;
    // Each call gets its own copy of the position, because ChangeVerb takes it by reference and
    // may change it.
    if (peer_ != nullptr)
        peer_->ChangeVerb(at, code);
    at = pos;
    ChangeVerb(at, code);
}

// Below the divider, prints and aggregates are not meant to stand together, so one kind is turned
// into the other as a whole: aggregates become Print, or prints become Sum.
void CSortGroupList::convertAfterDivider(bool toPrints)
{
    std::vector<POSITION> converted;
    for (POSITION pos = CSortEntryList::Next(store_->divider); pos != nullptr; pos = CSortEntryList::Next(pos)) {
        CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
        if (toPrints ? verb::isAggregate(entry->GetVerbCode()) : verb::isPrint(entry->GetVerbCode())) {
            entry->SetVerbCode(toPrints ? verb::kPrint : verb::kSum);
            converted.push_back(pos);
        }
    }
    // Reports go out only after every code is set. ChangeVerb then sees no difference and moves
    // nothing, so the collected positions stay valid through the loop.
    for (POSITION pos : converted)
        report(pos, CSortEntryList::GetAt(pos)->GetVerbCode());
}

// Places a new entry by its verb and returns its position. A null result means it was not
// inserted, because the user refused a conversion or the verb has no place here, and the entry
// then still belongs to the caller.
POSITION CSortGroupList::AddEntry(CSortGroupEntry* entry)
{
    if (!store_ || entry == nullptr)
        return nullptr;
    store_->pendingUpdate = 2;
    CSortEntryList& list = store_->entries;
    const int code = entry->GetVerbCode();
    POSITION placed = nullptr;
    if (verb::isSort(code)) {
        const POSITION sort = lastWithCode(16, 17);
        placed = sort != nullptr ? list.InsertAfter(sort, entry) : list.AddHead(entry);
    } else if (verb::isAggregate(code)) {
        const POSITION across = lastWithCode(18, 19);
        if (across != nullptr) {
            // With an Across present an aggregate goes below the divider, where prints may already
            // stand. They must become sums first, or the entry is not added.
            if (anyFrom(store_->divider, 21, 21)) {
                if (!ask("Change all prints to sums?"))
                    return nullptr;
                convertAfterDivider(false);
            }
            // The entry goes directly behind the last Across, ahead of aggregates already there:
            // Across a, Sum b plus Sum c gives Across a, Sum c, Sum b.
            placed = list.InsertAfter(lastWithCode(18, 19), entry);
        } else {
            placed = list.InsertBefore(store_->divider, entry);
        }
    } else if (verb::isPrint(code)) {
        const POSITION print = lastWithCode(21, 21);
        const POSITION across = lastWithCode(18, 19);
        if (print != nullptr) {
            placed = list.InsertAfter(print, entry);
        } else if (across != nullptr) {
            if (anyFrom(store_->divider, 1, 15)) {
                if (!ask("Change all aggregates to prints?"))
                    return nullptr;
                convertAfterDivider(true);
            }
            placed = list.InsertAfter(lastWithCode(18, 19), entry);
        } else {
            placed = list.InsertAfter(store_->divider, entry);
        }
    } else if (verb::isAcross(code)) {
        const POSITION across = lastWithCode(18, 19);
        if (across != nullptr) {
            placed = list.InsertAfter(across, entry);
        } else {
            placed = list.InsertAfter(store_->divider, entry);
            // The first Across draws the aggregates that end the upper part down behind it, unless
            // prints stand there. By a, Sum b, divider plus Across c becomes By a, divider, Across
            // c, Sum b.
            if (!anyFrom(store_->divider, 21, 21))
                trailingAggregatesAfter(placed);
        }
    } else {
        return nullptr;
    }
    renumberEntries();
    return placed;
}

// Tells whether an entry may stand directly behind pos, where null means before the head. Through
// chosen it gives the position to insert after, which can differ from pos: a print dropped on the
// last upper entry is sent behind the divider. The list must have a store, and nothing is changed.
bool CSortGroupList::CanPlaceEntry(POSITION pos, const CSortGroupEntry* entry, POSITION* chosen) const
{
    POSITION where = pos;
    bool allowed = false;
    const int e = entry->GetVerbCode();
    if (pos == nullptr) {
        const POSITION head = store_->entries.GetHeadPosition();
        const int f = CSortEntryList::GetAt(head)->GetVerbCode();
        if (verb::isAggregate(e)) {
            allowed = verb::isAggregate(f) || head == store_->divider;
        } else if (verb::isSort(e)) {
            allowed = true;
        } else if (verb::isPrint(e) && head == store_->divider) {
            allowed = true;
            where = store_->divider;
        }
    } else {
        const int c = CSortEntryList::GetAt(pos)->GetVerbCode();
        const POSITION nextPos = CSortEntryList::Next(pos);
        const bool hasNext = nextPos != nullptr;
        const int n = hasNext ? CSortEntryList::GetAt(nextPos)->GetVerbCode() : 0;
        const bool nextIsDivider = nextPos == store_->divider && hasNext;
        if (verb::isSort(c)) {
            if (verb::isSort(e)) {
                allowed = true;
            } else if (verb::isAggregate(e)) {
                // An aggregate may not split a run of sorts. With By a, By b, divider it is
                // refused behind a and allowed behind b.
                allowed = hasNext && (verb::isAggregate(n) || nextIsDivider);
            } else if (verb::isPrint(e) && hasNext) {
                where = nextPos;
                allowed = nextIsDivider;
            }
        } else if (verb::isAggregate(c) && pos != store_->divider) {
            if (verb::isAggregate(e)) {
                allowed = true;
            } else if (verb::isPrint(e) && hasNext) {
                where = nextPos;
                allowed = nextIsDivider;
            }
        } else if (verb::isAcross(c)) {
            // Another Across always fits here. A print or an aggregate fits only at the end or in
            // front of its own kind, so the two do not mix and no Across is left behind them.
            allowed = verb::isAcross(e) || (verb::isPrint(e) && (!hasNext || verb::isPrint(n))) ||
                      (verb::isAggregate(e) && (!hasNext || verb::isAggregate(n)));
        } else if (verb::isPrint(c)) {
            allowed = verb::isPrint(e);
        } else if (pos == store_->divider) {
            allowed = verb::isAcross(e) || (verb::isPrint(e) && (!hasNext || verb::isPrint(n)));
        }
    }
    if (chosen != nullptr)
        *chosen = where;
    return allowed;
}

POSITION CSortGroupList::InsertEntryAfter(POSITION pos, CSortGroupEntry* entry)
{
    if (!store_ || entry == nullptr)
        return nullptr;
    POSITION chosen = pos;
    // Only the adjusted position is used. The entry goes in even where CanPlaceEntry answers no,
    // so a caller that cares must ask first.
    CanPlaceEntry(pos, entry, &chosen);
    // Null has to go to AddHead here, since InsertAfter would take it as the tail.
    const POSITION placed =
        chosen == nullptr ? store_->entries.AddHead(entry) : store_->entries.InsertAfter(chosen, entry);
    renumberEntries();
    return placed;
}

void CSortGroupList::RemoveEntry(POSITION pos)
{
    if (!store_ || pos == nullptr || pos == store_->divider)
        return;
    // The current position must not outlive its node. PrepareRemove, called earlier, can already
    // have moved it to a neighbour; without that it simply becomes null.
    if (store_->current == pos)
        store_->current = nullptr;
    releaseEntry(store_->entries.RemoveAt(pos));
    renumberEntries();
}

// Does nothing when the code is already set, which is what ends the reporting between the peers.
// Otherwise pos is updated, as the entry may stand on a new node.
void CSortGroupList::ChangeVerb(POSITION& pos, std::int16_t code)
{
    if (!store_ || pos == nullptr)
        return;
    const std::int16_t old = CSortEntryList::GetAt(pos)->GetVerbCode();
    if (old != code)
        pos = changeVerb(pos, old, code);
}

void CSortGroupList::SetFieldName(POSITION pos, const QString& name)
{
    if (CSortGroupEntry* entry = CSortEntryList::GetAt(pos))
        entry->SetFieldName(name);
}

void CSortGroupList::SetVisible(POSITION pos, bool visible)
{
    if (CSortGroupEntry* entry = CSortEntryList::GetAt(pos))
        entry->SetVisible(visible);
}

// Adds entries in the order given, without questions, conversions or renumbering, so Renumber has
// to follow. Unlike AddEntry, a sort goes directly before the divider, not behind the last sort,
// so By a, Sum b, By c keeps that order.
POSITION CSortGroupList::AppendEntry(CSortGroupEntry* entry)
{
    if (!store_ || entry == nullptr)
        return nullptr;
    CSortEntryList& list = store_->entries;
    const int code = entry->GetVerbCode();
    if (verb::isSort(code))
        return list.InsertBefore(store_->divider, entry);
    if (verb::isAggregate(code))
        return lastWithCode(18, 19) != nullptr ? list.AddTail(entry) : list.InsertBefore(store_->divider, entry);
    if (verb::isPrint(code))
        return list.AddTail(entry);
    if (verb::isAcross(code)) {
        const POSITION across = lastWithCode(18, 19);
        return list.InsertAfter(across != nullptr ? across : store_->divider, entry);
    }
    return nullptr;
}

void CSortGroupList::Renumber()
{
    renumberEntries();
}

// A group is a run of sorts with the verbs behind it. The number rises when a sort, or the
// divider, follows a verb: By a, Sum b, By c, Sum d, divider get 1, 1, 2, 2, 3. A divider directly
// behind a sort does not raise it, so By a, divider, Across b are all 1. Entries below share the
// divider's number.
void CSortGroupList::renumberEntries()
{
    if (!store_)
        return;
    enum class State { sorts, verbs, tail };
    std::int16_t counter = 1;
    State state = State::verbs;
    bool first = true;
    for (POSITION pos = store_->entries.GetHeadPosition(); pos != nullptr; pos = CSortEntryList::Next(pos)) {
        CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
        const bool divider = pos == store_->divider;
        const bool sort = verb::isSort(entry->GetVerbCode());
        if (first) {
            state = divider ? State::tail : sort ? State::sorts : State::verbs;
            first = false;
        } else if (state == State::sorts) {
            if (divider)
                state = State::tail;
            else if (!sort)
                state = State::verbs;
        } else if (state == State::verbs) {
            if (sort) {
                ++counter;
                state = State::sorts;
            } else if (divider) {
                ++counter;
                state = State::tail;
            }
        }
        entry->SetGroup(counter);
    }
}

std::int16_t CSortGroupList::LastGroupNumber() const
{
    if (!store_)
        return 1;
    POSITION pos = store_->entries.GetTailPosition();
    // The divider can carry a number one above the last real group: in By a, Sum b, divider it has
    // 2, but the answer is 1.
    if (pos == store_->divider)
        pos = CSortEntryList::Prev(pos);
    return pos != nullptr ? CSortEntryList::GetAt(pos)->GetGroup() : 1;
}

// True for a By or By High entry with no further sort behind it; aggregates in between do not
// matter.
bool CSortGroupList::IsLastSortField(const CSortGroupEntry* entry) const
{
    if (!store_ || entry == nullptr || (entry->GetVerbCode() != verb::kBy && entry->GetVerbCode() != verb::kByHigh))
        return false;
    POSITION pos = store_->entries.Find(entry);
    for (pos = CSortEntryList::Next(pos); pos != nullptr; pos = CSortEntryList::Next(pos))
        if (verb::isSort(CSortEntryList::GetAt(pos)->GetVerbCode()))
            return false;
    return true;
}

bool CSortGroupList::IsUpper(POSITION pos) const
{
    return store_ && store_->entries.IsBefore(pos, store_->divider);
}

// An Across may always go up, and another entry may not pass an Across above it. This keeps the
// Across entries first in the lower part. The position must not be null.
bool CSortGroupList::CanMoveUp(POSITION pos) const
{
    const POSITION before = CSortEntryList::Prev(pos);
    return verb::isAcross(CSortEntryList::GetAt(pos)->GetVerbCode()) || before == nullptr ||
           !verb::isAcross(CSortEntryList::GetAt(before)->GetVerbCode());
}

// The mirror of CanMoveUp: an Across may go down only past another Across, while other entries are
// free.
bool CSortGroupList::CanMoveDown(POSITION pos) const
{
    const POSITION after = CSortEntryList::Next(pos);
    return !verb::isAcross(CSortEntryList::GetAt(pos)->GetVerbCode()) ||
           (after != nullptr && verb::isAcross(CSortEntryList::GetAt(after)->GetVerbCode()));
}

// Makes the move without asking CanMoveUp. The neighbour is read first because RemoveAt frees the
// node; the entry then gets a new one, which is returned and takes over as current if the old one
// was.
POSITION CSortGroupList::MoveUp(POSITION pos)
{
    const POSITION before = CSortEntryList::Prev(pos);
    if (!store_ || before == nullptr)
        return pos;
    const bool wasCurrent = store_->current == pos;
    CSortGroupEntry* entry = store_->entries.RemoveAt(pos);
    const POSITION moved = store_->entries.InsertBefore(before, entry);
    if (wasCurrent)
        store_->current = moved;
    renumberEntries();
    return moved;
}

POSITION CSortGroupList::MoveDown(POSITION pos)
{
    const POSITION after = CSortEntryList::Next(pos);
    if (!store_ || after == nullptr)
        return pos;
    const bool wasCurrent = store_->current == pos;
    CSortGroupEntry* entry = store_->entries.RemoveAt(pos);
    const POSITION moved = store_->entries.InsertAfter(after, entry);
    if (wasCurrent)
        store_->current = moved;
    renumberEntries();
    return moved;
}

// Re-links an entry below the divider at the place its verb calls for, so the new code must be set
// beforehand. Numbering is left to the caller.
POSITION CSortGroupList::lowerMove(POSITION pos)
{
    CSortEntryList& list = store_->entries;
    const bool wasCurrent = store_->current == pos;
    // Taken out before the search, because the entry already has its new code and would otherwise
    // be found as its own last Across or Print.
    CSortGroupEntry* entry = list.RemoveAt(pos);
    const int code = entry->GetVerbCode();
    POSITION placed = nullptr;
    if (verb::isAcross(code)) {
        const POSITION across = lastWithCode(18, 19);
        placed = list.InsertAfter(across != nullptr ? across : store_->divider, entry);
    } else if (verb::isPrint(code)) {
        const POSITION print = lastWithCode(21, 21);
        placed = print != nullptr ? list.InsertAfter(print, entry) : list.AddTail(entry);
    } else {
        beep();
        placed = list.AddTail(entry);
    }
    if (wasCurrent)
        store_->current = placed;
    return placed;
}

// The counterpart of lowerMove, for sorts and aggregates. The code must be set first and the
// caller renumbers. An aggregate still goes below the divider if an Across is there for it to
// follow.
POSITION CSortGroupList::upperMove(POSITION pos)
{
    CSortEntryList& list = store_->entries;
    const bool wasCurrent = store_->current == pos;
    CSortGroupEntry* entry = list.RemoveAt(pos);
    const int code = entry->GetVerbCode();
    POSITION placed = nullptr;
    if (verb::isSort(code)) {
        const POSITION sort = lastWithCode(16, 17);
        placed = sort != nullptr ? list.InsertAfter(sort, entry) : list.AddHead(entry);
    } else if (verb::isAggregate(code)) {
        const POSITION across = lastWithCode(18, 19);
        placed = across != nullptr ? list.InsertAfter(across, entry) : list.InsertBefore(store_->divider, entry);
    } else {
        beep();
        placed = list.AddTail(entry);
    }
    if (wasCurrent)
        store_->current = placed;
    return placed;
}

// Moves the entries at the positions to just before target (null: the tail), keeping their
// order; the current position follows its entry.
namespace {
void moveBefore(CSortGroupStore& store, const std::vector<POSITION>& moving, POSITION target)
{
    // Each listed position is freed on its turn, so target must not be one of them. Inserting
    // every entry directly before the same target keeps their order: b, then c, before x gives b,
    // c, x.
    for (POSITION pos : moving) {
        const bool wasCurrent = store.current == pos;
        CSortGroupEntry* entry = store.entries.RemoveAt(pos);
        // A null target is handled apart, because InsertBefore would take it as the head.
        const POSITION placed =
            target != nullptr ? store.entries.InsertBefore(target, entry) : store.entries.AddTail(entry);
        if (wasCurrent)
            store.current = placed;
    }
}
}  // namespace

// Brings stray Across entries up to the run directly behind the divider. With Across a, Sum b,
// Across c the first other entry is b, so c moves before it. pendingUpdate becomes 2 only if
// something moved.
void CSortGroupList::gatherAcross()
{
    POSITION first = CSortEntryList::Next(store_->divider);
    while (first != nullptr && verb::isAcross(CSortEntryList::GetAt(first)->GetVerbCode()))
        first = CSortEntryList::Next(first);
    if (first == nullptr)
        return;
    // Positions are collected before anything moves, since moving while walking would step from a
    // freed node.
    std::vector<POSITION> moving;
    for (POSITION pos = CSortEntryList::Next(first); pos != nullptr; pos = CSortEntryList::Next(pos))
        if (verb::isAcross(CSortEntryList::GetAt(pos)->GetVerbCode()))
            moving.push_back(pos);
    if (moving.empty())
        return;
    moveBefore(*store_, moving, first);
    store_->pendingUpdate = 2;
}

// Used when no Across is left, or the last one is about to go: aggregates below have nothing to
// follow and go to the end of the upper part in their old order. Setting pendingUpdate is left to
// the caller.
void CSortGroupList::aggregatesUp()
{
    std::vector<POSITION> moving;
    for (POSITION pos = CSortEntryList::Next(store_->divider); pos != nullptr; pos = CSortEntryList::Next(pos))
        if (verb::isAggregate(CSortEntryList::GetAt(pos)->GetVerbCode()))
            moving.push_back(pos);
    moveBefore(*store_, moving, store_->divider);
}

// Takes only the unbroken run of aggregates directly above the divider. In By a, Sum b, By c, Sum
// d, divider only d moves. The walk goes backwards, so each hit is put in front to keep the order.
void CSortGroupList::trailingAggregatesAfter(POSITION after)
{
    std::vector<POSITION> run;
    for (POSITION pos = CSortEntryList::Prev(store_->divider);
         pos != nullptr && verb::isAggregate(CSortEntryList::GetAt(pos)->GetVerbCode());
         pos = CSortEntryList::Prev(pos))
        run.insert(run.begin(), pos);
    moveBefore(*store_, run, CSortEntryList::Next(after));
}

// Branches on the side of the divider, the old verb and the new one. pendingUpdate ends as 1 when
// codes changed in place and 2 when entries moved or may have. A pair of verbs with no branch
// changes nothing, leaves it at 0 and skips the renumbering.
POSITION CSortGroupList::changeVerb(POSITION pos, std::int16_t o, std::int16_t v)
{
    CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
    const bool upper = IsUpper(pos);
    // A reference into the store, so a helper that sets pendingUpdate changes this value too.
    std::int16_t& pending = store_->pendingUpdate;
    pending = 0;
    const auto set = [&] { setCode(entry, v); };
    const bool oSort = verb::isSort(o);
    const bool vSort = verb::isSort(v);
    if (upper) {
        if (verb::isSort(o) && verb::isAggregate(v)) {
            set();
            pending = 1;
        } else if (oSort && v == verb::kFor) {
            set();
            pending = 1;
        } else if (verb::isSort(o) && verb::isPrint(v)) {
            set();
            pos = lowerMove(pos);
            pending = 2;
        } else if ((verb::isSort(o) || verb::isAggregate(o)) && verb::isAcross(v)) {
            set();
            pos = lowerMove(pos);
            // Runs after lowerMove, since the aggregates are placed behind the new position of the
            // Across.
            if (!anyFrom(store_->divider, 21, 21))
                trailingAggregatesAfter(pos);
            pending = 2;
        } else if (o == verb::kFor && vSort) {
            set();
            pending = 1;
        } else if (verb::isAggregate(o) && vSort) {
            set();
            pending = 1;
            const POSITION before = CSortEntryList::Prev(pos);
            // A sort must not stand behind an aggregate of its group, so it climbs to the nearest
            // By or By High above, or to the head. In By a, Sum b, Sum c, turning c into By gives
            // By a, By c, Sum b.
            if (before != nullptr && !verb::isSort(CSortEntryList::GetAt(before)->GetVerbCode())) {
                POSITION sort = before;
                while (sort != nullptr && CSortEntryList::GetAt(sort)->GetVerbCode() != verb::kBy &&
                       CSortEntryList::GetAt(sort)->GetVerbCode() != verb::kByHigh)
                    sort = CSortEntryList::Prev(sort);
                const bool wasCurrent = store_->current == pos;
                store_->entries.RemoveAt(pos);
                pos = sort != nullptr ? store_->entries.InsertAfter(sort, entry) : store_->entries.AddHead(entry);
                if (wasCurrent)
                    store_->current = pos;
                pending = 2;
            }
        } else if (verb::isAggregate(o) && verb::isPrint(v)) {
            set();
            pos = lowerMove(pos);
            pending = 2;
        } else if (verb::isAggregate(o) && verb::isAggregate(v)) {
            set();
            pending = 1;
        } else if (oSort && vSort) {
            set();
            pending = 1;
        }
    } else {
        if (verb::isAcross(o) && vSort) {
            set();
            pos = upperMove(pos);
            // The entry has already left the lower part, so this asks whether another Across
            // remains. If none does, the aggregates follow it up.
            if (!anyFrom(store_->divider, 18, 19))
                aggregatesUp();
            pending = 2;
        } else if (verb::isAcross(o) && verb::isAggregate(v)) {
            set();
            // While another Across remains, the new aggregate stays below and later Across entries
            // move ahead of it: Across a, Sum b, Across c becomes a, c, b. Otherwise it goes up
            // with the rest.
            if (anyFrom(store_->divider, 18, 19))
                gatherAcross();
            else
                aggregatesUp();
            pending = 2;
        } else if (verb::isAcross(o) && verb::isPrint(v)) {
            set();
            if (anyFrom(store_->divider, 1, 15)) {
                if (ask("Change all aggregates to prints?")) {
                    convertAfterDivider(true);
                    gatherAcross();
                    pending = 2;
                } else {
                    // A refusal puts the old verb back, so the caller finds the entry unchanged,
                    // yet pendingUpdate is still 1.
                    entry->SetVerbCode(o);
                    pending = 1;
                }
            } else {
                gatherAcross();
                pending = 2;
            }
        } else if (verb::isPrint(o) && vSort) {
            set();
            pos = upperMove(pos);
            pending = 2;
        } else if (verb::isPrint(o) && verb::isAggregate(v)) {
            set();
            pending = 1;
            if (!anyFrom(store_->divider, 18, 19)) {
                pos = upperMove(pos);
                // Without an Across an aggregate belongs above the divider, so the entry moves and
                // no question is needed.
                pending = 2;
            } else if (anyFrom(store_->divider, 21, 21)) {
                if (ask("Change all prints to sums?"))
                    convertAfterDivider(false);
                else
                    entry->SetVerbCode(o);
            }
        } else if (verb::isPrint(o) && verb::isAcross(v)) {
            set();
            // Set before gatherAcross, which may raise it to 2; setting it afterwards would hide
            // that entries moved. The branches below keep the same order.
            pending = 1;
            const POSITION before = CSortEntryList::Prev(pos);
            if (before == nullptr || !verb::isAcross(CSortEntryList::GetAt(before)->GetVerbCode()))
                gatherAcross();
        } else if (verb::isAggregate(o) && verb::isPrint(v)) {
            set();
            // The entry is already a print by now, so it does not count in this scan itself.
            if (anyFrom(store_->divider, 1, 15)) {
                if (ask("Change all aggregates to prints?")) {
                    convertAfterDivider(true);
                    pending = 1;
                    gatherAcross();
                } else {
                    entry->SetVerbCode(o);
                    pending = 1;
                }
            } else {
                pending = 1;
                gatherAcross();
            }
        } else if (verb::isAggregate(o) && verb::isAcross(v)) {
            set();
            pending = 1;
            gatherAcross();
        } else if (verb::isAggregate(o) && vSort) {
            set();
            pos = upperMove(pos);
            pending = 2;
        } else if (verb::isAggregate(o) && verb::isAggregate(v)) {
            set();
            pending = 1;
        } else if (verb::isAcross(o) && verb::isAcross(v)) {
            set();
            pending = 1;
        }
    }
    if (pending != 0)
        renumberEntries();
    // Gathering and moving re-link entries on new nodes: the entry's own node is found again.
    return store_->entries.Find(entry);
}

// Moves an entry over the divider and changes its verb to suit: By and Across turn into each
// other, as do By High and Across High, and a print going up becomes Sum. fromUpper must name the
// side the entry stands on now, as it is not checked against the list.
POSITION CSortGroupList::MoveBetweenSections(POSITION pos, bool fromUpper)
{
    if (!store_ || pos == nullptr || pos == store_->divider)
        return pos;
    CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
    const std::int16_t old = entry->GetVerbCode();
    CSortEntryList& list = store_->entries;
    // The target is found before the entry is unlinked and must be another node. A null target
    // with after set means the tail.
    const auto placeAt = [&](POSITION target, bool after) {
        const bool wasCurrent = store_->current == pos;
        list.RemoveAt(pos);
        pos = after ? list.InsertAfter(target, entry) : list.InsertBefore(target, entry);
        if (wasCurrent)
            store_->current = pos;
    };
    if (fromUpper) {
        if (old == verb::kBy || old == verb::kByHigh) {
            entry->SetVerbCode(old == verb::kBy ? verb::kAcross : verb::kAcrossHigh);
            pos = lowerMove(pos);
            if (!anyFrom(store_->divider, 21, 21))
                trailingAggregatesAfter(pos);
        } else if (verb::isAggregate(old)) {
            if (lastWithCode(18, 19) != nullptr) {
                // Behind an Across the aggregate keeps its verb unless prints already stand there,
                // in which case it becomes one of them.
                if (anyFrom(store_->divider, 21, 21))
                    entry->SetVerbCode(verb::kPrint);
                placeAt(lastWithCode(18, 19), true);
            } else {
                entry->SetVerbCode(verb::kPrint);
                pos = lowerMove(pos);
            }
        } else {
            beep();
            placeAt(nullptr, true);
        }
    } else {
        if (verb::isAcross(old)) {
            entry->SetVerbCode(old == verb::kAcross ? verb::kBy : verb::kByHigh);
            pos = upperMove(pos);
            if (!anyFrom(store_->divider, 18, 19))
                aggregatesUp();
        } else if (verb::isAggregate(old)) {
            placeAt(store_->divider, false);
        } else if (verb::isPrint(old)) {
            entry->SetVerbCode(verb::kSum);
            placeAt(store_->divider, false);
        } else {
            beep();
            placeAt(store_->divider, false);
        }
    }
    // The peer hears of the change only when the code differs. It gets a copy of the position, so
    // the one returned here stays as it is.
    if (entry->GetVerbCode() != old && peer_ != nullptr) {
        POSITION at = pos;
        peer_->ChangeVerb(at, entry->GetVerbCode());
    }
    renumberEntries();
    return pos;
}

// Called while the entry is still in the list: it moves the current position off the entry and
// settles its neighbours, but removes nothing.
void CSortGroupList::PrepareRemove(POSITION pos)
{
    if (!store_ || pos == nullptr)
        return;
    const POSITION divider = store_->divider;
    const POSITION nextPos = CSortEntryList::Next(pos);
    const POSITION prevPos = CSortEntryList::Prev(pos);
    if (store_->current == pos) {
        // The next entry is preferred, then the previous one. If the entry stands alone on its
        // side, the nearest entry across the divider is taken, or null if there is none.
        POSITION chosen = nullptr;
        if (nextPos != nullptr && nextPos != divider)
            chosen = nextPos;
        else if (prevPos != nullptr && prevPos != divider)
            chosen = prevPos;
        else if (nextPos == divider)
            chosen = CSortEntryList::Next(divider);
        else if (prevPos == divider)
            chosen = CSortEntryList::Prev(divider);
        store_->current = chosen;
    }
    const CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
    // An Across directly behind the divider with an aggregate next is the last Across, so the
    // aggregates go up before it is removed.
    if ((prevPos == nullptr || prevPos == divider) && verb::isAcross(entry->GetVerbCode()) && nextPos != nullptr &&
        verb::isAggregate(CSortEntryList::GetAt(nextPos)->GetVerbCode()))
        aggregatesUp();
    renumberEntries();
}

}  // namespace zolva::request
