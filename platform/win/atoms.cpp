// The process-wide atom table: one slot per string atom, found by a
// case-folded key, guarded by one mutex so that any thread may use it.
#include "platform/win/atoms.h"

#include "platform/win/names.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zolva::win {
namespace {

// Turns names into 16-bit numbers and back, counting references for each string name. A name is
// parsed first: "#nnn" is answered by arithmetic alone and never reaches the table, while another
// name of valid length is folded and looked up under the lock. A string atom is its slot index
// plus 0xC000, so a referenced slot must keep its index; the table grows at its end and reuses
// freed slots, up to 0x4000 of them. Adds and deletes must balance, because a slot and its key go
// with the last reference.
constexpr std::size_t kStringAtoms = 0x10000 - kMaxIntAtom;

struct AtomSlot {
    std::string name;  // empty: the slot is free
    std::uint32_t references = 0;
};

// byKey holds exactly the slots whose reference count is above zero, so both must change under the
// same lock.
struct AtomTable {
    std::mutex mutex;
    std::vector<AtomSlot> slots;
    std::unordered_map<std::string, std::size_t> byKey;  // folded name -> slot
};

AtomTable& table()
{
    static AtomTable atoms;
    return atoms;
}

// What a name stands for: an integer atom, a string atom, or nothing valid.
struct ParsedName {
    bool valid = false;
    ATOM integer = 0;  // nonzero: "#nnn"
};

ParsedName parseName(std::string_view name)
{
    // A lone "#" or a mix such as "#12a" fails this test and is treated as an ordinary string
    // name.
    if (name.size() >= 2 && name.front() == '#' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::uint32_t value = 0;
        for (const char c : name.substr(1)) {
            // Clamping at 0xC000 in each step keeps a long digit string from wrapping round to a
            // valid number: the largest intermediate is 49152 * 10 + 9.
            value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), kMaxIntAtom);
        }
        if (value == 0 || value >= kMaxIntAtom) {
            return {};
        }
        return {true, static_cast<ATOM>(value)};
    }
    if (name.empty() || name.size() > kMaxAtomName) {
        return {};
    }
    return {true, 0};
}

std::optional<std::size_t> slotOf(const AtomTable& atoms, ATOM atom)
{
    if (atom < kMaxIntAtom) {
        return std::nullopt;
    }
    const std::size_t slot = atom - kMaxIntAtom;
    if (slot >= atoms.slots.size() || atoms.slots[slot].references == 0) {
        return std::nullopt;
    }
    return slot;
}

}  // namespace

ATOM GlobalAddAtom(std::string_view name)
{
    const ParsedName parsed = parseName(name);
    if (!parsed.valid || parsed.integer != 0) {
        return parsed.integer;
    }
    AtomTable& atoms = table();
    std::string key = upperCopy(name);
    std::lock_guard lock(atoms.mutex);
    if (auto found = atoms.byKey.find(key); found != atoms.byKey.end()) {
        ++atoms.slots[found->second].references;
        return static_cast<ATOM>(kMaxIntAtom + found->second);
    }
    // The lowest freed slot is taken first, so the number of a deleted atom can come to stand for
    // another name.
    auto freeSlot =
        std::find_if(atoms.slots.begin(), atoms.slots.end(), [](const AtomSlot& slot) { return slot.references == 0; });
    if (freeSlot == atoms.slots.end()) {
        if (atoms.slots.size() == kStringAtoms) {
            return 0;
        }
        freeSlot = atoms.slots.emplace(atoms.slots.end());
    }
    const auto slot = static_cast<std::size_t>(freeSlot - atoms.slots.begin());
    freeSlot->name = std::string(name);
    freeSlot->references = 1;
    atoms.byKey.emplace(std::move(key), slot);
    return static_cast<ATOM>(kMaxIntAtom + slot);
}

ATOM GlobalFindAtom(std::string_view name)
{
    const ParsedName parsed = parseName(name);
    if (!parsed.valid || parsed.integer != 0) {
        return parsed.integer;
    }
    AtomTable& atoms = table();
    const std::string key = upperCopy(name);
    std::lock_guard lock(atoms.mutex);
    const auto found = atoms.byKey.find(key);
    return found == atoms.byKey.end() ? 0 : static_cast<ATOM>(kMaxIntAtom + found->second);
}

std::string GlobalGetAtomName(ATOM atom)
{
    if (atom == 0) {
        return {};
    }
    if (atom < kMaxIntAtom) {
        return "#" + std::to_string(atom);
    }
    AtomTable& atoms = table();
    std::lock_guard lock(atoms.mutex);
    const auto slot = slotOf(atoms, atom);
    // The name is copied while the lock is still held, as another thread could clear the slot
    // afterwards.
    return slot ? atoms.slots[*slot].name : std::string();
}

unsigned GlobalGetAtomName(ATOM atom, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    const std::string name = GlobalGetAtomName(atom);
    if (name.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    // One byte is kept for the terminator: "Hello" with size 4 gives "Hel" and the answer 3.
    const std::size_t copied = std::min(name.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return static_cast<unsigned>(copied);
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    if (atom == 0) {
        return atom;
    }
    if (atom < kMaxIntAtom) {
        return 0;
    }
    AtomTable& atoms = table();
    std::lock_guard lock(atoms.mutex);
    const auto slot = slotOf(atoms, atom);
    if (!slot) {
        return atom;
    }
    AtomSlot& entry = atoms.slots[*slot];
    if (--entry.references == 0) {
        // The key is rebuilt from the stored name, so it must be erased before the name is
        // cleared.
        atoms.byKey.erase(upperCopy(entry.name));
        entry.name.clear();
    }
    return 0;
}

}  // namespace zolva::win
