// The element array's remaining edge cases and its stream form: three elements written and read
// back, and streams that are short or name a class that is not an element, refused.
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_shapes.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

#include <memory>

using zolva::canvas::CLabelElement;
using zolva::canvas::CVisBoxElement;
using zolva::canvas::CVisElement;
using zolva::canvas::CVisElementArray;
using zolva::ui::SRCCOPY;

namespace {

// The tests fill an array with elements, write it to a byte array and read it back into a fresh
// one, so the elements a read creates need an owner. The base array holds plain pointers and
// leaves the elements alone when it goes. This subclass deletes whatever its slots hold, and does
// so in its own destructor, while the base part and its size are still intact. An element put in
// such an array must not sit in a second slot or belong to a unique_ptr as well, so the first test
// uses the plain array.
class OwningArray : public CVisElementArray {
public:
    ~OwningArray() { RemoveAndDeleteAt(0, GetSize()); }
};

TEST(VisElementArrayTest, GapsFreedBlocksAndTheElementsOutliveTheArray)
{
    // Declared outside the inner block, so the elements outlive the array. Were the array to
    // delete them, the use of a below would touch freed memory.
    auto a = std::make_unique<CVisElement>(nullptr), b = std::make_unique<CVisElement>(nullptr);
    auto e = std::make_unique<CVisElement>(nullptr);
    {
        CVisElementArray array;
        array.Add(a.get());
        array.Add(b.get());
        // The size is 2 here, so inserting at 5 first opens the gap of slots 2, 3 and 4, and the
        // size becomes 5 + 1 = 6.
        array.InsertAt(5, e.get(), 1);
        ASSERT_EQ(array.GetSize(), 6);
        for (int i = 2; i <= 4; ++i)
            EXPECT_EQ(array.GetAt(i), nullptr) << i;
        EXPECT_EQ(array.GetAt(5), e.get());
        array.SetSize(0);
        EXPECT_EQ(array.GetCapacity(), 0) << "SetSize(0) frees the block";
        array.Add(a.get());
        EXPECT_EQ(array.GetCapacity(), 1);
    }
    a->SetData(7);  // still alive after the array went
    EXPECT_EQ(a->GetData(), 7u);
}

TEST(VisElementArrayTest, ThreeElementsReadBackInOrder)
{
    OwningArray stored;
    stored.Add(new CLabelElement(new CVisBoxElement({1, 2}, {3, 4}, SRCCOPY), "/apps/SALES.QSN", "SALES.QSN\n10:15"));
    // A null slot between two elements shows that null is written as an entry of its own: if it
    // were skipped, the plain element would come back at index 1.
    stored.Add(nullptr);
    stored.Add(new CVisElement(nullptr));
    stored.GetAt(2)->SetData(0x12345678u);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(stored.Serialize(out, true));
    }
    // The length is passed explicitly because the constructor would otherwise stop at the zero
    // byte.
    EXPECT_EQ(bytes.left(2), QByteArray("\x03\x00", 2)) << "the count, 16 bits little-endian";
    // Two length bytes, 13 for the letters of the name, then the name itself: 2 + 13 = 15 bytes.
    // The literal is split because a hex escape takes in every hex digit that follows, and the C
    // of the class name is one.
    EXPECT_EQ(bytes.mid(2, 15), QByteArray("\x0d\x00"
                                           "CLabelElement",
                                           15));

    OwningArray loaded;
    QDataStream in(bytes);
    QString error;
    ASSERT_TRUE(loaded.Serialize(in, false, &error)) << error.toStdString();
    ASSERT_EQ(loaded.GetSize(), 3);
    // The cast checks that the stored class name chose the class built, not just that some element
    // came back.
    const auto* label = dynamic_cast<const CLabelElement*>(loaded.GetAt(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->label, QStringLiteral("/apps/SALES.QSN"));
    EXPECT_EQ(label->extra, QStringLiteral("SALES.QSN\n10:15"));
    EXPECT_EQ(loaded.GetAt(1), nullptr);
    ASSERT_NE(loaded.GetAt(2), nullptr);
    EXPECT_EQ(dynamic_cast<const CLabelElement*>(loaded.GetAt(2)), nullptr);
    EXPECT_EQ(loaded.GetAt(2)->GetData(), 0x12345678u);
}

TEST(VisElementArrayTest, ForeignClassesAndShortStreamsAreRefused)
{
    OwningArray stored;
    stored.Add(new CLabelElement(nullptr, "a", "b"));
    stored.Add(new CLabelElement(nullptr, "c", "d"));
    QByteArray good;
    {
        QDataStream out(&good, QIODevice::WriteOnly);
        ASSERT_TRUE(stored.Serialize(out, true));
    }
    QByteArray foreign = good;
    // Both names have 13 letters, so the stored length still fits and only the name itself is
    // wrong.
    foreign.replace(QByteArray("CLabelElement"), QByteArray("CSomeOtherObj"));
    // Each reason is a fragment the error text must contain. The cut after 6 bytes leaves the
    // count, the name's length and two of its letters, while the cut of the last 3 bytes leaves
    // the first element whole.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty", QByteArray(), "count"},
        {"a foreign class", foreign, "CSomeOtherObj"},
        {"cut in the second element", good.left(good.size() - 3), "element 2 of 2"},
        {"cut in a class name", good.left(6), "element 1 of 2"},
    };
    for (const auto& c : cases) {
        OwningArray loaded;
        // An element already in the array shows that a failed read neither clears it nor leaves
        // behind the elements read before the failure.
        loaded.Add(new CVisElement(nullptr));
        QDataStream in(c.bytes);
        QString error;
        EXPECT_FALSE(loaded.Serialize(in, false, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(loaded.GetSize(), 1) << c.what << ": the array stays as it was";
    }
}

}  // namespace
