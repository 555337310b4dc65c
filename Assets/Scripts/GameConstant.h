#pragma once
// The selections the menus make for the next ride. They last while the game runs, start at
// zero on every start and are never stored.
namespace engine {
class Registry;
}

struct GameConstant {
    static inline int Bikeselection = 0;   // index of the bike to ride
    static inline int LevelSelection = 0;  // index of the level to play in level mode
    static inline float Sound = 0;         // volume given back to the bike on resume (nothing assigns it)
    static inline bool Level = false;      // the ride was entered through level selection

    // Back to the values of a fresh start (tests, and nothing else, need this).
    static void reset();
    // Makes them reachable as "GameConstant.<name>" for --constant and --watch.
    static void registerValues(engine::Registry& registry);
};
