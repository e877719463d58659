#include "platform/unique_fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace zandor {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, EachDescriptorIsClosedOnceByWhoeverHoldsItLast) {
  int first = -1;
  {
    UniqueFd a(OpenNull());
    first = a.get();
    ASSERT_TRUE(a);
    UniqueFd b = std::move(a);  // a lets go without closing
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), first);
    EXPECT_TRUE(IsOpen(first));

    UniqueFd c(OpenNull());
    const int second = c.get();
    c = std::move(b);  // c's own goes, b's is now c's
    EXPECT_FALSE(IsOpen(second));
    EXPECT_EQ(c.get(), first);
    EXPECT_TRUE(IsOpen(first));
  }
  EXPECT_FALSE(IsOpen(first));

  UniqueFd d(OpenNull());
  const int handedOn = d.release();
  { const UniqueFd gone = std::move(d); }
  EXPECT_TRUE(IsOpen(handedOn));  // released: the taker closes it
  UniqueFd e(handedOn);
  EXPECT_EQ(e.CloseReporting(), 0);
  EXPECT_FALSE(e);
  EXPECT_FALSE(IsOpen(handedOn));
}

}  // namespace
}  // namespace zandor
