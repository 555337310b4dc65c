/*
 * Picks the next control to focus from rectangles alone, comparing their centres. Both searches
 * return an index into the candidates, or -1 when none qualifies.
 */
#include "engine/ui/UiNavigation.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {
Vec2 centreOf(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
}  // namespace

int nearestInDirection(const Rect& from, const std::vector<Rect>& candidates, Vec2 direction) {
    const Vec2 start = centreOf(from);
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Vec2 d = centreOf(candidates[i]) - start;
        const float along = d.x * direction.x + d.y * direction.y;
        // Also drops `from` itself when it is among the candidates, as its distance is 0.
        if (along <= 1) continue;
        const float across = std::abs(d.x * direction.y - d.y * direction.x);
        // A control 100 ahead in line scores 100 and beats one 60 ahead and 30 aside, which scores
        // 60 + 2 * 30 = 120.
        const float score = along + 2 * across;
        // On a tie the earlier candidate stays.
        if (score < bestScore) bestScore = score, best = static_cast<int>(i);
    }
    return best;
}

int topLeftmost(const std::vector<Rect>& candidates) {
    int best = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (best < 0) {
            best = static_cast<int>(i);
            continue;
        }
        const Vec2 c = centreOf(candidates[i]), b = centreOf(candidates[static_cast<size_t>(best)]);
        // Within a pixel counts as level.
        if (c.y > b.y + 1 || (std::abs(c.y - b.y) <= 1 && c.x < b.x)) best = static_cast<int>(i);
    }
    return best;
}

}  // namespace engine
