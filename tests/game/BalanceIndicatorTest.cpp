// The balance indicator of the ride: hidden until a wheelie, then the nose-up pitch against the
// bike's balance band and which way to lean; hidden again once the front wheel is down.
#include "GameFixture.h"

#include "Scripts/BalanceIndicator.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "kestrelrig/Scripts/BikeController.h"

namespace {

TEST_F(GameFixture, BalanceIndicatorShowsThePitchAgainstTheBalanceBandAndWhichWayToLean) {
    load();
    frames(2);
    const BalanceIndicator& bi = component<BalanceIndicator>("WheelieHud");
    const BikeController& bike = *rt->find("rigid_bike")->getComponent<BikeController>();
    in().setKey("W", true);
    frames(120);
    EXPECT_EQ(rt->find("BalanceIndicator"), nullptr) << "hidden while riding on both wheels";

    in().setKey("2", true);
    frames(1);
    ASSERT_NE(rt->find("BalanceIndicator"), nullptr) << "shown from the first frame of the wheelie key";
    EXPECT_FLOAT_EQ(bi.loopAngle, 360 - bike.crashAngle04);
    EXPECT_GT(bi.balance, 0.3f * bi.loopAngle);
    EXPECT_LT(bi.balance, 0.7f * bi.loopAngle);
    EXPECT_EQ(bi.lean, -1);  // nose still down: keep the throttle, sit up
    EXPECT_EQ(component<engine::UiText>("BalanceHint").text, BalanceIndicator::kTooLow);

    // The nose climbs past the band: lean forward. The needle sits where the pitch is on the bar.
    for (int i = 0; i < 300 && bi.lean != 1; ++i) frames(1);
    ASSERT_EQ(bi.lean, 1);
    EXPECT_EQ(component<engine::UiText>("BalanceHint").text, BalanceIndicator::kTooHigh);
    const float nose = 360 - bike.transform().localEulerAngles().x;
    EXPECT_NEAR(bi.pitch, nose, 1e-3f);
    const float width = component<engine::UiRect>("BalanceTrack").sizeDelta.get().x;
    EXPECT_NEAR(component<engine::UiRect>("BalanceNeedle").anchoredPosition.get().x, nose / bi.loopAngle * width, 0.5f);

    // Leaning brings the nose back into the band and below it.
    in().setKey("F", true);
    bool held = false;
    for (int i = 0; i < 300 && bi.lean != -1; ++i) {
        frames(1);
        held = held || bi.lean == 0;
    }
    EXPECT_TRUE(held);
    EXPECT_EQ(bi.lean, -1);
    EXPECT_FALSE(bike.crashed);

    // A stopped ride (pause, success, failure) shows its panel: the indicator steps aside.
    rt->time().timeScale = 0;
    frames(1);
    EXPECT_EQ(rt->find("BalanceIndicator"), nullptr) << "hidden while the ride is stopped";
    rt->time().timeScale = 1;
    frames(1);
    EXPECT_NE(rt->find("BalanceIndicator"), nullptr) << "back when the ride goes on";

    in().setKey("F", false);
    in().setKey("2", false);
    in().setKey("W", false);
    for (int i = 0; i < 200 && bike.isFrontWheelInAir; ++i) frames(1);
    frames(1);
    EXPECT_EQ(rt->find("BalanceIndicator"), nullptr) << "hidden once the wheelie is over";
}

}  // namespace
