// Answering a window that runs its own modal loop (a file chooser, a dialog) from the test, once
// it shows.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>

namespace nimbrel::test {

// Calls `answer` on the first shown window that `is_wanted` accepts, once it appears; for
// dialogs that run their own modal loop inside the call under test. The watch ends when it has
// answered, after `timeout`, or when the returned object goes.
class WindowWatch {
 public:
  WindowWatch(std::function<bool(GtkWindow*)> is_wanted, std::function<void(GtkWindow*)> answer,
              std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto watch =
        std::make_unique<Watch>(Watch{std::move(is_wanted), std::move(answer),
                                      std::chrono::steady_clock::now() + timeout, ended_});
    source_ =
        g_timeout_add_full(G_PRIORITY_DEFAULT, 20, &Check, watch.release(), [](gpointer data) {
          const std::unique_ptr<Watch> watch(static_cast<Watch*>(data));
          *watch->ended = true;
        });
  }
  ~WindowWatch() {
    if (!*ended_) g_source_remove(source_);
  }
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

 private:
  struct Watch {
    std::function<bool(GtkWindow*)> is_wanted;
    std::function<void(GtkWindow*)> answer;
    std::chrono::steady_clock::time_point deadline;
    std::shared_ptr<bool> ended;
  };

  static gboolean Check(gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
      GtkWindow* window = GTK_WINDOW(item->data);
      if (gtk_widget_get_mapped(GTK_WIDGET(window)) && watch->is_wanted(window)) found = window;
    }
    g_list_free(windows);
    if (found != nullptr) {
      watch->answer(found);
      return G_SOURCE_REMOVE;
    }
    return std::chrono::steady_clock::now() < watch->deadline ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  std::shared_ptr<bool> ended_ = std::make_shared<bool>(false);
  guint source_ = 0;
};

}  // namespace nimbrel::test
