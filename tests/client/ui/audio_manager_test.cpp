/*
 * Checks how the audio manager hands out its sources, using a silent backend that counts plays.
 * Playing time is the fixture's own number, so a sound ends when a test moves that number on, not
 * when the engine steps. One-shot effects share a growing pool of sources, while looping clips are
 * kept apart with one source per clip. A replaceable sound setting decides whether effects play at
 * all.
 */
#include "client/ui/audio_manager.h"

#include "client_ui_fixture.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/assets_folder.h"

namespace {

class AudioManagerTest : public clientuitest::ClientUIFixture {
 protected:
  void SetUp() override {
    ClientUIFixture::SetUp();
    // The clock reads the member on each call through the captured fixture, so the backend must
    // not outlive the fixture; TearDown removes it.
    auto backend = std::make_unique<engine::NullAudioBackend>([this] { return now; });
    // The pointer is taken before the move, since Install takes over ownership. It is only for
    // looking and is no longer valid once TearDown has replaced the backend.
    null = backend.get();
    engine::AudioBackend::Install(std::move(backend));
  }
  void TearDown() override {
    // The setting is a static hook; left in place, the lambda of the sound-off test would mute
    // later tests.
    AudioManager::soundSetting() = nullptr;
    engine::AudioBackend::Install(nullptr);
    ClientUIFixture::TearDown();
  }
  AudioManager* Make() {
    auto* go = engine::GameObject::Create("AudioManager");
    auto* m = go->AddComponent<AudioManager>();
    m->LoadDefaultClips();
    return m;
  }
  double now = 0;
  engine::NullAudioBackend* null = nullptr;
};

TEST_F(AudioManagerTest, GeneratedClipsLoad) {
  AudioManager* m = Make();
  ASSERT_EQ(m->slash.size(), 3u);
  for (auto* clip : {&m->notSlash, &m->slots, &m->completed, &m->lossLife, &m->btnClick, &m->flyerCome,
                     &m->slotsDollar}) {
    ASSERT_TRUE(*clip);
    EXPECT_GT((*clip)->length(), 0.03);
    // The pool test counts on this upper bound when it moves the clock by 2 s to end every effect.
    EXPECT_LT((*clip)->length(), 2.0);
  }
}

TEST_F(AudioManagerTest, OverlappingOneShotsGrowThePoolAndFinishedOnesAreReused) {
  AudioManager* m = Make();
  // The clock stands still over these three calls, so each finds the earlier sources busy and the
  // pool grows to three.
  AudioManager::PlayBtnClick();
  AudioManager::PlaySlots();
  AudioManager::PlayCompleted();
  EXPECT_EQ(m->sourcePool.size(), 3u);
  now += 2.0;  // all three ended
  AudioManager::PlayNotSlash();
  EXPECT_EQ(m->sourcePool.size(), 3u);
  EXPECT_TRUE(m->sourcePool[0]->isPlaying());
  // The first free source in the pool is taken, so the new clip replaces the old one in slot 0.
  EXPECT_EQ(m->sourcePool[0]->clip, m->notSlash);
  EXPECT_EQ(null->playCount(), 4);
}

TEST_F(AudioManagerTest, SoundOffSilencesEffectsAndPausesMusic) {
  AudioManager::soundSetting() = [] { return false; };
  auto* musicGo = engine::GameObject::Create("Music");
  auto* music = musicGo->AddComponent<engine::AudioSource>();
  music->clip = engine::AudioClip::LoadWav((engine::AssetsFolder() / "sounds" / "bgm.wav").string());
  ASSERT_TRUE(music->clip);
  music->SetLoop(true);
  music->Play();
  auto* go = engine::GameObject::Create("AudioManager");
  auto* m = go->AddComponent<AudioManager>();
  m->bgm = engine::Ref<engine::AudioSource>(music);
  m->LoadDefaultClips();
  m->SetMute(true);
  EXPECT_TRUE(m->IsMute);
  EXPECT_TRUE(music->isPaused());
  // Measured after the music has started, so that only effects change the difference.
  const int before = null->playCount();
  AudioManager::PlaySlash();
  EXPECT_EQ(null->playCount(), before);
  m->SetMute(false);
  EXPECT_TRUE(music->isPlaying());
  AudioManager::PlaySlash();
  EXPECT_EQ(null->playCount(), before + 1);
}

TEST_F(AudioManagerTest, LoopingClipsKeepOneSourceEach) {
  AudioManager* m = Make();
  m->PlayEffectSound(m->flyerCome, true, 0.5f);
  // The same clip again finds its running source and only changes the volume, from 0.5 to 0.8.
  m->PlayEffectSound(m->flyerCome, true, 0.8f);
  EXPECT_EQ(m->loopSound.size(), 1u);
  auto* source = m->loopSound.begin()->second.Get();
  EXPECT_FLOAT_EQ(source->volume(), 0.8f);
  // Far longer than the clip, so only looping can keep the source playing.
  now += 100;
  EXPECT_TRUE(source->isPlaying());
  m->PauseEffectSound(m->flyerCome);
  EXPECT_TRUE(source->isPaused());
  m->PlayEffectSound(nullptr, false, 1);  // absent clip: nothing
  EXPECT_TRUE(m->sourcePool.empty());
}

TEST_F(AudioManagerTest, WithoutAManagerTheNamedSoundsDoNothing) {
  AudioManager::PlaySlash();
  AudioManager::PlayLossLife();
  EXPECT_EQ(null->playCount(), 0);
}

}  // namespace
