// Where the system allows it, pages run in web processes shut inside bubblewrap's namespaces.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine_fixture.h"

namespace nimbrel::test {
namespace {

using SandboxTest = EngineTest;

std::string Namespace(int pid, const char* kind) {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + kind, ignored);
}

// The web processes started, directly or through bubblewrap, by this process.
std::vector<int> WebProcessesOfThisProcess() {
  std::map<int, int> parent;
  std::map<int, std::string> name;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string file = entry.path().filename();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold blanks, so read from its closing bracket.
    const auto close = line.rfind(')');
    const auto open = line.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
    parent[std::stoi(file)] = ppid;
    name[std::stoi(file)] = line.substr(open + 1, close - open - 1);
  }
  std::vector<int> found;
  for (const auto& [pid, process_name] : name) {
    if (process_name.rfind("WebKitWebProces", 0) != 0) continue;
    for (int up = parent[pid]; up > 1; up = parent.count(up) ? parent[up] : 0)
      if (up == getpid()) {
        found.push_back(pid);
        break;
      }
  }
  return found;
}

TEST_F(SandboxTest, PagesRunInsideTheSandboxWhereItWorks) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, Page("/a.html", "A"), "A"));
  const std::vector<int> web = WebProcessesOfThisProcess();
  ASSERT_FALSE(web.empty());
  for (const int pid : web) {
    EXPECT_EQ(Namespace(pid, "pid") != Namespace(getpid(), "pid"), SandboxAvailable()) << pid;
    EXPECT_EQ(Namespace(pid, "net") != Namespace(getpid(), "net"), SandboxAvailable()) << pid;
  }
  EXPECT_EQ(webkit_web_context_get_sandbox_enabled(webkit_web_view_get_context(shown->view())),
            SandboxAvailable());
}

}  // namespace
}  // namespace nimbrel::test
