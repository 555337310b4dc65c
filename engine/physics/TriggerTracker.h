#pragma once
// The overlaps of trigger colliders with other colliders, and the events they raise.
//
// Events of a step, in the order of the pairs (trigger's registration order, then the other's):
//   onTriggerEnter in the step an overlap starts, onTriggerStay in every later step while it
//   lasts (not in the step of the enter), onTriggerExit in the step it ends, or at once when one
//   side is disabled or destroyed (then only the side that stays gets it).
// Receivers: the components of the trigger's object and of its body's object (other = the other
// collider), and those of the other collider's object and of its body's object (other = the
// trigger). Two triggers overlapping make one pair, the earlier registered one as the trigger.
#include <cstdint>
#include <vector>

namespace engine {

class Collider;

class TriggerTracker {
public:
    TriggerTracker();
    struct Pair {
        uint64_t triggerId = 0;
        uint64_t otherId = 0;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        bool entered = false;  // onTriggerEnter has been delivered
    };

    // This step's overlaps (any order, no duplicates): delivers exits, enters and stays.
    // `current` is taken over; it comes back holding the old overlaps, as a buffer to reuse.
    void update(std::vector<Pair>& current);
    // `collider` has left the world: its overlaps end now.
    void remove(const Collider& collider);
    const std::vector<Pair>& pairs() const { return pairs_; }

private:
    enum class Event { Enter, Stay, Exit };
    struct Pending {
        Event event;
        Pair pair;
    };
    static void deliver(Event event, const Pair& pair);
    Pair* find(uint64_t triggerId, uint64_t otherId);

    std::vector<Pair> pairs_;      // sorted by (triggerId, otherId)
    std::vector<Pending> events_;  // scratch of update(), kept so a step allocates nothing
    std::vector<Pair> ended_;      // and of remove()
};

}  // namespace engine
