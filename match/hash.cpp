// The state hash: every field copied into one buffer in a fixed order, then hashed at once;
// and the comparison of the same fields of two states.

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "match/state.h"
#include "platform/hash.h"

namespace {

// Largest number of runs a state's fields make (they make 11 today).
constexpr std::size_t maxFieldRuns = 64;

// Where a state's fields lie, as runs of bytes from the record's start in the hash's order:
// a field that lies right after the previous one in memory extends the current run.
struct FieldRuns {
    const unsigned char* base;
    std::size_t offsets[maxFieldRuns];
    std::size_t sizes[maxFieldRuns];
    std::size_t count = 0;

    explicit FieldRuns(const MatchState& s) : base(reinterpret_cast<const unsigned char*>(&s)) {}

    template <typename T>
    void add(const T& field)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::size_t offset = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&field) - base);
        if (count > 0 && offsets[count - 1] + sizes[count - 1] == offset) {
            sizes[count - 1] += sizeof field;
            return;
        }
        if (count == maxFieldRuns) std::abort(); // more runs than the state has: a fault here
        offsets[count] = offset;
        sizes[count] = sizeof field;
        ++count;
    }
};

template <typename Out>
void addRobot(Out& out, const Robot& r)
{
    out.add(r.parts);
    out.add(r.faceCorners);
    out.add(r.faceColours);
    out.add(r.joints);
    out.add(r.guard);
    out.add(r.savedGuard);
    out.add(r.health);
    out.add(r.name.chars);
    out.add(r.computerPlayed);
    out.add(r.retreatCount);
    out.add(r.computerSpeed);
    out.add(r.hitFlash);
}

// Every field of a state the hash covers, in the hash's order.
template <typename Out>
void addFields(Out& out, const MatchState& s)
{
    addRobot(out, s.robot1);
    addRobot(out, s.robot2);
    out.add(s.floor.corners);
    out.add(s.stars.stars);
    for (int i = 1; i <= 4; ++i) {
        const ActionSlot& a = s.slots.slot[i];
        out.add(a.kind);
        out.add(a.step);
        out.add(a.argument);
        out.add(a.duration);
        out.add(a.stepsPerFrame);
    }
    out.add(s.camera.orbitAxis);
    out.add(s.camera.zoomLevel);
    out.add(s.random.state);
    out.add(s.robotGap);
    out.add(s.gameSpeed);
    out.add(s.frame);
    out.add(s.endFrame);
    out.add(s.phase);
    out.add(s.lastKey);
    out.add(s.winnerText.chars);
}

} // namespace

// A field added to the records must be added to the hash too; these sizes change with one.
static_assert(sizeof(Robot) == 3384, "a robot field was added or changed: hash it in addRobot");
static_assert(sizeof(MatchState) == 2 * sizeof(Robot) + 4136, "a match field was added or changed: hash it");

uint64_t hashMatchState(const MatchState& s)
{
    // The fields' bytes laid end to end, copied a run at a time, then hashed at once.
    FieldRuns runs(s);
    addFields(runs, s);
    unsigned char bytes[sizeof(MatchState)];
    std::size_t size = 0;
    for (std::size_t i = 0; i < runs.count; ++i) {
        std::memcpy(bytes + size, runs.base + runs.offsets[i], runs.sizes[i]);
        size += runs.sizes[i];
    }
    return hashBytes(bytes, size);
}

bool sameMatchState(const MatchState& a, const MatchState& b)
{
    FieldRuns runs(a);
    addFields(runs, a);
    const auto* other = reinterpret_cast<const unsigned char*>(&b);
    for (std::size_t i = 0; i < runs.count; ++i) {
        if (std::memcmp(runs.base + runs.offsets[i], other + runs.offsets[i], runs.sizes[i]) != 0) return false;
    }
    return true;
}
