// A page's window.open: the window's NewWindow2 handler decides, synchronously.
#include "engine_fixture.h"

namespace nimbrel::test {
namespace {

class PopupTest : public EngineTest {
 protected:
  void SetUp() override {
    server.Route("/popup.html", "text/html",
                 "<script>document.title = window.opener !== null ? 'has opener' : 'no opener'"
                 "</script>");
    // The title tells whether window.open gave a window back.
    server.Route("/opener.html", "text/html",
                 "<script>window.onload = () => {"
                 "  const w = window.open('/popup.html');"
                 "  document.title = w ? 'opened' : 'refused'; }</script>");
  }
};

TEST_F(PopupTest, AllowedPopupLoadsInARelatedEngine) {
  auto opener = Show();
  std::vector<std::unique_ptr<ShownEngine>> popups;
  // The handler makes a new engine from the opener's engine and hands its Object back through
  // ppDisp. Leaving Cancel false lets window.open return that window. The popups vector owns the
  // new engines, so they outlive the handler.
  opener->engine->NewWindow2.connect([&](EngineObject& ppDisp, bool& Cancel) {
    popups.push_back(std::make_unique<ShownEngine>(factory(opener->engine.get())));
    ppDisp = popups.back()->engine->Object();
    Cancel = false;
  });

  ASSERT_TRUE(Load(*opener, server.Url("/opener.html"), "opened"));
  ASSERT_EQ(popups.size(), 1u);
  ShownEngine& popup = *popups.front();
  // The wait ends once the pop-up's name differs from its URL, which the test takes as the sign
  // that popup.html's script has set a title.
  ASSERT_TRUE(WaitUntil([&] { return popup.engine->LocationName() != popup.engine->LocationURL(); },
                        kLoadTimeout));
  EXPECT_EQ(popup.engine->LocationName(), "has opener");
  EXPECT_EQ(popup.engine->LocationURL(), server.Url("/popup.html"));
  EXPECT_EQ(server.RequestCount("/popup.html"), 1);
  EXPECT_TRUE(popup.recorder.Has("DownloadBegin")) << popup.recorder.Dump();
  // An allowed pop-up must not leave the opener with a blocked-pop-up status.
  EXPECT_FALSE(opener->recorder.Has("Status Pop-up blocked"));
  // Its window may show: only the engine handed over says so.
  EXPECT_TRUE(popup.recorder.Has("ReadyToShow")) << popup.recorder.Dump();
  // ReadyToShow is checked on both sides, so it is known to reach only the engine that was handed
  // over.
  EXPECT_FALSE(opener->recorder.Has("ReadyToShow"));
  // The pop-up shares the opener's web context.
  EXPECT_EQ(webkit_web_view_get_context(popup.view()), webkit_web_view_get_context(opener->view()));
}

TEST_F(PopupTest, PopupPageWinsOverAStartPageAskedForBeforeTheHandOff) {
  Page("/start.html", "Start");
  auto opener = Show();
  std::vector<std::unique_ptr<ShownEngine>> popups;
  // The second parameter is left unnamed and never set, so the pop-up is allowed with Cancel at
  // its incoming value.
  opener->engine->NewWindow2.connect([&](EngineObject& ppDisp, bool&) {
    popups.push_back(std::make_unique<ShownEngine>(factory(opener->engine.get())));
    // A new browser window goes to its start page as it loads.
    popups.back()->engine->Navigate(server.Url("/start.html"));
    ppDisp = popups.back()->engine->Object();
  });

  ASSERT_TRUE(Load(*opener, server.Url("/opener.html"), "opened"));
  ASSERT_EQ(popups.size(), 1u);
  BrowserEngine& popup = *popups.front()->engine;
  EXPECT_TRUE(WaitUntil([&] { return popup.LocationName() == "has opener"; }, kLoadTimeout))
      << popup.LocationName();
  EXPECT_EQ(popup.LocationURL(), server.Url("/popup.html"));
  // A count of zero shows the hand-off replaced the start-page navigation before it sent any
  // request, not merely after it loaded.
  EXPECT_EQ(server.RequestCount("/start.html"), 0);
}

TEST_F(PopupTest, EngineMadeButNotHandedOverGoesWhereItWasSent) {
  Page("/start.html", "Start");
  auto opener = Show();
  std::unique_ptr<ShownEngine> made;
  // Cancel refuses the pop-up, so window.open returns null and the opener reads 'refused'. The
  // engine built here is still kept in made and loads its own start page, with no link to the
  // opener's request.
  opener->engine->NewWindow2.connect([&](EngineObject&, bool& Cancel) {
    made = std::make_unique<ShownEngine>(factory(opener->engine.get()));
    made->engine->Navigate(server.Url("/start.html"));
    Cancel = true;
  });
  ASSERT_TRUE(Load(*opener, server.Url("/opener.html"), "refused"));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return made->engine->LocationName() == "Start"; }, kLoadTimeout));
  EXPECT_EQ(server.RequestCount("/popup.html"), 0);
}

TEST_F(PopupTest, RefusedPopupIsNeverRequested) {
  auto opener = Show();
  int asked = 0;
  opener->engine->NewWindow2.connect([&](EngineObject& ppDisp, bool& Cancel) {
    ++asked;
    // The handler is entered with no engine in ppDisp and Cancel false. Only the handler's own
    // choice refuses the pop-up.
    EXPECT_EQ(ppDisp.engine, nullptr);
    EXPECT_FALSE(Cancel);
    Cancel = true;
  });

  ASSERT_TRUE(Load(*opener, server.Url("/opener.html"), "refused"));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(opener->recorder.Has("Status Pop-up blocked")) << opener->recorder.Dump();
  // window.open returned no window, so nothing can ask for the page later.
  EXPECT_EQ(server.RequestCount("/popup.html"), 0);
}

TEST_F(PopupTest, AllowWithoutAnEngineOpensNothing) {
  auto opener = Show();
  int asked = 0;
  // Without an engine in ppDisp, window.open still returns nothing. With Cancel left unset, no
  // blocked status is logged, unlike an explicit refusal.
  opener->engine->NewWindow2.connect([&](EngineObject&, bool&) { ++asked; });
  ASSERT_TRUE(Load(*opener, server.Url("/opener.html"), "refused"));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(opener->recorder.Has("Status Pop-up blocked"));
  EXPECT_EQ(server.RequestCount("/popup.html"), 0);
}

TEST_F(PopupTest, HandlerMayDestroyTheAskingEngine) {
  auto opener = Show();
  int asked = 0;
  opener->engine->NewWindow2.connect([&](EngineObject&, bool& Cancel) {
    ++asked;
    // The window closed while its handler let pending events run.
    opener->engine.reset();
    Cancel = true;
  });
  // A plain Navigate and a wait on the handler's count are used because the engine is gone before
  // any title could be read.
  opener->engine->Navigate(server.Url("/opener.html"));
  ASSERT_TRUE(WaitUntil([&] { return asked == 1; }, kLoadTimeout));
  // Running queued events afterwards makes any late use of the destroyed engine happen inside this
  // test.
  RunPending();
  EXPECT_EQ(opener->engine, nullptr);
  EXPECT_FALSE(opener->recorder.Has("Status Pop-up blocked"));
  EXPECT_EQ(server.RequestCount("/popup.html"), 0);
}

}  // namespace
}  // namespace nimbrel::test
