// Scene, template and number data a player can hand the runtime: refused with a message naming
// what was wrong, never a crash, a hang or NaN in the world.
#include "PhysicsFixture.h"

#include "engine/core/JsonRead.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <limits>

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// Writes hostile JSON, scenes and templates into a scratch folder, or feeds bad numbers straight
// to Input and the physics, and checks that each is refused by message or brought back to a finite
// value. Scratch owns the folder from constructor to destructor, and refusal turns an exception
// into text for the tables of cases. LoaderFixture joins both to a Runtime that loads scenes from
// that folder. The physics tests step a world instead and look at positions, the log and the count
// of body rebuilds.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("wheelie_hostile_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Scratch() {
        fs::remove_all(dir);
        fs::create_directories(dir / "Scenes");
        fs::create_directories(dir / "Prefabs");
    }
    ~Scratch() { fs::remove_all(dir); }
    void write(const std::string& rel, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it. The subfolder in rel must exist already.
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
};

// Returns the exception's text, or "(accepted)" if f finished, so a case that should pass can sit
// in the same table as the refusals.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(JsonRead, RefusesWhatCannotBeReadSafely) {
    Scratch s;
    ::mkfifo((s.dir / "fifo.json").c_str(), 0600);
    // An endless source: a reader that went by content and not by file type would never reach the
    // end.
    fs::create_symlink("/dev/zero", s.dir / "zero.json");
    // Valid JSON, an empty array padded to 2002 bytes, so that with the cap of 1000 used below
    // only its size can be the ground for refusal.
    std::string big(2002, ' ');
    big.front() = '[';
    big.back() = ']';
    s.write("big.json", big);
    const struct {
        std::string file, text, message;
    } cases[] = {
        {"huge.json", "[1e309]", "a number is out of range"},
        {"tiny.json", "{\"a\": -1e309}", "a number is out of range"},
        {"deep.json", std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 128 levels"},
        {"strings.json",
         "[\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[\"]",
         "(accepted)"},
        {"bad.json", "{\"a\": }", "not valid JSON"},
        {"utf8.json", "[\"\xff\"]", "not valid JSON"},
        {"fifo.json", "", "not a regular file"},
        {"zero.json", "", "not a regular file"},
        {"", "", "not a regular file"},  // the folder itself
        {"missing.json", "", "cannot be read"},
        {"big.json", "", "larger than"},
    };
    for (const auto& c : cases) {
        // A case without text uses what was made above, or a path with nothing at it.
        if (!c.text.empty()) s.write(c.file, c.text);
        const size_t cap = c.file == "big.json" ? 1000 : kMaxJsonBytes;
        const std::string got = refusal([&] { readJsonFile(s.dir / c.file, cap); });
        EXPECT_NE(got.find(c.message), std::string::npos) << c.file << ": " << got;
        if (c.message != "(accepted)") {
            EXPECT_NE(got.find((s.dir / c.file).string()), std::string::npos) << got;
        }
    }
}

TEST(JsonRead, NumbersMustFitTheirType) {
    // The first is 2^64 - 1, too large for a signed 64-bit number. The second is 2^32 + 1, which
    // would turn into 1 if it were cut to 32 bits.
    const Json big = Json::parse("18446744073709551615"), wraps = Json::parse("4294967297");
    EXPECT_FALSE(jsonInt(big));
    EXPECT_FALSE(jsonInt64(big));
    EXPECT_FALSE(jsonInt(wraps));
    EXPECT_EQ(jsonInt64(wraps), 4294967297LL);
    EXPECT_EQ(jsonInt(Json(-2147483648LL)), std::numeric_limits<int>::min());
    // A number written as floating point is not taken for an int even when it is whole; the other
    // way round, the integer 3 is accepted as a float.
    EXPECT_FALSE(jsonInt(Json(2.0)));
    // Fine as a double but above the largest float, about 3.4e38, so a plain cast would not keep
    // it finite.
    EXPECT_FALSE(jsonFloat(Json(1e39)));
    EXPECT_FALSE(jsonFloat(Json("1")));
    EXPECT_EQ(jsonFloat(Json(3)), 3.0f);
    EXPECT_EQ(jsonNumber<unsigned char>(Json(255)), 255);
    EXPECT_FALSE(jsonNumber<unsigned char>(Json(256)));
    EXPECT_FALSE(jsonNumber<unsigned>(Json(-1)));
}

TEST(JsonRead, SummariesStayShortAndUtf8Checks) {
    Json deep = Json::array();
    // Each round wraps the last value and adds a string of 100 characters, so the full text would
    // run past 10,000 characters against a summary of at most 60 bytes.
    for (int i = 0; i < 100; ++i) deep = Json::array({deep, std::string(100, 'x')});
    EXPECT_LE(jsonSummary(deep).size(), 60u);
    // The invalid byte comes out as U+FFFD, three bytes in UTF-8, between the quotes.
    EXPECT_EQ(jsonSummary(Json("\xff")), "\"\xEF\xBF\xBD\"");
    // The rejected sequences are a stray byte, a character cut short, an overlong form of "/", a
    // surrogate (U+D800) and U+110000, one past the last code point.
    const struct {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain", true}, {"gr\xc3\xbc\xc3\x9f", true}, {"\xf0\x9f\x8f\x8d", true}, {"\xff", false},
        {"\xc3", false}, {"\xc0\xaf", false},          {"\xed\xa0\x80", false},    {"\xf4\x90\x80\x80", false}};
    for (const auto& c : cases) EXPECT_EQ(validUtf8(c.bytes), c.valid) << c.bytes;
}

// A Runtime whose assets are the scratch folder. The member order matters: rt is declared after s
// and so is destroyed first, while its folder still exists.
struct LoaderFixture : ::testing::Test {
    Scratch s;
    std::unique_ptr<Runtime> rt;
    void SetUp() override {
        RuntimeSettings settings;
        settings.assetDir = s.dir;
        rt = std::make_unique<Runtime>(settings);
        // Has to come before the first load, since the scenes name their components by type.
        registerEngineTypes(rt->registry());
    }
    // Overwrites the same scene file on each call, so cases can run one after another on a single
    // Runtime. Returns the refusal text or "(accepted)".
    std::string load(const std::string& sceneText) {
        s.write("Scenes/T.scene.json", sceneText);
        return refusal([&] { rt->loadSceneNow("T"); });
    }
};

TEST_F(LoaderFixture, TemplatesThatUseThemselvesAreRefused) {
    s.write("Prefabs/Loop.prefab.json", R"({"objects": [{"template": "Loop"}]})");
    s.write("Prefabs/A.prefab.json", R"({"objects": [{"name": "a", "children": [{"template": "B"}]}]})");
    s.write("Prefabs/B.prefab.json", R"({"objects": [{"name": "b", "children": [{"template": "A"}]}]})");
    std::string chain;
    // C0 uses C1 and so on up to C19, which names a C20 that has no file. The depth limit of 16 is
    // hit before that gap is reached, so the message is about nesting and not a missing template.
    for (int i = 0; i < 20; ++i)
        s.write("Prefabs/C" + std::to_string(i) + ".prefab.json",
                R"({"objects": [{"name": "c", "children": [{"template": "C)" + std::to_string(i + 1) + R"("}]}]})");
    const struct {
        const char* scene;
        const char* message;
    } cases[] = {
        {R"({"objects": [{"template": "Loop"}]})", "template Loop uses itself (Loop -> Loop)"},
        {R"({"objects": [{"template": "A"}]})", "template A uses itself (A -> B -> A)"},
        {R"({"objects": [{"template": "C0"}]})", "templates nested more than 16 deep"},
    };
    for (const auto& c : cases) {
        const std::string got = load(c.scene);
        EXPECT_NE(got.find(c.message), std::string::npos) << got;
    }
    // Nothing half-loaded stays behind: a good template still loads.
    s.write("Prefabs/Good.prefab.json", R"({"objects": [{"name": "g"}]})");
    EXPECT_EQ(load(R"({"objects": [{"template": "Good"}]})"), "(accepted)");
}

TEST_F(LoaderFixture, ValuesThatDoNotFitOrBreakThePhysicsAreRefused) {
    // Splices the pieces in as raw text, so a number such as 1e309 reaches the parser exactly as a
    // player would have written it.
    const auto with = [](const std::string& components, const std::string& position = "[0, 1, 0]") {
        return R"({"objects": [{"name": "bike", "position": )" + position + R"(, "components": [)" + components +
               "]}]}";
    };
    const std::string body = R"({"type": "RigidBody", "fields": {"mass": 200}})";
    // The numbers fail at different stages. 1e309 does not fit a double and stops the parser, 1e39
    // parses but does not fit a float field, and 1e30 fits the field but lies beyond the limits on
    // sizes and positions.
    const struct {
        std::string scene, message;
    } cases[] = {
        {with(body + R"(, {"type": "SphereCollider", "fields": {"radius": 1e30}})"), "shape is larger than 1e5 m"},
        {with(body + R"(, {"type": "BoxCollider", "fields": {"size": [1, 1e39, 1]}})"), "expected [x, y, z]"},
        {with(body + R"(, {"type": "BoxCollider", "fields": {"size": [1, 1e20, 1]}})"), "shape is larger than 1e5 m"},
        {with(body + R"(, {"type": "CapsuleCollider", "fields": {"height": 1e9}})"), "shape is larger than 1e5 m"},
        {with(body + R"(, {"type": "SphereCollider", "fields": {"center": [0, -1e8, 0]}})"),
         "center is more than 1e5 m"},
        {with(body + R"(, {"type": "PhysicsWheel", "fields": {"radius": 1e30}})"), "within 1e5 m"},
        {with(body, "[1e30, 0, 0]"), "more than 1e6 m from the origin"},
        {with(body, "[1e39, 0, 0]"), "expected [x, y, z]"},
        {with(body, "[1e309, 0, 0]"), "a number is out of range"},
        {with(R"({"type": "RigidBody", "fields": {"mass": 1e39}})"),
         "expected a number that fits the field, got 1e+39"},
        {R"({"objects": [{"name": "x", "layer": 4294967297}]})", "expected a whole number, got 4294967297"},
    };
    for (const auto& c : cases) {
        const std::string got = load(c.scene);
        EXPECT_NE(got.find(c.message), std::string::npos) << c.scene << "\n" << got;
        EXPECT_NE(got.find("T.scene.json"), std::string::npos) << got;
    }
    // A rejected value nested deep is quoted short, and a deep chain of children is refused.
    std::string deepValue = std::string(60, '[') + "true" + std::string(60, ']');
    // 60 brackets inside the 6 levels of the scene around them make 66, below the limit of 128.
    // The value therefore gets as far as the field check, and the message must not quote it in
    // full.
    EXPECT_LT(load(with(R"({"type": "RigidBody", "fields": {"mass": )" + deepValue + "}}")).size(), 300u);
    // Each child opens an object and an array, so 100 of them plus the outer two give 202 levels.
    std::string chain = R"({"objects": [)";
    for (int i = 0; i < 100; ++i) chain += R"({"name": "n", "children": [)";
    for (int i = 0; i < 100; ++i) chain += "]}";
    chain += "]}";
    EXPECT_NE(load(chain).find("nested deeper than 128 levels"), std::string::npos);
}

TEST(InputEdge, PointerAndAxisValuesAreFiniteWhateverIsFed) {
    Input in;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Infinity is clamped to the pixel limit with its sign kept, and NaN becomes 0; the expected
    // touch position shows one of each.
    in.setTouch(0, {-inf, nan}, true);
    // Doubling the largest float overflows, so y arrives as minus infinity.
    in.setMousePosition({inf, -std::numeric_limits<float>::max() * 2});
    // Vertical gets NaN both as an override and as a stick value, so neither source may let it
    // through.
    in.setAxisOverride("Vertical", nan);
    in.setAxisOverride("Horizontal", -inf);
    in.setGamepadAxis("Vertical", nan);
    in.poll(1.0f / 60);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].position, Vec2(-Input::kMaxPixels, 0));
    EXPECT_EQ(in.mousePosition(), Vec2(Input::kMaxPixels, -Input::kMaxPixels));
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);
    EXPECT_EQ(in.getAxis("Horizontal"), -1.0f);
    // The touch jumps from one end of the range to the other. Its delta stays finite only because
    // the stored positions are clamped before they are subtracted.
    in.setTouch(0, {inf, inf}, true);
    in.poll(1.0f / 60);
    EXPECT_TRUE(std::isfinite(in.touches()[0].deltaPosition.x));
}

TEST(InputEdge, ManyKeyNamesKeepTheirStateWithoutBeingVisitedEachFrame) {
    Input in;
    for (int i = 0; i < 20000; ++i) in.setKey("key" + std::to_string(i), true);
    // Pressed and released before the first poll, so the poll must show it as up.
    in.setKey("key7", false);
    in.poll(0.016f);
    EXPECT_TRUE(in.getKey("key5"));
    EXPECT_TRUE(in.getKeyDown("key5"));
    EXPECT_FALSE(in.getKey("key7"));
    // A second poll with no new event ends the "down" edge while the key stays held; the release
    // below goes through the same two steps for "up".
    in.poll(0.016f);
    EXPECT_TRUE(in.getKey("key5"));
    EXPECT_FALSE(in.getKeyDown("key5"));
    in.setKey("key5", false);
    in.poll(0.016f);
    EXPECT_TRUE(in.getKeyUp("key5"));
    in.poll(0.016f);
    EXPECT_FALSE(in.getKeyUp("key5"));
    EXPECT_FALSE(in.getKey("key5"));
}

using PhysicsHostile = PhysicsFixture;

TEST_F(PhysicsHostile, ABodyGoneNonFiniteIsPutBackWithOneErrorLine) {
    groundBox();
    SceneObject& b = box("Bike", {0, 2, 0}, {1, 1, 1}, 100);
    // Lets the body make some ordinary steps first, so that there is a finite state to go back to.
    steps(5);
    const Vec3 good = b.transform().position();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN component is enough: integrating the velocity would carry it into the position on
    // the next step.
    b.getComponent<RigidBody>()->setVelocity({nan, 0, 0});
    steps(3);
    EXPECT_TRUE(finite(b.transform().position()));
    // Near the last good position, not merely finite: a body put back at the origin would fail
    // here.
    EXPECT_LT(glm::distance(b.transform().position(), good), 0.5f);
    int errors = 0;
    // Three steps have run since the bad velocity, and still only a single error may be in the
    // log. Each match adds 1 to the sum.
    for (const LogEntry& e : rt.log().entries())
        errors += e.level == LogLevel::Error && e.text.find("Bike went non-finite") != std::string::npos;
    EXPECT_EQ(errors, 1);
    steps(30);
    EXPECT_TRUE(finite(b.transform().position()));
}

// A rebuild walks every collider of the world, so one per added or removed collider is quadratic
// (30,000 colliders would take half a minute): loading and unloading rebuild the body a few
// times, however many colliders it has.
TEST_F(PhysicsHostile, ABodyWithManyCollidersLoadsAndUnloadsInOnePass) {
    constexpr int kColliders = 20000;
    const PhysicsWorld& world = rt.system<PhysicsWorld>();
    // The counter belongs to the world and keeps running, so both phases are measured as
    // differences from this value.
    const uint64_t rebuildsBefore = world.bodyRebuilds();
    Json components = Json::array({{{"type", "RigidBody"}}});
    for (int i = 0; i < kColliders; ++i)
        components.push_back(
            {{"type", "SphereCollider"}, {"fields", {{"radius", 0.1}, {"center", {i * 0.001, 0, 0}}}}});
    rt.spawnFromJson({{"objects", {{{"name", "Many"}, {"components", components}}}}}, "many");
    SceneObject& o = *rt.find("Many");
    steps(1);
    // Equal spheres sit 0.001 apart from 0 to 19.999, so their centre is at 19999 x 0.0005 =
    // 9.9995. Stopping halfway through the colliders would give about 5, so this shows that the
    // few rebuilds took in the whole list.
    EXPECT_NEAR(o.getComponent<RigidBody>()->centerOfMass().x, (kColliders - 1) * 0.0005f, 1e-2f);
    constexpr uint64_t kFew = 10;
    const uint64_t loadRebuilds = world.bodyRebuilds() - rebuildsBefore;
    EXPECT_LT(loadRebuilds, kFew) << "rebuilt for each collider added";
    rt.destroy(o);
    // The step is part of the measurement: rebuilds count whether they happen in destroy or are
    // put off until the world next steps.
    steps(1);
    // The load's share is subtracted, so unloading has its own allowance of fewer than 10.
    EXPECT_LT(world.bodyRebuilds() - rebuildsBefore - loadRebuilds, kFew) << "rebuilt for each collider removed";
}

}  // namespace
}  // namespace engine::test
