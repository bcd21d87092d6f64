// The database notice the request sends the shell: which database a request
// used and the procedure that ran it.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// 32 zero bytes, the database name, the procedure name.
class DSCNOT : public BlockView<49> {
public:
    using BlockView::BlockView;

    // +32, 8 characters: the database name (zero-padded).
    std::span<std::byte> databaseName() const { return area<32, 8>(); }
    // +40, 9 characters: the procedure name.
    std::span<std::byte> procedureName() const { return area<40, 9>(); }
};

}  // namespace zolva::engine
