/*
 * Tests Try, which runs a step, returns whether it finished, and writes what went wrong to
 * standard error. A Failure is swallowed with no output, while any other exception is traced once
 * per distinct message, whatever its type; throws that are not standard exceptions share one
 * "unknown exception" line. The record of messages already traced lasts for the whole process, so
 * the cases must run in a fixed order. The death test runs in a fresh process so that it starts
 * with an empty record and can reach the cap of 100 traced kinds.
 */
#include "platform/failure.h"

#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace nimbrel {
namespace {

// What a step that throws `thrown` leaves on standard error, and whether Try called it a success.
template <class Thrown>
std::pair<std::string, bool> TraceOf(const Thrown& thrown) {
  // Standard error stays redirected until GetCapturedStderr, so the capture holds only what Try
  // printed while handling this one throw.
  testing::internal::CaptureStderr();
  // Throwing `thrown` inside the lambda throws a copy of its static type, so each case reaches
  // Try's handlers as the exact exception kind it names.
  const bool succeeded = Try([&] { throw thrown; });
  return {testing::internal::GetCapturedStderr(), succeeded};
}

TEST(FailureTest, OurOwnFailureIsSwallowedWithoutATrace) {
  const auto [trace, succeeded] = TraceOf(Failure("the list could not be read"));
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(trace, "");
}

TEST(FailureTest, ASuccessfulStepLeavesNoTrace) {
  testing::internal::CaptureStderr();
  int runs = 0;
  EXPECT_TRUE(Try([&] { ++runs; }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(runs, 1);
}

TEST(FailureTest, AnyOtherFailureIsTracedOncePerKind) {
  struct Case {
    const char* what;
    std::pair<std::string, bool> outcome;
    std::string trace;
  };
  // Each TraceOf runs in order while the array is initialised. An empty expected trace depends on
  // an earlier case, or on no earlier test in this process, having traced that same message first.
  const Case cases[] = {
      {"a standard exception", TraceOf(std::out_of_range("vector index 7 out of range")),
       "nimbrel: a step failed: vector index 7 out of range\n"},
      {"the same again", TraceOf(std::out_of_range("vector index 7 out of range")), ""},
      {"the same text from another type",
       TraceOf(std::runtime_error("vector index 7 out of range")), ""},
      {"another message", TraceOf(std::out_of_range("vector index 8 out of range")),
       "nimbrel: a step failed: vector index 8 out of range\n"},
      {"GLib's own", TraceOf(Glib::FileError(Glib::FileError::NO_SUCH_ENTITY, "no such file x")),
       "nimbrel: a step failed: no such file x\n"},
      {"not a standard exception", TraceOf(42), "nimbrel: a step failed: unknown exception\n"},
      {"another of those", TraceOf(std::string("thrown by value")), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Try reports false for every throw, traced or not.
    EXPECT_FALSE(c.outcome.second);
    EXPECT_EQ(c.outcome.first, c.trace);
  }
}

TEST(FailureDeathTest, AStepFailingInEverNewWaysStopsBeingTraced) {
  // In a process of its own, started afresh: the kinds traced are the process's.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs this block in a freshly started test binary, so no kind traced by
  // earlier tests counts. With 250 distinct messages, the first 100 are traced, then one notice is
  // printed and the other 150 print nothing; the exit code carries the comparison.
  EXPECT_EXIT(
      {
        testing::internal::CaptureStderr();
        for (int i = 0; i < 250; ++i)
          Try([&] { throw std::runtime_error("file " + std::to_string(i)); });
        const std::string trace = testing::internal::GetCapturedStderr();
        std::string expected;
        for (int i = 0; i < 100; ++i)
          expected += "nimbrel: a step failed: file " + std::to_string(i) + "\n";
        expected += "nimbrel: more steps failed; they are not traced\n";
        std::exit(trace == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nimbrel
