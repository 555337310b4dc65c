/*
 * Checks state at three reaches: keys saved in a Store, the flags of a ride's GameManager, and the
 * selections held by each runtime. The key tests need only a bare Store. The others run at least
 * one frame before they use GameManager::instance, because a manager is not registered until its
 * runtime has run a frame.
 */
#include "GameFixture.h"

#include "Scripts/GameManager.h"
#include "Scripts/StoredKeys.h"
#include "engine/store/Store.h"

TEST(StoredKeys, FirstRunWritesTheDefaultsOnce) {
    engine::Store store;
    StoredKeys::firstRunInitialisation(store);
    EXPECT_EQ(store.getInt("PlayerCoins"), 500);
    EXPECT_EQ(store.getInt("Bike0"), 1);
    EXPECT_EQ(store.getInt("biker"), 0);
    EXPECT_TRUE(store.hasKey("biker"));
    EXPECT_EQ(store.getInt("Sound"), 0);
    EXPECT_EQ(store.getInt("firstTime"), 1);
    // Not every key is written on the first run: UnlockLevel stays absent, and its 0 comes from
    // the default that goes with the key.
    EXPECT_FALSE(store.hasKey("UnlockLevel"));
    EXPECT_EQ(StoredKeys::read(store, StoredKeys::UnlockLevel), 0);
    EXPECT_EQ(StoredKeys::read(store, StoredKeys::GemValue), 5);  // absent keys with their own default
    EXPECT_EQ(StoredKeys::read(store, StoredKeys::downloadOfferIdentifier), 1);

    engine::Store later;
    // Only the marker is set, so it alone must be enough to stop the defaults from being written
    // over a player's store.
    later.setInt("firstTime", 1);
    StoredKeys::firstRunInitialisation(later);
    EXPECT_FALSE(later.hasKey("PlayerCoins"));  // already initialised: nothing is written
}

// A bike's key is "Bike" and its index, the same form as the Bike0 written on the first run. A
// bike without a key counts as not owned.
TEST(StoredKeys, BikeKeysAndSoundReadAsFloat) {
    EXPECT_EQ(StoredKeys::bikeOwned(12), "Bike12");
    engine::Store store;
    store.setInt("Sound", 1);
    EXPECT_EQ(StoredKeys::readAsFloat(store, StoredKeys::Sound), 1.0f);
    EXPECT_FALSE(StoredKeys::isBikeOwned(store, 3));
    store.setInt(StoredKeys::bikeOwned(3), 1);
    EXPECT_TRUE(StoredKeys::isBikeOwned(store, 3));
}

struct Flags : GameFixture {};

TEST_F(Flags, ASecondRideManagerTakesOverAndTheFirstIsDestroyed) {
    load();
    frames(1);
    GameManager* first = GameManager::instance(*rt);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isgrounded);
    EXPECT_FALSE(first->Reset);
    // The first manager is destroyed during the next frame, so the raw pointer must not be
    // followed after it. The Ref can still be asked, and turns false.
    engine::Ref<GameManager> firstRef(first);
    GameManager& second = rt->createObject("Second").addComponent<GameManager>();
    frames(1);
    EXPECT_EQ(GameManager::instance(*rt), &second);
    EXPECT_FALSE(firstRef);
}

// Each runtime has its own selections and ride manager: a second one in the process neither
// takes over the first's manager nor sees its selections, and its teardown leaves them alone.
TEST(GameSession, TwoRuntimesInOneProcessShareNothing) {
    const engine::Json scene =
        engine::Json::parse(R"({"objects": [{"name": "GM", "components": [{"type": "GameManager"}]}]})");
    auto one = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    auto two = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    one->spawnFromJson(scene, "one");
    two->spawnFromJson(scene, "two");
    // Each runtime changes a different selection, so a shared one would show up in the other:
    // Level must stay false in the second and LevelSelection 0 in the first.
    GameConstant::of(*one).Level = true;
    GameConstant::of(*two).LevelSelection = 3;
    one->frame(1.0f / 60);
    EXPECT_EQ(GameManager::instance(*two), nullptr) << "nothing has registered in the second runtime yet";
    two->frame(1.0f / 60);
    GameManager* first = GameManager::instance(*one);
    ASSERT_TRUE(first && GameManager::instance(*two));
    EXPECT_NE(first, GameManager::instance(*two));
    EXPECT_EQ(GameConstant::of(*one).LevelSelection, 0);
    EXPECT_FALSE(GameConstant::of(*two).Level);
    // Lookup by name through the registry must reach the values of its own runtime as well.
    EXPECT_EQ(one->registry().findStatic("GameConstant.Level")->get(), true);
    EXPECT_EQ(two->registry().findStatic("GameConstant.LevelSelection")->get(), 3);
    // The second runtime goes first, and the other runs one more frame, to show that its manager
    // is still registered.
    two.reset();
    one->frame(1.0f / 60);
    EXPECT_EQ(GameManager::instance(*one), first);
}

TEST_F(Flags, ReloadBringsFreshFlags) {
    load();
    frames(1);
    GameManager::instance(*rt)->isgrounded = true;
    rt->loadScene("GamePlay");
    frames(2);
    // The instance is fetched anew after the reload, as a pointer from before it would belong to
    // the old scene.
    ASSERT_TRUE(GameManager::instance(*rt));
    EXPECT_FALSE(GameManager::instance(*rt)->isgrounded);
}
