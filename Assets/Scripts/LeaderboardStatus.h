#pragma once
// The success panel's line about the leaderboard: what became of the ride just won, when it was
// a new best sent to the server ("leaderboard: submitted", "leaderboard: verified, rank 12 of
// 480", "leaderboard: refused: ..."). Empty offline and for rides that were not sent.
#include "engine/core/Registry.h"

class LeaderboardStatus : public engine::Component {
    WHEELIE_COMPONENT(LeaderboardStatus)
public:
    void onEnable() override;
    void onUpdate() override;

    static void reflect(engine::TypeBuilder<LeaderboardStatus>&) {}

private:
    int seen_ = 0;  // submissions before the panel was shown
};
