/*
 * Keeps the components in the order they were added, with lists by hook and by type derived from
 * them. Two counters tell whether a derived list can be used: version_ moves when components come
 * or go and compactions_ when slots move, and a list carrying an older number is made again or
 * caught up when asked for. Removal goes in two steps, vacate() for each component and then
 * vacated() for the batch, while compact() later closes the gaps.
 */
#include "engine/core/ComponentIndex.h"

#include <algorithm>

namespace engine {

void ComponentIndex::add(Component& c) {
    c.runtimeIndex_ = components_.size();
    components_.push_back(&c);
    // The mask is read once, here, so a component must give the same overriddenHooks() for as long
    // as it is listed. All the bits together make 127, which fits the byte.
    hookMasks_.push_back(static_cast<unsigned char>(c.overriddenHooks()));
    ++version_;
}

void ComponentIndex::vacate(Component& c) {
    // The remembered slot is used only if it really holds this component. One that was never added
    // has the largest size_t as its index, fails the bounds test and falls to the search.
    if (c.runtimeIndex_ < components_.size() && components_[c.runtimeIndex_] == &c)
        components_[c.runtimeIndex_] = nullptr;
    else
        std::replace(components_.begin(), components_.end(), &c, static_cast<Component*>(nullptr));
}

void ComponentIndex::vacated(const std::vector<Component*>& retired) {
    // Lists by type that were current lose the retired ones and stay current: a coin picked up
    // must not make every system's list be made again from all components.
    const uint64_t was = version_++;
    // With version_ going from 7 to 8, a list at 7 is trimmed and moved to 8, while a list at 5
    // keeps its number and is scanned again by matching().
    for (auto& [type, m] : typeMatches_)
        if (m.version == was) {
            // Only addresses are compared here, and the order of those left does not change.
            std::erase_if(m.components, [&](const Component* c) {
                return std::find(retired.begin(), retired.end(), c) != retired.end();
            });
            m.version = version_;
        }
}

void ComponentIndex::refreshHookLists() {
    const size_t n = components_.size();
    // A destroyed component leaves the size as it was, so destroys alone cause no work here.
    if (hookListsCompaction_ == compactions_ && hookListsSize_ == n) return;
    // Components are only added at the end, and destroyed in place, between compactions.
    size_t from = hookListsSize_;
    // Slot numbers from an earlier layout mean nothing now, so the lists start again from slot 0.
    // Otherwise only the new tail is looked at: lists covering 10 of 12 slots take in slots 10 and
    // 11 and stay in ascending order.
    if (hookListsCompaction_ != compactions_ || from > n) {
        for (auto& list : hookLists_) list.clear();
        from = 0;
    }
    for (int pass = 0; pass < kPassCount; ++pass)
        for (size_t i = from; i < n; ++i)
            if (components_[i] && (hookMasks_[i] & kPassHooks[pass]))
                hookLists_[pass].push_back(static_cast<uint32_t>(i));
    hookListsSize_ = n;
    hookListsCompaction_ = compactions_;
}

const std::vector<Component*>& ComponentIndex::matching(std::type_index type, bool (*matches)(const Component*)) const {
    if (plain_) {
        // Growing a deque at its end leaves references to its earlier elements valid, which a
        // vector would not.
        std::vector<Component*>& out = plainAnswers_.emplace_back();
        for (Component* c : components_)
            if (c && matches(c)) out.push_back(c);
        return out;
    }
    TypeMatches& m = typeMatches_[type];
    // The result is the kept list itself, not a copy: asking again for the same type after an add
    // refills it in place.
    if (m.version != version_) {
        m.components.clear();
        for (Component* c : components_)
            if (c && matches(c)) m.components.push_back(c);
        m.version = version_;
        m.matches = matches;
    }
    return m.components;
}

void ComponentIndex::compact() {
    // Done before the early return, so the plain answers go even when no component came or went.
    plainAnswers_.clear();
    if (compactedVersion_ == version_) return;  // nothing came or went
    const uint64_t was = version_++;            // slots move; the lists by type hold no slots
    for (auto& [type, m] : typeMatches_)
        if (m.version == was) m.version = version_;
    compactedVersion_ = version_;
    // Has to be worked out before compactions_ moves on, or the lists would never count as
    // current.
    const bool listsCurrent = hookListsCompaction_ == compactions_ && hookListsSize_ <= components_.size();
    ++compactions_;
    constexpr uint32_t kGone = ~0u;
    compactedIndex_.resize(components_.size());
    size_t kept = 0, keptListed = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        // Finds how many of the kept slots the hook lists cover. With slots A, empty, B, C and
        // lists covering 3, the new places are 0, gone, 1, 2 and keptListed is 2, so the next
        // refresh appends C.
        if (i == hookListsSize_) keptListed = kept;
        compactedIndex_[i] = components_[i] ? static_cast<uint32_t>(kept) : kGone;
        if (components_[i]) {
            // kept is never ahead of i, so no slot is overwritten before it has been read.
            components_[kept] = components_[i];
            components_[kept]->runtimeIndex_ = kept;
            hookMasks_[kept] = hookMasks_[i];
            ++kept;
        }
    }
    // Lists that cover every slot never meet their end inside the loop.
    if (hookListsSize_ >= components_.size()) keptListed = kept;
    // The hook lists follow: the destroyed leave them, the rest take their new places.
    if (listsCurrent) {
        for (auto& list : hookLists_) {
            size_t m = 0;
            for (uint32_t i : list)
                if (compactedIndex_[i] != kGone) list[m++] = compactedIndex_[i];
            list.resize(m);
        }
        hookListsSize_ = keptListed;
        hookListsCompaction_ = compactions_;
    }
    components_.resize(kept);
    hookMasks_.resize(kept);
}

void ComponentIndex::setPlain(bool plain) {
    plain_ = plain;
    plainAnswers_.clear();
}

std::vector<uint32_t> ComponentIndex::plainHookList(Pass pass) const {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < components_.size(); ++i)
        if (components_[i] && (hookMasks_[i] & kPassHooks[pass])) out.push_back(static_cast<uint32_t>(i));
    return out;
}

std::string ComponentIndex::checkKept() const {
    for (size_t i = 0; i < components_.size(); ++i) {
        const Component* c = components_[i];
        if (c && c->runtimeIndex_ != i)
            return "component in slot " + std::to_string(i) + " thinks it is in slot " +
                   std::to_string(c->runtimeIndex_);
        if (c && hookMasks_[i] != static_cast<unsigned char>(c->overriddenHooks()))
            return "hook mask of slot " + std::to_string(i);
    }
    // The lists cover the first hookListsSize_ slots; refreshHookLists() appends the rest.
    if (hookListsCompaction_ == compactions_ && hookListsSize_ <= components_.size()) {
        for (int pass = 0; pass < kPassCount; ++pass) {
            std::vector<uint32_t> kept;
            // Slots emptied since the last compaction are still listed, so they are left out
            // before comparing.
            for (uint32_t slot : hookLists_[pass])
                if (components_[slot]) kept.push_back(slot);
            std::vector<uint32_t> plain = plainHookList(static_cast<Pass>(pass));
            std::erase_if(plain, [&](uint32_t slot) { return slot >= hookListsSize_; });
            if (kept != plain)
                return "hook list of pass " + std::to_string(pass) + " differs from a walk over every slot";
        }
    }
    for (const auto& [type, m] : typeMatches_) {
        if (m.version != version_) continue;  // made again at the next ask
        std::vector<Component*> plain;
        for (Component* c : components_)
            if (c && m.matches(c)) plain.push_back(c);
        if (m.components != plain) return std::string("kept components of type ") + type.name() + " differ from a scan";
    }
    return {};
}

}  // namespace engine
