// One scripted session of menus, rewards, a won level and a free ride with the shop and track
// coins: at every step the menus, the ride's wallet and both stored keys show the same number,
// and the coins the ride shows as earned buy a bike.
#include "RunHelpers.h"
#include "game/GameFixture.h"

#include "Scripts/Coin.h"
#include "Scripts/GameManager.h"
#include "Scripts/LevelSelect.h"
#include "Scripts/MainMenu.h"
#include "Scripts/addcoins.h"
#include "engine/core/Runtime.h"
#include "engine/services/AdMediationHost.h"
#include "engine/store/Store.h"
#include "engine/ui/UiText.h"

#include <csignal>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CoinFigures : GameFixture {
    engine::AdMediation& ads() { return engine::AdMediationHost::ads(*rt); }
    engine::Store& store() { return rt->system<engine::Store>(); }
    int stored() { return store().getInt("PlayerCoins"); }
    GameManager& gm() { return *GameManager::instance(*rt); }
    std::string walletShows() { return Coin::Instance->coinText->text; }
    void closeAnyAd() {
        for (int i = 0; i < 400 && ads().showing(); ++i) {
            if (i == 10) ads().closeShownAd();
            frames(1);
        }
        frames(20);
    }
    void until(const std::string& scene) {
        for (int i = 0; i < 120 && rt->sceneName() != scene; ++i) frames(1);
        ASSERT_EQ(rt->sceneName(), scene);
        frames(3);
        closeAnyAd();
    }
    // Both keys hold the same balance, and `shown` is it.
    void agree(const std::string& shown, int expected, const char* where) {
        EXPECT_EQ(stored(), expected) << where;
        EXPECT_EQ(store().getInt("coinsValue"), expected) << where;
        EXPECT_EQ(shown, std::to_string(expected)) << where;
    }
};

TEST_F(CoinFigures, MenusRideAndStoreShowOneBalanceThatCanBeSpent) {
    rt = app::makeRuntime(app::defaultAssetDir(), 1280, 720, true);
    engine::AdSettings s;
    s.appKey = "0a1b2c3d4";
    s.initDelaySeconds = 0.1f;
    s.loadDelaySeconds = 0.1f;
    s.adSeconds = 1;
    ads().configure(s);
    rt->loadSceneNow("MainMenu");
    for (int i = 0; i < 120 && !ads().isRewardedVideoAvailable(); ++i) frames(1);
    ASSERT_TRUE(ads().isRewardedVideoAvailable());
    agree(MainMenu::instance->coinsM->text, 500, "first run");

    MainMenu::instance->GetReward1();
    frames(1);
    closeAnyAd();
    agree(MainMenu::instance->coinsM->text, 1000, "the menu's rewarded offer");

    MainMenu::instance->levelSelection();
    until("LevelSelection");
    LevelSelect& select = *rt->componentsOfType<LevelSelect>().front();
    select.CoinsReward();
    agree(select.coinsM->text, 1500, "the level selection's offer");

    // Level 0: two wheelie awards and the level's reward.
    select.Levelindexer(0);
    until("GamePlay");
    agree(walletShows(), 1500, "the ride starts with the menus' number");
    addcoins& award = *rt->find("GameManager")->getComponent<addcoins>();
    award.adding();
    award.adding();
    gm().distanceSave = gm().LevelArray[0];
    frames(120);
    std::ostringstream earned;
    earned << "+" << gm().CoinsArray[0] + 10 << " coins (level " << gm().CoinsArray[0] << ", wheelies 10)";
    EXPECT_EQ(rt->findPath("HUD/levelComplete/levelCompleteCard/RideEarned")->getComponent<engine::UiText>()->text,
              earned.str());
    const int afterLevel = 1500 + 10 + gm().CoinsArray[0];
    agree(walletShows(), afterLevel, "a won level");
    award.adding();  // a wheelie let go on the success panel
    frames(10);
    agree(walletShows(), afterLevel, "nothing earned on a stopped ride");

    rt->call(gm(), "Home");
    until("MainMenu");
    agree(MainMenu::instance->coinsM->text, afterLevel, "home after the level");

    // A free ride: the shop's three rewards and the track coins on the way.
    MainMenu::instance->SceneLoad();
    until("GamePlay");
    agree(walletShows(), afterLevel, "the free ride starts with the menus' number");
    Coin& wallet = *Coin::Instance;
    wallet.ShowShopPanel();
    wallet.InviteReward();
    wallet.facebookInviteReward();
    wallet.claimReward();
    const size_t coinsOnTrack = rt->find("TrackCoins")->transform().children().size();
    in().setKey("W", true);
    frames(60 * 8);
    in().setKey("W", false);
    frames(200);
    const int picked = static_cast<int>(coinsOnTrack - rt->find("TrackCoins")->transform().children().size());
    EXPECT_GT(picked, 0) << "the straight's coins are picked up";
    EXPECT_EQ(gm().earned(GameManager::Earning::Pickup), picked);
    const int afterRide = afterLevel + 30 + 40 + 50 + picked;
    agree(walletShows(), afterRide, "the free ride's shop and pickups");

    rt->call(gm(), "Pause");
    frames(1);
    rt->call(gm(), "Home");
    until("MainMenu");
    agree(MainMenu::instance->coinsM->text, afterRide, "home after the free ride");

    // The coins buy: the motard, at 500.
    MainMenu& menu = *MainMenu::instance;
    menu.Main_tO_Garage();
    menu.RightArrowCalled();
    menu.RightArrowCalled();
    frames(1);
    menu.Purchasebike();
    frames(1);
    EXPECT_EQ(store().getInt("Bike2"), 1);
    agree(menu.coinsG->text, afterRide - 500, "after buying the motard");
}

// A free ride whose invite reward is claimed, then killed while its display is still counting
// up: the reopened progress holds the whole reward in both keys.
[[noreturn]] void claimThenRunSlowly(const std::filesystem::path& file, int ready) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 320, 200, true);
    rt->system<engine::Store>() = engine::Store(file, rt->log());
    rt->system<engine::Store>().setInt("PlayerCoins", 700);
    rt->loadSceneNow("GamePlay");
    for (int i = 0; i < 3; ++i) rt->frame(1.0f / 60);
    Coin::Instance->InviteReward();  // 30 coins, shown over 30 frames
    rt->frame(1.0f / 60);
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1) ::_exit(3);
    for (;;) {
        rt->frame(1.0f / 60);
        ::usleep(20000);
    }
}

TEST(CoinKill, AKillWhileARewardCountsUpLosesNothing) {
    TempDir d;
    const auto file = d / "progress.db";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) claimThenRunSlowly(file, fds[1]);
    ::close(fds[1]);
    char byte = 0;
    ASSERT_EQ(::read(fds[0], &byte, 1), 1);
    ::close(fds[0]);
    ::usleep(60000);  // a few frames of the 30
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    engine::Log log;
    engine::Store store(file, log);
    EXPECT_EQ(store.getInt("PlayerCoins"), 730);
    EXPECT_EQ(store.getInt("coinsValue"), 730);
    EXPECT_FALSE(store.getString("InviteTime", "").empty()) << "the claim and its coins are kept together";
}

}  // namespace
