// The parts of rendering that need no GL: built-in meshes, inline meshes and texture references
// in scene files, per-renderer materials and camera projection.
#include "engine/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Shapes.h"
#include "engine/render/TextureScale.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace engine;

namespace {

// Culling keeps a triangle only when (b - a) x (c - a) points to the side its normals face.
int wronglyWoundTriangles(const Mesh& m) {
    int wrong = 0;
    // The bound drops an incomplete triple at the end instead of reading past it.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        const Vertex& b = m.vertices[m.indices[t + 1]];
        const Vertex& c = m.vertices[m.indices[t + 2]];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // Triangles with almost no area are skipped because their cross product has no usable
        // direction. The sum of the three normals stands for the side the triangle should face,
        // which also works where the normals differ across a curved surface.
        if (glm::length(face) > 1e-9f && glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++wrong;
    }
    return wrong;
}

TEST(MeshLibrary, EveryShapeIsWoundToFaceItsNormalsAndFillsItsBox) {
    struct Case {
        std::string_view name;
        Vec3 min, max;
    };
    const Case cases[] = {
        {"cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},     {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {"plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},           {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        {"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},     {"ramp", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    };
    const MeshLibrary library;
    // Ties the table to the library: a built-in shape added without a row here fails the test.
    ASSERT_EQ(std::size(cases), library.names().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ASSERT_TRUE(library.has(c.name));
        const Mesh m = library.build(c.name);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // The bounds start inside out, so the first vertex sets both of them.
        Vec3 lo(1e9f), hi(-1e9f);
        for (const Vertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
        }
        // Must be an assertion and come before the winding check, which uses these indices to read
        // vertices.
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.min[k], 1e-3f) << "axis " << k;
            EXPECT_NEAR(hi[k], c.max[k], 1e-3f) << "axis " << k;
        }
        EXPECT_EQ(wronglyWoundTriangles(m), 0);
    }
    // An unknown name is answered with an empty mesh, not with an exception.
    EXPECT_FALSE(library.has("torus"));
    EXPECT_TRUE(library.build("torus").indices.empty());
}

TEST(MeshLibrary, DefinedShapesAreBuiltAtTheirLevelsAndCanBeReplaced) {
    MeshLibrary library;
    // Records the levels the builder is asked for, which shows both the clamping and how often it
    // runs.
    std::vector<int> asked;
    library.define(
        "crate",
        [&](int detail) {
            asked.push_back(detail);
            // The size gives the level away: level 3 makes a box of side 4, whose first corner has
            // x = -2.
            return shapes::box(Vec3(static_cast<float>(detail + 1)));
        },
        true);
    ASSERT_TRUE(library.has("crate"));
    EXPECT_TRUE(library.hasDetailLevels("crate"));
    EXPECT_EQ(library.names().back(), "crate");
    EXPECT_EQ(library.build("crate", 7).vertices.front().position.x, -2) << "the level is clamped to the coarsest";
    // One entry means that define did not run the builder ahead of time and that build ran it
    // once, with 3 in place of 7.
    EXPECT_EQ(asked, std::vector<int>{3});
    // Defining the same name again replaces the builder as well as the flag for detail levels.
    library.define(
        "crate", [](int) { return shapes::box(Vec3(1)); }, false);
    EXPECT_FALSE(library.hasDetailLevels("crate"));
    EXPECT_EQ(library.names().size(), MeshLibrary().names().size() + 1) << "replaced, not added twice";
}

TEST(MeshLibrary, BuiltInShapesTakeTheMaterialColourAllOver) {
    const MeshLibrary library;
    for (std::string_view name : library.names()) {
        SCOPED_TRACE(std::string(name));
        const Mesh m = library.build(name);
        size_t tinted = 0;
        // The comparison adds 1 for each vertex whose tint is exactly 1, so one differing vertex
        // makes the count fall short.
        for (const Vertex& v : m.vertices) tinted += v.tint == 1;
        EXPECT_EQ(tinted, m.vertices.size());
    }
}

// Complements the winding check, which a shape would still pass if its normals and its winding
// were both turned inwards.
TEST(MeshLibrary, ConvexShapesFaceOutwards) {
    // The plane and the quad are left out, since a flat shape has no inside.
    for (std::string_view name : {"cube", "sphere", "cylinder", "capsule", "cone", "ramp"}) {
        SCOPED_TRACE(std::string(name));
        const Mesh m = MeshLibrary().build(name);
        // The mean of the vertices lies inside a convex shape, so it serves as the inner point
        // even for the cone and the ramp, whose vertices are not spread evenly around the origin.
        const Vec3 centre = std::accumulate(m.vertices.begin(), m.vertices.end(), Vec3(0),
                                            [](Vec3 s, const Vertex& v) { return s + v.position; }) /
                            static_cast<float>(m.vertices.size());
        int inward = 0;
        // The small negative limit forgives rounding where a normal is nearly at right angles to
        // the line from the centre.
        for (const Vertex& v : m.vertices) inward += glm::dot(v.normal, v.position - centre) < -1e-4f;
        EXPECT_EQ(inward, 0);
    }
}

// GoogleTest creates a new fixture for each test, so each one gets its own Runtime and objects do
// not carry over.
struct RenderScene : ::testing::Test {
    std::unique_ptr<Runtime> rt;
    void SetUp() override {
        RuntimeSettings s;
        s.assetDir = std::filesystem::path(WHEELIE_TEST_DIR).parent_path() / "Assets";
        rt = std::make_unique<Runtime>(s);
        installEngine(*rt);
    }
    // One object with one MeshRenderer of these fields.
    MeshRenderer* spawn(const Json& fields) {
        const Json file = {
            {"objects", {{{"name", "Piece"}, {"components", {{{"type", "MeshRenderer"}, {"fields", fields}}}}}}}};
        // The name passed here is what the refusal tests look for in the error message.
        auto objs = rt->spawnFromJson(file, "test.scene.json");
        // Gives null when nothing was spawned, so callers assert on the pointer first. It is a
        // plain pointer that does not keep the object alive.
        return objs.empty() ? nullptr : objs.front()->getComponent<MeshRenderer>();
    }
    // Returns the text of the SceneError, or an empty string if the scene was accepted, in which
    // no expected phrase can be found. Other exceptions pass through and fail the test.
    std::string refusal(const Json& fields) {
        try {
            spawn(fields);
        } catch (const SceneError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(RenderScene, InlineMeshWithNormalsIsRewoundToFaceThem) {
    // A quad in the ground plane wound facing down, but with normals saying up.
    MeshRenderer* r = spawn({{"geometry",
                              {{"vertices", {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0}},
                               {"normals", {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
                               {"colors", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1, 0.5}}},
                               {"indices", {0, 2, 1, 0, 3, 2}}}}});
    ASSERT_TRUE(r && r->geometry);
    const Mesh& m = *r->geometry.mesh;
    // The twelve numbers of the flat list make four positions, while normals and colours are given
    // as nested lists.
    ASSERT_EQ(m.vertices.size(), 4u);
    // As written, the first triangle 0, 2, 1 gives (1,0,1) x (0,0,1) = -y, against normals of +y.
    // A count of zero therefore means the order was swapped on loading.
    EXPECT_EQ(wronglyWoundTriangles(m), 0);
    EXPECT_FALSE(m.doubleSided);
    EXPECT_EQ(m.vertices[3].color, Vec4(1, 1, 1, 0.5f));
    EXPECT_EQ(m.vertices[0].color, Vec4(1, 0, 0, 1)) << "alpha defaults to 1";
    EXPECT_EQ(r->validate(), "") << "geometry stands in for the mesh name";
}

TEST_F(RenderScene, InlineMeshWithoutNormalsGetsThemFromItsWindingAndShowsBothSides) {
    MeshRenderer* r = spawn({{"geometry", {{"vertices", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}}}}});
    ASSERT_TRUE(r && r->geometry);
    const Mesh& m = *r->geometry.mesh;
    // Without normals nothing in the file says which side is meant to be seen, so neither may be
    // culled.
    EXPECT_TRUE(m.doubleSided);
    EXPECT_NEAR(m.vertices[0].normal.y, 1, 1e-5f) << "(b - a) x (c - a) = +y";
    // The file gives no indices, so the vertices are taken in order, three to a triangle.
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(RenderScene, BadMeshesAndTexturesRefuseTheScene) {
    struct Case {
        Json fields;
        std::string expected;
    };
    // Each row breaks a single rule. With three vertices, for example, the highest valid index is
    // 2, so 3 is refused, and five numbers cannot be split into positions of three.
    const Case cases[] = {
        {{{"mesh", "torus"}}, "not a known shape"},
        {{{"geometry", {{"vertices", {0, 0, 0, 1, 0}}}}}, "vertex positions"},
        {{{"geometry", {{"vertices", {0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"indices", {0, 1, 3}}}}}, "vertex index below 3"},
        {{{"geometry", {{"vertices", {0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"indices", {0, 1}}}}}, "three per triangle"},
        {{{"geometry", {{"vertices", {0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"normals", {0, 1, 0}}}}}, "one entry per vertex"},
        {{{"geometry", {{"vertices", {0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"colors", {{1, 0}, {1, 0}, {1, 0}}}}}}, "colours"},
        {{{"geometry", {{"indices", {0, 1, 2}}}}}, "\"vertices\""},
        {{{"texture", "no_such_texture"}}, "no_such_texture.png"},
        {{{"texture", 7}}, "texture name"},
        {{{"textureTile", {2, 0}}}, "textureTile"},
        {{{"textureTile", {-1, -1}}}, "textureTile"},
        {{{"drawDistance", -5}}, "drawDistance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        const std::string message = refusal(c.fields);
        // The message has to name the scene as well as the fault, so that a bad file can be found.
        EXPECT_NE(message.find("test.scene.json"), std::string::npos) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

TEST_F(RenderScene, TextureReferencesCarryTheirSizeWithoutGl) {
    MeshRenderer* r = spawn({{"mesh", "quad"}, {"texture", "dashboard"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->texture.name, "dashboard");
    // The size must be known as soon as the scene is loaded, since no GL context exists here to
    // ask.
    EXPECT_EQ(r->texture.width, 256);
    EXPECT_EQ(r->texture.height, 256);
    // An explicit null is accepted and means no texture, unlike the number 7 among the refused
    // cases.
    EXPECT_FALSE(spawn({{"mesh", "quad"}, {"texture", nullptr}})->texture);
}

TEST_F(RenderScene, EachRendererHasItsOwnMaterial) {
    MeshRenderer* original = spawn({{"mesh", "cylinder"}, {"color", {0.2, 0.4, 0.6}}});
    ASSERT_TRUE(original);
    SceneObject& copy = rt->instantiate(original->object());
    MeshRenderer* copied = copy.getComponent<MeshRenderer>();
    ASSERT_TRUE(copied);
    // The scene gives three colour components, so the alpha of 1 is filled in.
    EXPECT_EQ(copied->color(), (Color{0.2f, 0.4f, 0.6f, 1}));
    // Changing the copy and then reading the original shows whether the two share a material.
    // Transparency follows from the alpha of 0.25.
    copied->setColor({1, 1, 1, 0.25f});
    EXPECT_TRUE(copied->transparent());
    EXPECT_EQ(original->color(), (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_FALSE(original->transparent());
}

TEST_F(RenderScene, CameraProjectsLeftHandedWithTheOriginAtTheBottomLeft) {
    SceneObject& o = rt->createObject("Camera");
    Camera& cam = o.addComponent<Camera>();
    o.transform().setPosition({10, 2, 0});
    o.transform().setRotation(euler(0, 90, 0));  // looking along +x; its right is -z
    const Vec3 ahead = cam.worldToScreenPoint({20, 2, 0}, 1280, 720);
    // A point straight ahead falls in the middle of the 1280 x 720 view.
    EXPECT_NEAR(ahead.x, 640, 1e-2f);
    EXPECT_NEAR(ahead.y, 360, 1e-2f);
    // z is the distance in metres along the view direction, not a depth between 0 and 1.
    EXPECT_NEAR(ahead.z, 10, 1e-4f);
    const Vec3 right = cam.worldToScreenPoint({20, 2, -1}, 1280, 720);
    EXPECT_GT(right.x, 700);
    const Vec3 above = cam.worldToScreenPoint({20, 3, 0}, 1280, 720);
    EXPECT_GT(above.y, 400) << "up on screen is larger y";
    // The top edge of the view is half the vertical field of view up.
    const float half = glm::radians(cam.fieldOfView / 2);
    // At a distance of 10 m the edge lies 10·tan(half) above the axis, which must land on the
    // topmost row, y = 720.
    EXPECT_NEAR(cam.worldToScreenPoint({20, 2 + 10 * std::tan(half), 0}, 1280, 720).y, 720, 0.05f);
    // The point is 10 m behind the camera. The negative sign is how a caller can tell it from one
    // in front.
    EXPECT_LT(cam.worldToScreenPoint({0, 2, 0}, 1280, 720).z, 0) << "behind";
}

TEST_F(RenderScene, InterpolatedBodiesAndTheirChildrenAreDrawnBetweenSteps) {
    SceneObject& bike = rt->createObject("Bike");
    bike.transform().setPosition({0, 5, 0});
    bike.addComponent<BoxCollider>();
    RigidBodySettings s;
    s.useGravity = false;
    s.interpolate = true;
    RigidBody& body = bike.addComponent<RigidBody>(s);
    SceneObject& rider = rt->createObject("Rider", &bike);
    rider.transform().setLocalPosition({0, 1, 0});
    SceneObject& post = rt->createObject("Post");
    post.transform().setPosition({3, 0, 0});
    // One step passes at rest, so the body has a previous pose before it starts to move.
    rt->frame(0.02f);
    body.setVelocity({0, 0, 5});
    for (int i = 0; i < 5; ++i) rt->frame(0.02f);
    // Too short for another step, so the Transform stays where it is and 0.01 / 0.02 = 0.5 is left
    // over as the blend factor.
    rt->frame(0.01f);  // half a step past the last one
    const float alpha = rt->system<engine::PhysicsWorld>().interpolationAlpha();
    // The distances below hold for a factor of one half, so the test stops here if it differs.
    ASSERT_NEAR(alpha, 0.5f, 1e-3f);

    DrawPoses poses;
    poses.begin(alpha);
    const float z = bike.transform().position().z;  // the last step
    // At 5 m/s a step covers 0.1 m, so the drawn pose lies 0.05 m behind the Transform. Column 3
    // of the matrix holds the translation.
    EXPECT_NEAR(poses.of(bike)[3].z, z - 0.05f, 1e-4f) << "half way from the step before";
    // The rider has no body of its own and must take over the blended pose of its parent;
    // otherwise it would be drawn ahead of the bike.
    EXPECT_NEAR(poses.of(rider)[3].z, z - 0.05f, 1e-4f);
    EXPECT_NEAR(poses.of(rider)[3].y, 6, 1e-4f);
    // Without a body there is nothing to blend, so the matrix is compared exactly.
    EXPECT_EQ(poses.of(post), post.transform().localToWorld());
    body.setInterpolate(false);
    // Poses are begun afresh with the same factor, so the difference comes from the interpolation
    // setting alone.
    poses.begin(alpha);
    EXPECT_NEAR(poses.of(rider)[3].z, z, 1e-5f) << "without interpolation: the Transform";
}

TEST_F(RenderScene, CameraSettingsAreChecked) {
    const Json file = {
        {"objects", {{{"name", "Cam"}, {"components", {{{"type", "Camera"}, {"fields", {{"clear", "skybox"}}}}}}}}}};
    try {
        rt->spawnFromJson(file, "cam.scene.json");
        // Reached when the bad value raises no error.
        FAIL() << "accepted";
    } catch (const SceneError& e) {
        // The message must list the accepted values, so the author of a scene can correct it
        // without looking at the code.
        EXPECT_NE(std::string(e.what()).find("\"sky\", \"color\", \"depth\" or \"none\""), std::string::npos)
            << e.what();
    }
}

}  // namespace

TEST(BoxTextureUv, EachFaceTilesInMetresAndReadsLeftToRightFromOutside) {
    // A 9 m wide, 0.5 m high, 40 m long block of road, tiled 9 m across and 4 m along.
    const Vec3 scale(9, 0.5f, 40);
    // On a side face the first number counts along the horizontal edge and the second along the
    // height, so the 40 m side repeats every 9 m.
    const Vec2 tile(9, 4);
    struct Case {
        Vec3 position, normal;
        Vec2 uv;
    };
    // Each coordinate is the distance from the middle of the face in metres, divided by the tile,
    // plus 0.5. Half way up the front face that is 0.25 / 4 + 0.5 = 0.5625 at the top edge, and 20
    // m along the road gives 20 / 4 + 0.5 = 5.5.
    const Case cases[] = {
        {{0, 0.5f, 0}, {0, 1, 0}, {0.5f, 0.5f}},        // the middle of the top starts half way in
        {{0.5f, 0.5f, 0.5f}, {0, 1, 0}, {1.0f, 5.5f}},  // 20 m along: five repeats on
        {{-0.5f, 0.5f, -0.5f}, {0, 1, 0}, {0.0f, -4.5f}},
        {{0.5f, 0.5f, 0.5f}, {0, 0, 1}, {0.0f, 0.5625f}},  // the front face's right edge seen from the front is -x
        {{-0.5f, 0.5f, 0.5f}, {0, 0, 1}, {1.0f, 0.5625f}},
        {{0.5f, 0.5f, -0.5f}, {0, 0, -1}, {1.0f, 0.5625f}},        // the back face runs the other way
        {{0.5f, 0, 0.5f}, {1, 0, 0}, {0.5f + 20.0f / 9, 0.5f}},    // the right side runs along +z
        {{-0.5f, 0, 0.5f}, {-1, 0, 0}, {0.5f - 20.0f / 9, 0.5f}},  // the left side along -z
        {{0.5f, 0, 0}, {0.6f, 0.5f, 0.2f}, {0.5f, 0.5f}},          // slanted: the largest part decides (x)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "normal " << c.normal.x << " " << c.normal.y << " " << c.normal.z);
        // In the slanted case the x part of 0.6 wins, so u follows z and is 0.5. Had the top been
        // chosen, u would be 1.
        const Vec2 uv = boxTextureUv(c.position, c.normal, scale, tile);
        EXPECT_NEAR(uv.x, c.uv.x, 1e-5f);
        EXPECT_NEAR(uv.y, c.uv.y, 1e-5f);
    }
}

TEST(TextureScale, HalvingAveragesTexelsUntilTheImageFits) {
    // 4 x 2 texels, grey levels 0..7 in every channel.
    RgbaImage image{4, 2, {}};
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 4; ++c) image.pixels.push_back(static_cast<uint8_t>(i * 10));
    RgbaImage same = image;
    // A limit of 0 stands for no limit and not for an empty image.
    shrinkToFit(same, 0);
    EXPECT_EQ(same.pixels, image.pixels) << "no limit";
    shrinkToFit(same, 4);
    EXPECT_EQ(same.width, 4) << "already fits";

    RgbaImage half = image;
    shrinkToFit(half, 2);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    ASSERT_EQ(half.pixels.size(), 8u);
    // The first block covers texels 0, 1, 4 and 5, two from each row. Adding 2 before dividing by
    // 4 rounds to the nearest whole number; here the result is 25.
    EXPECT_EQ(half.pixels[0], (0 + 10 + 40 + 50 + 2) / 4);
    // Index 4 is the first channel of the second texel, since each texel takes four bytes. It
    // comes to 182 / 4 = 45.
    EXPECT_EQ(half.pixels[4], (20 + 30 + 60 + 70 + 2) / 4);

    // A strip one texel high keeps that height while its length is halved twice.
    RgbaImage strip{8, 1, std::vector<uint8_t>(32, 200)};
    // Darkens one channel of the first texel. It becomes 100 after the first halving and 150 after
    // the second.
    strip.pixels[0] = 0;
    shrinkToFit(strip, 2);
    EXPECT_EQ(strip.width, 2);
    EXPECT_EQ(strip.height, 1);
    EXPECT_EQ(strip.pixels[0], 150) << "(0 + 200 + 200 + 200) / 4 after two halvings";

    // An odd side loses its last texel.
    RgbaImage odd{5, 5, std::vector<uint8_t>(100, 9)};
    // 5 is over the limit, and halving rounds down to 2, so the result may be smaller than the
    // limit allows.
    shrinkToFit(odd, 3);
    EXPECT_EQ(odd.width, 2);
    EXPECT_EQ(odd.height, 2);
    EXPECT_EQ(odd.pixels.size(), 16u);
}

TEST(TextureScale, MipChainHalvesDownToOneTexelAsGlSamplesIt) {
    // 8 x 2 texels: one bright texel in the top left corner, the rest black.
    RgbaImage image{8, 2, std::vector<uint8_t>(64, 0)};
    for (int c = 0; c < 4; ++c) image.pixels[static_cast<size_t>(c)] = 160;
    const std::vector<RgbaImage> levels = mipChain(image);
    // Both sides halve until they reach 1, and a side of 1 stays while the other goes on
    // shrinking.
    const std::vector<std::pair<int, int>> sizes = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    // Has to hold before the loop, which reads levels by the index of the expected sizes.
    ASSERT_EQ(levels.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].width, sizes[i].first);
        EXPECT_EQ(levels[i].height, sizes[i].second);
        ASSERT_EQ(levels[i].pixels.size(), static_cast<size_t>(sizes[i].first * sizes[i].second * 4));
    }
    EXPECT_EQ(levels[0].pixels, image.pixels) << "the first level is the image itself";
    EXPECT_EQ(levels[1].pixels[0], 40) << "160 over 2 x 2 texels";
    EXPECT_EQ(levels[1].pixels[4], 0);
    EXPECT_EQ(levels[2].pixels[0], 20) << "a strip one texel high halves along its length only";
    // Each level is made from the one before: 160, 40, 20 and then (20 + 0) / 2 = 10.
    EXPECT_EQ(levels[3].pixels[0], 10);
    // An image of one texel cannot be halved, so the chain holds just the image.
    EXPECT_EQ(mipChain(RgbaImage{1, 1, {1, 2, 3, 4}}).size(), 1u);
}

TEST(RenderQuality, SoftwareRasterisersGetCheaperSurfacesAndScenery) {
    // With the automatic setting the choice rests on the renderer's name; llvmpipe is Mesa's
    // software rasteriser and draws on the CPU.
    const QualityProfile soft = qualityProfile(RenderQuality::Automatic, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(soft.quality, RenderQuality::Light);
    EXPECT_EQ(soft.maxTextureSize, 256);
    EXPECT_FALSE(soft.blendMipLevels);
    // Below 1 the factor brings the draw distance in, so less scenery is drawn.
    EXPECT_LT(soft.drawDistanceScale, 1);
    EXPECT_NE(describe(soft).find("textures up to 256"), std::string::npos) << describe(soft);
    const QualityProfile gpu = qualityProfile(RenderQuality::Automatic, "AMD Radeon RX 6600");
    // 0 means no limit here, as it does for shrinkToFit.
    EXPECT_EQ(gpu.maxTextureSize, 0);
    EXPECT_TRUE(gpu.blendMipLevels);
    EXPECT_EQ(gpu.drawDistanceScale, 1);
}
