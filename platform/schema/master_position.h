// POSITION: the place of a segment, field or define in a master file's walks, in the manner of
// the framework's list positions: null after the last element, advanced by the GETNEXT... calls.
#pragma once

#include <cstddef>

namespace zolva::schema {

class POSITION {
public:
    constexpr POSITION() = default;
    constexpr POSITION(std::nullptr_t) {}
    explicit constexpr operator bool() const { return slot_ != 0; }
    friend constexpr bool operator==(POSITION, POSITION) = default;

private:
    friend class CMASTERFILE;
    friend class CMASTERSEGMENT;
    constexpr POSITION(std::size_t group, std::size_t slot) : group_(group), slot_(slot) {}

    std::size_t group_ = 0;  // segment index + 1, for walks over the fields of the whole file
    std::size_t slot_ = 0;   // element index + 1; 0 is the null position
};

}  // namespace zolva::schema
