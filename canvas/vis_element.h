// Canvas elements: an entry of an element array that owns the shape it shows and carries a value
// its owner attaches; and the element with a label and an extra text.
#pragma once

#include "canvas/vis_shapes.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace zolva::canvas {

class CVisElement {
public:
    // Takes the shape.
    explicit CVisElement(CVisShape* shape);
    virtual ~CVisElement();
    CVisElement(const CVisElement&) = delete;
    CVisElement& operator=(const CVisElement&) = delete;

    // Deletes the shape held and keeps the new one (never the one already held); answers it.
    virtual CVisShape* SetShape(CVisShape* shape);
    // A value or pointer of the owner's, never looked at here; pointer-wide, so an owner can keep
    // a pointer to its own record in it. Answers the value.
    virtual std::uintptr_t SetData(std::uintptr_t data);
    virtual std::uintptr_t GetData() const;

    CVisShape* GetShape() const { return shape_.get(); }

private:
    std::uintptr_t data_ = 0;
    std::unique_ptr<CVisShape> shape_;
};

// The label and the extra text (elsewhere called the description) are the owners' to read and
// write.
class CLabelElement : public CVisElement {
public:
    CLabelElement(CVisShape* shape, const QString& labelText, const QString& extraText);

    QString extra;
    QString label;
};

}  // namespace zolva::canvas
