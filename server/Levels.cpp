/*
 * Loads the ride scene from the game data and turns the target and countdown arrays of the
 * managers found there into a plain list.
 */
#include "server/Levels.h"

#include "Scripts/GameManager.h"
#include "app/Runner.h"

#include <stdexcept>

namespace server {

std::vector<Level> readLevels(const std::filesystem::path& assets) {
    std::vector<Level> out;
    try {
        auto rt = app::makeRuntime(assets, 1280, 720, true);
        rt->loadSceneNow("GamePlay");
        for (const GameManager* gm : rt->componentsOfType<GameManager>())
            for (int i = 0; i < gm->levelCount(); ++i)
                out.push_back({gm->LevelArray[static_cast<size_t>(i)], gm->TimeArray[static_cast<size_t>(i)]});
    } catch (const std::exception& e) {
        throw std::runtime_error("game data " + assets.string() + ": the ride scene cannot be loaded (" + e.what() +
                                 ")");
    }
    // Checked after the try block, so this message is not caught and wrapped as a loading failure.
    if (out.empty()) throw std::runtime_error("game data " + assets.string() + ": the ride scene has no levels");
    return out;
}

}  // namespace server
