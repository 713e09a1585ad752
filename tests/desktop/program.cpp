/*
 * Starts a process under a session's environment, with its output and errors sent to numbered
 * files, and tracks its end through an asynchronous wait that only fires while the GLib main loop
 * runs. Program's ended_ flag is set only by that wait's callback, so WaitForExit, ExitCode and
 * the destructor all depend on WaitUntil running the loop. The X helpers list the viewable
 * top-level windows, type keys and ask windows to close. They all share one display connection
 * that is opened on first use and never closed. Each helper returns at once when that connection
 * could not be opened.
 */
#include "desktop/program.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "support/wait.h"

namespace nimbrel::test {

// Config, data and cache all go under the temporary home, so a launch never reads or writes the
// user's own settings. GSETTINGS_BACKEND=memory keeps toolkit settings from persisting between
// launches.
Session::Session() {
  environment = {
      {"XDG_CONFIG_HOME", home / "config"},
      {"XDG_DATA_HOME", home / "data"},
      {"XDG_CACHE_HOME", home / "cache"},
      {"NO_AT_BRIDGE", "1"},
      {"GTK_A11Y", "none"},
      {"GSETTINGS_BACKEND", "memory"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus")},
  };
}

namespace {

// Copies the file's raw bytes. A file that is missing or not yet written yields an empty string,
// because the stream then copies nothing.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

Program::Program(const std::string& executable, const std::vector<std::string>& arguments,
                 const Session& session, const std::string& folder) {
  // Counts every Program built in this test process, so that several programs in one session get
  // files of their own: the third one started writes output-3.txt and errors-3.txt.
  static int count = 0;
  ++count;
  output_path_ = session.home / ("output-" + std::to_string(count) + ".txt");
  errors_path_ = session.home / ("errors-" + std::to_string(count) + ".txt");

  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
  // An empty value unsets the variable in the child, which is how a test removes DISPLAY. Every
  // other value replaces the one inherited.
  for (const auto& [name, value] : session.environment) {
    if (value.empty())
      g_subprocess_launcher_unsetenv(launcher, name.c_str());
    else
      g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
  }
  g_subprocess_launcher_set_cwd(launcher, folder.c_str());
  g_subprocess_launcher_set_stdout_file_path(launcher, output_path_.c_str());
  g_subprocess_launcher_set_stderr_file_path(launcher, errors_path_.c_str());
  // argv holds pointers into executable and arguments, which outlive the spawn call. The trailing
  // null ends the list, as spawnv requires.
  std::vector<const gchar*> argv{executable.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  // On failure GLib sets error. Its message is copied before it is freed, so the exception does
  // not point into freed memory.
  if (!process_) {
    const std::string reason = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start " + executable + ": " + reason);
  }
  // On Unix the subprocess identifier is the child's process id as a decimal string; tests use it
  // to send signals.
  pid_ = std::stoi(g_subprocess_get_identifier(process_));
  // The callback keeps a raw this pointer, so this object must outlive it. This is why the
  // destructor waits for ended_ before freeing anything.
  g_subprocess_wait_async(
      process_, nullptr,
      [](GObject*, GAsyncResult*, gpointer self) { static_cast<Program*>(self)->ended_ = true; },
      this);
}

// Asks the process to stop with SIGTERM first, and forces it to exit only if it has not ended
// within 10 seconds.
Program::~Program() {
  if (!ended_) {
    g_subprocess_send_signal(process_, SIGTERM);
    if (!WaitForExit(10s)) {
      g_subprocess_force_exit(process_);
      WaitForExit(10s);
    }
  }
  // The wait above must have called back before this object goes.
  WaitUntil([this] { return ended_; }, 10s);
  g_object_unref(process_);
}

bool Program::WaitForExit(std::chrono::milliseconds timeout) {
  return WaitUntil([this] { return ended_; }, timeout);
}

// Returns -1 while the process still runs, and also when it ended by a signal rather than by exit,
// as a SIGKILL in a test does.
int Program::ExitCode() const {
  return ended_ && g_subprocess_get_if_exited(process_) ? g_subprocess_get_exit_status(process_)
                                                        : -1;
}

std::string Program::Output() const {
  return ReadWhole(output_path_);
}

std::string Program::Errors() const {
  return ReadWhole(errors_path_);
}

namespace {

// Windows come and go while they are looked at: an error about one that has gone is no error.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// A window property of 8-bit or 32-bit items, as bytes or as its first number.
std::string Property(Display* display, Window window, Atom name, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 4096, False, type, &actual_type, &format, &items,
                         &after, &data) != Success ||
      !data)
    return "";
  std::string value;
  if (format == 8) value.assign(reinterpret_cast<char*>(data), items);
  if (format == 32 && items > 0) value = std::to_string(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return value;
}

Display* HeldDisplay() {
  // A function-local static, so XOpenDisplay runs only on the first call. If it fails, every later
  // call keeps returning null.
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

void HoldDisplay() {
  HeldDisplay();
}

std::vector<ShownWindow> ShownWindows() {
  std::vector<ShownWindow> shown;
  Display* const d = HeldDisplay();
  if (d == nullptr) return shown;
  // Installs the handler for the whole process, so an error about a window that vanished mid-scan
  // does not abort the tests.
  XSetErrorHandler(&IgnoreXError);
  const Atom leader = XInternAtom(d, "WM_CLIENT_LEADER", False);
  const Atom wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const std::string dialog_type =
      std::to_string(XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False));
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Only the root's direct children are looked at; nested windows are never listed.
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return shown;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // Unmapped or hidden windows are skipped, so a closed window stops counting once it is
    // unmapped.
    if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable)
      continue;
    const std::string leader_id = Property(d, children[i], leader, XA_WINDOW);
    // A window without a WM_CLIENT_LEADER gets leader 0. The dialog flag is set when the window's
    // type atom, read as decimal text, equals the dialog type atom.
    shown.push_back({Property(d, children[i], wm_name, utf8),
                     leader_id.empty() ? 0 : std::stoul(leader_id), children[i],
                     Property(d, children[i], type, XA_ATOM) == dialog_type});
  }
  if (children) XFree(children);
  return shown;
}

void SendKey(unsigned long window, unsigned long keysym, bool alt) {
  Display* const d = HeldDisplay();
  if (d == nullptr) return;
  // The window takes the keyboard's focus, as a click on it would give it, and the keys come
  // from the X server's own test keyboard: real key events, not ones a program sent.
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  const KeyCode alt_key = XKeysymToKeycode(d, XK_Alt_L);
  const KeyCode key = XKeysymToKeycode(d, keysym);
  // Alt goes down before the key and comes up after it, so the window sees a single Alt+key chord.
  if (alt) XTestFakeKeyEvent(d, alt_key, True, CurrentTime);
  XTestFakeKeyEvent(d, key, True, CurrentTime);
  XTestFakeKeyEvent(d, key, False, CurrentTime);
  if (alt) XTestFakeKeyEvent(d, alt_key, False, CurrentTime);
  XFlush(d);
}

// Sends the WM_DELETE_WINDOW request straight to the window, the same message a window manager's
// close box sends. The window handles it like a user's close, rather than being destroyed.
void SendClose(unsigned long window) {
  Display* const d = HeldDisplay();
  if (d == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = d;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  XFlush(d);
}

}  // namespace nimbrel::test
