// The undo and redo history of a tool: two fixed rings of actions, each a value the tool
// chooses and a block that describes the action, which the history releases when it drops it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zolva::ui {

// The history knows nothing of what a value or a block means. It takes every block it is
// handed and releases it, exactly once, through the deleter given at construction when the
// entry is dropped: the oldest action pushed out of a full ring, the redo entries cleared by
// a push or ClearRedo, and every live entry at destruction. Without a deleter it owns no
// block. A block handed out by Undo or Redo stays the history's. All memory is taken at
// construction; nothing else allocates.
class CUndoHistory {
public:
    using Deleter = std::function<void(void* block)>;

    // capacity: the entries of each ring, at least 1 (a smaller number gives 1).
    explicit CUndoHistory(int capacity, Deleter deleter = {});
    ~CUndoHistory();
    CUndoHistory(const CUndoHistory&) = delete;
    CUndoHistory& operator=(const CUndoHistory&) = delete;

    // Records a new action; the actions that could be redone are dropped.
    void Push(std::uint32_t value, void* block);
    // 1 and the newest action to undo (it becomes the newest to redo), or 0 with the outputs
    // left as they were.
    std::int16_t Undo(std::uint32_t& value, void*& block);
    // 1 and the newest action to redo (it becomes the newest to undo), or 0 likewise.
    std::int16_t Redo(std::uint32_t& value, void*& block);
    bool CanUndo() const { return undoCount_ > 0; }
    bool CanRedo() const { return redoCount_ > 0; }
    // Drops every redo entry, newest first.
    void ClearRedo();

    int capacity() const { return capacity_; }

private:
    struct Entry {
        std::uint32_t value = 0;
        void* block = nullptr;
    };
    int back(int head) const { return head == 0 ? capacity_ - 1 : head - 1; }
    int forward(int head) const { return (head + 1) % capacity_; }
    void release(Entry& entry);

    int capacity_;
    Deleter deleter_;
    std::vector<Entry> undo_;
    std::vector<Entry> redo_;
    int undoHead_ = 0;
    int undoCount_ = 0;
    int redoHead_ = 0;
    int redoCount_ = 0;
};

}  // namespace zolva::ui
