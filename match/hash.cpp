// The state hash: every field copied into one buffer in a fixed order, then hashed at once.

#include <cstring>
#include <type_traits>

#include "match/state.h"
#include "platform/hash.h"

namespace {

// Bytes of the fields of a state laid end to end.
struct FieldBytes {
    unsigned char bytes[sizeof(MatchState)];
    std::size_t size = 0;

    template <typename T>
    void add(const T& field)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(bytes + size, &field, sizeof field);
        size += sizeof field;
    }
};

void addRobot(FieldBytes& out, const Robot& r)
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

} // namespace

// A field added to the records must be added to the hash too; these sizes change with one.
static_assert(sizeof(Robot) == 3384, "a robot field was added or changed: hash it in addRobot");
static_assert(sizeof(MatchState) == 2 * sizeof(Robot) + 4136, "a match field was added or changed: hash it");

uint64_t hashMatchState(const MatchState& s)
{
    FieldBytes out;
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
    return hashBytes(out.bytes, out.size);
}
