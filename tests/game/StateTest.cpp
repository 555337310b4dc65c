/*
 * Checks what a first run leaves in the store and that a GameManager gives way to a newer one. The
 * StoredKeys tests fill a bare engine::Store by hand and need no scene. The Flags tests load the
 * ride through GameFixture and run at least one frame before they read GameManager::instance,
 * which a second manager or a reloaded scene replaces.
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
    // A stored 0 reads like an absent key, so only hasKey shows that the default was written.
    EXPECT_TRUE(store.hasKey("biker"));
    EXPECT_EQ(store.getInt("Sound"), 0);
    EXPECT_EQ(store.getInt("firstTime"), 1);
    EXPECT_FALSE(store.hasKey("UnlockLevel"));
    EXPECT_EQ(StoredKeys::read(store, StoredKeys::UnlockLevel), 0);
    EXPECT_EQ(StoredKeys::read(store, StoredKeys::GemValue), 5);  // absent keys with their own default
    EXPECT_EQ(StoredKeys::read(store, StoredKeys::downloadOfferIdentifier), 1);

    engine::Store later;
    later.setInt("firstTime", 1);
    StoredKeys::firstRunInitialisation(later);
    EXPECT_FALSE(later.hasKey("PlayerCoins"));  // already initialised: nothing is written
}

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
    GameManager* first = GameManager::instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isgrounded);
    EXPECT_FALSE(first->Reset);
    // The Ref turns false once its object is destroyed, which the raw pointer cannot show, so it
    // is taken while the first manager is still alive.
    engine::Ref<GameManager> firstRef(first);
    GameManager& second = rt->createObject("Second").addComponent<GameManager>();
    frames(1);
    EXPECT_EQ(GameManager::instance.get(), &second);
    EXPECT_FALSE(firstRef);
}

TEST_F(Flags, ReloadBringsFreshFlags) {
    load();
    frames(1);
    GameManager::instance->isgrounded = true;
    rt->loadScene("GamePlay");
    frames(2);
    ASSERT_TRUE(GameManager::instance);
    EXPECT_FALSE(GameManager::instance->isgrounded);
}
