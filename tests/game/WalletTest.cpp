// The wallet: stepped credits, fly-to-the-bar, the shop's timed invite buttons, toasts, and the
// local date and time the reward times are stored in.
#include "GameFixture.h"
#include "Scripts/Coin.h"
#include "Scripts/ShopReturnTimes.h"
#include "Toast/Toast.h"
#include "engine/core/LocalDateTime.h"
#include "engine/core/Runtime.h"
#include "engine/store/Store.h"
#include "engine/ui/CanvasGroup.h"

#include <climits>

namespace {

using engine::LocalDateTime;

// Every test here starts from this fixture. The clock that the tests set is static, so it outlives
// a test unless TearDown() clears it.
struct Wallet : GameFixture {
    // Looked up at each call rather than held, because start() can run several times in one test
    // and each run loads again.
    Coin& wallet() { return *Coin::Instance; }
    // The balance is stored under two keys. This reads one of them, and the tests compare it with
    // "PlayerCoins" where both must agree.
    int balance() { return rt->system<engine::Store>().getInt("coinsValue"); }
    void TearDown() override {
        // With no value set the real clock is used again. Otherwise a later test would still run
        // at this one's fixed time.
        LocalDateTime::setTestClock(std::nullopt);
        GameFixture::TearDown();
    }
    void start() {
        load();
        frames(1);
    }
};

// A credit is kept whole at the call, in both keys; the display then counts up one step a frame
// and ends on the kept balance, the remainder of the steps included.
TEST_F(Wallet, CreditsAreKeptWholeAtOnceAndTheDisplayCountsUpOneStepAFrame) {
    struct Case {
        int amount, steps;
    };
    // 123 in 24 steps and 1001 in 10 cannot come out even (24 × 5 = 120 leaves 3), so these two
    // check that the remainder is shown as well. Zero and negative amounts must take no step at
    // all.
    for (const Case c : {Case{1, 1}, Case{99, 99}, Case{100, 20}, Case{123, 24}, Case{1000, 1000}, Case{1001, 10},
                         Case{0, 0}, Case{-5, 0}}) {
        start();
        const int before = balance();
        const int credited = std::max(c.amount, 0);
        wallet().AddCoins(c.amount);
        // Read before any frame has run, so the stored balance cannot depend on the display's
        // progress.
        EXPECT_EQ(balance(), before + credited) << c.amount;
        EXPECT_EQ(rt->system<engine::Store>().getInt("PlayerCoins"), balance()) << c.amount;
        int frame = 0, last = before;
        // The cap lies above the longest case, 1000 steps, so a display that never arrives fails
        // the test instead of hanging it. For 0 and -5 the text already matches and the loop is
        // not entered.
        while (frame < 1200 && wallet().coinText->text != std::to_string(balance())) {
            frames(1);
            ++frame;
            const int shown = std::stoi(wallet().coinText->text);
            const auto [step, count] = Coin::creditSteps(c.amount);
            // No frame may jump by more than one step plus the whole remainder, which rules out a
            // display that leaps straight to the end.
            EXPECT_LE(shown - last, step + (credited - step * count)) << c.amount;
            last = shown;
        }
        EXPECT_EQ(frame, c.steps) << c.amount;
        frames(3);
        EXPECT_EQ(balance(), before + credited) << c.amount << " nothing more after the last step";
        EXPECT_EQ(wallet().coinText->text, std::to_string(balance())) << c.amount;
    }
}

// Two credits of 30 run at the same time, each adding 1 a frame: 2 more after the first frame and
// all 60 after the thirtieth.
TEST_F(Wallet, CreditsSideBySideAddUpAndASceneChangeMidwayLosesNothing) {
    start();
    const int before = balance();
    wallet().AddCoins(30);
    wallet().AddCoins(30);
    EXPECT_EQ(balance(), before + 60);
    frames(1);
    EXPECT_EQ(wallet().coinText->text, std::to_string(before + 2));
    frames(29);
    EXPECT_EQ(wallet().coinText->text, std::to_string(before + 60));

    wallet().AddCoins(50);
    frames(10);
    // The scene goes ten frames into the credit of 50. The total of 110 holds only because
    // AddCoins() stored the amount before counting it up.
    rt->loadScene("tolvar_JS");
    frames(60);
    EXPECT_EQ(balance(), before + 110) << "the claim was kept whole before its display ended";
}

// Sums stop at the int limits instead of wrapping: INT_MAX - 10 plus 50 gives INT_MAX, and INT_MIN
// + 3 minus 10 gives INT_MIN.
TEST_F(Wallet, BalancesAndCountersHoldAtTheIntLimits) {
    start();
    engine::Store& s = rt->system<engine::Store>();
    s.setInt("PlayerCoins", INT_MAX - 10);
    wallet().AddCoins(50);
    EXPECT_EQ(s.getInt("PlayerCoins"), INT_MAX);
    EXPECT_EQ(s.getInt("coinsValue"), INT_MAX);
    s.setInt("PlayerCoins", INT_MIN + 3);
    wallet().DeductCoins(10);
    EXPECT_EQ(s.getInt("PlayerCoins"), INT_MIN);
    // INT_MIN has no positive counterpart in an int, so the deduction cannot simply negate it.
    // INT_MIN minus INT_MIN is exactly 0.
    wallet().DeductCoins(INT_MIN);
    EXPECT_EQ(s.getInt("PlayerCoins"), 0);
    s.setInt("GemValue", INT_MAX);
    wallet().AddGems(7);
    EXPECT_EQ(s.getInt("GemValue"), INT_MAX);
    s.setInt("downloadOfferIdentifier", INT_MAX);
    wallet().claimReward();
    EXPECT_EQ(s.getInt("downloadOfferIdentifier"), INT_MAX);
}

TEST_F(Wallet, EveryImageFliesAndComesHomeHidden) {
    start();
    engine::SceneObject& coins = *wallet().animatedCoins;
    engine::SceneObject& gems = *wallet().animatedGems;
    // The loops below index the positions by image number, so a shorter list has to end the test
    // here.
    ASSERT_EQ(wallet().coinPositions.size(), coins.transform().children().size());
    ASSERT_EQ(wallet().gemPositions.size(), gems.transform().children().size());
    wallet().AddCoins(1);
    wallet().AddGems(2);
    frames(1);
    for (engine::SceneObject* c : coins.transform().children()) EXPECT_TRUE(c->activeSelf());
    // N images: 0.1·(N − 1) + 0.8 s.
    frames(static_cast<int>((0.1f * static_cast<float>(coins.transform().children().size() - 1) + 0.8f) * 60) + 3);
    // The wait follows from the coin images. With 5 of them it is 0.4 + 0.8 = 1.2 s, about 72
    // frames, and 3 more to spare. The gem images must be home within the same time.
    for (size_t k = 0; k < coins.transform().children().size(); ++k) {
        engine::SceneObject* c = coins.transform().children()[k];
        EXPECT_FALSE(c->activeSelf()) << k;
        EXPECT_LT(glm::distance(c->transform().position(), wallet().coinPositions[k]), 1e-3f) << k;
    }
    for (size_t k = 0; k < gems.transform().children().size(); ++k) {
        engine::SceneObject* g = gems.transform().children()[k];
        EXPECT_FALSE(g->activeSelf()) << k;
        EXPECT_LT(glm::distance(g->transform().position(), wallet().gemPositions[k]), 1e-3f) << k;
    }
    // An absent key would read as 5 here, so 7 shows that the two gems were really stored.
    EXPECT_EQ(rt->system<engine::Store>().getInt("GemValue", 5), 7);
    // A gem list shorter than the images is never read past its end.
    wallet().gemPositions.clear();
    wallet().ResetGemPosition(gems.transform().children().back());
    EXPECT_FALSE(gems.transform().children().back()->activeSelf());
}

TEST_F(Wallet, InviteButtonsComeBackADayAfterTheClaimAndBadTimesCountAsAbsent) {
    start();
    engine::SceneObject& invite = *wallet().inviteBtn;
    engine::SceneObject& social = *wallet().facebookInviteBtn;
    // Opening the panel is what sets the buttons again, so a panel that is still open is closed
    // first.
    auto open = [&] {
        if (wallet().shopPanel->activeSelf()) wallet().shopPanel->setActive(false);
        wallet().ShowShopPanel();
    };
    LocalDateTime::setTestClock(LocalDateTime::fromFields(2026, 3, 10, 10, 0, 0));
    open();
    EXPECT_TRUE(invite.activeSelf());
    EXPECT_TRUE(social.activeSelf());
    wallet().InviteReward();
    EXPECT_FALSE(invite.activeSelf());
    EXPECT_EQ(rt->system<engine::Store>().getString("InviteTime", ""), "2026-03-10 10:00:00");
    // One second short of a full day the button stays hidden. At exactly 24 hours, the next step,
    // it is back.
    LocalDateTime::setTestClock(LocalDateTime::fromFields(2026, 3, 11, 9, 59, 59));
    open();
    EXPECT_FALSE(invite.activeSelf());
    LocalDateTime::setTestClock(LocalDateTime::fromFields(2026, 3, 11, 10, 0, 0));
    open();
    EXPECT_TRUE(invite.activeSelf());

    // A stored time that does not parse counts as absent: the panel is still set up whole.
    for (const char* bad : {"", "yesterday", "2026-02-30 10:00:00", "3/10/2026 10:00 AM"}) {
        rt->system<engine::Store>().setString("InviteTime", bad);
        // This claim is an hour old by the test clock, so its button must be hidden. That shows
        // the bad invite time did not stop the rest of the set-up.
        rt->system<engine::Store>().setString("facebookInviteTime", "2026-03-11 09:00:00");
        invite.setActive(false);
        open();
        EXPECT_TRUE(invite.activeSelf()) << bad;
        EXPECT_FALSE(social.activeSelf()) << bad;
    }

    // A claim in year 9999 counts as made now: the button is back a day later, not never.
    rt->system<engine::Store>().setString("InviteTime", "9999-12-31 23:59:59");
    // Opening the panel also rewrites the stored time to the present one. Left as it was, the
    // claim would only run out in the year 10000.
    open();
    EXPECT_FALSE(invite.activeSelf());
    EXPECT_EQ(rt->system<engine::Store>().getString("InviteTime", ""), "2026-03-11 10:00:00");
    LocalDateTime::setTestClock(LocalDateTime::fromFields(2026, 3, 12, 10, 0, 0));
    open();
    EXPECT_TRUE(invite.activeSelf());
}

// The first message is due to hide after 2 s. The second comes at 1 s and changes the text but not
// that time, so it shows for about one second: still there after 59 frames, gone two frames later.
TEST_F(Wallet, AToastHidesOnItsFirstScheduleEvenAfterANewerMessage) {
    start();
    Toast& toast = *Toast::current;
    EXPECT_EQ(toast._canvasGroup->alpha, 0);
    toast.Show("first", 2);
    frames(60);
    toast.Show("second", 2);
    EXPECT_EQ(toast.toast_Text->text, "second");
    frames(59);
    EXPECT_EQ(toast._canvasGroup->alpha, 1);
    frames(2);
    EXPECT_EQ(toast._canvasGroup->alpha, 0);
}

// The current time is among the cases, so now() must hold nothing that its text form leaves out,
// or the comparison would fail.
TEST(LocalDateTimeText, ParsesBackExactlyAndRefusesAnythingElse) {
    for (const auto& t :
         {LocalDateTime::fromFields(2026, 12, 24, 2, 15, 14), LocalDateTime::fromFields(2024, 2, 29, 23, 59, 59),
          LocalDateTime::fromFields(1999, 1, 1), LocalDateTime::now()}) {
        const auto back = LocalDateTime::parse(t.toString());
        ASSERT_TRUE(back) << t.toString();
        EXPECT_EQ(*back, t);
    }
    // 2026 is not a leap year, so two days before 1 March is 27 February.
    EXPECT_EQ(LocalDateTime::fromFields(2026, 3, 1).addDays(-2).toString(), "2026-02-27 00:00:00");
    EXPECT_EQ(LocalDateTime::fromFields(2026, 12, 31, 23, 59, 59).addSeconds(1).toString(), "2027-01-01 00:00:00");
    // Besides impossible dates and hours, the list has near misses that a lenient number reader
    // would let through: a leading space, a "T" between date and time, and a sign in place of a
    // digit.
    for (const char* bad : {"", "2026-13-01 00:00:00", "2026-02-29 00:00:00", "2026-01-01 24:00:00", "2026-01-01 00:00",
                            " 2026-01-01 00:00:00", "2026-01-01T00:00:00", "+026-01-01 00:00:00"})
        EXPECT_FALSE(LocalDateTime::parse(bad)) << bad;
}

}  // namespace

// A claimed reward's note says when the shop gives it back: a day after the claim, today or
// tomorrow by the clock; a stored time that does not parse says nothing.
TEST(ShopReturn, ADayAfterTheClaim) {
    const auto at = [](int d, int h, int m) { return engine::LocalDateTime::fromFields(2027, 1, d, h, m); };
    struct Case {
        engine::LocalDateTime now, claimed;
        const char* says;
    } cases[] = {
        {at(5, 9, 0), at(4, 14, 5), "again at 14:05"},
        {at(5, 9, 0), at(5, 8, 30), "again tomorrow at 08:30"},
        {at(5, 23, 59), at(5, 0, 0), "again tomorrow at 00:00"},
    };
    // At 09:00 on the 5th, a claim from 14:05 on the 4th is due later the same day, while one from
    // 08:30 that morning is due tomorrow. The last case is only a minute from its return, yet that
    // minute crosses midnight, so it still says tomorrow.
    for (const Case& c : cases) {
        engine::LocalDateTime::setTestClock(c.now);
        EXPECT_EQ(ShopReturnTimes::comesBack(c.claimed.toString()), c.says) << c.claimed.toString();
    }
    EXPECT_EQ(ShopReturnTimes::comesBack("yesterday"), "");
    // This test has no fixture to clear the clock, so it does so itself.
    engine::LocalDateTime::setTestClock(std::nullopt);
}
