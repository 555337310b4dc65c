// The server's guards on their own: rate buckets over a clock the test moves, and the form of
// player tokens.
#include "server/RateLimiter.h"
#include "server/Token.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace server;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RateLimiter, ABurstThenOneRequestPerIntervalWithTheWaitRoundedUp) {
    RateLimiter l(6, 3);  // one every 10 s, three at once
    // Time is passed in, so the test picks its own instants and never has to sleep.
    const auto t = RateLimiter::Clock::time_point{} + seconds(1000);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.take("a", t), 0) << i;
    EXPECT_EQ(l.take("a", t), 10);
    EXPECT_EQ(l.take("a", t + milliseconds(500)), 10) << "9.5 s to wait is said as 10";
    EXPECT_EQ(l.take("b", t), 0) << "keys have buckets of their own";
    // Ten seconds earn back exactly one request, and this call spends it, so the next one at the
    // same instant must wait the full 10 again. The refused calls before it cost nothing.
    EXPECT_EQ(l.take("a", t + seconds(10)), 0);
    EXPECT_EQ(l.take("a", t + seconds(10)), 10);
    // A long pause refills only up to the burst.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.take("a", t + seconds(3600)), 0) << i;
    // At 6 a minute an hour would earn 360 requests, yet the fourth is refused because the bucket
    // holds 3 at most.
    EXPECT_GT(l.take("a", t + seconds(3600)), 0);

    // A rate of 0 turns limiting off: 1000 calls at one instant pass despite a burst of 1.
    RateLimiter off(0, 1);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(off.take("a", t), 0);
}

TEST(Token, OnlyTheTokensFormIsSplitAndOnlyItsSecretMatches) {
    const std::string secret = newSecret();
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_NE(secret, newSecret());
    const std::optional<TokenParts> p = splitToken(tokenOf(42, secret));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->player, 42);
    EXPECT_TRUE(secretMatches(p->secret, sha256Hex(secret)));
    EXPECT_FALSE(secretMatches(p->secret, sha256Hex(secret + "0")));
    EXPECT_FALSE(secretMatches(p->secret, ""));
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The secret must have exactly 64 characters, so 63 and 65 both fail. The player number must
    // be positive and fit 64 bits, which twenty nines do not.
    const std::vector<std::string> malformed{"",
                                             "42",
                                             "42." + secret.substr(1),
                                             "." + secret,
                                             "0." + secret,
                                             "-1." + secret,
                                             "x." + secret,
                                             "99999999999999999999." + secret,
                                             "42." + secret + "0"};
    for (const std::string& bad : malformed) EXPECT_FALSE(splitToken(bad)) << bad;
}

}  // namespace
