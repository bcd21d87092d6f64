// Tests of the undo and redo history: the order actions come back in, and which blocks are
// released, when and how often.
#include "platform/ui/undo_history.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using zolva::ui::CUndoHistory;

namespace {

// Blocks are the places of a fixed array; the deleter records which it was handed.
struct Blocks {
    // Place n is the block of action n, so actions must stay within 0 to 15; the cases use 1 to
    // 11.
    std::array<int, 16> places{};
    std::vector<int> released;

    void* block(int action) { return &places[static_cast<std::size_t>(action)]; }
    CUndoHistory::Deleter deleter()
    {
        // The distance from the start of the array turns an address back into its action: the
        // block at places + 3 is recorded as 3. The lambda keeps a pointer to this object, which
        // must therefore outlive the history using it.
        return [this](void* block) { released.push_back(static_cast<int>(static_cast<int*>(block) - places.data())); };
    }
};

// One step of a case: push action n (its value and block both n), undo, or redo; for undo
// and redo the action expected back, 0 for none.
struct Step {
    // A clearRedo step uses no action number; its effect shows in the released blocks and in
    // canRedo.
    enum { push, undo, redo, clearRedo } op;
    int action = 0;
};

}  // namespace

TEST(UndoHistory, EdgeCases)
{
    using S = Step;
    struct Case {
        const char* name;
        // A push beyond the capacity drops the oldest undo entry.
        int capacity;
        std::vector<Step> steps;
        std::vector<int> releasedBeforeEnd;  // in the order released
        bool canUndo, canRedo;
        std::vector<int> releasedAtEnd;  // by the destructor, in its order
    };
    std::vector<Step> elevenPushesTenUndos;
    for (int n = 1; n <= 11; ++n)
        elevenPushesTenUndos.push_back({S::push, n});
    for (int n = 11; n >= 2; --n)
        elevenPushesTenUndos.push_back({S::undo, n});
    // Action 1 was dropped by the eleventh push, so after ten undos there is nothing left to undo.
    elevenPushesTenUndos.push_back({S::undo, 0});

    // The destructor releases the undo side from newest to oldest, then the redo side starting
    // with the action undone last. Five pushes and the undos of 5 and 4 leave 1, 2, 3 to undo and
    // 4, 5 to redo, which gives 3, 2, 1, 4, 5. A push empties the redo side in that same order:
    // after undoing 3 and 2, pushing 4 releases 2 and then 3.
    const std::vector<Case> cases = {
        {"eleven pushes into ten drop the first; ten undos give 11 to 2",
         10,
         elevenPushesTenUndos,
         {1},
         false,
         true,
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"undo then redo give the same action",
         10,
         {{S::push, 1}, {S::push, 2}, {S::undo, 2}, {S::redo, 2}},
         {},
         true,
         false,
         {2, 1}},
        {"two undos and a push drop both undone actions",
         10,
         {{S::push, 1}, {S::push, 2}, {S::push, 3}, {S::undo, 3}, {S::undo, 2}, {S::push, 4}, {S::undo, 4}},
         {2, 3},
         true,
         true,
         {1, 4}},
        {"an empty history undoes and redoes nothing", 10, {{S::undo, 0}, {S::redo, 0}}, {}, false, false, {}},
        {"three undo and two redo entries are released at the end",
         10,
         {{S::push, 1}, {S::push, 2}, {S::push, 3}, {S::push, 4}, {S::push, 5}, {S::undo, 5}, {S::undo, 4}},
         {},
         true,
         true,
         {3, 2, 1, 4, 5}},
        {"capacity 1: a second push drops the first", 1, {{S::push, 1}, {S::push, 2}}, {1}, true, false, {2}},
        {"capacity 1: an undone entry is dropped by a push",
         1,
         {{S::push, 1}, {S::undo, 1}, {S::push, 2}},
         {1},
         true,
         false,
         {2}},
        {"capacity 3 wraps both rings",
         3,
         {{S::push, 1},
          {S::push, 2},
          {S::push, 3},
          {S::push, 4},
          {S::undo, 4},
          {S::undo, 3},
          {S::redo, 3},
          {S::undo, 3},
          {S::undo, 2},
          {S::undo, 0},
          {S::redo, 2},
          {S::redo, 3},
          {S::redo, 4},
          {S::redo, 0}},
         {1},
         true,
         false,
         {4, 3, 2}},
        {"ClearRedo releases newest first",
         10,
         {{S::push, 1}, {S::push, 2}, {S::push, 3}, {S::undo, 3}, {S::undo, 2}, {S::clearRedo}},
         {2, 3},
         true,
         false,
         {1}},
        {"a capacity below 1 is 1", 0, {{S::push, 1}, {S::push, 2}}, {1}, true, false, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the history's scope, because the history's destructor still calls the
        // deleter.
        Blocks blocks;
        {
            CUndoHistory history(c.capacity, blocks.deleter());
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                SCOPED_TRACE("step " + std::to_string(i + 1));
                const Step& step = c.steps[i];
                if (step.op == S::push) {
                    history.Push(static_cast<std::uint32_t>(step.action), blocks.block(step.action));
                    continue;
                }
                if (step.op == S::clearRedo) {
                    history.ClearRedo();
                    continue;
                }
                // No step pushes the value 99 or the address of blocks, so an undo or redo that
                // finds nothing but still writes to its outputs is noticed.
                std::uint32_t value = 99;
                void* block = &blocks;
                const std::int16_t got = step.op == S::undo ? history.Undo(value, block) : history.Redo(value, block);
                if (step.action == 0) {
                    EXPECT_EQ(got, 0);
                    EXPECT_EQ(value, 99u);
                    EXPECT_EQ(block, &blocks);
                } else {
                    EXPECT_EQ(got, 1);
                    EXPECT_EQ(value, static_cast<std::uint32_t>(step.action));
                    EXPECT_EQ(block, blocks.block(step.action));
                }
            }
            EXPECT_EQ(blocks.released, c.releasedBeforeEnd);
            EXPECT_EQ(history.CanUndo(), c.canUndo);
            EXPECT_EQ(history.CanRedo(), c.canRedo);
            // Emptied here so that the check after the scope sees the destructor's releases alone.
            blocks.released.clear();
        }
        EXPECT_EQ(blocks.released, c.releasedAtEnd);
    }
}

TEST(UndoHistory, WithoutDeleterNothingIsReleasedAndHeapBlocksAreFreedOnce)
{
    // Without a deleter the history owns nothing: the caller's blocks outlive it untouched.
    auto kept = std::make_unique<int>(7);
    {
        CUndoHistory history(2);
        history.Push(1, kept.get());
        history.Push(2, kept.get());
        // The third push exceeds the capacity of 2, so the test covers a dropped entry as well as
        // the two left for the destructor.
        history.Push(3, kept.get());
    }
    EXPECT_EQ(*kept, 7);

    // With the program's own release every dropped block is freed exactly once (the sanitizer
    // build catches a double or missing free).
    CUndoHistory history(2, [](void* block) { delete static_cast<std::string*>(block); });
    // Five pushes into two places drop 0, 1 and 2, leaving 3 and 4.
    for (int n = 0; n < 5; ++n)
        history.Push(static_cast<std::uint32_t>(n), new std::string(40, 'x'));
    std::uint32_t value = 0;
    void* block = nullptr;
    ASSERT_EQ(history.Undo(value, block), 1);
    // The undone block still belongs to the history, on the redo side, so it is read here but not
    // deleted.
    EXPECT_EQ(*static_cast<std::string*>(block), std::string(40, 'x'));
    // This push frees the block of action 4, which can no longer be redone; 3 and 9 are left to
    // the destructor.
    history.Push(9, new std::string("new"));
}
