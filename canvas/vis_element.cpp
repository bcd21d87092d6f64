// Canvas elements.
#include "canvas/vis_element.h"

namespace zolva::canvas {

// Holds one shape as its sole owner beside a value it never interprets; the label variant adds two
// texts.
CVisElement::CVisElement(CVisShape* shape) : shape_(shape) {}

CVisElement::~CVisElement() = default;

CVisShape* CVisElement::SetShape(CVisShape* shape)
{
    // Resetting to the shape already held would delete it and keep a dangling pointer; null just
    // drops it.
    if (shape != shape_.get())
        shape_.reset(shape);
    return shape;
}

std::uintptr_t CVisElement::SetData(std::uintptr_t data)
{
    data_ = data;
    return data;
}

std::uintptr_t CVisElement::GetData() const
{
    return data_;
}

CLabelElement::CLabelElement(CVisShape* shape, const QString& labelText, const QString& extraText)
    : CVisElement(shape),
      extra(extraText),
      label(labelText)
{
}

}  // namespace zolva::canvas
