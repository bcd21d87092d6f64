// The element array of the canvases.
#include "canvas/vis_element_array.h"

#include "canvas/vis_element.h"

#include <QDataStream>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

namespace zolva::canvas {

// Keeps element pointers in one block whose slots from size_ up to capacity_ are spare. Growth
// goes through SetSize, which the adding and inserting operations and loading all call, while
// removal closes the gap and keeps the block. Destroying the array frees the block alone; elements
// are deleted by RemoveAndDeleteAt or by their user. Loading builds its elements aside and touches
// the slots once the whole stream has been read.
CVisElementArray::CVisElementArray() = default;

CVisElementArray::~CVisElementArray() = default;

CVisElement* CVisElementArray::GetAt(int index) const
{
    assert(index >= 0 && index < size_);
    return data_[index];
}

CVisElement*& CVisElementArray::operator[](int index)
{
    assert(index >= 0 && index < size_);
    return data_[index];
}

void CVisElementArray::SetAt(int index, CVisElement* element)
{
    assert(index >= 0 && index < size_);
    data_[index] = element;
}

void CVisElementArray::SetSize(int newSize, int growBy)
{
    assert(newSize >= 0);
    if (growBy != -1)
        growBy_ = growBy;
    // Size 0 is the one shrink that gives the block back; RemoveAt down to zero keeps it.
    if (newSize == 0) {
        data_.reset();
        size_ = capacity_ = 0;
    } else if (!data_) {
        data_ = std::make_unique<CVisElement*[]>(newSize);
        size_ = capacity_ = newSize;
    } else if (newSize <= capacity_) {
        // Slots above the size may still hold pointers from before a shrink, so they are cleared:
        // going from 5 to 3 and back to 5 leaves slots 3 and 4 null.
        if (newSize > size_)
            std::fill(data_.get() + size_, data_.get() + newSize, nullptr);
        size_ = newSize;
    } else {
        // With capacity 8 and a grow-by of 4, size 9 allocates 12 slots and size 20 allocates 20.
        // With a grow-by of 0, every Add to a full array reallocates.
        const int newCapacity = std::max(capacity_ + growBy_, newSize);
        auto block = std::make_unique<CVisElement*[]>(newCapacity);
        std::copy(data_.get(), data_.get() + size_, block.get());
        data_ = std::move(block);
        size_ = newSize;
        capacity_ = newCapacity;
    }
}

void CVisElementArray::FreeExtra()
{
    if (size_ == capacity_)
        return;
    // Dropping the block entirely lets the next SetSize take its first-allocation path.
    if (size_ == 0) {
        data_.reset();
        capacity_ = 0;
        return;
    }
    auto block = std::make_unique<CVisElement*[]>(size_);
    std::copy(data_.get(), data_.get() + size_, block.get());
    data_ = std::move(block);
    capacity_ = size_;
}

void CVisElementArray::SetAtGrow(int index, CVisElement* element)
{
    assert(index >= 0);
    // Writing past the end leaves null slots between: size 2 and index 5 give size 6 with slots 2
    // to 4 null.
    if (index >= size_)
        SetSize(index + 1, -1);
    data_[index] = element;
}

int CVisElementArray::Add(CVisElement* element)
{
    const int index = size_;
    SetAtGrow(index, element);
    return index;
}

void CVisElementArray::InsertAt(int index, CVisElement* element, int count)
{
    assert(index >= 0 && count >= 0);
    if (count == 0)
        return;
    if (index < size_) {
        // SetSize changes size_ and may move the block, so the old size is saved first and data_
        // is read again afterwards.
        const int oldSize = size_;
        SetSize(size_ + count, -1);
        // Source and target overlap, so the copy runs from the end. With size 4, index 1 and count
        // 2, slots 1 to 3 move to 3 to 5.
        std::copy_backward(data_.get() + index, data_.get() + oldSize, data_.get() + oldSize + count);
    } else {
        SetSize(index + count, -1);
    }
    // All count slots share one pointer, which must still be deleted only once.
    std::fill(data_.get() + index, data_.get() + index + count, element);
}

void CVisElementArray::InsertAt(int index, const CVisElementArray& other)
{
    const int count = other.GetSize();
    if (count <= 0)
        return;
    // This call just opens the gap, filled with the first pointer; the loop then sets the real
    // ones. Both arrays end up pointing to the same elements, so only one side may delete them.
    InsertAt(index, other.GetAt(0), count);
    for (int k = 0; k < count; ++k)
        data_[index + k] = other.GetAt(k);
}

void CVisElementArray::RemoveAt(int index, int count)
{
    assert(index >= 0 && count >= 0 && index + count <= size_);
    // A forward copy suits this overlap because the target lies before the source. Removing the
    // tail needs no move.
    if (index + count != size_)
        std::copy(data_.get() + index + count, data_.get() + size_, data_.get() + index);
    size_ -= count;
}

void CVisElementArray::RemoveAndDeleteAt(int index, int count)
{
    assert(index >= 0 && count >= 0 && index + count <= size_);
    // Deletion comes first because RemoveAt overwrites these slots. Null slots are harmless to
    // delete.
    for (int i = index; i < index + count; ++i)
        delete data_[i];
    RemoveAt(index, count);
}

namespace {

constexpr const char* kElementClass = "CVisElement";
constexpr const char* kLabelElementClass = "CLabelElement";

// The bytes go out raw after a 16-bit length, without a terminator: "CVisElement" becomes the
// length 11 and 11 bytes.
void putName(QDataStream& archive, const QByteArray& name)
{
    archive << static_cast<quint16>(name.size());
    archive.writeRawData(name.constData(), static_cast<int>(name.size()));
}

// Reads n raw bytes; false when the stream ends first.
bool getBytes(QDataStream& archive, QByteArray& out, int n)
{
    out.resize(n);
    return archive.readRawData(out.data(), n) == n;
}

}  // namespace

bool CVisElementArray::Serialize(QDataStream& archive, bool storing, QString* error)
{
    // The stream belongs to the caller, so every way out, failures included, restores its byte
    // order.
    const QDataStream::ByteOrder order = archive.byteOrder();
    archive.setByteOrder(QDataStream::LittleEndian);
    auto fail = [&](const QString& why) {
        archive.setByteOrder(order);
        if (error != nullptr)
            *error = why;
        return false;
    };

    if (storing) {
        archive << static_cast<quint16>(size_);
        for (int i = 0; i < size_; ++i) {
            const CVisElement* element = data_[i];
            if (element == nullptr) {
                archive << static_cast<quint16>(0);
                continue;
            }
            // An element of any other derived class is stored under the plain element name and
            // reads back as a plain element.
            const auto* label = dynamic_cast<const CLabelElement*>(element);
            putName(archive, label != nullptr ? kLabelElementClass : kElementClass);
            archive << static_cast<quint32>(element->GetData());
            if (label != nullptr)
                archive << label->label << label->extra;
        }
        archive.setByteOrder(order);
        // A failed write shows only in the answer; error is left untouched.
        return archive.status() == QDataStream::Ok;
    }

    quint16 count = 0;
    archive >> count;
    if (archive.status() != QDataStream::Ok)
        return fail(QStringLiteral("the stream ends before the element count"));
    // These owners delete whatever was read so far when a later element fails.
    std::vector<std::unique_ptr<CVisElement>> read;
    read.reserve(count);
    for (int i = 0; i < count; ++i) {
        quint16 length = 0;
        archive >> length;
        QByteArray name;
        if (archive.status() != QDataStream::Ok || !getBytes(archive, name, length))
            return fail(QStringLiteral("the stream ends in element %1 of %2").arg(i + 1).arg(count));
        // A zero length is how storing marks a null slot, and nothing more follows for it.
        if (length == 0) {
            read.emplace_back();
            continue;
        }
        const bool isLabel = name == kLabelElementClass;
        if (!isLabel && name != kElementClass)
            return fail(QStringLiteral("element %1 is of the class \"%2\", which is not an element")
                            .arg(i + 1)
                            .arg(QString::fromLatin1(name)));
        quint32 value = 0;
        archive >> value;
        std::unique_ptr<CVisElement> element;
        if (isLabel) {
            QString labelText, extra;
            // The order must match the writing side: label first, then extra.
            archive >> labelText >> extra;
            element = std::make_unique<CLabelElement>(nullptr, labelText, extra);
        } else {
            element = std::make_unique<CVisElement>(nullptr);
        }
        // One check covers all the fields, since a stream keeps its first error status through
        // later reads.
        if (archive.status() != QDataStream::Ok)
            return fail(QStringLiteral("the stream ends in element %1 of %2").arg(i + 1).arg(count));
        element->SetData(value);
        read.push_back(std::move(element));
    }
    // Nothing can be refused from here on, so the old slots may now be replaced. release() passes
    // each element to the array's user.
    SetSize(count, -1);
    for (int i = 0; i < count; ++i)
        data_[i] = read[static_cast<std::size_t>(i)].release();
    archive.setByteOrder(order);
    return true;
}

}  // namespace zolva::canvas
