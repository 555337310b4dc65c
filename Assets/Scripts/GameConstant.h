#pragma once
// The selections the menus make for the next ride. They last while the runtime runs, start at
// zero with it and are never stored; each runtime has its own (GameSession).
namespace engine {
class Component;
class Registry;
class Runtime;
}  // namespace engine

struct GameConstant {
    int Bikeselection = 0;   // index of the bike to ride
    int LevelSelection = 0;  // index of the level to play in level mode
    float Sound = 0;         // volume given back to the bike on resume (nothing assigns it)
    bool Level = false;      // the ride was entered through level selection

    // The selections of the runtime `reader` runs in.
    static GameConstant& of(const engine::Component& reader);
    static GameConstant& of(engine::Runtime& runtime);
    // Makes them reachable as "GameConstant.<name>" for --constant and --watch.
    void registerValues(engine::Registry& registry);
};
