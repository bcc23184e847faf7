#include "client/ui/messenger.h"

#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Listener {
  std::vector<std::string> calls;
  void OnAd(std::string source, std::string placement, double revenue) { calls.push_back(source); }
};

TEST(MessengerPostTest, PostDeliversOnALaterFrame) {
  engine::Engine e(engine::ClockKind::Virtual);
  Messenger::UnRegisterAll();
  Listener l;
  Messenger::Register("onInterstitialClosed", &l, &Listener::OnAd);
  Messenger::Post("onInterstitialClosed", "pangle", "p9", 0.01);
  EXPECT_TRUE(l.calls.empty());
  e.Step();
  EXPECT_EQ(l.calls, std::vector<std::string>{"pangle"});
  // From another thread, too: the closure waits for the main thread's drain.
  std::thread worker([] { Messenger::Post("onInterstitialClosed", std::string("gdt"), std::string("p1"), 0.5); });
  worker.join();
  e.Step();
  EXPECT_EQ(l.calls.back(), "gdt");
  Messenger::UnRegisterAll();
}

}  // namespace
