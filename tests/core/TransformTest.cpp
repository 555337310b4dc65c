/*
 * Checks the angle and number helpers, then how a tree of transforms under a Runtime keeps its
 * world poses right. A world pose, its two stamps and the entries in a shared TransformWatch are
 * kept between changes, so a new local pose or parent has to reach them down the branch. The first
 * transform tests compare with poses worked out by hand; later ones run tables of changes, or
 * seeded random ones, and compare with a pose composed afresh from the local values. Stamps are
 * read and lists emptied before the change under test, so that only what follows is judged.
 */
#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"
#include "engine/math/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>

using namespace engine;

namespace {

// The tolerance applies to each component on its own, not to the distance between the points, so a
// failure names the axis that is off.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Angles, PositivePitchLowersTheNoseAndYawTurnsRight) {
    // With forward along +Z and up along +Y, a pitch of +90 sends forward to -Y, and a yaw of +90
    // sends it to +X.
    expectNear(euler(90, 0, 0) * kForward, {0, -1, 0});
    expectNear(euler(0, 90, 0) * kForward, {1, 0, 0});
    // Roll first, then pitch, then yaw.
    const Quat q = euler(10, 20, 30);
    // The rightmost factor acts first on a vector, so the roll about forward stands last in the
    // product and the yaw about up first.
    const Quat manual = angleAxis(20, kUp) * angleAxis(10, kRight) * angleAxis(30, kForward);
    // A quaternion and its negation are the same rotation, so the dot product may come out as +1
    // or -1; abs accepts both.
    EXPECT_NEAR(std::abs(glm::dot(q, manual)), 1.0f, 1e-6f);
}

TEST(Angles, EulerRoundTripsIntoZeroTo360) {
    const Vec3 cases[] = {{10, 20, 30}, {-5, 0, 0}, {0, -90, 0}, {0, 0, -45}, {359, 1, 180}, {30, 200, 300}};
    for (const Vec3& c : cases) {
        // The angles themselves are not compared, since -5 comes back as 355 and one rotation can
        // have several triples. Forward and up together fix a rotation, so matching both shows
        // that the triple read back means the same turn.
        const Vec3 back = eulerAngles(euler(c));
        expectNear(euler(back) * kForward, euler(c) * kForward);
        expectNear(euler(back) * kUp, euler(c) * kUp);
        for (int i = 0; i < 3; ++i) {
            // The range is half open: a full turn has to read as 0, not 360.
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    // A raised front wheel reads just below 360.
    EXPECT_NEAR(eulerAngles(euler(-3, 0, 0)).x, 357.0f, 1e-3f);
}

TEST(Angles, DeltaAngleTakesTheShortWay) {
    // The result is the signed turn from the first angle to the second: 350 to 10 crosses zero and
    // gives +20, and the reverse gives -20. Exactly half a turn could go either way and is pinned
    // to +180.
    EXPECT_FLOAT_EQ(deltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(deltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(deltaAngle(0, 180), 180);
}

TEST(Numbers, FormatsAndRounding) {
    EXPECT_EQ(formatWhole(149.6), "150");
    // Rounding -0.2 gives a negative zero in floating point; the text must not show its sign.
    EXPECT_EQ(formatWhole(-0.2), "0");
    EXPECT_EQ(formatGeneral(150), "150");
    EXPECT_EQ(formatGeneral(12.5), "12.5");
    // The float sum is slightly above 0.3, and the text must hide that error. Seven significant
    // digits fit both this case and the next, where 1234567.8 loses its fraction and rounds up to
    // 1234568.
    EXPECT_EQ(formatGeneral(0.1f + 0.2f), "0.3");
    EXPECT_EQ(formatGeneral(1234567.8), "1234568");
    // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4; -2.5 goes to -2 by
    // the same rule.
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
}

TEST(Transform, WorldPoseThroughParents) {
    Runtime rt{RuntimeSettings{}};
    SceneObject& parent = rt.createObject("parent");
    SceneObject& child = rt.createObject("child", &parent);
    parent.transform().setLocalPosition({1, 2, 3});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    child.transform().setLocalPosition({0, 0, 1});
    // Scale comes first, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), the yaw
    // of 90 turns it to (2, 0, 0), and adding (1, 2, 3) gives (3, 2, 3).
    expectNear(child.transform().position(), {3, 2, 3});
    child.transform().setPosition({1, 2, 5});
    // The way back undoes those steps in reverse: (1, 2, 5) less the parent's position is (0, 0,
    // 2), turning back by 90 gives (-2, 0, 0), and halving gives (-1, 0, 0).
    expectNear(child.transform().localPosition(), {-1, 0, 0});
    expectNear(child.transform().inverseTransformPoint(child.transform().position()), {0, 0, 0});
    // A world rotation is asked for here, so the parent's yaw has to be cancelled in the local one
    // for the child to face plain forward.
    child.transform().setRotation(euler(0, 0, 0));
    expectNear(child.transform().forward(), kForward);
    // The transform looks its path up from itself, whereas the runtime's path starts with the name
    // of a root object.
    EXPECT_EQ(parent.transform().find("child"), &child);
    EXPECT_EQ(rt.findPath("parent/child"), &child);
}

TEST(Transform, ReparentKeepsWorldPose) {
    Runtime rt{RuntimeSettings{}};
    SceneObject& a = rt.createObject("a");
    SceneObject& b = rt.createObject("b");
    a.transform().setLocalPosition({5, 0, 0});
    b.transform().setLocalPosition({1, 1, 1});
    // Without a second argument setParent keeps the world pose, so the local position is
    // rewritten: (1, 1, 1) less (5, 0, 0) is (-4, 1, 1).
    b.transform().setParent(&a);
    expectNear(b.transform().position(), {1, 1, 1});
    expectNear(b.transform().localPosition(), {-4, 1, 1});
    // At this point b is already a child of a, so accepting the call would make each the ancestor
    // of the other and a walk up the parents would never end.
    a.transform().setParent(&b);  // a cycle is refused
    EXPECT_EQ(a.transform().parent(), nullptr);
}

// The world pose is kept between changes: after each kind of change, anywhere up the chain, the
// grandchild's kept pose must equal one worked out afresh from the local poses, its stamp must
// have moved, and a transform off the changed branch must keep its stamp.
TEST(Transform, KeptWorldPoseFollowsEveryChangeUpTheChain) {
    Runtime rt{RuntimeSettings{}};
    SceneObject& root = rt.createObject("root");
    SceneObject& mid = rt.createObject("mid", &root);
    SceneObject& leaf = rt.createObject("leaf", &mid);
    SceneObject& other = rt.createObject("other");
    // A sibling of mid: it has to follow changes of root and stay untouched by those of mid, which
    // is what asideMoves records in the table.
    SceneObject& aside = rt.createObject("aside", &root);
    root.transform().setLocalPosition({1, 2, 3});
    mid.transform().setLocalEulerAngles({10, 20, 30});
    leaf.transform().setLocalPosition({0, 0, 2});
    other.transform().setLocalPosition({-4, 0, 0});

    // The cases run in order on one tree, each starting from what the last one left. That matters
    // for the local poses: the second repeats the position and the third the rotation of the one
    // before, so a change in either half alone has to be noticed.
    const struct {
        const char* change;
        std::function<void()> apply;
        bool asideMoves;
    } cases[] = {
        {"root moved",
         [&] {
             root.transform().setLocalPosition({5, 0, 1});
         },
         true},
        {"root turned", [&] { root.transform().setLocalRotation(euler(0, 45, 0)); }, true},
        {"root scaled",
         [&] {
             root.transform().setLocalScale({2, 2, 2});
         },
         true},
        {"mid turned by Euler angles",
         [&] {
             mid.transform().setLocalEulerAngles({0, 0, 90});
         },
         false},
        {"mid turned about itself",
         [&] {
             mid.transform().rotateSelf({15, 0, 0});
         },
         false},
        {"mid placed in the world",
         [&] {
             mid.transform().setPosition({7, 7, 7});
         },
         false},
        {"mid turned in the world", [&] { mid.transform().setRotation(euler(0, 90, 0)); }, false},
        {"mid posed in the world",
         [&] {
             mid.transform().setPose({1, 5, 1}, euler(30, 0, 0));
         },
         false},
        {"mid posed locally",
         [&] {
             mid.transform().setLocalPose({2, 0, 1}, euler(0, 0, 20));
         },
         false},
        {"mid posed locally, only turned",
         [&] {
             mid.transform().setLocalPose({2, 0, 1}, euler(0, 10, 20));
         },
         false},
        {"mid posed locally, only moved",
         [&] {
             mid.transform().setLocalPose({2, 1, 1}, euler(0, 10, 20));
         },
         false},
        {"mid reparented, keeping its pose", [&] { mid.transform().setParent(&other); }, false},
        {"mid reparented, keeping its local pose", [&] { mid.transform().setParent(&root, false); }, false},
        {"mid taken out", [&] { mid.transform().setParent(nullptr, false); }, false},
    };
    for (const auto& c : cases) {
        // Read first so the kept pose is the old one when the change comes.
        (void)leaf.transform().position();
        (void)leaf.transform().rotation();
        (void)leaf.transform().lossyScale();
        const uint64_t leafStamp = leaf.transform().stamp(), asideStamp = aside.transform().stamp();
        c.apply();
        // The matrix serves as the fresh reference. Its last column is the world position, and its
        // product with a direction of w = 0 leaves the translation out.
        const Mat4 fresh = leaf.transform().localToWorld();
        expectNear(leaf.transform().position(), Vec3(fresh[3]));
        // The product is normalized because the root's scale of 2 lengthens the direction. That
        // scale is uniform, so it does not bend the direction away from the rotation.
        expectNear(leaf.transform().rotation() * kForward, glm::normalize(Vec3(fresh * Vec4(kForward, 0))));
        const Transform* t = &leaf.transform();
        Vec3 scale(1);
        // parent() yields the owning object and not a transform, hence the step through
        // transform(); the loop ends at a root, whose parent is null.
        for (; t; t = t->parent() ? &t->parent()->transform() : nullptr) scale *= t->localScale();
        expectNear(leaf.transform().lossyScale(), scale);
        // The stamp has to move even for the reparenting that keeps the world pose, so an equal
        // stamp means that nothing happened, while a new one does not prove that the pose differs.
        EXPECT_NE(leaf.transform().stamp(), leafStamp) << c.change;
        EXPECT_EQ(aside.transform().stamp() != asideStamp, c.asideMoves) << c.change;
    }
}

TEST(Transform, StampAndWatchCountOnlyRealChanges) {
    Runtime rt{RuntimeSettings{}};
    SceneObject& parent = rt.createObject("parent");
    SceneObject& child = rt.createObject("child", &parent);
    auto watch = std::make_shared<TransformWatch>();
    child.transform().setWatch(watch);
    parent.transform().setLocalPosition({1, 0, 0});
    EXPECT_EQ(watch->changes, 1u) << "a change up the chain reaches the watched child";
    const uint64_t stamp = child.transform().stamp();
    // These three calls each write the value already held, one of them on the parent, and must
    // leave both the stamp and the change count alone.
    parent.transform().setLocalPosition({1, 0, 0});
    child.transform().setLocalScale({1, 1, 1});
    child.transform().setLocalPose(child.transform().localPosition(), child.transform().localRotation());
    EXPECT_EQ(child.transform().stamp(), stamp) << "setting what is already there changes nothing";
    EXPECT_EQ(watch->changes, 1u);
    // Since -0.0f == 0.0f holds, an ordinary comparison would take this for no change and drop the
    // new sign; the signbit check below shows that it was stored.
    child.transform().setLocalPosition({-0.0f, 0, 0});
    EXPECT_EQ(watch->changes, 2u) << "-0 is not +0 to the bit";
    EXPECT_TRUE(std::signbit(child.transform().localPosition().x));
}

// A watch lists the transforms that changed since it was last read, each once, newly watched
// ones included; a transform that goes away leaves the list.
TEST(Transform, WatchListsEachChangedTransformOnce) {
    Runtime rt{RuntimeSettings{}};
    SceneObject& parent = rt.createObject("parent");
    SceneObject& a = rt.createObject("a", &parent);
    SceneObject& b = rt.createObject("b");
    auto watch = std::make_shared<TransformWatch>();
    a.transform().setWatch(watch);
    b.transform().setWatch(watch);
    std::vector<Transform*> got;
    watch->takeChanged(got);
    EXPECT_EQ(got, (std::vector<Transform*>{&a.transform(), &b.transform()})) << "newly watched";
    // The vector still holds two pointers here and has to come back empty: takeChanged replaces
    // the contents instead of appending, and reading the list also clears it.
    watch->takeChanged(got);
    EXPECT_TRUE(got.empty());
    b.transform().setLocalPosition({1, 0, 0});
    parent.transform().setLocalPosition({0, 1, 0});
    b.transform().setLocalPosition({2, 0, 0});
    watch->takeChanged(got);
    // The order is that of the first change since the last read: b comes first, then a through its
    // parent, and the second move of b neither adds an entry nor shifts the old one.
    EXPECT_EQ(got, (std::vector<Transform*>{&b.transform(), &a.transform()}));
    b.transform().setLocalPosition({3, 0, 0});
    // The move of b is already on the list when its watch is removed, so removal must also drop
    // the waiting entry.
    b.transform().setWatch(nullptr);
    a.transform().setLocalPosition({0, 0, 1});
    watch->takeChanged(got);
    EXPECT_EQ(got, (std::vector<Transform*>{&a.transform()})) << "no longer watched";
    a.transform().setLocalPosition({0, 0, 2});
    // The list holds plain pointers, so an entry for the destroyed object would dangle. A frame
    // runs before the list is read again.
    rt.destroy(a);
    rt.frame(0.01f);
    watch->takeChanged(got);
    EXPECT_TRUE(got.empty()) << "destroyed";
}

// A turn reaches the whole subtree, depth first, however deep and wide it is: a branched tree
// deeper than the walk keeps on the stack lists every watched node in the order of a walk.
TEST(Transform, TurnReachesEveryNodeOfADeepTreeDepthFirst) {
    Runtime rt{RuntimeSettings{}};
    SceneObject& root = rt.createObject("root");
    auto watch = std::make_shared<TransformWatch>();
    std::vector<Transform*> expected;
    std::function<void(SceneObject&, int)> grow = [&](SceneObject& at, int depth) {
        if (depth == 0) return;
        // The path forks where the depth left is 60, 40 or 20, so the tree ends in 8 branches,
        // each 70 nodes deep: 10 + 40 + 80 + 160 = 290 nodes in all.
        for (int k = 0; k < (depth % 20 == 0 ? 2 : 1); ++k) {
            SceneObject& ch = rt.createObject("n", &at);
            ch.transform().setWatch(watch);
            // Recording a node before growing its children makes this list the depth-first order
            // that the watch is compared with.
            expected.push_back(&ch.transform());
            grow(ch, depth - 1);
        }
    };
    grow(root, 70);
    std::vector<Transform*> got;
    // Empties the list of newly watched nodes; otherwise the turn below could not be told from the
    // setup.
    watch->takeChanged(got);
    std::vector<uint64_t> stamps, places;
    for (Transform* t : expected) {
        stamps.push_back(t->stamp());
        places.push_back(t->placeStamp());
    }
    const uint64_t changes = watch->changes;
    root.transform().setLocalEulerAngles({0, 30, 0});
    watch->takeChanged(got);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(watch->changes - changes, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_GT(expected[i]->stamp(), stamps[i]) << i;
        // The nodes are given no position of their own, so the turn leaves them at the same point.
        // The place stamp still has to rise, as it follows turns above the node and not the
        // resulting coordinates.
        EXPECT_GT(expected[i]->placeStamp(), places[i]) << i;
    }
}

// The place stamp holds while only the transform's own rotation turns: its world position and
// scale stay; a turn of the parent moves it.
TEST(Transform, PlaceStampHoldsWhileOnlyTheObjectTurns) {
    Runtime rt{RuntimeSettings{}};
    SceneObject& parent = rt.createObject("parent");
    SceneObject& coin = rt.createObject("coin", &parent);
    coin.transform().setLocalPosition({1, 0, 0});
    const uint64_t place = coin.transform().placeStamp(), stamp = coin.transform().stamp();
    const Vec3 at = coin.transform().position();
    // Four ways to turn the object itself, locally and in the world; none may touch the place
    // stamp.
    coin.transform().setLocalRotation(glm::angleAxis(0.3f, Vec3(0, 1, 0)));
    coin.transform().setLocalEulerAngles({10, 20, 30});
    coin.transform().setRotation(glm::angleAxis(0.7f, Vec3(1, 0, 0)));
    coin.transform().rotateSelf({0, 5, 0});
    EXPECT_NE(coin.transform().stamp(), stamp);
    EXPECT_EQ(coin.transform().placeStamp(), place);
    // The comparison is exact on purpose: turning about itself must not put even a rounding error
    // into the position.
    EXPECT_EQ(coin.transform().position(), at);
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> moves = {
        {"moved",
         [&] {
             coin.transform().setLocalPosition({2, 0, 0});
         }},
        {"scaled",
         [&] {
             coin.transform().setLocalScale({2, 2, 2});
         }},
        {"posed",
         [&] {
             coin.transform().setLocalPose({3, 0, 0}, glm::angleAxis(0.1f, Vec3(0, 0, 1)));
         }},
        {"parent turned", [&] { parent.transform().setLocalRotation(glm::angleAxis(0.5f, Vec3(0, 1, 0))); }},
        {"reparented", [&] { coin.transform().setParent(nullptr); }},
    };
    for (const Change& c : moves) {
        const uint64_t before = coin.transform().placeStamp();
        c.apply();
        EXPECT_NE(coin.transform().placeStamp(), before) << c.what;
    }
}

namespace {

// The world pose composed from the local poses up the chain, as if nothing were kept.
Vec3 composedPosition(const Transform& t) {
    // Works outwards from the transform, at each ancestor scaling, then turning, then shifting the
    // point. It reads only local values and never calls position(), so it neither relies on a kept
    // pose nor takes one.
    Vec3 p = t.localPosition();
    for (const SceneObject* a = t.parent(); a; a = a->transform().parent())
        p = a->transform().localPosition() + a->transform().localRotation() * (a->transform().localScale() * p);
    return p;
}
Quat composedRotation(const Transform& t) {
    Quat q = t.localRotation();
    // Each ancestor's rotation goes on the left, since it acts after those below it. Multiplying
    // quaternions leaves scale out, where a matrix with uneven scales would shear.
    for (const SceneObject* a = t.parent(); a; a = a->transform().parent()) q = a->transform().localRotation() * q;
    return q;
}

}  // namespace

// Through a seeded run of moves, turns, scalings and reparentings in a small forest, every kept
// world pose equals the composed one, and the watch lists (each once) every transform whose world
// pose changed since it was last read.
TEST(Transform, KeptPosesAndWatchListsAgreeWithThePlainWayThroughChurn) {
    Runtime rt{RuntimeSettings{}};
    std::vector<SceneObject*> all;
    auto watch = std::make_shared<TransformWatch>();
    for (int i = 0; i < 24; ++i) {
        // Every fourth node is a root, which makes 6 of 24; the others hang under node i / 2, for
        // example 7 under 3. That index is below i, so the parent already exists.
        all.push_back(&rt.createObject("n", i % 4 ? all[static_cast<size_t>(i / 2)] : nullptr));
        all.back()->transform().setWatch(watch);
    }
    std::vector<Transform*> changed;
    watch->takeChanged(changed);
    std::vector<Vec3> before;
    std::mt19937 rng(20);
    auto any = [&] { return all[rng() % all.size()]; };
    // Gives quarter steps from -2.5 to 2.5, which a float holds exactly. The cast to int comes
    // before the subtraction because the generator's values are unsigned and 3 - 10 would wrap
    // around.
    auto coord = [&] { return static_cast<float>(static_cast<int>(rng() % 21) - 10) / 4; };
    for (int round = 0; round < 400; ++round) {
        before.clear();
        for (SceneObject* o : all) before.push_back(composedPosition(o->transform()));
        for (int op = 0; op < 3; ++op) {
            Transform& t = any()->transform();
            switch (rng() % 6) {
            case 0: t.setLocalPosition({coord(), coord(), coord()}); break;
            case 1: t.setLocalRotation(euler(coord() * 20, coord() * 20, coord() * 20)); break;
            // Scales run from 1 to 3.5 and are never zero, so a world position can still be turned
            // back into a local one by division.
            case 2: t.setLocalScale({1 + std::abs(coord()), 1, 1 + std::abs(coord())}); break;
            case 3: t.setPosition({coord(), coord(), coord()}); break;
            case 4: t.setLocalPose({coord(), 0, coord()}, euler(0, coord() * 30, 0)); break;
            default: {
                SceneObject* p = any();
                // Skips a parent that is the node itself or lies below it, which would close a
                // cycle. Otherwise one draw in four makes the node a root, and about half of the
                // calls keep the world pose.
                if (p != &t.owner() && !p->transform().isChildOf(t.owner()))
                    t.setParent(rng() % 4 ? p : nullptr, rng() % 2);
            }
            }
            if (rng() % 2) (void)any()->transform().position();  // some kept poses taken mid-change
        }
        watch->takeChanged(changed);
        // A set drops duplicates, so equal sizes mean that no transform was listed twice.
        ASSERT_EQ(std::set<Transform*>(changed.begin(), changed.end()).size(), changed.size()) << "round " << round;
        for (size_t i = 0; i < all.size(); ++i) {
            const Transform& t = all[i]->transform();
            expectNear(t.position(), composedPosition(t), 1e-3f);
            expectNear(t.rotation() * kForward, composedRotation(t) * kForward, 1e-3f);
            // The check runs one way: a node that moved must be listed, but a listed one need not
            // have moved, as it may have turned in place or come back. The threshold keeps
            // rounding from counting as a move.
            if (glm::distance(before[i], composedPosition(t)) > 1e-5f) {
                EXPECT_NE(std::find(changed.begin(), changed.end(), &t), changed.end())
                    << "round " << round << ", node " << i;
            }
        }
        // Stops after the first bad round, since later rounds build on the same tree and would
        // repeat the failure.
        if (::testing::Test::HasFailure()) return;
    }
}

// Changes above leave unwalked a subtree nobody read since its stamps last moved: through a
// seeded churn with stamps and poses read at random moments and a few nodes watched, a stamp
// read twice is the same only where the world pose is, kept poses stay right, and a watched node
// is listed whenever it moved.
TEST(Transform, StampsMoveWithEveryPoseChangeSinceTheyWereRead) {
    Runtime rt{RuntimeSettings{}};
    std::vector<SceneObject*> all;
    auto watch = std::make_shared<TransformWatch>();
    for (int i = 0; i < 24; ++i) {
        all.push_back(&rt.createObject("n", i % 4 ? all[static_cast<size_t>(i / 2)] : nullptr));
        // Watches nodes 3, 8, 13, 18 and 23 only, so that branches with and without a watched node
        // occur.
        if (i % 5 == 3) all.back()->transform().setWatch(watch);
    }
    // What the last look at a node found. With these defaults, a first look that meets a stamp of
    // 0 expects the node at the origin and unturned.
    struct Seen {
        uint64_t stamp = 0, place = 0;
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
    };
    std::vector<Seen> seen(all.size());
    std::vector<Vec3> watchedAt(all.size());
    std::vector<Transform*> changed;
    watch->takeChanged(changed);
    std::mt19937 rng(24);
    auto coord = [&] { return static_cast<float>(static_cast<int>(rng() % 21) - 10) / 4; };
    auto look = [&](size_t i) {
        const Transform& t = all[i]->transform();
        const Seen now{t.stamp(), t.placeStamp(), composedPosition(t), composedRotation(t)};
        // Equal stamps promise an equal pose, and exactly so: the same local values composed in
        // the same order give the same bits. The reverse is not asked, as a stamp may move without
        // the pose.
        if (now.stamp == seen[i].stamp) {
            EXPECT_TRUE(now.position == seen[i].position && now.rotation == seen[i].rotation) << "node " << i;
        }
        if (now.place == seen[i].place) {
            EXPECT_EQ(now.position, seen[i].position) << "place of node " << i;
        }
        // The kept position is read only about half the time, so that nodes whose stamp was read
        // but whose pose was not also occur.
        if (rng() % 2) expectNear(t.position(), now.position, 1e-3f);
        seen[i] = now;
    };
    for (int round = 0; round < 400; ++round) {
        for (size_t i = 0; i < all.size(); ++i) watchedAt[i] = composedPosition(all[i]->transform());
        for (int op = 0; op < 4; ++op) {
            Transform& t = all[rng() % all.size()]->transform();
            switch (rng() % 5) {
            case 0: t.setLocalPosition({coord(), coord(), coord()}); break;
            case 1: t.setLocalRotation(euler(coord() * 20, coord() * 20, coord() * 20)); break;
            case 2: t.setPose({coord(), coord(), 0}, euler(0, coord() * 30, 0)); break;
            case 3: t.setLocalScale({1 + std::abs(coord()), 1, 1}); break;
            default: {
                SceneObject* p = all[rng() % all.size()];
                if (p != &t.owner() && !p->transform().isChildOf(t.owner()))
                    t.setParent(rng() % 4 ? p : nullptr, rng() % 2);
            }
            }
            // Looks between the changes of a round, so that some nodes have fresh stamps when the
            // next change arrives and others have long gone unread.
            if (rng() % 3 == 0) look(rng() % all.size());
        }
        watch->takeChanged(changed);
        for (size_t i = 0; i < all.size(); ++i) {
            if (rng() % 3 == 0) look(i);
            // Holds for watched nodes however long nobody has read them: skipping an unread
            // subtree must not skip a watched node inside it.
            if (i % 5 == 3 && glm::distance(watchedAt[i], composedPosition(all[i]->transform())) > 1e-5f) {
                EXPECT_NE(std::find(changed.begin(), changed.end(), &all[i]->transform()), changed.end())
                    << "round " << round << ", watched node " << i;
            }
        }
        if (::testing::Test::HasFailure()) return;
    }
}
