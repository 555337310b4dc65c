#pragma once
// The ghost of a level: while a level ride runs, the bike's pose is sampled every few physics
// steps from the start of the countdown; when the ride sets the level's personal best, the
// samples are kept in the data folder as replays/ghost-level-N.json. A later ride of that level
// shows them as a translucent copy of the bike, without colliders, riding along on the same
// clock. A ghost file that cannot be read is reported once and not shown. With a leaderboard,
// the ghost of the rival just above the player's best rides along too, in a warmer colour.
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/math/Types.h"

#include <filesystem>
#include <optional>
#include <vector>

class Ghost : public engine::Component {
    WHEELIE_COMPONENT(Ghost)
public:
    int stepsPerSample = 2;  // physics steps between samples (0.04 s)
    float alpha = 0.35f;     // of the ghost's colours

    void onPhysicsStep() override;
    void onLateUpdate() override;

    // Seconds into the ride the ghost is shown at; whether it is shown.
    float rideTime() const { return static_cast<float>(steps_) * engine::Time::kFixedDeltaTime; }
    bool shown() const;
    bool rivalShown() const;

    static void reflect(engine::TypeBuilder<Ghost>& t);

    struct Pose {
        engine::Vec3 position{0};
        engine::Quat rotation{1, 0, 0, 0};
    };
    struct Track {
        int level = 0, bike = 0;
        float interval = 0.04f;  // s between poses
        std::vector<Pose> poses;
    };
    // Throws std::invalid_argument saying what is wrong.
    static Track parse(const engine::Json& j);
    // Reads a ghost file; throws a message naming the file and what was wrong.
    static Track load(const std::filesystem::path& file);
    static engine::Json toJson(const Track& t);
    // The poses of this level's ride so far.
    const Track& recorded() const { return recording_; }

private:
    void startRide(int level);
    void save();
    engine::SceneObject* buildGhost(int bike, const engine::Color& tint, const char* name);
    std::filesystem::path file(int level) const;
    void loadRival(int level);
    // The ghost of `level` in `f`; empty when there is none, it is of another level or it cannot
    // be read (logged as "<what> <error>; <outcome>").
    Track readTrack(const std::filesystem::path& f, int level, const char* what, const char* outcome) const;
    void place(engine::SceneObject* ghost, const Track& track, bool riding);

    int level_ = -1;
    int64_t steps_ = 0;  // physics steps of this level's ride
    std::optional<float> bestAtStart_;
    Track recording_;
    Track playback_;
    engine::Ref<engine::SceneObject> ghost_;
    Track rival_;
    engine::Ref<engine::SceneObject> rivalGhost_;
};
