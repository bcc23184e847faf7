/*
 * Checks two things about the message bus that need a running engine. A posted message waits in a
 * queue until the main thread's next step, whichever thread posted it. A handler whose target is
 * an engine object is skipped once that object has been destroyed.
 */
#include "client/ui/messenger.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"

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
  // The literals have to arrive as std::string, or OnAd, which takes strings, would not match.
  Messenger::Post("onInterstitialClosed", "pangle", "p9", 0.01);
  EXPECT_TRUE(l.calls.empty());
  e.Step();
  EXPECT_EQ(l.calls, std::vector<std::string>{"pangle"});
  // From another thread, too: the closure waits for the main thread's drain.
  std::thread worker([] { Messenger::Post("onInterstitialClosed", std::string("gdt"), std::string("p1"), 0.5); });
  // Joining first makes sure the message is queued before the step that should deliver it.
  worker.join();
  e.Step();
  EXPECT_EQ(l.calls.back(), "gdt");
  Messenger::UnRegisterAll();
}

}  // namespace

namespace {

// A component rather than a plain struct, because the bus can tell whether an engine object is
// still alive.
struct BusUser : engine::Behaviour<BusUser> {
  int calls = 0;
  void OnChanged() { ++calls; }
};

TEST(MessengerObjectTest, DestroyedObjectsAreNotCalled) {
  engine::Engine e(engine::ClockKind::Virtual);
  Messenger::UnRegisterAll();
  auto* go = engine::GameObject::Create("HUD");
  auto* user = go->AddComponent<BusUser>();
  Messenger::Register("autocut_changed", user, &BusUser::OnChanged);
  Messenger::Send("autocut_changed");
  EXPECT_EQ(user->calls, 1);
  engine::DestroyImmediate(go);  // forgot to unregister
  Messenger::Send("autocut_changed");  // must not touch the freed object (asan checks)
  // Sending skips the dead target but does not remove it; the entry stays until someone
  // unregisters it.
  EXPECT_EQ(Messenger::HandlerCount("autocut_changed"), 1u);
  Messenger::UnRegisterAll();
}

}  // namespace
