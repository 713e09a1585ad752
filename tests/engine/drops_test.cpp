// A link dropped on the page through GTK's drag and drop: the engine loads it there.
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "support/drag.h"

namespace nimbrel::test {
namespace {

class PageDropsTest : public EngineTest {};

TEST_F(PageDropsTest, ALinkDroppedOnThePageLoadsInIt) {
  auto shown = Show();
  shown->window.move(0, 0);
  ASSERT_TRUE(Load(*shown, Page("/first.html", "First", "<p>first</p>"), "First"));
  const std::string target = Page("/target.html", "Target", "<p>target</p>");
  // Below the page's window, where nothing covers it.
  DragSource source({Gtk::TargetEntry("text/uri-list")},
                    [&](Gtk::SelectionData& data) { data.set_uris({target}); }, 20, 940);
  const int from = shown->recorder.size();
  ASSERT_TRUE(DragAndDrop(source, GTK_WIDGET(shown->view())));
  ASSERT_TRUE(Completes(*shown, from));
  EXPECT_TRUE(WaitUntil([&] { return shown->engine->LocationName() == "Target"; }, kLoadTimeout));
  EXPECT_EQ(shown->engine->LocationURL(), target);
}

}  // namespace
}  // namespace nimbrel::test
