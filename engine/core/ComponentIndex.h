#pragma once
// The runtime's components in hook order, and what is kept to walk them quickly: for each
// per-frame pass, the slots of the components whose class overrides its hook; for each type, the
// components of that type. A destroyed component leaves an empty slot until the next compaction.
//
// With setPlain(true) nothing is kept: each pass walks every slot and each type lookup scans all
// components. Tests compare the two ways; the core benchmark measures what keeping saves.
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

#include <cstdint>
#include <deque>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class ComponentIndex {
public:
    enum Pass { kPhysicsStepPass, kUpdatePass, kLateUpdatePass, kGuiPass, kPassCount };

    // Appends it in the last slot (creation order is hook order).
    void add(Component& c);
    // Empties its slot.
    void vacate(Component& c);
    // After vacating them: the lists by type that were current drop them and stay current.
    void vacated(const std::vector<Component*>& retired);
    // Closes the empty slots, when any component came or went since the last compaction.
    void compact();

    // The live components that override `pass`'s hook, in hook order. Stops when a hook replaces
    // the scene (the slots being walked moved).
    template <class F>
    void forEachWithHook(Pass pass, F&& fn) {
        if (plain_) return forEachWithHookPlain(pass, fn);
        refreshHookLists();
        const uint64_t compactions = compactions_;
        const std::vector<uint32_t>& list = hookLists_[pass];
        for (size_t k = 0; k < list.size(); ++k) {
            if (compactions_ != compactions) return;
            if (Component* c = components_[list[k]]; c && takesHooks(*c)) fn(*c);
        }
    }
    // Every live component, in hook order; those added meanwhile wait for the next walk.
    template <class F>
    void forEachLive(F&& fn) {
        const size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && c->started_ && !c->destroyQueued_ && c->isActiveAndEnabled()) fn(*c);
        }
    }
    // The components for which `matches` holds (those of `type`), destroy-queued ones included.
    const std::vector<Component*>& matching(std::type_index type, bool (*matches)(const Component*)) const;

    void setPlain(bool plain);
    bool plain() const { return plain_; }
    // Compares what is kept with what the plain way finds now: the first difference, or empty.
    std::string checkKept() const;

private:
    static constexpr unsigned kPassHooks[kPassCount] = {kHookPhysicsStep, kHookUpdate, kHookLateUpdate, kHookGui};

    // isActiveAndEnabled() and started, spelt out so a pass makes no call per component.
    static bool takesHooks(const Component& c) {
        return c.started_ && !c.destroyQueued_ && c.enabled_ && c.object_ && c.object_->activeInHierarchy();
    }
    template <class F>
    void forEachWithHookPlain(Pass pass, F& fn) {
        const uint64_t compactions = compactions_;
        const size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            if (compactions_ != compactions) return;
            if (Component* c = components_[i]; c && (hookMasks_[i] & kPassHooks[pass]) && takesHooks(*c)) fn(*c);
        }
    }
    void refreshHookLists();
    std::vector<uint32_t> plainHookList(Pass pass) const;

    std::vector<Component*> components_;    // hook order; null where destroyed
    std::vector<unsigned char> hookMasks_;  // overriddenHooks() of components_[i]
    // Per pass: slots of those that override its hook, of the first hookListsSize_ slots, as laid
    // out after compaction number hookListsCompaction_. The destroyed stay listed (empty) until
    // the next compaction, which drops them and moves the rest: a coin picked up costs no walk
    // over every component.
    std::vector<uint32_t> hookLists_[kPassCount];
    size_t hookListsSize_ = 0;
    uint64_t hookListsCompaction_ = ~0ull;
    std::vector<uint32_t> compactedIndex_;  // scratch of compact(), kept
    uint64_t compactions_ = 0;
    uint64_t version_ = 0;           // changes when components come or go
    uint64_t compactedVersion_ = 0;  // version_ at the last compaction
    struct TypeMatches {
        uint64_t version = ~0ull;
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> components;
    };
    mutable std::unordered_map<std::type_index, TypeMatches> typeMatches_;
    // The answers of matching() when plain, each its own list (a caller may still walk an
    // earlier one); dropped at the next compaction, at the end of the frame.
    mutable std::deque<std::vector<Component*>> plainAnswers_;
    bool plain_ = false;
};

}  // namespace engine
