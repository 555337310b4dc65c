// The sanitizer build (./test --sanitize) is only worth its time with assert() on.
#include <gtest/gtest.h>

TEST(Build, SanitizerBuildKeepsAssertionsOn) {
#if defined(WHEELIE_SANITIZE_BUILD) && defined(NDEBUG)
    FAIL() << "NDEBUG is defined in the sanitizer build";
#elif !defined(WHEELIE_SANITIZE_BUILD)
    GTEST_SKIP() << "not the sanitizer build";
#endif
}
