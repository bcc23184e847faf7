/*
 * Checks the rules by which the message bus picks and calls handlers, without an engine. Handlers
 * are kept per key in the order they were registered, and one is called only if its parameter
 * types are exactly those of the arguments sent. Target and method together identify an entry,
 * both for refusing duplicates and for removal. The table is static, so the fixture empties it
 * around each test.
 */
#include "client/ui/messenger.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Base and Derived exist to show that a derived argument does not reach a handler taking its base.
struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

// Has a method for each signature under test; each leaves a distinct text, so the log shows which
// overload was chosen.
struct Listener {
  std::vector<std::string> calls;
  void OnNone() { calls.push_back("none"); }
  // One string comes by const reference and the other by value; both match a std::string argument,
  // so the reference plays no part in the matching.
  void OnAd(const std::string& source, std::string placement, double revenue) {
    calls.push_back("ad:" + source + "/" + placement + "/" + std::to_string(revenue));
  }
  // Differs from OnAd only in float against double, which must be enough to rule it out.
  void OnAdFloat(std::string, std::string, float) { calls.push_back("float"); }
  void OnInt(int v) { calls.push_back("int:" + std::to_string(v)); }
  void OnLong(long v) { calls.push_back("long"); }
  void OnBase(Base) { calls.push_back("base"); }
  void OnDerived(Derived) { calls.push_back("derived"); }
  void Throw() { throw std::runtime_error("handler failed"); }
  void Peek() const {}
};

// Global because a free function has no target in which to record its calls.
std::vector<std::string> gStaticCalls;
void StaticHandler() { gStaticCalls.push_back("static"); }

class MessengerTest : public ::testing::Test {
 protected:
  void SetUp() override { Messenger::UnRegisterAll(); }
  void TearDown() override { Messenger::UnRegisterAll(); }
  Listener a, b;
};

TEST_F(MessengerTest, SameHandlerTwiceDeliversOnceButTargetsAreDistinct) {
  Messenger::Register("autocut_changed", &a, &Listener::OnNone);
  Messenger::Register("autocut_changed", &a, &Listener::OnNone);
  Messenger::Register("autocut_changed", &b, &Listener::OnNone);
  // Three registrations but two entries: the repeat for a is dropped, while b counts as another
  // target for the same method.
  EXPECT_EQ(Messenger::HandlerCount("autocut_changed"), 2u);
  Messenger::Send("autocut_changed");
  EXPECT_EQ(a.calls, std::vector<std::string>{"none"});
  EXPECT_EQ(b.calls, std::vector<std::string>{"none"});
}

TEST_F(MessengerTest, ExactRuntimeTypesSelectHandlers) {
  const std::string key = "onRewardedVideoClosed";
  Messenger::Register(key, &a, &Listener::OnAd);
  Messenger::Register(key, &a, &Listener::OnAdFloat);
  Messenger::Register(key, &a, &Listener::OnNone);
  // 0.25 is a double, so only OnAd fits; std::to_string writes six decimals, hence 0.250000 below.
  Messenger::Send(key, std::string("pangle"), "p1", 0.25);
  ASSERT_EQ(a.calls.size(), 1u);
  EXPECT_EQ(a.calls[0], "ad:pangle/p1/0.250000");
}

// One argument list and the log it should leave; an empty log means that no handler matched.
struct TypeCase {
  const char* name;
  Messenger::Args args;
  std::vector<std::string> expected;
};

TEST_F(MessengerTest, NoConversionsAndNoBaseTypes) {
  Messenger::Register("k", &a, &Listener::OnInt);
  Messenger::Register("k", &a, &Listener::OnLong);
  Messenger::Register("k", &a, &Listener::OnBase);
  Messenger::Register("k", &a, &Listener::OnDerived);
  // No promotion takes place: a short does not reach the int handler, and int and long stay apart
  // even where they have the same size. The number of arguments has to match as well.
  const std::vector<TypeCase> cases = {
      {"int reaches int only", {std::any(7)}, {"int:7"}},
      {"long reaches long only", {std::any(7L)}, {"long"}},
      {"short reaches nobody", {std::any(short(7))}, {}},
      {"derived skips the base parameter", {std::any(Derived{})}, {"derived"}},
      {"too many arguments", {std::any(1), std::any(2)}, {}},
      {"no arguments", {}, {}},
  };
  for (const auto& c : cases) {
    // The listener is shared by all rows, so the log must be emptied or earlier calls would count
    // again.
    a.calls.clear();
    Messenger::SendArgs("k", c.args);
    EXPECT_EQ(a.calls, c.expected) << c.name;
  }
}

TEST_F(MessengerTest, RemovingLastHandlerRemovesKey) {
  Messenger::Register("customsign_changed", &a, &Listener::OnNone);
  Messenger::Register("customsign_changed", &b, &Listener::OnNone);
  Messenger::UnRegister("customsign_changed", &a, &Listener::OnNone);
  // The key lives as long as it has a handler: it stays after a leaves and goes with b.
  EXPECT_TRUE(Messenger::HasKey("customsign_changed"));
  Messenger::UnRegister("customsign_changed", &b, &Listener::OnNone);
  EXPECT_FALSE(Messenger::HasKey("customsign_changed"));
  // Nothing registered any more: both forms of UnRegister are harmless.
  Messenger::UnRegister("customsign_changed", &b, &Listener::OnNone);
  Messenger::UnRegister("customsign_changed");
  Messenger::Send("customsign_changed");
  EXPECT_TRUE(a.calls.empty());
  EXPECT_TRUE(b.calls.empty());
}

TEST_F(MessengerTest, UnRegisterMatchesMethodAndTarget) {
  Messenger::Register("k", &a, &Listener::OnNone);
  Messenger::Register("k", &a, &Listener::OnInt);
  Messenger::UnRegister("k", &b, &Listener::OnNone);  // other target: no effect
  Messenger::UnRegister("k", &a, &Listener::OnLong);  // not listed: no effect
  EXPECT_EQ(Messenger::HandlerCount("k"), 2u);
  Messenger::UnRegister("k", &a, &Listener::OnNone);
  // With OnNone gone the empty message finds no match; the 3 then reaches OnInt, which shows that
  // the right entry was removed.
  Messenger::Send("k");
  Messenger::Send("k", 3);
  EXPECT_EQ(a.calls, std::vector<std::string>{"int:3"});
}

// A free function is listed, checked for duplicates and removed like any other handler, but
// sending passes over it.
TEST_F(MessengerTest, StaticHandlersAreListedButNeverCalled) {
  gStaticCalls.clear();
  Messenger::Register("k", &StaticHandler);
  Messenger::Register("k", &StaticHandler);
  EXPECT_EQ(Messenger::HandlerCount("k"), 1u);
  Messenger::Send("k");
  EXPECT_TRUE(gStaticCalls.empty());
  Messenger::UnRegister("k", &StaticHandler);
  EXPECT_FALSE(Messenger::HasKey("k"));
}

TEST_F(MessengerTest, ExceptionEndsDeliveryAndPropagates) {
  Messenger::Register("k", &a, &Listener::OnNone);
  Messenger::Register("k", &a, &Listener::Throw);
  Messenger::Register("k", &b, &Listener::OnNone);
  EXPECT_THROW(Messenger::Send("k"), std::runtime_error);
  // The one call is OnNone, which was registered before Throw; b comes after it and is never
  // reached, so registration order decides who still hears the message.
  EXPECT_EQ(a.calls.size(), 1u);
  EXPECT_TRUE(b.calls.empty());
}

TEST_F(MessengerTest, HandlerUnregisteringDuringDeliveryDoesNotBreakTheWalk) {
  struct SelfRemover {
    int calls = 0;
    void On() {
      ++calls;
      // Removes the whole key, including the entry for a that is still to come, while Send is
      // walking the list.
      Messenger::UnRegister("k");
    }
  } remover;
  Messenger::Register("k", &remover, &SelfRemover::On);
  Messenger::Register("k", &a, &Listener::OnNone);
  // Whether a still gets this message is left open; the test only asks that the walk survives and
  // the key is gone.
  Messenger::Send("k");
  EXPECT_EQ(remover.calls, 1);
  EXPECT_FALSE(Messenger::HasKey("k"));
}

TEST_F(MessengerTest, ConstMethodsRegister) {
  // Being const, the object can be registered only if the bus accepts a pointer to const with a
  // const method.
  const Listener c;
  Messenger::Register("k", &c, &Listener::Peek);
  EXPECT_EQ(Messenger::HandlerCount("k"), 1u);
  Messenger::UnRegister("k", &c, &Listener::Peek);
  EXPECT_FALSE(Messenger::HasKey("k"));
}

}  // namespace
