// Riding the sport bike on the ride scene, headless: throttle and gears, the wheelie and its
// rider, crashes and restarts, reverse and brakes, a long random ride and repeatable traces.
// Frames run at 50 per second so that every frame is exactly one physics step.
#include "RunHelpers.h"

#include "Scripts/GameConstant.h"
#include "Scripts/GameManager.h"
#include "app/Runner.h"
#include "engine/core/Json.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/math/Angles.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/RigidBody.h"
#include "kestrelrig/Scripts/BikeController.h"
#include "kestrelrig/Scripts/controlHub.h"

#include "engine/core/Runtime.h"
#include <cmath>
#include <initializer_list>
#include <random>
#include <string>

namespace {

constexpr float kStep = engine::Time::kFixedDeltaTime;
constexpr int kPerSecond = 50;
constexpr float kRoadHalfWidth = 4.5f;  // m, the main straight runs along x = 0

std::string headless(const TempDir& d, const std::string& more) {
    return "--headless --quiet --data-dir " + quote((d / "data").string()) + " " + more;
}

struct Ride : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    BikeController* bike = nullptr;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    // A fresh ride; cases of one test call it again, under ASSERT_NO_FATAL_FAILURE.
    void start() {
        rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
        rt->loadSceneNow("GamePlay");
        frames(1);
        engine::SceneObject* o = rt->find("rigid_bike");
        ASSERT_NE(o, nullptr);
        bike = o->getComponent<BikeController>();
        ASSERT_NE(bike, nullptr);
    }
    void TearDown() override { rt.reset(); }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) rt->frame(kStep);
    }
    void key(const char* name, bool down) { rt->system<engine::Input>().setKey(name, down); }
    // Holds the keys for one frame.
    void tap(std::initializer_list<const char*> keys) {
        for (const char* k : keys) key(k, true);
        frames(1);
        for (const char* k : keys) key(k, false);
    }
    engine::Vec3 angles() const { return bike->transform().localEulerAngles(); }
    // Degrees the nose is up (negative: down).
    float noseUp() const {
        const float p = angles().x;
        return p > 180 ? 360 - p : -p;
    }
    float tilt() const {
        const engine::Vec3 a = angles();
        const float p = a.x > 180 ? 360 - a.x : a.x, r = a.z > 180 ? 360 - a.z : a.z;
        return std::max(p, r);
    }
    engine::Vec3 position() const { return bike->transform().position(); }
    engine::RigidBody& body() { return *bike->m_body; }
    engine::PhysicsWheel& front() { return *bike->coll_frontWheel; }
    engine::PhysicsWheel& rear() { return *bike->coll_rearWheel; }
    bool grounded() const { return GameManager::instance(*rt) && GameManager::instance(*rt)->isgrounded; }
    // W held until the bike goes this fast.
    void rideUpTo(float kmh) {
        key("W", true);
        for (int i = 0; i < 20 * kPerSecond && bike->bikeSpeed < kmh; ++i) frames(1);
        ASSERT_GE(bike->bikeSpeed, kmh);
    }
    void waitForRest() {
        for (int i = 0; i < 10 * kPerSecond && bike->bikeSpeed > 0; ++i) frames(1);
        ASSERT_EQ(bike->bikeSpeed, 0);
    }
    void crashByLooping() {
        rideUpTo(30);
        key("2", true);
        for (int i = 0; i < 5 * kPerSecond && !bike->crashed; ++i) frames(1);
        ASSERT_TRUE(bike->crashed);
        key("2", false);
        key("W", false);
    }
};

// The lowest gear that keeps the engine under the upshift threshold, then the highest one that
// keeps it above the downshift threshold, as the gearbox should pick them from the rear wheel's
// revolutions and the revolutions of the step.
int expectedGear(const BikeController& b, float rearRpm, float engineRpm, int gear) {
    const int n = static_cast<int>(b.GearRatio.size());
    if (engineRpm >= b.MaxEngineRPM)
        for (int i = 0; i < n; ++i)
            if (rearRpm * b.GearRatio[static_cast<size_t>(i)] < b.MaxEngineRPM) {
                gear = i;
                break;
            }
    if (engineRpm <= b.MinEngineRPM)
        for (int i = n - 1; i >= 0; --i)
            if (rearRpm * b.GearRatio[static_cast<size_t>(i)] > b.MinEngineRPM) {
                gear = i;
                break;
            }
    return gear;
}

TEST_F(Ride, ThrottleFromRestPullsPastFortyThroughTheGearsUprightOnTheRoad) {
    key("W", true);
    int upshifts = 0;
    for (int i = 0; i < 6 * kPerSecond; ++i) {
        const float rpmBefore = rear().rpm();
        const int gearBefore = bike->CurrentGear;
        frames(1);
        ASSERT_EQ(bike->CurrentGear, expectedGear(*bike, rpmBefore, bike->EngineRPM, gearBefore)) << "frame " << i;
        if (bike->CurrentGear > gearBefore) ++upshifts;
        ASSERT_FALSE(bike->crashed) << "frame " << i;
        ASSERT_LT(tilt(), 10) << "frame " << i;
        ASSERT_LT(std::fabs(position().x), kRoadHalfWidth) << "frame " << i;
    }
    EXPECT_GT(bike->bikeSpeed, 40);
    EXPECT_GE(upshifts, 1);
    EXPECT_FALSE(bike->isFrontWheelInAir);
}

// The readout shows N at rest, 1 in the first gear, and steps one gear at a time however the
// gearbox jumps (a wheelie spins the rear wheel up).
TEST_F(Ride, TheGearReadoutStepsFromNThroughOneAGearAtATime) {
    auto readout = [&] { return GameManager::instance(*rt)->Needle_gear->text; };
    frames(2 * kPerSecond);
    EXPECT_EQ(readout(), "N");
    key("W", true);
    std::string last = readout();
    bool sawFirst = false;
    for (int i = 0; i < 8 * kPerSecond; ++i) {
        key("2", i > 4 * kPerSecond);  // the wheelie's spin from the fourth second on
        frames(1);
        const std::string now = readout();
        sawFirst = sawFirst || now == "1";
        if (now != last && last != "N" && now != "N") {
            EXPECT_EQ(std::abs(std::stoi(now) - std::stoi(last)), 1) << last << " to " << now;
        }
        last = now;
    }
    EXPECT_TRUE(sawFirst);
    key("2", false);
    key("W", false);
}

TEST_F(Ride, FullThrottleAtThirtyLiftsTheFrontWithinASecondAndAHalf) {
    rideUpTo(30);
    key("2", true);
    int lifted = -1;
    for (int i = 0; i < kPerSecond * 3 / 2 && lifted < 0; ++i) {
        frames(1);
        engine::WheelHit hit;
        if (bike->isFrontWheelInAir && !front().getGroundHit(hit)) lifted = i;
    }
    ASSERT_GE(lifted, 0);
    EXPECT_GT(angles().x, 300);  // nose up: the pitch reads just below 360
    EXPECT_TRUE(rear().isGrounded());
    EXPECT_FALSE(bike->crashed);
}

// With the wheelie key held, leaning either way puts the centre of mass at the lean's own small
// offset instead of behind the rear wheel, so leaning forward brings the nose down and sitting
// up (no lean) lets it rise again. The rider leans when the nose climbs too high and sits up
// once it has come down far enough.
TEST_F(Ride, RiderBalancesTheWheelieForFiveSecondsAndLandsItOnRelease) {
    constexpr float kLeanAbove = 25, kSitUpBelow = 12;  // degrees of nose up
    rideUpTo(30);
    key("2", true);
    bool leaning = false;
    int inAir = 0, longest = 0, crossings = 0;
    for (int i = 0; i < 7 * kPerSecond; ++i) {
        const float nose = noseUp();
        if (nose > kLeanAbove && !leaning) ++crossings;
        if (nose > kLeanAbove) leaning = true;
        if (nose < kSitUpBelow) leaning = false;
        key("F", leaning);
        frames(1);
        ASSERT_FALSE(bike->crashed) << "frame " << i;
        inAir = bike->isFrontWheelInAir ? inAir + 1 : 0;
        longest = std::max(longest, inAir);
    }
    EXPECT_GE(longest, 5 * kPerSecond);
    EXPECT_GE(crossings, 2);  // the rider really had to work
    EXPECT_TRUE(bike->isFrontWheelInAir);

    key("F", false);
    key("2", false);
    for (int i = 0; i < 2 * kPerSecond; ++i) {
        frames(1);
        ASSERT_FALSE(bike->crashed) << "frame " << i;
    }
    EXPECT_FALSE(bike->isFrontWheelInAir);
    EXPECT_LT(tilt(), 10);
}

TEST_F(Ride, FullThrottleHeldWithoutLeanLoopsTheBikeOver) {
    crashByLooping();
    // The nose went past the bike's loop-over angle, upright across.
    EXPECT_GE(noseUp(), 360 - bike->crashAngle04);
    const float roll = angles().z > 180 ? 360 - angles().z : angles().z;
    EXPECT_LT(roll, 10);
    EXPECT_TRUE(rt->log().contains("restart"));
    EXPECT_FALSE(rt->log().contains("new start"));
}

TEST_F(Ride, RestartOnTheGroundStandsTheBikeUpAtItsYaw) {
    crashByLooping();
    for (int i = 0; i < 4 * kPerSecond; ++i) frames(1);  // it comes to lie on the road
    ASSERT_TRUE(bike->crashed);
    ASSERT_TRUE(grounded());
    const float yaw = bike->transform().eulerAngles().y;
    tap({"R"});
    frames(1);  // the hub carries the request to the next step
    EXPECT_FALSE(bike->crashed);
    EXPECT_TRUE(rt->log().contains("new start"));
    EXPECT_LT(tilt(), 5);
    // It settles on its wheels where it lay, facing the same way.
    for (int i = 0; i < 2 * kPerSecond; ++i) {
        frames(1);
        ASSERT_FALSE(bike->crashed) << "frame " << i;
    }
    EXPECT_LT(tilt(), 3);
    EXPECT_NEAR(engine::deltaAngle(bike->transform().eulerAngles().y, yaw), 0, 3);
    EXPECT_LT(glm::length(body().velocity()), 1.0f);
}

// Off the road (on the grass beside it, far from any road trigger) R stands the bike up too.
TEST_F(Ride, RestartOnTheGrassFarFromTheRoadStandsTheBikeUp) {
    crashByLooping();
    for (int i = 0; i < 4 * kPerSecond; ++i) frames(1);
    bike->transform().setPosition({-150, 1.0f, 40});
    for (int i = 0; i < 2 * kPerSecond; ++i) frames(1);  // it drops onto the grass and lies there
    ASSERT_TRUE(bike->crashed);
    ASSERT_LT(position().y, 1.0f);
    ASSERT_TRUE(grounded());
    rt->log().clear();
    tap({"R"});
    frames(1);
    EXPECT_FALSE(bike->crashed);
    EXPECT_TRUE(rt->log().contains("new start"));
    EXPECT_LT(tilt(), 5);
}

TEST_F(Ride, RestartInTheAirDoesNothing) {
    crashByLooping();
    // Lift the crashed bike well above the ground triggers; it falls back for a while.
    bike->transform().setPosition(position() + engine::Vec3(0, 30, 0));
    frames(2);
    ASSERT_FALSE(grounded());
    const engine::Quat before = bike->transform().rotation();
    rt->log().clear();
    key("R", true);
    frames(10);
    key("R", false);
    EXPECT_TRUE(bike->crashed);
    EXPECT_FALSE(rt->log().contains("new start"));
    EXPECT_GT(position().y, 10);
    EXPECT_LT(glm::length(glm::eulerAngles(glm::inverse(before) * bike->transform().rotation())), 1.0f);
}

TEST_F(Ride, FullRestartPutsTheBikeAtTheFixedStartOnTheRoad) {
    rideUpTo(20);
    key("W", false);
    for (int i = 0; i < kPerSecond; ++i) frames(1);
    ASSERT_TRUE(grounded());
    key("Right Shift", true);
    key("R", true);
    frames(2);  // one frame fills the hub, the next step restarts
    key("Right Shift", false);
    key("R", false);
    EXPECT_NEAR(position().x, 0, 0.01f);
    EXPECT_NEAR(position().y, 1, 0.02f);
    EXPECT_NEAR(position().z, -11, 0.01f);
    EXPECT_NEAR(engine::deltaAngle(bike->transform().eulerAngles().y, 0), 0, 0.01f);
    // It drops onto the road and stays on it.
    for (int i = 0; i < 2 * kPerSecond; ++i) frames(1);
    EXPECT_TRUE(grounded());
    EXPECT_FALSE(bike->crashed);
    EXPECT_LT(tilt(), 5);
    EXPECT_LT(std::fabs(position().y - 0.6f), 0.15f);
}

TEST_F(Ride, ReverseTogglesOnlyAtAStandstillAndThrottleThenBacksTheBikeUp) {
    for (int i = 0; i < 2 * kPerSecond; ++i) frames(1);  // settled on its wheels
    waitForRest();
    tap({"C"});
    frames(1);
    ASSERT_TRUE(bike->isReverseOn);
    tap({"C"});
    frames(1);
    ASSERT_FALSE(bike->isReverseOn);
    tap({"C"});
    frames(1);
    ASSERT_TRUE(bike->isReverseOn);

    const float z0 = position().z;
    key("W", true);
    for (int i = 0; i < 2 * kPerSecond; ++i) frames(1);
    EXPECT_LT(position().z, z0 - 0.5f);
    EXPECT_LT(body().velocity().z, -0.3f);
    EXPECT_GT(bike->bikeSpeed, 1);
    EXPECT_LT(bike->EngineRPM, 0);

    // Moving: the request does nothing.
    tap({"C"});
    frames(1);
    EXPECT_TRUE(bike->isReverseOn);
    EXPECT_FALSE(bike->crashed);

    // The bike's red reverse tint is not the dials': they draw untinted, also when they come
    // after the bike in the pass.
    rt->destroy(*rt->find("Dashboard"));
    rt->spawnFromJson(
        engine::Json::parse(R"({"objects": [{"name": "LateDashboard", "components": [{"type": "SpeedoMeter",
        "fields": {"GUIDashboard": "dashboard", "dashboardArrow": "arrow", "chronoTex": "chrono"}}]}]})"),
        "late dials");
    frames(2);
    int dialDraws = 0;
    for (const engine::GuiCall& c : rt->system<engine::Gui>().calls())
        if (c.kind == engine::GuiCall::Kind::Texture &&
            (c.texture == "dashboard" || c.texture == "chrono" || c.texture == "arrow")) {
            ++dialDraws;
            EXPECT_EQ(c.color, engine::Color::white()) << c.texture;
        }
    EXPECT_EQ(dialDraws, 4);
}

// Stopped by either brake, the bike reads 0 km/h within 0.3 s and stays there, whether the
// brake is let go at once or held a while, so that C engages reverse straight away.
TEST_F(Ride, AStoppedBikeReadsZeroWithinAThirdOfASecondAndReverseEngages) {
    struct Case {
        const char* name;
        const char* brake;
        int heldAfterStop;  // frames
    };
    for (const Case c : {Case{"front, let go at once", "S", 0}, Case{"front, held 1 s", "S", kPerSecond},
                         Case{"rear, let go at once", "X", 0}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start());
        rideUpTo(30);
        key("W", false);
        key(c.brake, true);
        for (int i = 0; i < 10 * kPerSecond && bike->bikeSpeed > 0; ++i) frames(1);
        ASSERT_EQ(bike->bikeSpeed, 0);
        frames(c.heldAfterStop);
        key(c.brake, false);
        int moving = 0;
        for (int i = 0; i < 2 * kPerSecond; ++i) {
            frames(1);
            if (bike->bikeSpeed > 0) moving = i + 1;
        }
        EXPECT_LE(moving, 15) << "last frame above 0 km/h";
        tap({"C"});
        frames(1);
        EXPECT_TRUE(bike->isReverseOn);
    }
}

// Ridden head-on into a trackside board, a straw bale or the fence, the bike stops there and crashes
// with a reason of its own; a slow bump is no crash.
TEST_F(Ride, AFrontalImpactAtSpeedCrashesTheBike) {
    struct Case {
        const char* name;
        engine::Vec3 from;  // m
        float yaw;          // degrees, straight at the obstacle
        float kmh;
        float face;  // m along the heading from `from` to the obstacle's face
        bool crashes;
    };
    for (const Case c : {Case{"board at 60 km/h", {0, 0, 44}, 270, 60, 7.14f, true},
                         Case{"fence at 95 km/h", {-225, 0, 100}, 270, 95, 25, true},
                         Case{"straw bale at 60 km/h", {50, 0, 420}, 0, 60, 16.9f, true},
                         Case{"board at 15 km/h", {-3, 0, 44}, 270, 15, 4.14f, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start());
        frames(kPerSecond);  // on its wheels
        bike->transform().setPosition({c.from.x, position().y, c.from.z});
        bike->transform().setRotation(engine::euler(0, c.yaw, 0));
        const engine::Vec3 ahead = bike->transform().forward();
        body().setVelocity(ahead * (c.kmh / 3.6f));
        key("W", true);
        bool impactLogged = false;
        for (int i = 0; i < 3 * kPerSecond && !bike->crashed; ++i) {
            frames(1);
            impactLogged = impactLogged || rt->log().contains("impact");
        }
        key("W", false);
        EXPECT_EQ(bike->crashed, c.crashes);
        EXPECT_EQ(impactLogged, c.crashes);
        EXPECT_EQ(bike->crashCause() == BikeController::CrashCause::Impact, c.crashes);
        EXPECT_LT(glm::dot(position() - engine::Vec3(c.from.x, position().y, c.from.z), ahead), c.face + 0.5f)
            << "passed through";
    }
}

TEST_F(Ride, BrakeStopsTheBikeButNotWhileTheFrontWheelIsUp) {
    rideUpTo(50);
    key("W", false);
    key("S", true);
    int airborneSteps = 0;
    const float before = bike->bikeSpeed;
    frames(kPerSecond);
    EXPECT_LT(bike->bikeSpeed, before - 10);
    EXPECT_GT(front().brakeTorque, 0);
    waitForRest();
    EXPECT_FALSE(bike->crashed);
    key("S", false);

    // Front up, then the brake: nothing brakes while the wheel hangs in the air.
    rideUpTo(35);
    key("2", true);
    while (noseUp() < 20) frames(1);
    key("2", false);
    key("W", false);
    key("S", true);
    const controlHub& hub = *rt->find("gameScenario")->getComponent<controlHub>();
    for (int i = 0; i < kPerSecond && bike->isFrontWheelInAir; ++i) {
        const float vertical = hub.Vertical;  // what this frame's step reads
        frames(1);
        if (vertical < 0 && bike->isFrontWheelInAir) {
            ++airborneSteps;
            EXPECT_EQ(front().brakeTorque, 0) << "frame " << i;
            EXPECT_EQ(rear().motorTorque, 0) << "frame " << i;
        }
    }
    EXPECT_GT(airborneSteps, 2);
}

bool finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const engine::Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Ten minutes of random riding: every body and wheel stays finite and the bike stays in the
// fenced field, above the ground.
TEST_F(Ride, TenMinutesOfRandomInputKeepEveryBodyAndWheelFinite) {
    const char* const keys[] = {"W", "S", "A", "D", "2", "F", "V", "E", "Q", "X", "C", "R", "Z", "Right Shift"};
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(keys)) - 1);
    std::uniform_int_distribution<int> hold(1, 3 * kPerSecond);
    int releaseAt[std::size(keys)] = {};
    const auto bodies = rt->componentsOfType<engine::RigidBody>();
    const auto wheels = rt->componentsOfType<engine::PhysicsWheel>();
    for (int frame = 0; frame < 10 * 60 * kPerSecond; ++frame) {
        if (frame % 10 == 0) {
            const int k = pick(random);
            releaseAt[k] = frame + hold(random);
            key(keys[k], true);
        }
        for (size_t k = 0; k < std::size(keys); ++k)
            if (releaseAt[k] == frame) key(keys[k], false);
        frames(1);
        for (const engine::RigidBody* b : bodies) {
            if (!b->isSimulated()) continue;
            ASSERT_TRUE(finite(b->transform().position()) && finite(b->transform().rotation())) << "frame " << frame;
            ASSERT_TRUE(finite(b->velocity()) && finite(b->angularVelocity())) << "frame " << frame;
        }
        for (const engine::PhysicsWheel* w : wheels) {
            if (!w->isActiveAndEnabled()) continue;
            engine::Vec3 p;
            engine::Quat q;
            w->getWorldPose(p, q);
            ASSERT_TRUE(std::isfinite(w->rpm()) && finite(p) && finite(q)) << "frame " << frame;
            engine::WheelHit hit;
            if (w->getGroundHit(hit)) {
                ASSERT_TRUE(finite(hit.point) && std::isfinite(hit.force) && std::isfinite(hit.forwardSlip) &&
                            std::isfinite(hit.sidewaysSlip))
                    << "frame " << frame;
            }
        }
        ASSERT_TRUE(std::isfinite(bike->bikeSpeed) && std::isfinite(bike->EngineRPM)) << "frame " << frame;
        ASSERT_GT(position().y, -1) << "frame " << frame;
        ASSERT_LT(std::fabs(position().x - 50), 310) << "frame " << frame;
        ASSERT_LT(std::fabs(position().z - 150), 460) << "frame " << frame;
    }
}

TEST(RideTrace, SameInputGivesTheSameTraceRunAfterRun) {
    TempDir d;
    d.write("in.json", R"([{"frame": 0, "key": "W", "down": true}, {"frame": 150, "key": "2", "down": true},
                           {"frame": 190, "key": "F", "down": true}, {"frame": 215, "key": "F", "down": false},
                           {"frame": 240, "key": "D", "down": true}, {"frame": 300, "key": "2", "down": false},
                           {"frame": 330, "key": "D", "down": false}, {"frame": 360, "key": "S", "down": true}])");
    std::string args = "--scene GamePlay --frames 480 --input " + quote((d / "in.json").string());
    for (const char* w : {"position.x", "position.y", "position.z", "eulerAngles.x", "eulerAngles.y", "eulerAngles.z"})
        args += std::string(" --watch rigid_bike:Transform.") + w;
    args += " --watch rigid_bike:BikeController.bikeSpeed --watch rigid_bike:BikeController.crashed";
    const RunResult a = runGame(d, headless(d, args + " --trace " + quote((d / "a.csv").string())));
    ASSERT_EQ(a.status, 0) << a.err;
    const RunResult b = runGame(d, headless(d, args + " --trace " + quote((d / "b.csv").string())));
    ASSERT_EQ(b.status, 0) << b.err;
    const std::string ta = readFile(d / "a.csv");
    EXPECT_EQ(ta, readFile(d / "b.csv"));
    const auto rows = readCsv(d / "a.csv");
    ASSERT_EQ(rows.size(), 481u);
    EXPECT_GT(std::stof(rows[480][4]), 20);  // it went somewhere: z grew
}

}  // namespace
