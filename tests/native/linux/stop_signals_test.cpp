// The stop signals: each of SIGTERM, SIGINT and SIGHUP is caught (the process goes on), noted, and wakes a wait.
#include "linux/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace {

TEST(StopSignals, EachIsCaughtNotedAndWakesAWaitOnItsDescriptor) {
  InstallStopSignals();
  ASSERT_GE(StopSignalDescriptor(), 0);
  for (int number : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(number);
    struct sigaction current {};
    sigaction(number, nullptr, &current);
    EXPECT_NE(current.sa_handler, SIG_DFL) << "no handler";
    EXPECT_EQ(current.sa_flags & SA_RESTART, 0) << "a wait it interrupts would be restarted";
  }
  raise(SIGHUP);  // the default action would end this test program
  EXPECT_TRUE(StopRequested());
  pollfd wake{StopSignalDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 1);
}

}  // namespace
