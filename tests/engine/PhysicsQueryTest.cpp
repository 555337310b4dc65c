#include "PhysicsFixture.h"

#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include <memory>
#include <string>
#include <vector>

namespace engine::test {
namespace {

using PhysicsRaycast = PhysicsFixture;

TEST_F(PhysicsRaycast, HitsStaticAndDynamicCollidersAndSkipsTriggers) {
    SceneObject& ground = groundBox();
    SceneObject& gate = rt.createObject("Gate");
    gate.transform().setPosition({0, 5, 0});
    gate.addComponent<BoxCollider>().setTrigger(true);
    SceneObject& ball = rt.createObject("Ball");
    ball.transform().setPosition({3, 1, 0});
    ball.addComponent<SphereCollider>();
    RigidBody& ballBody = ball.addComponent<RigidBody>();
    ballBody.setKinematic(true);  // stays where it is put
    // A body of two parts: the ray must name the part it hit.
    SceneObject& cart = rt.createObject("Cart");
    cart.transform().setPosition({-3, 2, 0});
    cart.addComponent<BoxCollider>().setSize({1, 0.2f, 1});
    SceneObject& mast = rt.createObject("Mast", &cart);
    mast.transform().setLocalPosition({0, 1, 0});
    auto& mastBox = mast.addComponent<BoxCollider>();
    mastBox.setSize({0.2f, 1, 0.2f});
    cart.addComponent<RigidBody>().setKinematic(true);

    RaycastHit hit;
    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({0, 10, 0}, {0, -2, 0}, 50, hit));
    EXPECT_EQ(&hit.collider->object(), &ground) << "the trigger on the way is not hit";
    EXPECT_NEAR(hit.distance, 10, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
    EXPECT_EQ(hit.rigidBody, nullptr);

    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({3, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(&hit.collider->object(), &ball);
    EXPECT_EQ(hit.rigidBody, &ballBody);
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-4f);
    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({3, 10, 0}, {0, -1, 0}, 50, hit, &ballBody));
    EXPECT_EQ(&hit.collider->object(), &ground) << "the ignored body is looked through";

    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({-3, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(hit.collider, &mastBox);
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-4f);
    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({-3.4f, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(hit.collider, cart.getComponent<BoxCollider>());

    EXPECT_FALSE(rt.system<engine::PhysicsWorld>().raycast({0, 10, 0}, {0, 1, 0}, 50, hit)) << "nothing above";
    EXPECT_FALSE(rt.system<engine::PhysicsWorld>().raycast({0, 10, 0}, {0, -1, 0}, 9.9f, hit)) << "too short";
    EXPECT_FALSE(rt.system<engine::PhysicsWorld>().raycast({0, 10, 0}, {0, 0, 0}, 50, hit)) << "no direction";
}

TEST_F(PhysicsRaycast, SeesBodiesWhereTheLastStepLeftThem) {
    groundBox();
    SceneObject& crate = box("Crate", {0, 5, 0}, {1, 1, 1}, 1);
    steps(100);  // fallen and resting on the ground
    RaycastHit hit;
    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({0, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(&hit.collider->object(), &crate);
    EXPECT_NEAR(hit.point.y, 1, 0.01f);
}

TEST_F(PhysicsRaycast, CollidersFollowTheSceneGraph) {
    SceneObject& post = rt.createObject("Post");
    post.addComponent<BoxCollider>();
    RaycastHit hit;
    post.transform().setPosition({5, 0, 0});
    steps(1);
    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({5, 10, 0}, {0, -1, 0}, 50, hit))
        << "a static collider moved by game code";
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    post.transform().setLocalScale({1, 4, 1});
    steps(1);
    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({5, 10, 0}, {0, -1, 0}, 50, hit)) << "and scaled";
    EXPECT_NEAR(hit.point.y, 2, 1e-4f);

    SceneObject& cart = box("Cart", {-5, 0.5f, 0}, {1, 1, 1}, 10);
    RigidBody& body = *cart.getComponent<RigidBody>();
    body.setKinematic(true);
    post.transform().setParent(&cart, false);
    post.transform().setLocalPosition({0, 0, 2});
    post.transform().setLocalScale({1, 1, 1});
    steps(1);
    ASSERT_TRUE(rt.system<engine::PhysicsWorld>().raycast({-5, 10, 2}, {0, -1, 0}, 50, hit))
        << "reparented under a body";
    EXPECT_EQ(hit.rigidBody, &body);
    EXPECT_EQ(post.getComponent<Collider>()->attachedRigidBody(), &body);
    EXPECT_NEAR(body.centerOfMass().z, 1, 1e-5f) << "two equal boxes: the centre between them";
    post.transform().setParent(nullptr);
    steps(1);
    EXPECT_EQ(post.getComponent<Collider>()->attachedRigidBody(), nullptr);
    EXPECT_NEAR(body.centerOfMass().z, 0, 1e-5f);
}

// Still colliders are looked at only when a transform of theirs changes: one that stood still
// for many steps and is then moved through its parent must be found at its new place, and its
// still neighbour where it always was.
TEST_F(PhysicsRaycast, StillCollidersMovedThroughAParentAfterStandingStill) {
    SceneObject& rack = rt.createObject("Rack");
    SceneObject& crate = rt.createObject("Crate", &rack);
    crate.addComponent<BoxCollider>();
    SceneObject& neighbour = rt.createObject("Neighbour");
    neighbour.transform().setPosition({-5, 0, 0});
    neighbour.addComponent<BoxCollider>();
    steps(20);
    PhysicsWorld& world = rt.system<engine::PhysicsWorld>();
    RaycastHit hit;
    rack.transform().setPosition({5, 0, 0});
    steps(1);
    EXPECT_FALSE(world.raycast({0, 10, 0}, {0, -1, 0}, 50, hit)) << "gone from where it stood";
    ASSERT_TRUE(world.raycast({5, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(&hit.collider->object(), &crate);
    ASSERT_TRUE(world.raycast({-5, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(&hit.collider->object(), &neighbour);
    rack.transform().setLocalScale({1, 6, 1});
    steps(1);
    ASSERT_TRUE(world.raycast({5, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_NEAR(hit.point.y, 3, 1e-4f) << "scaled through its parent";
}

// The world keeps the answers of its last rays: asked again, a ray must see every change made
// since, with or without a step in between.
TEST_F(PhysicsRaycast, TheSameRayAskedAgainSeesWhatChanged) {
    PhysicsWorld& world = rt.system<engine::PhysicsWorld>();
    SceneObject& post = rt.createObject("Post");
    post.addComponent<BoxCollider>();
    RaycastHit hit;
    auto cast = [&] { return world.raycast({0, 10, 0}, {0, -1, 0}, 50, hit); };
    ASSERT_TRUE(cast());
    ASSERT_TRUE(cast()) << "asked twice";
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    post.transform().setPosition({0, 2, 0});
    steps(1);
    ASSERT_TRUE(cast());
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-4f) << "moved";
    SceneObject& lid = rt.createObject("Lid");
    lid.transform().setPosition({0, 5, 0});
    auto& lidBox = lid.addComponent<BoxCollider>();
    ASSERT_TRUE(cast());
    EXPECT_EQ(hit.collider, &lidBox) << "added without a step";
    lidBox.setEnabled(false);
    ASSERT_TRUE(cast());
    EXPECT_EQ(&hit.collider->object(), &post) << "removed without a step";
    RigidBody& body = post.addComponent<RigidBody>();
    body.setKinematic(true);
    ASSERT_TRUE(cast());
    EXPECT_EQ(hit.rigidBody, &body) << "given a body";
    post.transform().setPosition({20, 0, 0});
    steps(1);
    EXPECT_FALSE(cast()) << "a kinematic body moved away";
    post.transform().setPosition({0, 0, 0});
    steps(1);
    ASSERT_TRUE(cast());
    EXPECT_EQ(hit.rigidBody, &body) << "and back";
    RaycastHit ignoring;
    EXPECT_FALSE(world.raycast({0, 10, 0}, {0, -1, 0}, 50, ignoring, &body)) << "the same ray ignoring the body";
}

// Writes every trigger event it gets as "<receiver> <event> <other object>:<other tag>".
class TriggerLog : public Component {
    WHEELIE_COMPONENT(TriggerLog)
public:
    explicit TriggerLog(std::shared_ptr<std::vector<std::string>> out) : out_(std::move(out)) {}
    void onTriggerEnter(Collider& other) override { write("enter", other); }
    void onTriggerStay(Collider& other) override { write("stay", other); }
    void onTriggerExit(Collider& other) override { write("exit", other); }

private:
    void write(const char* event, Collider& other) {
        out_->push_back(object().name + " " + event + " " + other.object().name + ":" + other.tag());
    }
    std::shared_ptr<std::vector<std::string>> out_;  // outlives the runtime, which reports exits as it closes
};

class PhysicsTrigger : public PhysicsFixture {
protected:
    // A static trigger volume around the origin and a ball on a body tagged "Player".
    PhysicsTrigger() {
        zone.tag = "Finish";
        zone.transform().setPosition({0, 2, 0});
        zone.addComponent<BoxCollider>().setSize({4, 4, 4});
        zone.getComponent<BoxCollider>()->setTrigger(true);
        zone.addComponent<TriggerLog>(events);
        bike.tag = "Player";
        bike.transform().setPosition({-10, 2, 0});
        bike.addComponent<TriggerLog>(events);
        wheel.tag = "Player";
        wheel.transform().setLocalPosition({0, -0.5f, 0});
        wheel.addComponent<SphereCollider>().setRadius(0.3f);
        wheel.addComponent<TriggerLog>(events);
        RigidBodySettings s;
        s.useGravity = false;
        body = &bike.addComponent<RigidBody>(s);
        rt.frame(0.01f);  // the loggers start
        log.clear();
    }
    // Puts the bike at x and runs one step.
    void at(float x) {
        bike.transform().setPosition({x, 2, 0});
        steps(1);
    }
    // A still trigger bar on a post beside the bike, pointing past its wheel, after a few steps.
    SceneObject& barPastTheWheel() {
        SceneObject& post = rt.createObject("Post");
        post.transform().setPosition({-10, 2, 4});
        SceneObject& bar = rt.createObject("Bar", &post);
        bar.transform().setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
        bar.addComponent<BoxCollider>().setSize({1, 1, 9});
        bar.getComponent<BoxCollider>()->setTrigger(true);
        bar.addComponent<TriggerLog>(events);
        at(-10);
        steps(5);
        return bar;
    }

    std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
    std::vector<std::string>& log = *events;
    SceneObject& zone = rt.createObject("Zone");
    SceneObject& bike = rt.createObject("Bike");
    SceneObject& wheel = rt.createObject("Wheel", &bike);
    RigidBody* body = nullptr;
};

TEST_F(PhysicsTrigger, EnterThenStayEveryStepThenExit) {
    at(-5);
    EXPECT_TRUE(log.empty());
    at(0);
    EXPECT_EQ(log, (std::vector<std::string>{"Zone enter Wheel:Player", "Wheel enter Zone:Finish",
                                             "Bike enter Zone:Finish"}));
    log.clear();
    at(1);
    at(-1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"Zone stay Wheel:Player", "Wheel stay Zone:Finish", "Bike stay Zone:Finish",
                                        "Zone stay Wheel:Player", "Wheel stay Zone:Finish", "Bike stay Zone:Finish"}));
    log.clear();
    at(5);
    EXPECT_EQ(log,
              (std::vector<std::string>{"Zone exit Wheel:Player", "Wheel exit Zone:Finish", "Bike exit Zone:Finish"}));
    log.clear();
    at(6);
    EXPECT_TRUE(log.empty());
}

TEST_F(PhysicsTrigger, NamesThePartOfABodyThatEntered) {
    // The bike gets a second part that stays outside; only the part inside is reported.
    SceneObject& seat = rt.createObject("Seat", &bike);
    seat.transform().setLocalPosition({0, 0, -3});
    seat.addComponent<BoxCollider>().setSize({0.5f, 0.5f, 0.5f});
    SceneObject& lamp = rt.createObject("Lamp", &bike);
    lamp.transform().setLocalPosition({0, 0, 3});
    lamp.addComponent<SphereCollider>().setRadius(0.2f);
    rt.frame(0.01f);
    log.clear();
    bike.transform().setPosition({0, 2, 10});  // every part out
    steps(1);
    bike.transform().setPosition({0, 2, -1.5f});  // lamp at z = 1.5: in; wheel at -1.5: in; seat out
    steps(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"Zone enter Wheel:Player", "Wheel enter Zone:Finish", "Bike enter Zone:Finish",
                                        "Zone enter Lamp:Untagged", "Bike enter Zone:Finish"}));
}

TEST_F(PhysicsTrigger, ExitWhenTheOtherSideIsDestroyedOrDisabled) {
    at(0);
    log.clear();
    rt.destroy(wheel);
    rt.frame(0.01f);  // destroyed at the end of this frame
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Zone exit Wheel:Player");
    int exits = 0;
    for (const std::string& line : log) exits += line.find(" exit ") != std::string::npos;
    EXPECT_EQ(exits, 1) << "only the side that stays hears it";
    log.clear();
    steps(3);
    EXPECT_TRUE(log.empty());

    // Disabling the trigger itself ends the overlap at once for the bike.
    SceneObject& ball = rt.createObject("Ball", &bike);
    ball.tag = "Player";
    ball.addComponent<SphereCollider>();
    steps(2);
    log.clear();
    zone.getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"Bike exit Zone:Finish"}));
}

TEST_F(PhysicsTrigger, TriggersOnBodiesAndOverlappingTriggers) {
    // A trigger carried by the body meets a static trigger and a static wall; static against
    // static stays silent.
    wheel.getComponent<SphereCollider>()->setTrigger(true);
    SceneObject& wall = rt.createObject("Wall");
    wall.transform().setPosition({20, 2, 0});
    wall.addComponent<BoxCollider>();
    wall.addComponent<TriggerLog>(events);
    rt.frame(0.01f);
    log.clear();
    at(0);
    EXPECT_EQ(log, (std::vector<std::string>{"Zone enter Wheel:Player", "Wheel enter Zone:Finish",
                                             "Bike enter Zone:Finish"}));
    log.clear();
    at(20);
    EXPECT_EQ(log, (std::vector<std::string>{"Zone exit Wheel:Player", "Wheel exit Zone:Finish",
                                             "Bike exit Zone:Finish", "Wheel enter Wall:Untagged",
                                             "Bike enter Wall:Untagged", "Wall enter Wheel:Player"}));
    // Nothing solid touches: the trigger does not push.
    EXPECT_EQ(body->velocity(), Vec3(0));
}

// Still triggers are found by what moves asking the broadphase: a crowd of them far away says
// nothing, one moved (through its parent) onto a body standing still is entered, and it is left
// when moved away again.
TEST_F(PhysicsTrigger, StillTriggersMovedOntoABodyStandingStill) {
    for (int i = 0; i < 200; ++i) {
        SceneObject& far = rt.createObject("Far");
        far.transform().setPosition({100.0f + 2.0f * static_cast<float>(i % 20), 2, 2.0f * static_cast<float>(i / 20)});
        far.addComponent<BoxCollider>().setTrigger(true);
        far.addComponent<TriggerLog>(events);
    }
    SceneObject& gate = rt.createObject("Gate");
    SceneObject& arch = rt.createObject("Arch", &gate);
    arch.transform().setLocalPosition({0, 2, 30});
    arch.addComponent<BoxCollider>().setSize({2, 2, 2});
    arch.getComponent<BoxCollider>()->setTrigger(true);
    arch.addComponent<TriggerLog>(events);
    at(-20);
    steps(10);
    for (const std::string& e : log) EXPECT_EQ(e.rfind("Far", 0), std::string::npos) << e;
    log.clear();
    gate.transform().setPosition({-20, 0, -30});
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Arch enter Wheel:Player", "Wheel enter Arch:Untagged",
                                             "Bike enter Arch:Untagged"}));
    log.clear();
    gate.transform().setPosition({0, 0, 0});
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Arch exit Wheel:Player", "Wheel exit Arch:Untagged",
                                             "Bike exit Arch:Untagged"}));
    log.clear();

    // Carried by the bike, the arch meets a still trigger made after it: one pair, the arch (the
    // earlier) as its trigger, found though the still one is outside the Bullet world.
    arch.transform().setParent(&bike, false);
    arch.transform().setLocalPosition({0, 0, 0});
    SceneObject& late = rt.createObject("Late", nullptr);
    late.transform().setPosition({-20, 2, 0});
    late.addComponent<BoxCollider>().setTrigger(true);
    late.addComponent<TriggerLog>(events);
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Arch enter Late:Untagged", "Bike enter Late:Untagged",
                                             "Late enter Arch:Untagged", "Late enter Wheel:Player",
                                             "Wheel enter Late:Untagged", "Bike enter Late:Untagged"}));
}

// A still trigger that only turns about itself takes the turn although the world leaves it out
// of the step's work until something comes near: a bar swung over the resting wheel and away.
TEST_F(PhysicsTrigger, StillTriggersTurnedOverABodyStandingStill) {
    SceneObject& bar = barPastTheWheel();
    EXPECT_TRUE(log.empty()) << "the bar points past the wheel";
    for (int turn = 1; turn <= 4; ++turn) {
        bar.transform().setLocalRotation(glm::angleAxis(glm::radians(90.0f * static_cast<float>(turn)), Vec3(0, 1, 0)) *
                                         glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
        steps(1);
    }
    EXPECT_EQ(log,
              (std::vector<std::string>{"Bar enter Wheel:Player", "Wheel enter Bar:Untagged", "Bike enter Bar:Untagged",
                                        "Bar exit Wheel:Player", "Wheel exit Bar:Untagged", "Bike exit Bar:Untagged",
                                        "Bar enter Wheel:Player", "Wheel enter Bar:Untagged", "Bike enter Bar:Untagged",
                                        "Bar exit Wheel:Player", "Wheel exit Bar:Untagged", "Bike exit Bar:Untagged"}));
}

// The bar turned over the wheel while the world was not looking at its turns, then given a
// second collider before the step: the world looks at the turns again and keeps the one not taken.
TEST_F(PhysicsTrigger, StillTriggerTurnedThenGivenASecondColliderKeepsTheTurn) {
    SceneObject& bar = barPastTheWheel();
    ASSERT_TRUE(log.empty()) << "the bar points past the wheel";
    bar.transform().setLocalRotation(glm::angleAxis(glm::radians(180.0f), Vec3(0, 1, 0)));
    auto& knob = bar.addComponent<SphereCollider>();
    knob.setRadius(0.1f);
    knob.setTrigger(true);
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Bar enter Wheel:Player", "Wheel enter Bar:Untagged",
                                             "Bike enter Bar:Untagged"}));
}

}  // namespace
}  // namespace engine::test
