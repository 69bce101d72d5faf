// Runs the checks that tests/c_api_test.c makes from C99.
#include <gtest/gtest.h>

#include <cstddef>

extern "C" int c_api_failures(char *msg, size_t size);

namespace {

TEST(CApi, HeaderWorksFromC99) {
  char msg[256];
  EXPECT_EQ(c_api_failures(msg, sizeof msg), 0) << msg;
}

}  // namespace
