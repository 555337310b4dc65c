#pragma once
// Personal bests per level: the longest wheelie distance reached on a level, kept in the store
// as "BestDistance" + level index. `BestDisplay` shows it beside the target during a level ride,
// says "NEW BEST" on the success or failure panel when a level ends beyond an earlier best, and keeps the
// longest distance of a ride left early (restart, home) too.
#include "engine/core/Registry.h"

#include <optional>
#include <string>

namespace engine {
class Store;
class UiText;
}  // namespace engine

namespace PersonalBest {

std::optional<float> read(const engine::Store& store, int level);
// m: the least distance kept as a best (it shows as 1 in whole metres).
inline constexpr float kLeast = 0.5f;
// Stores `distance` when it beats the level's best (any distance from kLeast on beats none).
// True when it did.
bool offer(engine::Store& store, int level, float distance);
// "BEST 123", or "BEST -" without one.
std::string text(std::optional<float> best);

}  // namespace PersonalBest

class BestDisplay : public engine::Component {
    WHEELIE_COMPONENT(BestDisplay)
public:
    engine::Ref<engine::UiText> hudBest;         // beside the target
    engine::Ref<engine::UiText> successNewBest;  // on the success panel, shown for a new best
    engine::Ref<engine::UiText> failureNewBest;  // on the failure panel, likewise

    // The level whose best this frame set, for whoever keeps the best ride's replay; -1 otherwise.
    int newBestLevel = -1;

    void onStart() override;
    void onLateUpdate() override;
    void onDestroy() override;

    static void reflect(engine::TypeBuilder<BestDisplay>& t);

private:
    void refresh(int level);
    float reached_ = 0;  // the longest distance of this level's ride so far
    int level_ = -1;
};
