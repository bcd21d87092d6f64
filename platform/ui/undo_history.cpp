// The undo and redo rings: the newest live entry of a ring stands just before its head, the
// older ones before it, going back with wrap-around.
#include "platform/ui/undo_history.h"

#include <algorithm>

namespace zolva::ui {

CUndoHistory::CUndoHistory(int capacity, Deleter deleter)
    : capacity_(std::max(capacity, 1)),
      deleter_(std::move(deleter)),
      undo_(static_cast<std::size_t>(capacity_)),
      redo_(static_cast<std::size_t>(capacity_))
{
}

CUndoHistory::~CUndoHistory()
{
    int head = undoHead_;
    for (int i = 0; i < undoCount_; ++i) {
        head = back(head);
        release(undo_[static_cast<std::size_t>(head)]);
    }
    head = redoHead_;
    for (int i = 0; i < redoCount_; ++i) {
        head = back(head);
        release(redo_[static_cast<std::size_t>(head)]);
    }
}

void CUndoHistory::release(Entry& entry)
{
    if (deleter_ && entry.block != nullptr)
        deleter_(entry.block);
    entry.block = nullptr;
}

void CUndoHistory::Push(std::uint32_t value, void* block)
{
    if (CanRedo())
        ClearRedo();
    // The slot at the head holds a live entry only when the ring is full: the oldest action.
    Entry& slot = undo_[static_cast<std::size_t>(undoHead_)];
    release(slot);
    slot = {value, block};
    undoHead_ = forward(undoHead_);
    if (undoCount_ < capacity_)
        ++undoCount_;
}

std::int16_t CUndoHistory::Undo(std::uint32_t& value, void*& block)
{
    if (undoCount_ == 0)
        return 0;
    --undoCount_;
    undoHead_ = back(undoHead_);
    Entry& from = undo_[static_cast<std::size_t>(undoHead_)];
    redo_[static_cast<std::size_t>(redoHead_)] = from;
    redoHead_ = forward(redoHead_);
    ++redoCount_;
    value = from.value;
    block = from.block;
    from.block = nullptr;
    return 1;
}

std::int16_t CUndoHistory::Redo(std::uint32_t& value, void*& block)
{
    if (redoCount_ == 0)
        return 0;
    --redoCount_;
    redoHead_ = back(redoHead_);
    Entry& from = redo_[static_cast<std::size_t>(redoHead_)];
    undo_[static_cast<std::size_t>(undoHead_)] = from;
    undoHead_ = forward(undoHead_);
    ++undoCount_;
    value = from.value;
    block = from.block;
    from.block = nullptr;
    return 1;
}

void CUndoHistory::ClearRedo()
{
    for (int i = 0; i < redoCount_; ++i) {
        redoHead_ = back(redoHead_);
        release(redo_[static_cast<std::size_t>(redoHead_)]);
    }
    redoCount_ = 0;
}

}  // namespace zolva::ui
