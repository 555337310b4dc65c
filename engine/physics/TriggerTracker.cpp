#include "engine/physics/TriggerTracker.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

#include <algorithm>
#include <tuple>

namespace engine {

namespace {

bool before(const TriggerTracker::Pair& a, const TriggerTracker::Pair& b) {
    return std::tie(a.triggerId, a.otherId) < std::tie(b.triggerId, b.otherId);
}

// The objects that hear about `collider`: its own and its body's.
void receivers(const Collider& collider, SceneObject* out[2]) {
    out[0] = &collider.object();
    RigidBody* body = collider.attachedRigidBody();
    out[1] = body && &body->object() != out[0] ? &body->object() : nullptr;
}

}  // namespace

TriggerTracker::Pair* TriggerTracker::find(uint64_t triggerId, uint64_t otherId) {
    Pair key;
    key.triggerId = triggerId;
    key.otherId = otherId;
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, before);
    return it != pairs_.end() && it->triggerId == triggerId && it->otherId == otherId ? &*it : nullptr;
}

TriggerTracker::TriggerTracker() {
    constexpr size_t kPairs = 64;
    pairs_.reserve(kPairs);
    events_.reserve(kPairs);
    ended_.reserve(kPairs / 4);
}

void TriggerTracker::update(std::vector<Pair>& current) {
    std::sort(current.begin(), current.end(), before);
    // Merge the old and the new overlaps into this step's events, in pair order.
    std::vector<Pending>& events = events_;
    events.clear();
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < current.size()) {
        if (j == current.size() || (i < pairs_.size() && before(pairs_[i], current[j]))) {
            if (pairs_[i].entered) events.push_back({Event::Exit, pairs_[i]});
            ++i;
        } else if (i == pairs_.size() || before(current[j], pairs_[i])) {
            current[j].entered = false;
            events.push_back({Event::Enter, current[j]});
            ++j;
        } else {
            current[j].entered = pairs_[i].entered;
            events.push_back({current[j].entered ? Event::Stay : Event::Enter, current[j]});
            ++i;
            ++j;
        }
    }
    pairs_.swap(current);

    // Handlers may disable colliders (remove() then ends their pairs at once): enters and stays
    // only go out for pairs that still exist.
    for (const Pending& e : events) {
        if (e.event == Event::Exit) {
            deliver(Event::Exit, e.pair);
            continue;
        }
        Pair* live = find(e.pair.triggerId, e.pair.otherId);
        if (!live) continue;
        if (e.event == Event::Enter) live->entered = true;
        const Pair copy = *live;
        deliver(e.event, copy);
    }
}

void TriggerTracker::remove(const Collider& collider) {
    // The kept buffer, taken so a handler that removes another collider gets one of its own.
    std::vector<Pair> ended;
    ended.swap(ended_);
    ended.clear();
    std::erase_if(pairs_, [&](const Pair& p) {
        if (p.trigger != &collider && p.other != &collider) return false;
        if (p.entered) ended.push_back(p);
        return true;
    });
    for (const Pair& p : ended) deliver(Event::Exit, p);
    ended.clear();
    if (ended.capacity() > ended_.capacity()) ended_.swap(ended);
}

void TriggerTracker::deliver(Event event, const Pair& pair) {
    // A collider that has left the world hears nothing more; the other side does.
    const unsigned hook = event == Event::Enter  ? kHookTriggerEnter
                          : event == Event::Stay ? kHookTriggerStay
                                                 : kHookTriggerExit;
    auto send = [event, hook](const Collider& from, Collider& other) {
        if (!from.inWorld()) return;
        SceneObject* objects[2];
        receivers(from, objects);
        for (SceneObject* o : objects) {
            if (!o || !(o->componentHooks() & hook)) continue;
            // Only components that handle this event; most objects have none. Listed first (a
            // handler may add or remove components), on the stack unless there are many. The
            // first is called before any handler has run, so it needs no Ref to see it is alive.
            constexpr size_t kFew = 8;
            Component* first = nullptr;
            Ref<Component> few[kFew];
            size_t count = 0;
            std::vector<Ref<Component>> more;
            o->forEachComponent([&](Component& c) {
                if (!(c.overriddenHooks() & hook)) return;
                if (!first)
                    first = &c;
                else if (count < kFew)
                    few[count++] = Ref<Component>(&c);
                else
                    more.emplace_back(&c);
            });
            auto call = [&](Component* c) {
                if (!c || !c->started() || !c->isLive()) return;
                switch (event) {
                case Event::Enter: c->onTriggerEnter(other); break;
                case Event::Stay: c->onTriggerStay(other); break;
                case Event::Exit: c->onTriggerExit(other); break;
                }
            };
            call(first);
            for (size_t k = 0; k < count; ++k) call(few[k].get());
            for (const Ref<Component>& ref : more) call(ref.get());
        }
    };
    send(*pair.trigger, *pair.other);
    send(*pair.other, *pair.trigger);
}

}  // namespace engine
