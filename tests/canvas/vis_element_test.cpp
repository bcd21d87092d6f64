// Elements own their shapes, links own their parts, and the element array holds pointers only.
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_links.h"

#include <gtest/gtest.h>

#include <vector>

namespace vislink = zolva::canvas::vislink;
using zolva::canvas::CLabelElement;
using zolva::canvas::CVisBoxElement;
using zolva::canvas::CVisElement;
using zolva::canvas::CVisElementArray;
using zolva::canvas::CVisLinkElement;
using zolva::ui::SRCCOPY;

namespace {

// A box that counts its deletions.
class CountedBox : public CVisBoxElement {
public:
    // Keeps a reference to the caller's counter, so the counter must be declared before whatever
    // owns the box and outlive it.
    explicit CountedBox(int& deleted) : CVisBoxElement({0, 0}, {4, 4}, SRCCOPY), deleted_(deleted) {}
    // Runs also when the box is deleted through a pointer to its base class, which is how elements
    // and links hold it.
    ~CountedBox() override { ++deleted_; }

private:
    int& deleted_;
};

TEST(VisElementTest, ElementsDeleteTheirShapesAndLinksTheirParts)
{
    int deleted = 0;
    {
        CVisElement element(new CountedBox(deleted));
        EXPECT_EQ(element.GetData(), 0u);
        EXPECT_EQ(element.SetData(0x12345678u), 0x12345678u);
        EXPECT_EQ(element.GetData(), 0x12345678u);
        auto* box = new CountedBox(deleted);
        EXPECT_EQ(element.SetShape(box), box);
        EXPECT_EQ(deleted, 1) << "the replaced shape is deleted";
        // The same pointer is passed in again. If the old shape were deleted without comparing the
        // two, the element would be left holding a freed box.
        element.SetShape(element.GetShape());
        EXPECT_EQ(deleted, 1) << "setting the shape held keeps it";
    }
    // One box went when it was replaced and the second with the element at the end of the block: 1
    // + 1 = 2.
    EXPECT_EQ(deleted, 2);
    {
        // Ownership runs through three levels here: the label element owns the link, and the link
        // owns both boxes. Leaving the block adds 2 to the 2 already counted.
        CLabelElement label(
            new CVisLinkElement(new CountedBox(deleted), new CountedBox(deleted), {0, 0}, vislink::BelowCentred),
            QStringLiteral("SALES"), QStringLiteral("SALES.ZEX"));
        EXPECT_EQ(label.label, QStringLiteral("SALES"));
        EXPECT_EQ(label.extra, QStringLiteral("SALES.ZEX"));
    }
    EXPECT_EQ(deleted, 4) << "deleting the element deletes the link and both its parts";
}

// The array's slots as element tags (the data of each element; -1 for a null slot).
std::vector<int> Tags(const CVisElementArray& array)
{
    std::vector<int> tags;
    for (int i = 0; i < array.GetSize(); ++i)
        tags.push_back(array[i] != nullptr ? static_cast<int>(array[i]->GetData()) : -1);
    return tags;
}

TEST(VisElementTest, ArrayGrowsInsertsAndRemovesPointersOnly)
{
    int deleted = 0;
    std::vector<CVisElement*> elements;
    for (int i = 0; i < 5; ++i) {
        // Each element owns one counted box, so the counter tells how many elements were deleted.
        // The data is the element's index, 0 to 4, which cannot be mistaken for the -1 of a null
        // slot.
        elements.push_back(new CVisElement(new CountedBox(deleted)));
        elements.back()->SetData(static_cast<std::uintptr_t>(i));
    }
    CVisElementArray array;
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetUpperBound(), -1);
    EXPECT_EQ(array.Add(elements[0]), 0);
    EXPECT_EQ(array.Add(elements[1]), 1);
    EXPECT_EQ(array.GetCapacity(), 2) << "grow-by 0 grows to the exact size";
    // Inserting at 1 moves element 1 up to slot 2 and overwrites nothing.
    array.InsertAt(1, elements[2]);
    EXPECT_EQ(Tags(array), (std::vector<int>{0, 2, 1}));
    array.SetAtGrow(5, elements[3]);
    EXPECT_EQ(Tags(array), (std::vector<int>{0, 2, 1, -1, -1, 3})) << "the gap is null";
    // With size 6, index 7 leaves slot 6 as a null gap, and the count of 2 puts the same pointer
    // in slots 7 and 8. The size, and with it the capacity, is now 9.
    array.InsertAt(7, elements[4], 2);
    EXPECT_EQ(Tags(array), (std::vector<int>{0, 2, 1, -1, -1, 3, -1, 4, 4}));
    // The upper slots go first, so that the indices of the lower pair still hold. This also takes
    // out both copies of element 4, which is inserted again below in a single slot and so is
    // deleted just once.
    array.RemoveAt(6, 3);
    array.RemoveAt(3, 2);
    EXPECT_EQ(Tags(array), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(deleted, 0) << "removing slots deletes nothing";

    CVisElementArray other;
    other.Add(elements[4]);
    array.InsertAt(0, other);
    EXPECT_EQ(Tags(array), (std::vector<int>{4, 0, 2, 1, 3}));

    // Size 10 does not fit the capacity of 9, so the block grows by 4 to 13.
    array.SetSize(10, 4);
    EXPECT_EQ(array.GetCapacity(), 13) << "the capacity 9 grows by 4";
    EXPECT_EQ(Tags(array), (std::vector<int>{4, 0, 2, 1, 3, -1, -1, -1, -1, -1}));
    array.SetSize(5);
    EXPECT_EQ(array.GetCapacity(), 13) << "shrinking keeps the block";
    array.FreeExtra();
    EXPECT_EQ(array.GetCapacity(), 5);
    // The block of 5 is full. The grow-by of 4 given to SetSize(10, 4) is still in force after
    // SetSize(5), so the capacity becomes 5 + 4 = 9.
    array.Add(nullptr);
    EXPECT_EQ(array.GetCapacity(), 9) << "growth adds the grow-by";

    // Slots 3, 4 and 5 hold element 1, element 3 and the null just added.
    array.RemoveAndDeleteAt(3, 3);
    EXPECT_EQ(deleted, 2) << "elements 1 and 3 deleted, the null slot skipped";
    EXPECT_EQ(Tags(array), (std::vector<int>{4, 0, 2}));
    // The three elements left bring the count from 2 to 5, so each of the five has been deleted
    // exactly once.
    array.RemoveAndDeleteAt(0, array.GetSize());
    EXPECT_EQ(deleted, 5);
    array.SetSize(0);
    EXPECT_EQ(array.GetCapacity(), 0);
}

}  // namespace
