/*
 * Checks the operations on whole objects: references that notice destruction, copying of object
 * trees, prefabs, scene changes, lookup by type and engine reset. Most tests build a small tree,
 * call one operation, then step the engine, because destruction and scene loads finish inside a
 * frame. Copying follows a fixed path: values are copied, OnCloned redirects chosen references
 * into the copy, and Awake runs last. The global wake list records what a component sees at that
 * last point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Entries read object name, friend name and destroyed flag, as in Enemy(Clone):Gun:0, or none in
// the middle when no friend is set.
std::vector<std::string> g_awake;

struct Health : engine::Behaviour<Health> {
  int hp = 10;
  std::vector<int> history;
  Ref<GameObject> friendObject;   // remapped when inside the copy
  Ref<GameObject> worldObject;    // left alone: points outside
  engine::Transform* muzzle = nullptr;  // raw pointer, remapped too
  void Awake() override {
    // A copy must be complete (and remapped) by the time it wakes.
    g_awake.push_back(gameObject()->name() + ":" + (friendObject ? friendObject->name() : "none") + ":" +
                      std::to_string(friendObject ? friendObject->IsDestroyed() : 0));
  }
  // Runs on the copy after its fields were copied and before Awake. Without these calls both
  // references would still point into the original tree. A new reference field that should follow
  // the copy needs its own Remap line here.
  void OnCloned(const engine::CloneMap& map) override {
    map.Remap(friendObject);
    map.Remap(muzzle);
  }
};

struct Plain : engine::Behaviour<Plain> {
  float speed = 1.5f;
};

class ObjectOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { g_awake.clear(); }
  engine::Engine eng;
};

TEST_F(ObjectOpsTest, RefReadsGoneOnceDestroyedAndNeverDangles) {
  auto* go = GameObject::Create("a");
  auto* plain = go->AddComponent<Plain>();
  Ref<GameObject> goRef(go);
  Ref<Plain> compRef(plain);
  // A Ref to a derived type converts to a Ref to its base, and the converted one notices the
  // destruction as well.
  Ref<engine::Component> baseRef = compRef;
  Ref<GameObject> copy = goRef;
  EXPECT_TRUE(goRef == copy);
  // Destroy only marks the object; the refs stay usable until the step below completes the
  // removal.
  engine::Destroy(go);
  EXPECT_TRUE(goRef) << "still there until the end of the frame";
  EXPECT_TRUE(goRef->IsDestroyPending());
  eng.Step();
  EXPECT_FALSE(goRef);
  EXPECT_EQ(goRef.Get(), nullptr);
  EXPECT_EQ(compRef.Get(), nullptr);
  EXPECT_EQ(baseRef.Get(), nullptr);
  EXPECT_TRUE(goRef == nullptr);
  Ref<GameObject> empty;
  EXPECT_TRUE(empty == goRef) << "two gone refs compare equal";
}

TEST_F(ObjectOpsTest, InstantiateCopiesTreeValuesAndRemapsOnlyWhatItIsTold) {
  auto* outside = GameObject::Create("outside");
  auto* root = GameObject::Create("Enemy");
  root->SetTag("Obstacle");
  root->SetLayer(8);
  root->transform()->SetPosition({1, 2, 3});
  auto* gun = GameObject::Create("Gun", root);
  gun->transform()->SetLocalPosition({0, 1, 0});
  auto* hidden = GameObject::Create("Hidden", root);
  hidden->SetActive(false);
  // Health wakes here, before its friend is set, and records Enemy:none:0. The clear further down
  // removes that entry so that only the copy's wake is left to check.
  auto* health = root->AddComponent<Health>();
  health->hp = 3;
  health->history = {1, 2};
  health->friendObject = gun;
  health->worldObject = outside;
  health->muzzle = gun->transform();
  gun->AddComponent<Plain>()->speed = 9;
  g_awake.clear();

  GameObject* copy = engine::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  // Only the root's name gets the suffix; the copied child below is still called Gun.
  EXPECT_EQ(copy->name(), "Enemy(Clone)");
  EXPECT_EQ(copy->tag(), "Obstacle");
  EXPECT_EQ(copy->layer(), 8);
  EXPECT_EQ(copy->transform()->position(), glm::vec3(1, 2, 3));
  ASSERT_EQ(copy->transform()->childCount(), 2);
  GameObject* copyGun = copy->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(copyGun->name(), "Gun");
  EXPECT_NE(copyGun, gun);
  // The child's local offset is kept: (1, 2, 3) plus (0, 1, 0) gives (1, 3, 3).
  EXPECT_EQ(copyGun->transform()->position(), glm::vec3(1, 3, 3));
  // Children keep their order and their own active flag, so the inactive one is copied too and
  // stays inactive.
  EXPECT_FALSE(copy->transform()->GetChild(1)->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(copyGun->GetComponent<Plain>()->speed, 9);

  auto* copyHealth = copy->GetComponent<Health>();
  ASSERT_NE(copyHealth, nullptr);
  EXPECT_NE(copyHealth, health);
  EXPECT_EQ(copyHealth->hp, 3);
  EXPECT_EQ(copyHealth->history, (std::vector<int>{1, 2}));
  EXPECT_EQ(copyHealth->friendObject.Get(), copyGun);
  EXPECT_EQ(copyHealth->muzzle, copyGun->transform());
  // This reference was not passed to Remap, so the copy shares the outside object with the
  // original.
  EXPECT_EQ(copyHealth->worldObject.Get(), outside);
  EXPECT_NE(copyHealth->GetInstanceID(), health->GetInstanceID());
  // One entry means one wake, with the friend already set. The name alone cannot tell the two guns
  // apart; the pointer check on friendObject does that.
  EXPECT_EQ(g_awake, (std::vector<std::string>{"Enemy(Clone):Gun:0"}));

  // The copy lives on its own.
  engine::Destroy(root);
  // If the copy still referred to the original gun, its friend would read as null after this step.
  eng.Step();
  EXPECT_FALSE(copy->IsDestroyed());
  EXPECT_EQ(copyHealth->friendObject.Get(), copyGun);
}

TEST_F(ObjectOpsTest, InstantiateUnderParentKeepsLocalValues) {
  auto* parent = GameObject::Create("parent");
  parent->transform()->SetPosition({100, 0, 0});
  auto* original = GameObject::Create("o");
  original->transform()->SetPosition({1, 0, 0});
  GameObject* copy = engine::Instantiate(original, parent->transform());
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  // The local position is taken over unchanged, so under the parent at x = 100 the copy lands at
  // world x = 101 instead of staying at 1.
  EXPECT_EQ(copy->transform()->localPosition(), glm::vec3(1, 0, 0));
  // The glm constructor takes w first, so this quaternion is the identity rotation.
  GameObject* placed = engine::Instantiate(original, glm::vec3(0, 5, 0), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(placed->transform()->position(), glm::vec3(0, 5, 0));
  // Passing a component copies its whole object and returns the matching component on the copy.
  Plain* p = engine::Instantiate(original->AddComponent<Plain>());
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->gameObject(), original);
}

TEST_F(ObjectOpsTest, SubclassThatDoesNotRederiveIsRefusedNotSliced) {
  struct Base : engine::Behaviour<Base> {
    int a = 1;
  };
  // Derived inherits the copy support made for Base, which knows nothing of b. A copy through it
  // would lose that field, so the engine logs an error and leaves the component out of the new
  // object.
  struct Derived : Base {
    int b = 2;
  };
  auto* go = GameObject::Create("x");
  go->AddComponent<Derived>();
  engine::LogCapture log;
  GameObject* copy = engine::Instantiate(go);
  EXPECT_EQ(copy->GetComponent<Base>(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot be copied"));

  // Naming Good as the first argument and Base as the second gives Good copy support of its own on
  // top of Base, so c survives.
  struct Good : engine::Behaviour<Good, Base> {
    int c = 3;
  };
  go->AddComponent<Good>()->c = 7;
  GameObject* copy2 = engine::Instantiate(go);
  ASSERT_NE(copy2->GetComponent<Good>(), nullptr);
  EXPECT_EQ(copy2->GetComponent<Good>()->c, 7);
}

TEST_F(ObjectOpsTest, PrefabTemplateNeverWakesAndCopiesDo) {
  // The factory runs on the first Load; later loads return the same template.
  engine::Resources::Register("Coin", [] {
    auto* go = GameObject::Create("Coin");
    go->AddComponent<Health>()->hp = 42;
    GameObject::Create("Shine", go);
    return go;
  });
  GameObject* prefab = engine::Resources::Load("Coin");
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(engine::Resources::Load("Coin"), prefab) << "built once";
  // The template counts as inactive in the hierarchy, which is why its Health has not woken and
  // Find does not see it.
  EXPECT_FALSE(prefab->activeInHierarchy());
  EXPECT_FALSE(prefab->GetComponent<Health>()->awoken());
  EXPECT_EQ(GameObject::Find("Coin"), nullptr);
  EXPECT_TRUE(g_awake.empty());

  GameObject* coin = engine::Resources::Instantiate("Coin");
  ASSERT_NE(coin, nullptr);
  EXPECT_TRUE(coin->activeInHierarchy());
  EXPECT_EQ(coin->GetComponent<Health>()->hp, 42);
  // The single wake belongs to the copy, as the template had added none before.
  EXPECT_EQ(g_awake.size(), 1u);
  EXPECT_NE(coin->transform()->Find("Shine"), nullptr);

  engine::LogCapture log;
  EXPECT_EQ(engine::Resources::Load("Nope"), nullptr);
  EXPECT_TRUE(log.Contains("Nope"));
  engine::Resources::Unregister("Coin");
}

TEST_F(ObjectOpsTest, SceneLoadKeepsOnlyPersistentObjects) {
  int builtA = 0, builtB = 0;
  // RegisterScene returns the build index, counted in order of registration, so B gets 1. Both
  // builders capture locals by reference and must be unregistered before this test ends.
  const int a = engine::SceneManager::RegisterScene("A", [&] {
    ++builtA;
    GameObject::Create("fromA");
  });
  engine::SceneManager::RegisterScene("B", [&] {
    ++builtB;
    GameObject::Create("fromB");
  });
  engine::SceneManager::LoadScene(a);
  // The scene is in place once this step is over, so its objects are looked up only afterwards.
  eng.Step();
  EXPECT_EQ(builtA, 1);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "A");
  auto* keeper = GameObject::Create("keeper");
  auto* keeperChild = GameObject::Create("child", keeper);
  engine::DontDestroyOnLoad(keeperChild);  // keeps the whole root
  Ref<GameObject> fromA(GameObject::Find("fromA"));
  ASSERT_TRUE(fromA);

  auto op = engine::SceneManager::LoadSceneAsync("B");
  ASSERT_NE(op, nullptr);
  bool completed = false;
  op->OnCompleted([&] { completed = true; });
  // After the first step the old scene is still alive. The second step removes it, builds B and
  // runs the completion callback.
  eng.Step();
  EXPECT_FALSE(op->isDone()) << "asynchronous loads finish a frame later";
  EXPECT_TRUE(fromA);
  eng.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_EQ(builtB, 1);
  EXPECT_FALSE(fromA);
  EXPECT_NE(GameObject::Find("fromB"), nullptr);
  EXPECT_NE(GameObject::Find("keeper"), nullptr);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 1);

  engine::LogCapture log;
  engine::SceneManager::LoadScene("Missing");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Missing"));
  engine::SceneManager::ClearRegisteredScenes();
}

TEST_F(ObjectOpsTest, DestroyDuringOnDestroyAndCreationUnderDyingParentAreSafe) {
  struct Chain : engine::Behaviour<Chain> {
    Ref<GameObject> next;
    void OnDestroy() override {
      // Destroying b from inside a's OnDestroy must still finish within the same step, although
      // the removal is already under way.
      if (next) engine::Destroy(next.Get());
      // A child made while the parent dies must not outlive it.
      GameObject::Create("orphan", gameObject());
    }
  };
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  // Only a has a next object; b's own stays empty, which ends the chain there.
  a->AddComponent<Chain>()->next = b;
  Ref<GameObject> refB(b);
  engine::Destroy(a);
  eng.Step();
  EXPECT_FALSE(refB);
  EXPECT_EQ(GameObject::Find("orphan"), nullptr);
  // The list is empty only if a, b and the orphan that each of them created are all gone.
  EXPECT_TRUE(GameObject::AllObjects().empty());
}

}  // namespace

namespace {

TEST_F(ObjectOpsTest, FindObjectOfTypeSkipsInactiveUnlessAsked) {
  auto* off = engine::GameObject::Create("off");
  off->AddComponent<Plain>()->speed = 1;
  off->SetActive(false);
  // The default lookup passes over components on inactive objects; passing true includes them.
  EXPECT_EQ(engine::FindObjectOfType<Plain>(), nullptr);
  EXPECT_NE(engine::FindObjectOfType<Plain>(true), nullptr);
  engine::GameObject::Create("on")->AddComponent<Plain>()->speed = 2;
  ASSERT_NE(engine::FindObjectOfType<Plain>(), nullptr);
  EXPECT_FLOAT_EQ(engine::FindObjectOfType<Plain>()->speed, 2);
  EXPECT_EQ(engine::FindObjectsOfType<Plain>(true).size(), 2u);
}

TEST(EngineResetTest, ResetGivesAFreshWorldAndKeepsWorking) {
  engine::Engine eng;
  struct Count : engine::Behaviour<Count> {
    // The pointed-to counter must stay alive until OnDestroy has run, which happens during Reset
    // here.
    int* destroyed;
    explicit Count(int* d) : destroyed(d) {}
    void OnDestroy() override { ++*destroyed; }
  };
  int destroyed = 0;
  engine::GameObject::Create("a")->AddComponent<Count>(&destroyed);
  engine::Time::SetTimeScale(0.5f);
  eng.StepFrames(3);
  // Reset destroys the remaining objects with their OnDestroy calls and sets frame count and time
  // scale back to 0 and 1.
  eng.Reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(engine::Time::frameCount(), 0);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
  EXPECT_TRUE(engine::GameObject::AllObjects().empty());
  engine::GameObject::Create("b");
  eng.Step();
  EXPECT_NE(engine::GameObject::Find("b"), nullptr);
}

}  // namespace

namespace {

TEST_F(ObjectOpsTest, ComponentNameIsItsObjectsName) {
  auto* go = engine::GameObject::Create("Player");
  auto* p = go->AddComponent<Plain>();
  EXPECT_EQ(p->name(), "Player");
  // The name is stored on the object, so setting it through one component changes what the object
  // and its other components report.
  p->SetName("Hero");
  EXPECT_EQ(go->name(), "Hero");
  EXPECT_EQ(go->transform()->name(), "Hero");
}

}  // namespace
