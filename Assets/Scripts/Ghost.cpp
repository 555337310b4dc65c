/*
 * Records the ride in progress and plays back earlier ones against the same step counter.
 * onPhysicsStep() samples the bike into recording_ and advances steps_; onLateUpdate() turns
 * steps_ into a place in each track and moves the ghost objects there. Both call startRide() when
 * the manager's level differs from level_, which resets the counter and loads the tracks. A
 * personal best that rises during the ride makes onLateUpdate() write recording_ to the level's
 * file, where a later startRide() finds it.
 */
#include "Scripts/Ghost.h"

#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "Scripts/Leaderboard.h"
#include "Scripts/PersonalBest.h"
#include "Scripts/StoredKeys.h"
#include "engine/core/AtomicWrite.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"

#include <cmath>
#include <stdexcept>

using engine::Json;

void Ghost::reflect(engine::TypeBuilder<Ghost>& t) {
    t.field("stepsPerSample", &Ghost::stepsPerSample).field("alpha", &Ghost::alpha);
}

namespace {

constexpr size_t kMaxPoses = 200000;  // over two hours at 25 a second
constexpr const char* kFormat = "wheelie ghost";
constexpr size_t kMaxFileBytes = 64u << 20;  // a ghost of kMaxPoses is about 20 MB

// Recording and showing share this test, so the ghosts are visible only while the ride's timer
// runs in level mode.
bool levelRide(const GameManager* gm, const engine::Store& store) {
    return gm && gm->timerRunning() && StoredKeys::read(store, StoredKeys::Levelmode) == 1;
}

}  // namespace

// Checks each value before it is used and throws at the first bad one, so a returned Track has a
// usable interval and unit rotations. An empty pose list passes here; readTrack() turns it away.
Ghost::Track Ghost::parse(const Json& j) {
    if (!j.is_object() || !j.contains("format") || j["format"] != kFormat || !j.contains("version") ||
        engine::jsonInt64(j["version"]) != 1)
        throw std::invalid_argument("not a ghost of this game");
    Track t;
    for (const auto& [k, out] : {std::pair{"level", &t.level}, std::pair{"bike", &t.bike}}) {
        // A missing key and a value that is not a whole number both end up as nullopt, so they
        // give the same message.
        const std::optional<int> v = j.contains(k) ? engine::jsonInt(j[k]) : std::nullopt;
        if (!v || *v < 0 || *v > 10000) throw std::invalid_argument(std::string(k) + ": expected a whole number");
        *out = *v;
    }
    const std::optional<float> interval = j.contains("interval") ? engine::jsonFloat(j["interval"]) : std::nullopt;
    // Written as !(x > 0.001f) so that NaN is refused too. place() divides by the interval, which
    // therefore must not be zero.
    if (!interval || !(*interval > 0.001f) || *interval > 1)
        throw std::invalid_argument("interval: expected seconds between poses");
    t.interval = *interval;
    if (!j.contains("poses") || !j["poses"].is_array() || j["poses"].size() > kMaxPoses)
        throw std::invalid_argument("poses: expected an array of at most 200000 poses");
    for (size_t i = 0; i < j["poses"].size(); ++i) {
        const Json& p = j["poses"][i];
        float v[7];
        if (!p.is_array() || p.size() != 7)
            throw std::invalid_argument("poses[" + std::to_string(i) + "]: expected 7 numbers");
        for (size_t k = 0; k < 7; ++k) {
            const std::optional<float> n = engine::jsonFloat(p[k]);
            if (!n || std::fabs(*n) > 1e6f)
                throw std::invalid_argument("poses[" + std::to_string(i) + "]: expected 7 finite numbers");
            v[k] = *n;
        }
        // The file holds a rotation as x, y, z, w after the three position numbers, but the
        // constructor takes w first, hence v[6] in front.
        const engine::Quat q(v[6], v[3], v[4], v[5]);
        // A quaternion near zero has no direction to normalise. Longer or shorter ones are scaled
        // to unit length: 0, 0, 0, 2 becomes 0, 0, 0, 1.
        if (glm::length(q) < 0.5f) throw std::invalid_argument("poses[" + std::to_string(i) + "]: not a rotation");
        t.poses.push_back({{v[0], v[1], v[2]}, glm::normalize(q)});
    }
    return t;
}

Ghost::Track Ghost::load(const std::filesystem::path& file) {
    const Json j = engine::readJsonFile(file, kMaxFileBytes);
    // Only parse()'s complaints get the file's name added here; what readJsonFile() throws passes
    // through unchanged.
    try {
        return parse(j);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(file.string() + ": " + e.what());
    }
}

// The counterpart of parse(): the keys, the version and the order of the seven numbers must change
// in both together.
Json Ghost::toJson(const Track& t) {
    Json poses = Json::array();
    for (const Pose& p : t.poses)
        poses.push_back(
            {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w});
    return {{"format", kFormat}, {"version", 1},           {"level", t.level},
            {"bike", t.bike},    {"interval", t.interval}, {"poses", poses}};
}

// An empty path means there is no place for ghosts; readTrack() then loads nothing and save()
// writes nothing.
std::filesystem::path Ghost::file(int level) const {
    const std::filesystem::path& db = runtime().system<engine::Store>().file();
    if (db.empty()) return {};  // a store in memory: nowhere to keep ghosts
    return db.parent_path() / "replays" / ("ghost-level-" + std::to_string(level) + ".json");
}

bool Ghost::shown() const { return ghost_ && ghost_->activeSelf(); }
bool Ghost::rivalShown() const { return rivalGhost_ && rivalGhost_->activeSelf(); }

void Ghost::startRide(int level) {
    level_ = level;
    steps_ = 0;
    // Taken before the ride can set a new best, so that onLateUpdate() can tell a rise during this
    // ride from a best that was already there.
    bestAtStart_ = PersonalBest::read(runtime().system<engine::Store>(), level);
    // The interval is stored with the poses, so a file plays back at its own pace even if
    // stepsPerSample is changed later. Two steps per sample give 0.04 s.
    recording_ = Track{level,
                       GameConstant::of(*this).Bikeselection,
                       static_cast<float>(stepsPerSample) * engine::Time::kFixedDeltaTime,
                       {}};
    playback_ = Track{};
    // The last level's ghost object goes first; without this it would stay in the scene beside the
    // new one.
    if (engine::SceneObject* g = ghost_.get()) destroy(*g);
    ghost_ = nullptr;
    loadRival(level);
    playback_ = readTrack(file(level), level, "ghost", "no ghost for this level");
    // The object is built only for a track with at least one pose. place() counts on that when it
    // subtracts 1 from the number of poses.
    if (!playback_.poses.empty()) ghost_ = buildGhost(playback_.bike, {0.75f, 0.9f, 1, alpha}, "Ghost");
}

Ghost::Track Ghost::readTrack(const std::filesystem::path& f, int level, const char* what, const char* outcome) const {
    std::error_code ec;
    // A missing file is the normal case for a level not yet ridden, so it is not logged. The
    // error_code overload keeps a failed lookup from throwing.
    if (f.empty() || !std::filesystem::exists(f, ec)) return {};
    Track t;
    try {
        t = load(f);
    } catch (const std::exception& e) {
        log().error(std::string(what) + " " + e.what() + "; " + outcome);
        return {};
    }
    if (t.level != level || t.poses.empty()) return {};
    return t;
}

// The rival's ghost, downloaded by the leaderboard for this level.
void Ghost::loadRival(int level) {
    // Track and object are cleared before the lookup, so a level without a rival does not show the
    // previous level's.
    rival_ = Track{};
    if (engine::SceneObject* g = rivalGhost_.get()) destroy(*g);
    rivalGhost_ = nullptr;
    const Leaderboard* board = runtime().findSystem<Leaderboard>();
    rival_ = readTrack(board ? board->rivalGhost(level) : std::filesystem::path{}, level, "rival's ghost", "not shown");
    if (!rival_.poses.empty()) rivalGhost_ = buildGhost(rival_.bike, {1, 0.55f, 0.2f, alpha}, "RivalGhost");
}

// A copy of the bike body's visual hierarchy with translucent materials and nothing else: no
// bodies, colliders or behaviour, so it rides through everything.
engine::SceneObject* Ghost::buildGhost(int bike, const engine::Color& tint, const char* name) {
    GameManager* gm = GameManager::instance(*this);
    if (!gm || gm->Player.empty()) return nullptr;
    // A ghost recorded with a bike index this game does not have is still shown, on bike 0.
    if (bike < 0 || bike >= static_cast<int>(gm->Player.size())) bike = 0;
    engine::SceneObject* body = gm->Player[static_cast<size_t>(bike)].get();
    if (!body) return nullptr;
    engine::SceneObject& root = runtime().createObject(name);
    // Walks the tree with a list of pairs, source and copy, instead of recursion. The body's own
    // transform is not copied, because place() sets the root's position and rotation.
    std::vector<std::pair<const engine::SceneObject*, engine::SceneObject*>> todo{{body, &root}};
    while (!todo.empty()) {
        auto [from, to] = todo.back();
        todo.pop_back();
        if (const auto* mr = from->getComponent<engine::MeshRenderer>()) {
            auto& copy = to->addComponent<engine::MeshRenderer>();
            copy.mesh = mr->mesh;
            copy.geometry = mr->geometry;
            copy.texture = mr->texture;
            copy.doubleSided = mr->doubleSided;
            copy.castShadows = false;
            const engine::Color c = mr->color();
            // Colours are averaged with the tint, while alpha comes from the tint alone: a red of
            // 1 with a tint of 0.75 gives 0.875.
            copy.setColor({(c.r + tint.r) / 2, (c.g + tint.g) / 2, (c.b + tint.b) / 2, tint.a});
        }
        for (const engine::SceneObject* child : from->transform().children()) {
            // Leaves out the camera object and whatever hangs below it.
            if (child->getComponent<engine::Camera>()) continue;
            engine::SceneObject& c = runtime().createObject(child->name, to);
            c.transform().setLocalPosition(child->transform().localPosition());
            c.transform().setLocalRotation(child->transform().localRotation());
            c.transform().setLocalScale(child->transform().localScale());
            c.setActive(child->activeSelf());
            todo.push_back({child, &c});
        }
    }
    // Hidden until place() finds that a level ride is running and the track has poses left.
    root.setActive(false);
    return &root;
}

void Ghost::onPhysicsStep() {
    GameManager* gm = GameManager::instance(*this);
    if (!levelRide(gm, runtime().system<engine::Store>())) return;
    // Must come before the sampling, so that the first pose of a new level goes into its own
    // recording at step 0.
    if (gm->level != level_) startRide(gm->level);
    // With two steps per sample, steps 0, 2 and 4 give poses 0, 1 and 2, which is the spacing
    // place() assumes. The max() prevents a remainder by zero.
    if (steps_ % std::max(stepsPerSample, 1) == 0 && recording_.poses.size() < kMaxPoses)
        if (engine::SceneObject* b = gm->player.get())
            recording_.poses.push_back({b->transform().position(), b->transform().rotation()});
    ++steps_;
}

// Writes the poses recorded up to now over the level's previous ghost. A failed write is logged
// and the ride goes on.
void Ghost::save() {
    const std::filesystem::path f = file(level_);
    if (f.empty() || recording_.poses.empty()) return;
    try {
        engine::writeFileAtomic(f, toJson(recording_).dump() + "\n");
    } catch (const engine::FileWriteError& e) {
        log().error(std::string("ghost ") + e.what());
    }
}

void Ghost::onLateUpdate() {
    GameManager* gm = GameManager::instance(*this);
    if (!gm) return;
    // A frame can come before the new level's first physics step. Starting the ride here as well
    // keeps the old level's track from being shown or saved for the new one.
    if (gm->level != level_ && levelRide(gm, runtime().system<engine::Store>())) startRide(gm->level);
    // A new best for this level (set when the level ended): this ride is the ghost from now on.
    if (level_ >= 0) {
        const std::optional<float> best = PersonalBest::read(runtime().system<engine::Store>(), level_);
        // Larger is better, and a level without an earlier best accepts the first one. Moving
        // bestAtStart_ up afterwards makes each new best save once: from 120 to 150 it saves, then
        // 150 > 150 fails.
        if (best && (!bestAtStart_ || *best > *bestAtStart_)) {
            save();
            bestAtStart_ = best;
        }
    }
    const bool riding = levelRide(gm, runtime().system<engine::Store>());
    place(ghost_.get(), playback_, riding);
    place(rivalGhost_.get(), rival_, riding);
}

void Ghost::place(engine::SceneObject* g, const Track& track, bool riding) {
    if (!g) return;
    // Ride time in units of poses: 51 steps are 1.02 s, and at 0.04 s per pose that is 25.5,
    // halfway between poses 25 and 26.
    const float t = rideTime() / track.interval;
    // The ghost disappears on reaching its last pose, as there is nothing after it to blend
    // towards. A track of a single pose is therefore never shown.
    const bool on = riding && t < static_cast<float>(track.poses.size() - 1);
    if (g->activeSelf() != on) g->setActive(on);
    if (!on) return;
    const size_t i = static_cast<size_t>(t);
    const float f = t - static_cast<float>(i);
    const Pose& a = track.poses[i];
    const Pose& b = track.poses[std::min(i + 1, track.poses.size() - 1)];
    g->transform().setPosition(glm::mix(a.position, b.position, f));
    g->transform().setRotation(glm::slerp(a.rotation, b.rotation, f));
}
