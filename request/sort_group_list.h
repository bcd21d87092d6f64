// The sort/group list of a painted report: its sort fields, FOR field, ACROSS fields and verb
// fields in request order, split by a divider into the upper section (sort fields and
// aggregates) and the lower one (detail prints, or a matrix led by ACROSS fields). The canvas
// and the Sort/Group window each hold a CSortGroupList; the two are peers over one shared store.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace zolva::request {

// The verb codes.
namespace verb {
inline constexpr std::int16_t kDivider = -1;
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kSum = 2;
inline constexpr std::int16_t kBy = 16;
inline constexpr std::int16_t kByHigh = 17;
inline constexpr std::int16_t kAcross = 18;
inline constexpr std::int16_t kAcrossHigh = 19;
inline constexpr std::int16_t kFor = 20;
inline constexpr std::int16_t kPrint = 21;

inline bool isAggregate(int code)
{
    return code > 1 && code < 15;
}
inline bool isAnyAggregate(int code)
{
    return code >= 1 && code <= 15;
}
inline bool isSort(int code)
{
    return code == kBy || code == kByHigh || code == kFor;
}
inline bool isAcross(int code)
{
    return code == kAcross || code == kAcrossHigh;
}
inline bool isPrint(int code)
{
    return code == kPrint;
}
}  // namespace verb

// The code of a word (ASCII letters compared without case); 0 for any other word.
std::int16_t VerbCodeFromWord(const QString& word);
// The word shown for a code; empty for a code without one.
QString VerbDisplayWord(int code);
// The words offered for an entry of that code, in order.
QStringList VerbChoices(int code);

// The FOR rows of a FOR entry: the tags of its rows, in order.
struct SortForRows {
    QStringList tags;
};

class CSortGroupEntry {
public:
    CSortGroupEntry(std::int16_t verbCode, const QString& fieldName, bool visible);
    virtual ~CSortGroupEntry();

    std::int16_t GetGroup() const { return group_; }
    void SetGroup(std::int16_t group) { group_ = group; }
    std::int16_t GetVerbCode() const { return verb_; }
    std::int16_t SetVerbCode(std::int16_t code);  // returns the code it replaces
    QString GetFieldName() const { return name_; }
    QString SetFieldName(const QString& name);  // returns the name it replaces
    bool IsVisible() const { return visible_; }
    bool SetVisible(bool visible);  // answers the old flag
    SortForRows* GetForRows() const { return forRows_.get(); }
    void SetForRows(std::unique_ptr<SortForRows> rows) { forRows_ = std::move(rows); }
    // The canvas's column item of the entry. An entry with a column item belongs to that item,
    // which outlives its place in a store; the store deletes only the entries without one.
    void* columnItem = nullptr;

private:
    std::int16_t group_ = 1;
    std::int16_t verb_;
    QString name_;
    bool visible_;
    std::unique_ptr<SortForRows> forRows_;
};

// A doubly linked list of entries; positions are its nodes (null for none).
struct SortNode;
using POSITION = SortNode*;

class CSortEntryList {
public:
    CSortEntryList() = default;
    ~CSortEntryList();
    CSortEntryList(const CSortEntryList&) = delete;
    CSortEntryList& operator=(const CSortEntryList&) = delete;

    int GetCount() const { return count_; }
    POSITION GetHeadPosition() const { return head_; }
    POSITION GetTailPosition() const { return tail_; }
    static POSITION Next(POSITION pos);
    static POSITION Prev(POSITION pos);
    // The entry at pos; GetNext and GetPrev move pos on.
    static CSortGroupEntry* GetAt(POSITION pos);
    static CSortGroupEntry* GetNext(POSITION& pos);
    static CSortGroupEntry* GetPrev(POSITION& pos);
    POSITION AddHead(CSortGroupEntry* entry);
    POSITION AddTail(CSortGroupEntry* entry);
    POSITION InsertBefore(POSITION pos, CSortGroupEntry* entry);  // null: at the head
    POSITION InsertAfter(POSITION pos, CSortGroupEntry* entry);   // null: at the tail
    // Takes the node out; the entry is the caller's.
    CSortGroupEntry* RemoveAt(POSITION pos);
    POSITION Find(const CSortGroupEntry* entry, POSITION after = nullptr) const;
    int IndexOf(POSITION pos) const;  // -1 when absent
    bool IsBefore(POSITION a, POSITION b) const { return IndexOf(a) < IndexOf(b); }

private:
    POSITION head_ = nullptr;
    POSITION tail_ = nullptr;
    int count_ = 0;
};

// The store the two peers share.
struct CSortGroupStore {
    CSortGroupStore();
    ~CSortGroupStore();  // deletes every entry that no column item owns, the divider included
    POSITION divider = nullptr;
    CSortEntryList entries;
    std::int16_t pendingUpdate = 0;  // 0 nothing, 1 repaint the rows, 2 rebuild both lists
    std::int16_t topUpper = -1;
    std::int16_t topLower = -1;
    POSITION current = nullptr;
};

class CSortGroupList {
public:
    explicit CSortGroupList(CSortGroupList* peer = nullptr);
    virtual ~CSortGroupList();

    virtual bool CanChangeVerb(POSITION pos, std::int16_t code);
    virtual void Reserved(std::int16_t, std::int16_t) {}
    virtual void SetCurrent(POSITION pos);
    virtual std::shared_ptr<CSortGroupStore> Attach(CSortGroupList* peer);
    virtual POSITION AddEntry(CSortGroupEntry* entry);  // null: not placed (the entry stays the caller's)
    virtual POSITION InsertEntryAfter(POSITION pos, CSortGroupEntry* entry);
    virtual void RemoveEntry(POSITION pos);
    virtual void ChangeVerb(POSITION& pos, std::int16_t code);
    virtual void SetFieldName(POSITION pos, const QString& name);
    virtual void SetVisible(POSITION pos, bool visible);
    virtual void OnListChanged() {}
    virtual POSITION AppendEntry(CSortGroupEntry* entry);
    virtual void Renumber();

    // Whether the entry may go after pos (null: at the head), and where it would go.
    bool CanPlaceEntry(POSITION pos, const CSortGroupEntry* entry, POSITION* chosen = nullptr) const;
    CSortEntryList* GetEntries() const { return store_ ? &store_->entries : nullptr; }
    POSITION GetDivider() const { return store_ ? store_->divider : nullptr; }
    POSITION GetCurrent() const { return store_ ? store_->current : nullptr; }
    CSortGroupStore* GetStore() const { return store_.get(); }
    CSortGroupList* GetPeer() const { return peer_; }
    // Forgets the peer when it is the one going; the store stays.
    void ForgetPeer(const CSortGroupList* gone)
    {
        if (peer_ == gone)
            peer_ = nullptr;
    }
    std::int16_t LastGroupNumber() const;
    bool IsLastSortField(const CSortGroupEntry* entry) const;
    bool IsUpper(POSITION pos) const;
    bool CanMoveUp(POSITION pos) const;
    bool CanMoveDown(POSITION pos) const;
    POSITION MoveUp(POSITION pos);
    POSITION MoveDown(POSITION pos);
    POSITION MoveBetweenSections(POSITION pos, bool fromUpper);
    void PrepareRemove(POSITION pos);

protected:
    void renumberEntries();

    CSortGroupList* peer_ = nullptr;
    std::shared_ptr<CSortGroupStore> store_;

private:
    POSITION lastWithCode(int lo, int hi) const;
    bool anyFrom(POSITION pos, int lo, int hi) const;
    bool ask(const char* question) const;
    void setCode(CSortGroupEntry* entry, std::int16_t code);
    void report(POSITION pos, std::int16_t code);
    POSITION lowerMove(POSITION pos);
    POSITION upperMove(POSITION pos);
    void gatherAcross();
    void aggregatesUp();
    void trailingAggregatesAfter(POSITION after);
    void convertAfterDivider(bool toPrints);
    POSITION changeVerb(POSITION pos, std::int16_t old, std::int16_t code);
};

}  // namespace zolva::request
