// The array of elements a canvas shows, in display order. It owns its block of pointers, not the
// elements: its user deletes them, or RemoveAndDeleteAt does. Slots may hold null.
#pragma once

#include <QString>

#include <memory>

class QDataStream;

namespace zolva::canvas {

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

    // The array in a stream: a 16-bit count (little-endian), then each slot as its class name
    // (a 16-bit length and the Latin-1 name; length 0 for an empty slot) and the element's own
    // data: its 32-bit data value, and for a label element its label and extra text. Shapes
    // are not kept: elements read back have none. Storing answers true. Loading replaces the
    // slots (the elements held before are not deleted) and answers true; a stream that is
    // short or names a class that is not an element is refused with the reason in error; the
    // array is then left as it was and nothing read is kept.
    bool Serialize(QDataStream& archive, bool storing, QString* error = nullptr);

private:
    std::unique_ptr<CVisElement*[]> data_;
    int size_ = 0;
    int capacity_ = 0;
    int growBy_ = 0;
};

}  // namespace zolva::canvas
