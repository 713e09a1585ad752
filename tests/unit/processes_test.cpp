/*
 * Tests the check of whether another window may be opened and the reading of the task limits it
 * uses. RoomForAnotherWindow takes a list of TaskLimit values, given as limit then used, and
 * requires each one to leave at least kTasksKeptFree tasks free. ReadTaskLimits reads a fake /proc
 * and control-group tree named by TaskSources and returns the limits it can read, in the order
 * user, kernel, control group. CurrentTaskLimits reads the running machine.
 */
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nimbrel {

// For the messages of failing checks.
void PrintTo(const TaskLimit& limit, std::ostream* out) {
  *out << limit.used << " of " << limit.limit;
}

namespace {

// With a limit of 10000 and 10000 - kTasksKeptFree used, exactly the margin is free and a window
// may open; one more used task refuses it. Use above the limit is refused, and so is a limit below
// the margin even with nothing used. An empty list always gives room.
TEST(ProcessesTest, AWindowOpensOnlyWhileEveryLimitKeepsItsMarginFree) {
  struct Case {
    const char* what;
    std::vector<TaskLimit> limits;
    bool room;
  };
  const Case cases[] = {
      {"no limit known", {}, true},
      {"far from the limit", {{63000, 900}}, true},
      {"exactly the margin free", {{10000, 10000 - kTasksKeptFree}}, true},
      {"one task short of the margin", {{10000, 10000 - kTasksKeptFree + 1}}, false},
      {"at the limit", {{10000, 10000}}, false},
      {"over a limit lowered meanwhile", {{10000, 12000}}, false},
      {"a limit smaller than the margin", {{kTasksKeptFree - 1, 0}}, false},
      {"one of several short", {{63000, 900}, {2000, 1800}, {126000, 1500}}, false},
      {"each of several with room", {{63000, 900}, {4000, 1800}, {126000, 1500}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RoomForAnotherWindow(c.limits), c.room);
  }
}

// A /proc and a control-group tree of the test's own.
class TaskLimitsTest : public ::testing::Test {
 protected:
  // Parent folders are made first so that deep paths such as "cgroup/user.slice/…" can be written.
  void Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root / name).parent_path());
    root.Write(name, text);
  }
  // Writes a status file whose Uid line holds the real id followed by the effective id three
  // times, and whose Threads line holds the count.
  void Task(const std::string& pid, uid_t real_user, int threads, uid_t effective_user = 0) {
    // Uid: real, effective, saved, file system. Only the real one counts.
    const std::string effective = std::to_string(effective_user);
    Write("proc/" + pid + "/status",
          "Name:\tx\nState:\tS (sleeping)\nUid:\t" + std::to_string(real_user) + "\t" + effective +
              "\t" + effective + "\t" + effective + "\nGid:\t0\t0\t0\t0\nThreads:\t" +
              std::to_string(threads) + "\n");
  }
  // The user is 1000 in every test. Without a user limit, no user entry is expected.
  TaskSources Sources(std::optional<std::uint64_t> user_limit) {
    TaskSources sources;
    sources.proc = root / "proc";
    sources.cgroups = root / "cgroup";
    sources.user = 1000;
    sources.user_limit = user_limit;
    return sources;
  }

  test::TempDir root;
};

TEST_F(TaskLimitsTest, UserKernelAndControlGroupLimitsAreRead) {
  // User 1000 owns tasks 20 and 300, so 3 + 40 = 43 threads are used. Task 51 runs as 1000 but its
  // real id is 0, and task 52 has no Threads line, so neither counts.
  Task("1", 0, 1);
  Task("20", 1000, 3);
  Task("300", 1000, 40);
  Task("4000", 1001, 7);
  Task("51", 0, 12, 1000);                   // runs as 1000, but for user 0
  Write("proc/52/status", "Name:\tgone\n");  // ended while read
  // The unified entry puts this process in session-2.scope. Its pids.max of "max" sets no limit,
  // so the user slice above it, at 41000 with 160 used, is the one reported.
  Write("proc/self/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
  // The kernel limit is the smaller of threads-max and pid_max, here 126000. Its use is the total
  // after the slash in loadavg, 1510.
  Write("proc/sys/kernel/threads-max", "126000\n");
  Write("proc/sys/kernel/pid_max", "4194304\n");
  Write("proc/loadavg", "0.52 0.58 0.59 3/1510 91722\n");
  Write("cgroup/cgroup.controllers", "cpu io memory pids\n");
  Write("cgroup/user.slice/user-1000.slice/pids.max", "41000\n");
  Write("cgroup/user.slice/user-1000.slice/pids.current", "160\n");
  Write("cgroup/user.slice/user-1000.slice/session-2.scope/pids.max", "max\n");
  Write("cgroup/user.slice/user-1000.slice/session-2.scope/pids.current", "120\n");
  Write("cgroup/user.slice/pids.current", "300\n");  // no limit of its own

  EXPECT_EQ(ReadTaskLimits(Sources(63000)),
            (std::vector<TaskLimit>{TaskLimit{63000, 43}, TaskLimit{126000, 1510},
                                    TaskLimit{41000, 160}}));
  // An unlimited user: the kernel's and the group's limits still hold.
  EXPECT_EQ(ReadTaskLimits(Sources(std::nullopt)),
            (std::vector<TaskLimit>{TaskLimit{126000, 1510}, TaskLimit{41000, 160}}));
}

// pid_max of 32768 is below threads-max here, so it becomes the kernel limit, with 700 used from
// loadavg.
TEST_F(TaskLimitsTest, OlderControlGroupsAndTheSmallerKernelLimit) {
  Task("7", 1000, 5);
  Write("proc/sys/kernel/threads-max", "126000\n");
  Write("proc/sys/kernel/pid_max", "32768\n");  // every thread takes an id: this one binds
  Write("proc/loadavg", "0.00 0.00 0.00 1/700 800\n");
  // A system with the older hierarchies, the unified one beside them under "unified".
  Write("proc/self/cgroup",
        "12:pids:/user.slice/user-1000.slice\n"
        "4:cpu,cpuacct:/user.slice\n"
        "0::/user.slice/user-1000.slice/session-2.scope\n");
  Write("cgroup/pids/user.slice/user-1000.slice/pids.max", "10813\n");
  Write("cgroup/pids/user.slice/user-1000.slice/pids.current", "250\n");
  Write("cgroup/pids/pids.current", "900\n");
  EXPECT_EQ(
      ReadTaskLimits(Sources(4096)),
      (std::vector<TaskLimit>{TaskLimit{4096, 5}, TaskLimit{32768, 700}, TaskLimit{10813, 250}}));
}

// Parts that are missing or cannot be parsed are left out. With no /proc at all the list is empty,
// and with only garbage only the user limit remains, with 0 used.
TEST_F(TaskLimitsTest, WhatCannotBeReadIsLeftOut) {
  // No /proc at all, then a /proc whose files say nothing useful.
  EXPECT_TRUE(ReadTaskLimits(Sources(63000)).empty());
  Write("proc/loadavg", "garbage\n");
  Write("proc/sys/kernel/threads-max", "\n");
  Write("proc/self/cgroup", "nonsense\n::\n0::relative\n");
  EXPECT_EQ(ReadTaskLimits(Sources(63000)), (std::vector<TaskLimit>{TaskLimit{63000, 0}}));
}

TEST(ProcessesTest, ThisMachinesKernelLimitIsRead) {
  // On a real machine at least one limit must be read, each with some tasks in use and room above
  // them.
  const std::vector<TaskLimit> limits = CurrentTaskLimits();
  ASSERT_FALSE(limits.empty());
  for (const TaskLimit& limit : limits) {
    EXPECT_GT(limit.used, 0u);
    EXPECT_GT(limit.limit, limit.used);
  }
}

}  // namespace
}  // namespace nimbrel
