// The array of elements a canvas shows, in display order. It owns its block of pointers, not the
// elements: its user deletes them, or RemoveAndDeleteAt does. Slots may hold null.
#pragma once

#include <memory>

class CVisElement;

// Indexes and counts are the caller's duty (0 <= index < size, index + count <= size); they are
// checked only by assertions.
class CVisElementArray {
public:
    CVisElementArray();
    ~CVisElementArray();
    CVisElementArray(const CVisElementArray&) = delete;
    CVisElementArray& operator=(const CVisElementArray&) = delete;

    int GetSize() const { return size_; }
    int GetUpperBound() const { return size_ - 1; }
    CVisElement* GetAt(int index) const;
    CVisElement*& operator[](int index);
    CVisElement* operator[](int index) const { return GetAt(index); }
    void SetAt(int index, CVisElement* element);

    // growBy -1 keeps the stored grow-by. Growing past the capacity makes room for the larger of
    // newSize and capacity + grow-by; shrinking keeps the block.
    void SetSize(int newSize, int growBy = -1);
    void FreeExtra();
    void SetAtGrow(int index, CVisElement* element);
    int Add(CVisElement* element);
    void InsertAt(int index, CVisElement* element, int count = 1);
    void InsertAt(int index, const CVisElementArray& other);
    // Removes the slots; the elements are not deleted.
    void RemoveAt(int index, int count = 1);
    // Deletes the elements of the slots, then removes the slots.
    void RemoveAndDeleteAt(int index, int count = 1);

    int GetCapacity() const { return capacity_; }

private:
    std::unique_ptr<CVisElement*[]> data_;
    int size_ = 0;
    int capacity_ = 0;
    int growBy_ = 0;
};
