// The built browser run as a process of its own, as a desktop or a terminal starts it, and what
// an outside observer sees of it: its exit, its output and its windows on the X display.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nimbrel::test {

using namespace std::chrono_literals;

// Generous: the browser starts WebKit's processes before its first page shows.
constexpr std::chrono::milliseconds kShowTimeout = 40s;

// A home of its own for every process a test starts: settings, data and cache in a temporary
// folder, no accessibility bus, and a session bus only where the test gives one.
class Session {
 public:
  Session();
  // No session bus: an address where none listens.
  std::map<std::string, std::string> environment;
  TempDir home;
};

class Program {
 public:
  // Starts `executable` with `arguments` in `folder` under `environment` (added to this
  // process's; an empty value removes the variable). Its output goes to files in `session`.
  Program(const std::string& executable, const std::vector<std::string>& arguments,
          const Session& session, const std::string& folder);
  // Ends the process if it still runs, and waits for it.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Runs the main loop until the process has ended or `timeout` has passed; true if it ended.
  bool WaitForExit(std::chrono::milliseconds timeout);
  bool Ended() const { return ended_; }
  // The exit code, or -1 if it did not end by exit().
  int ExitCode() const;
  // What it wrote, once it has ended.
  std::string Output() const;
  std::string Errors() const;
  int pid() const { return pid_; }

 private:
  GSubprocess* process_ = nullptr;
  int pid_ = 0;
  bool ended_ = false;
  std::string output_path_;
  std::string errors_path_;
};

// A shown top-level window on the X display of $DISPLAY, as a desktop's window list sees it.
struct ShownWindow {
  std::string title;
  // The client leader: every window of one toolkit process has the same one.
  unsigned long leader = 0;
  unsigned long id = 0;  // the X window
  bool dialog = false;   // a dialog, as the window tells the window manager
};
std::vector<ShownWindow> ShownWindows();

// Gives the X window `window` the keyboard's focus and types `keysym` (Alt held if `alt`) on the
// X server's test keyboard.
void SendKey(unsigned long window, unsigned long keysym, bool alt);
// Asks the X window `window` to close, as a window manager's close box does.
void SendClose(unsigned long window);

// Connects the tests to the X display of $DISPLAY, once, and holds the connection to the end:
// an X server started without -noreset (as xvfb-run starts it) resets whenever its last client
// leaves, and a browser that connects in that moment cannot open the display.
void HoldDisplay();

}  // namespace nimbrel::test
