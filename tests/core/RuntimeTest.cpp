/*
 * Drives a Runtime frame by frame and checks what its components, systems, routines and scene
 * files do. A Recorder writes each hook as "name:hook" through a static sink into the fixture's
 * log, so many tests build objects, run frame() with a chosen time and compare the log's order or
 * counts. Scene tests first write JSON into a scratch folder that serves as the runtime's asset
 * folder. The last tests do without the fixture: seeded runs compare the kept component lists with
 * a plain walk, and two runtimes are set side by side. The sink must point at a live vector or be
 * null whenever hooks can fire, teardown included.
 */
#include "engine/core/Runtime.h"
#include "engine/core/SceneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace engine;

namespace {

// Records every hook it gets, tagged with its name.
class Recorder : public Component {
    WHEELIE_COMPONENT(Recorder)
public:
    std::string label = "r";
    int value = 0;
    Ref<SceneObject> other;
    int calls = 0;
    int lastArg = 0;

    // Shared by all Recorders, and by OnlyUpdate and OnlyLate below, so hooks of different
    // components fall into one ordered list. While it is null, hooks go unrecorded.
    static inline std::vector<std::string>* sink = nullptr;
    void note(const std::string& what) {
        if (sink) sink->push_back(object().name + ":" + what);
    }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onUpdate() override { note("update"); }
    void onPhysicsStep() override { note("step"); }
    void onLateUpdate() override { note("late"); }
    void onGui() override { note("gui"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void Ping() { ++calls; }
    void PingWith(int v) { lastArg = v; }
    // Each note marks a point where the routine runs on: the first inside the call that starts it,
    // then in the next frame, then after half a second, then at the end of that frame.
    Routine Counting() {
        note("routine-begin");
        co_await nextFrame();
        note("routine-next");
        co_await seconds(0.5);
        note("routine-seconds");
        co_await endOfFrame();
        note("routine-end");
    }
    // An empty text means valid. Anything else makes the scene loader refuse the file with this
    // text in its error, as the case with a value of -1 expects.
    std::string validate() const override { return value < 0 ? "value must not be negative" : ""; }

    static void reflect(TypeBuilder<Recorder>& t) {
        // Scene files, template overrides and calls by name use the names given here. A member
        // left out, such as `calls`, is no field to a scene file, and naming it there would be
        // refused like the "valu" case below.
        t.field("value", &Recorder::value).field("label", &Recorder::label).field("other", &Recorder::other);
        t.method("Ping", &Recorder::Ping)
            .method("PingWith", &Recorder::PingWith)
            .method("Counting", &Recorder::Counting);
    }
};

struct RuntimeFixture : ::testing::Test {
    // The process id keeps test processes that run side by side from sharing this folder and
    // deleting each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("wheelie_rt_" + std::to_string(::getpid()));
    std::unique_ptr<Runtime> rt;
    std::vector<std::string> log;

    void SetUp() override {
        // write() opens files inside these folders, and an ofstream creates no folders of its own.
        std::filesystem::create_directories(dir / "Scenes");
        std::filesystem::create_directories(dir / "Prefabs");
        RuntimeSettings s;
        s.assetDir = dir;
        rt = std::make_unique<Runtime>(s);
        // Scene files name component types by text, so Recorder has to be registered before a
        // load; an unregistered name is refused as an unknown component type.
        rt->registry().add<Recorder>();
        Recorder::sink = &log;
    }
    void TearDown() override {
        // The runtime goes first, while `log` and the sink are still valid, because destroying it
        // fires disable and destroy hooks. Clearing the sink afterwards keeps later tests from
        // writing into this fixture's dead log.
        rt.reset();
        Recorder::sink = nullptr;
        std::filesystem::remove_all(dir);
    }
    // Adding the component fires create and enable at once, so tests interested in later hooks
    // clear the log after calling this. A null parent makes a root object.
    Recorder& make(const std::string& name, SceneObject* parent = nullptr) {
        return rt->createObject(name, parent).addComponent<Recorder>();
    }
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    size_t count(const std::string& entry) const {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }
};

}  // namespace

TEST_F(RuntimeFixture, HooksRunInFrameOrder) {
    make("a");
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable"}));
    log.clear();
    // One frame of 0.02 s holds exactly one physics step, so each hook appears once. Start waits
    // for this first frame and comes before the step.
    rt->frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:start", "a:step", "a:update", "a:late", "a:gui"}));
}

TEST_F(RuntimeFixture, PhysicsStepsFollowScaledTimeInWholeSteps) {
    make("a");
    for (int i = 0; i < 60; ++i) rt->frame(1.0f / 60);
    // A frame of 16.7 ms is shorter than a step, so the time left over must carry into the next
    // frame, or no step would run at all. Fifty steps in sixty frames also means that at least ten
    // frames have none.
    EXPECT_EQ(count("a:step"), 50);  // one second = 50 steps of 0.02 s
    EXPECT_EQ(count("a:update"), 60);
    // A time scale of 0 stops the physics steps, but the updates go on once a frame.
    rt->time().timeScale = 0;
    log.clear();
    for (int i = 0; i < 10; ++i) rt->frame(1.0f / 60);
    EXPECT_EQ(count("a:step"), 0);
    EXPECT_EQ(count("a:update"), 10);
    // A long frame is capped before scaling.
    rt->time().timeScale = 1;
    log.clear();
    rt->frame(5.0f);
    EXPECT_NEAR(rt->time().frameDeltaTime, Time::kMaxDeltaTime, 1e-6);
    // Sixteen steps cover 0.32 s, where the uncapped 5 s would have asked for 250.
    EXPECT_EQ(count("a:step"), 16);
}

TEST_F(RuntimeFixture, ComponentCreatedDuringAFrameStartsNextFrame) {
    Recorder& a = make("a");
    rt->frame(0.02f);
    log.clear();
    Recorder& b = make("b");
    // Creation and enabling do not start a component: that is left to the next frame(), even
    // though the runtime has already been running.
    EXPECT_FALSE(b.started());
    rt->frame(0.02f);
    EXPECT_EQ(log.front(), "b:create");
    // A missing "b:start" fails here as well: find() would return end(), which is not before
    // anything in the log.
    EXPECT_TRUE(std::find(log.begin(), log.end(), "b:start") < std::find(log.begin(), log.end(), "b:step"));
    (void)a;
}

TEST_F(RuntimeFixture, ActivationAndDisabledComponents) {
    Recorder& p = make("p");
    Recorder& c = make("c", &p.object());
    rt->frame(0.02f);
    log.clear();
    // Deactivating the parent reaches the child's component too, parent first, and neither gets a
    // hook in the frame that follows.
    p.object().setActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"p:disable", "c:disable"}));
    EXPECT_EQ(rt->find("c"), nullptr);            // lookup by name finds active objects only
    EXPECT_EQ(rt->findPath("p/c"), &c.object());  // child paths find inactive ones too
    log.clear();
    rt->frame(0.02f);
    EXPECT_TRUE(log.empty());
    p.object().setActive(true);
    // The enabled flag belongs to one component: with the whole tree active again, only c falls
    // silent. Its disable hook is cleared from the log below, so just the frame's own hooks are
    // counted.
    c.setEnabled(false);
    log.clear();
    rt->frame(0.02f);
    EXPECT_EQ(count("c:update"), 0);
    EXPECT_EQ(count("p:update"), 1);
}

TEST_F(RuntimeFixture, DestroyIsDeferredAndRefsReadEmpty) {
    Recorder& a = make("a");
    Recorder& b = make("b");
    a.other = &b.object();
    Ref<Recorder> bRef(&b);
    rt->frame(0.02f);
    rt->destroy(b.object());
    EXPECT_TRUE(bRef);  // still there until the end of the frame
    rt->frame(0.02f);
    EXPECT_FALSE(bRef);
    // `bRef` names the component and `a.other` its object. Both read empty though nobody reset
    // them, so code holding a Ref can test it where a raw pointer would dangle.
    EXPECT_FALSE(a.other);
    EXPECT_EQ(count("b:destroy"), 1);
}

// The lists by type are kept between frames and trimmed when components go: they must read as
// one made afresh, in order, through destroys, the compaction after them and new components.
TEST_F(RuntimeFixture, ComponentsOfTypeFollowDestroysAndAdds) {
    std::vector<Recorder*> all;
    for (const char* n : {"a", "b", "c", "d"}) all.push_back(&make(n));
    rt->frame(0.02f);
    // Reads the list in both forms, the returned vector and the visiting call, and expects the
    // same components in the same order from each.
    auto names = [&] {
        std::string out;
        for (Recorder* r : rt->componentsOfType<Recorder>()) out += r->object().name;
        std::string each;
        rt->forEachComponentOfType<Recorder>([&](Recorder& r) { each += r.object().name; });
        EXPECT_EQ(out, each);
        return out;
    };
    EXPECT_EQ(names(), "abcd");
    rt->destroy(all[1]->object());
    rt->frame(0.02f);
    EXPECT_EQ(names(), "acd");
    // Two go in the same frame, the first and the last of the list, so one trim has to drop
    // several entries and still keep c.
    rt->destroy(all[0]->object());
    rt->destroy(all[3]->object());
    rt->frame(0.02f);
    EXPECT_EQ(names(), "c");
    // A new component is listed at once, before any frame has started it, and goes behind the
    // older ones.
    make("e");
    EXPECT_EQ(names(), "ce");
    rt->frame(0.02f);
    EXPECT_EQ(names(), "ce");
}

// The per-pass hook lists are kept across destroys and adds (and the compactions after them):
// each frame's updates reach exactly the live ones, in creation order.
TEST_F(RuntimeFixture, UpdatesFollowDestroysAndAddsInCreationOrder) {
    std::vector<Recorder*> all;
    for (const char* n : {"a", "b", "c", "d"}) all.push_back(&make(n));
    // Returns the names that updated in one fresh frame. The suffix ":update" has seven
    // characters, so "a:update" gives "a", while entries such as "a:late" are passed over.
    auto updated = [&] {
        log.clear();
        rt->frame(0.02f);
        std::string out;
        for (const std::string& e : log)
            if (e.size() > 7 && e.substr(e.size() - 7) == ":update") out += e.substr(0, e.size() - 7);
        return out;
    };
    EXPECT_EQ(updated(), "abcd");
    rt->destroy(all[1]->object());  // goes at the frame's end
    EXPECT_EQ(updated(), "abcd");
    EXPECT_EQ(updated(), "acd");
    make("e");  // starts next frame, then updates
    // Like b above, a still updates in the frame that removes it, so the result has a in front and
    // the new e at the end.
    rt->destroy(all[0]->object());
    EXPECT_EQ(updated(), "acde");
    // With c, d and e alive, f joins at the end and g, disabled from the start, does not show.
    // Then d gets its last update, giving "cdef", and the frame after gives "cef".
    make("f");
    make("g").setEnabled(false);
    rt->destroy(all[3]->object());
    EXPECT_EQ(updated(), "cdef");
    EXPECT_EQ(updated(), "cef");
    // all[2] is c. Disabling takes effect before the next frame's updates, unlike a destroy, which
    // leaves one more: hence "efh" straight away.
    all[2]->setEnabled(false);
    make("h");
    EXPECT_EQ(updated(), "efh");
}

TEST_F(RuntimeFixture, DestroyAfterADelayFollowsScaledTime) {
    Recorder& a = make("a");
    Ref<SceneObject> ref(&a.object());
    rt->destroy(a.object(), 0.1f);
    // Four frames make 0.08 s, short of the 0.1 s asked for. The ten frames at time scale 0 add
    // nothing, and one more at normal scale reaches 0.1 s, so the object goes at that frame's end.
    for (int i = 0; i < 4; ++i) rt->frame(0.02f);
    EXPECT_TRUE(ref);
    rt->time().timeScale = 0;
    for (int i = 0; i < 10; ++i) rt->frame(0.02f);
    EXPECT_TRUE(ref);
    rt->time().timeScale = 1;
    rt->frame(0.02f);
    EXPECT_FALSE(ref);
}

TEST_F(RuntimeFixture, DelayedCallsAndRoutines) {
    Recorder& a = make("a");
    // The delays run in game time: PingWith at 0.05 s falls due in the third frame, at 0.06 s, and
    // Ping at 0.1 s in the fifth.
    rt->invoke(a, "Ping", 0.1f);
    rt->invoke(a, "PingWith", 0.05f, 7);
    rt->call(a, "Counting");  // a method returning a routine starts it
    EXPECT_EQ(log.back(), "a:routine-begin");
    rt->frame(0.02f);
    EXPECT_EQ(count("a:routine-next"), 1);
    for (int i = 0; i < 4; ++i) rt->frame(0.02f);  // t = 0.1
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.lastArg, 7);
    EXPECT_EQ(count("a:routine-seconds"), 0);
    // The routine's wait of 0.5 s began in the first frame. So far 0.1 s has passed; these 25
    // frames bring the total to 0.6 s, leaving room for rounding in the summed frame times.
    for (int i = 0; i < 25; ++i) rt->frame(0.02f);
    EXPECT_EQ(count("a:routine-seconds"), 1);
    EXPECT_EQ(count("a:routine-end"), 1);
    // An unknown method name does not throw: the call returns false and leaves a line in the
    // runtime's log.
    EXPECT_FALSE(rt->call(a, "NoSuchMethod"));
    EXPECT_TRUE(rt->log().contains("call: Recorder has no method NoSuchMethod"));
}

TEST_F(RuntimeFixture, RoutinesEndWithTheirComponent) {
    Recorder& a = make("a");
    rt->call(a, "Counting");
    rt->destroy(a.object());
    rt->frame(0.02f);
    // Forty frames make 0.8 s, well past the routine's wait of 0.5 s, so it would have resumed by
    // now if it had outlived its component.
    for (int i = 0; i < 40; ++i) rt->frame(0.02f);
    EXPECT_EQ(count("a:routine-seconds"), 0);
}

TEST_F(RuntimeFixture, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    Recorder& root = make("bike");
    Recorder& wheel = make("wheel", &root.object());
    root.value = 42;
    // One reference points inside the tree being copied and one outside it. The first must lead to
    // the copy's own wheel, or the copy would act on the original's; the second must keep its
    // target.
    root.other = &wheel.object();
    SceneObject& outside = rt->createObject("outside");
    wheel.other = &outside;
    SceneObject& copy = rt->instantiate(root.object());
    EXPECT_EQ(copy.name, "bike(Clone)");
    auto* r = copy.getComponent<Recorder>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, 42);
    ASSERT_TRUE(r->other);
    EXPECT_EQ(r->other.get(), copy.transform().child(0));  // points into the copy
    EXPECT_EQ(copy.transform().child(0)->getComponent<Recorder>()->other.get(), &outside);
}

TEST_F(RuntimeFixture, SceneFilesBuildObjectsAndRefuseBadData) {
    // The field "other" names "b/c", an object that comes later in the file and is inactive. So
    // the path can only be resolved once the objects exist, and has to find inactive ones as well.
    write("Scenes/One.scene.json", R"({"objects": [
        {"name": "a", "tag": "Player", "position": [1, 2, 3],
         "components": [{"type": "Recorder", "fields": {"value": 5, "other": "b/c"}}]},
        {"name": "b", "children": [{"name": "c", "active": false}]}]})");
    rt->loadSceneNow("One");
    EXPECT_EQ(rt->sceneName(), "One");
    SceneObject* a = rt->findWithTag("Player");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getComponent<Recorder>()->value, 5);
    EXPECT_EQ(a->getComponent<Recorder>()->other.get(), rt->findPath("b/c"));

    // Each message is a fragment the error must contain. Where it holds a path, that leads to the
    // bad value: a position with two numbers is reported at /objects/0/position.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"objects": [{"name": "x", "components": [{"type": "Nope"}]}]})",
         "/objects/0/components/0/type: unknown component type \"Nope\""},
        {R"({"objects": [{"name": "x", "components": [{"type": "Recorder", "fields": {"valu": 1}}]}]})",
         "component Recorder has no field \"valu\""},
        {R"({"objects": [{"name": "x", "components": [{"type": "Recorder", "fields": {"value": "five"}}]}]})",
         "/objects/0/components/0/fields/value: expected a whole number"},
        {R"({"objects": [{"name": "x", "components": [{"type": "Recorder", "fields": {"value": -1}}]}]})",
         "value must not be negative"},
        {R"({"objects": [{"name": "x", "components": [{"type": "Recorder", "fields": {"other": "y/z"}}]}]})",
         "/fields/other: expected the path of an object in this file"},
        {R"({"objects": [{"name": "x", "position": [1, 2]}]})", "/objects/0/position: expected [x, y, z]"},
        {R"({"objects": {}})", "/objects: expected an array of objects"},
        {R"({"objects": [)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        // Opening the file for writing empties it, so each case replaces the one before under the
        // same name.
        write("Scenes/Bad.scene.json", c.json);
        try {
            rt->loadSceneNow("Bad");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const SceneError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("Bad.scene.json"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        }
        // A refused file must leave the running scene whole, so a load may not tear down the old
        // objects before the new data has been accepted. Checking after each case also shows that
        // failures do not add up.
        EXPECT_EQ(rt->sceneName(), "One");  // the scene it had stays
        EXPECT_NE(rt->findWithTag("Player"), nullptr);
    }
}

TEST_F(RuntimeFixture, BlockingLoadAtEndOfFrameKeepsSurvivors) {
    write("Scenes/A.scene.json", R"({"objects": [{"name": "a"}, {"name": "keeper", "keepAcrossScenes": true}]})");
    write("Scenes/B.scene.json", R"({"objects": [{"name": "b"}]})");
    rt->loadSceneNow("A");
    // Unlike loadSceneNow(), this only asks for the change, which happens at the end of the next
    // frame. Code that is in the middle of a frame can therefore go on using the current scene's
    // objects.
    rt->loadScene("B");
    EXPECT_NE(rt->find("a"), nullptr);  // not before the end of the frame
    rt->frame(0.02f);
    EXPECT_EQ(rt->find("a"), nullptr);
    EXPECT_NE(rt->find("b"), nullptr);
    EXPECT_NE(rt->find("keeper"), nullptr);
    // A scene that cannot be loaded this way does not throw out of frame(); the current scene
    // simply stays.
    rt->loadScene("Missing");
    rt->frame(0.02f);
    EXPECT_EQ(rt->sceneName(), "B");
    EXPECT_NE(rt->find("b"), nullptr);
}

TEST_F(RuntimeFixture, AsyncLoadAdvancesOverFrames) {
    write("Scenes/A.scene.json", R"({"objects": [{"name": "a"}]})");
    write("Scenes/B.scene.json", R"({"objects": [{"name": "b"}]})");
    rt->loadSceneNow("A");
    auto op = rt->loadSceneAsync("B");
    std::vector<float> progress;
    // The limit of ten frames keeps a load that never finishes from hanging the test; the
    // assertion on isDone then fails instead.
    for (int i = 0; i < 10 && !op->isDone; ++i) {
        rt->frame(0.02f);
        progress.push_back(op->progress);
        if (!op->isDone) {
            EXPECT_NE(rt->find("a"), nullptr);  // the current scene keeps running
        }
    }
    ASSERT_TRUE(op->isDone);
    // At least three frames must pass, so a load done in one go would fail here. Progress may
    // stand still between frames but may not fall, and it ends at exactly 1.
    EXPECT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_NE(rt->find("b"), nullptr);
    EXPECT_EQ(rt->find("a"), nullptr);
}

TEST_F(RuntimeFixture, TemplatesAreHiddenOriginals) {
    write("Prefabs/Mark.prefab.json",
          R"({"objects": [{"name": "Mark", "components": [{"type": "Recorder", "fields": {"value": 3}}]}]})");
    // The template is used in two ways. As a field value it refers to the hidden original; as an
    // entry among the objects it places a copy, whose `set` block changes fields by object path,
    // with "" for the template's own root.
    write("Scenes/S.scene.json", R"({"objects": [
        {"name": "spawner", "components": [{"type": "Recorder", "fields": {"other": {"template": "Mark"}}}]},
        {"template": "Mark", "name": "placed", "set": {"": {"Recorder": {"value": 9}}}}]})");
    rt->loadSceneNow("S");
    SceneObject* spawner = rt->find("spawner");
    ASSERT_NE(spawner, nullptr);
    SceneObject* original = spawner->getComponent<Recorder>()->other.get();
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(rt->find("Mark"), nullptr);  // the original is not part of the scene
    EXPECT_EQ(rt->find("placed")->getComponent<Recorder>()->value, 9);
    // The copy has the prefab's value of 3, so the 9 set on the placed object did not reach the
    // original. Unlike the original, the copy is part of the scene and can be found by name.
    SceneObject& copy = rt->instantiate(*original, Vec3(1, 0, 0), identityQuat());
    EXPECT_EQ(copy.name, "Mark(Clone)");
    EXPECT_EQ(copy.getComponent<Recorder>()->value, 3);
    EXPECT_EQ(rt->find("Mark(Clone)"), &copy);
}

namespace {

// Notes every frame point it is called at, into the components' log.
class PointLog : public System {
public:
    // The log is held by reference and teardown() writes to it, so it has to outlive the runtime
    // that owns this system.
    PointLog(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void beforePhysics(Runtime&) override { note("beforePhysics"); }
    void fixedStep(Runtime&, float dt) override {
        // Whole milliseconds keep the expected text short: a step of 0.02 s reads "20ms".
        note("fixedStep " + std::to_string(static_cast<int>(dt * 1000)) + "ms");
    }
    void afterUpdates(Runtime&) override { note("afterUpdates"); }
    void afterDelayedCalls(Runtime&) override { note("afterDelayedCalls"); }
    void animate(Runtime&) override { note("animate"); }
    void beforeGui(Runtime&) override { note("beforeGui"); }
    void endOfFrame(Runtime&) override { note("endOfFrame"); }
    void sceneReplaced(Runtime&) override { note("sceneReplaced"); }
    void teardown(Runtime&) override { note("teardown"); }

private:
    void note(const std::string& what) { log_.push_back(name_ + ":" + what); }
    std::vector<std::string>& log_;
    std::string name_;
};

// Never added to a runtime, so that looking it up shows both answers to a missing system:
// findSystem() gives null and system() throws.
class Unused : public System {};

TEST_F(RuntimeFixture, SystemsTakePartAtTheirFramePointsInFrameOrderInTheOrderAdded) {
    PointLog& a = rt->addSystem<PointLog>(log, "a");
    rt->addSystem<PointLog>(log, "b");
    make("o");
    log.clear();
    rt->frame(0.02f);  // one fixed step
    // At each point both systems are called, a before b, ahead of whatever comes next. Within the
    // physics step the components' hook comes before the systems' fixedStep, so a system sees what
    // the components did in that step.
    const std::vector<std::string> expected = {
        "a:beforePhysics",     "b:beforePhysics", "o:start",        "o:step",         "a:fixedStep 20ms",
        "b:fixedStep 20ms",    "o:update",        "a:afterUpdates", "b:afterUpdates", "a:afterDelayedCalls",
        "b:afterDelayedCalls", "a:animate",       "b:animate",      "o:late",         "a:beforeGui",
        "b:beforeGui",         "o:gui",           "a:endOfFrame",   "b:endOfFrame",
    };
    EXPECT_EQ(log, expected);

    write("Scenes/Empty.scene.json", R"({"objects": []})");
    log.clear();
    rt->loadSceneNow("Empty");
    EXPECT_EQ(log, (std::vector<std::string>{"o:disable", "o:destroy", "a:sceneReplaced", "b:sceneReplaced"}))
        << "the old scene is gone before the systems hear of the new one";

    EXPECT_EQ(&rt->system<PointLog>(), &a) << "the first of a type is found";
    EXPECT_EQ(rt->findSystem<Unused>(), nullptr);
    EXPECT_THROW(rt->system<Unused>(), std::logic_error);

    make("p");
    rt->frame(0.0f);
    log.clear();
    // Done here, not left to TearDown, so that the hooks of the teardown can be read from the log.
    // TearDown then resets an empty pointer, which does nothing.
    rt.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"p:disable", "p:destroy", "a:teardown", "b:teardown"}))
        << "objects go before the systems";
}

}  // namespace

namespace {

// Components that override one hook each, so the pass lists differ from the list of all.
class OnlyUpdate : public Component {
    WHEELIE_COMPONENT(OnlyUpdate)
public:
    void onUpdate() override {
        // Writing to Recorder's sink puts these updates in order among the other hooks, and ":u"
        // tells them from a Recorder's ":update". The test with two runtimes sets no sink, so
        // there the hook leaves no trace.
        if (Recorder::sink) Recorder::sink->push_back(object().name + ":u");
    }
};
class OnlyLate : public Component {
    WHEELIE_COMPONENT(OnlyLate)
public:
    void onLateUpdate() override {
        if (Recorder::sink) Recorder::sink->push_back(object().name + ":l");
    }
};

// A seeded run of adds, destroys, disables and deactivations; returns every hook and every
// list by type it saw. With `check`, compares what the index keeps with a plain walk as it goes.
std::vector<std::string> churn(bool plain, bool check) {
    std::vector<std::string> seen;
    Runtime rt{RuntimeSettings{}};
    rt.registry().add<Recorder>();
    // With `plain` the index answers from a walk over the components in place of its kept lists,
    // which gives the result the other run is measured against.
    rt.componentIndex().setPlain(plain);
    Recorder::sink = &seen;
    // The fixed seed gives both runs the same numbers. Some draws happen only when an object is
    // still alive, so if the two worlds ever differ, the later operations drift apart as well and
    // the difference shows.
    std::mt19937 rng(20);
    std::vector<Ref<SceneObject>> objects;
    // The list only grows, so a Ref picked from it may be to an object long destroyed and then
    // gives null. That is why each case tests `o` before using it.
    auto pick = [&]() -> SceneObject* { return objects.empty() ? nullptr : objects[rng() % objects.size()].get(); };
    for (int frame = 0; frame < 300; ++frame) {
        for (int op = 0; op < 6; ++op) {
            SceneObject* o = pick();
            // Adding takes two of the seven draws and destroying an object one, which lets the
            // world grow over the run. A draw of 6 changes nothing.
            switch (rng() % 7) {
            case 0:
            case 1: {
                std::string name = "o";
                name += std::to_string(objects.size());
                // About one object in three is given the picked one as its parent, so destroying
                // or deactivating that parent later reaches a whole subtree.
                SceneObject& n = rt.createObject(std::move(name), rng() % 3 ? nullptr : o);
                const auto kind = rng() % 3;
                if (kind == 0) n.addComponent<Recorder>();
                if (kind == 1) n.addComponent<OnlyUpdate>();
                // Kind 2 has only this component, and the others get it half the time as a second
                // one. So objects carry one or two components, and the lists by type overlap
                // without being equal.
                if (kind == 2 || rng() % 2) n.addComponent<OnlyLate>();
                objects.emplace_back(&n);
                break;
            }
            case 2:
                if (o) rt.destroy(*o);
                break;
            case 3:
                // This takes the front component while the next case switches the back one, so an
                // object with two can lose one and keep the other in use.
                if (o && !o->components().empty()) rt.destroy(*o->components().front());
                break;
            case 4:
                if (o && !o->components().empty()) o->components().back()->setEnabled(rng() % 2);
                break;
            case 5:
                if (o) o->setActive(rng() % 2);
                break;
            default: break;
            }
            // An empty text means the kept lists agree with a walk. Checking after each operation
            // covers the states where destroys are still pending, which a check at the frame's end
            // alone would miss.
            if (check) {
                EXPECT_EQ(rt.componentIndex().checkKept(), "") << "frame " << frame << ", op " << op;
            }
        }
        // Taken before the frame runs, while this round's destroys are pending. One type is read
        // through the returned list and the other through the visiting call, so both forms are
        // compared between the runs.
        std::string types = "types:";
        for (OnlyUpdate* u : rt.componentsOfType<OnlyUpdate>()) types.append(u->object().name).append(",");
        rt.forEachComponentOfType<OnlyLate>([&](OnlyLate& l) { types.append(l.object().name).append(";"); });
        seen.push_back(types);
        rt.frame(0.02f);
        if (check) {
            EXPECT_EQ(rt.componentIndex().checkKept(), "") << "after frame " << frame;
        }
    }
    // `rt` is destroyed as the function returns, and its teardown hooks must not write to `seen`
    // while that is being handed back.
    Recorder::sink = nullptr;
    return seen;
}

}  // namespace

// What the runtime keeps to walk its components (the pass lists, the lists by type) gives what a
// walk over every component gives, through adds, destroys, disables and compactions.
TEST(ComponentIndex, KeptListsGiveWhatAPlainWalkGivesThroughChurn) {
    const std::vector<std::string> kept = churn(false, true);
    const std::vector<std::string> plain = churn(true, false);
    // The 300 frames add one "types:" entry each, so more than 1,700 of the entries must come from
    // hooks.
    ASSERT_GT(kept.size(), 2000u) << "the churn reached too few hooks to say much";
    // Equal sizes have to be settled first, as the loop below indexes both lists. It stops at the
    // first difference, since what follows would mostly repeat it.
    ASSERT_EQ(kept.size(), plain.size());
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], plain[i]) << "entry " << i;
}

// A destroy asked of one runtime for another's object or component is done by the owner, at the
// end of the owner's frame: the asker lists neither, so it must not tear them down.
TEST(Runtimes, ADestroyOfAnotherRuntimesObjectGoesThroughItsOwner) {
    Runtime mine{RuntimeSettings{}}, theirs{RuntimeSettings{}};
    Ref<SceneObject> object(&theirs.createObject("o"));
    OnlyUpdate& kept = theirs.createObject("k").addComponent<OnlyUpdate>();
    Ref<OnlyUpdate> component(&theirs.createObject("c").addComponent<OnlyUpdate>());
    // One request names a whole object and the next a single component, as both kinds have to be
    // passed to the owner.
    mine.destroy(*object);
    mine.destroy(*component);
    mine.frame(0.02f);
    EXPECT_TRUE(object && component) << "gone at the owner's frame end, not the asker's";
    theirs.frame(0.02f);
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
    // The owner's lists must be in order after removals another runtime asked for, and still hold
    // the one component that nobody destroyed.
    EXPECT_EQ(theirs.componentIndex().checkKept(), "");
    EXPECT_EQ(theirs.componentsOfType<OnlyUpdate>(), std::vector<OnlyUpdate*>{&kept});
}
