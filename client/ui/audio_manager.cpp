/*
 * Starts sound effects and keeps the music in step with the mute state. Awake publishes the
 * manager as the current instance and reads the sound setting, so the static Play calls do nothing
 * before then. They hand a clip to PlayEffectSound, which drops it when it is null or sound is
 * muted and otherwise plays it on a source made under the manager's own object. Effects check the
 * mute state as they start, while the music is paused and resumed through ApplyMute.
 */
#include "client/ui/audio_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_layout.h"

#include <cstdlib>

namespace {
engine::Ref<AudioManager> gInstance;

std::string SoundsFolder() { return engine::UILayout::AssetsFolder() + "/sounds/"; }
}  // namespace

AudioManager* AudioManager::Instance() { return gInstance.Get(); }

std::function<bool()>& AudioManager::soundSetting() {
  // Function-local so another file's start-up code can install it whatever the order of start-up.
  static std::function<bool()> setting;
  return setting;
}

// Leaves out loopSound and sourcePool, so a clone makes its own sources instead of driving the
// original's.
AudioManager::AudioManager(const AudioManager& other)
    : engine::Behaviour<AudioManager>(other),
      IsMute(other.IsMute),
      bgm(other.bgm),
      slash(other.slash),
      notSlash(other.notSlash),
      slots(other.slots),
      completed(other.completed),
      lossLife(other.lossLife),
      btnClick(other.btnClick),
      flyerCome(other.flyerCome),
      slotsDollar(other.slotsDollar) {}

void AudioManager::OnCloned(const engine::CloneMap& map) { map.Remap(bgm); }

void AudioManager::Awake() {
  gInstance = engine::Ref<AudioManager>(this);
  // The setting answers "sound on", hence the negation; with none installed the manager starts
  // unmuted.
  IsMute = soundSetting() ? !soundSetting()() : false;
  ApplyMute();
}

void AudioManager::OnDestroy() {
  // Another manager may have taken over in its Awake, so only the current holder clears the
  // reference.
  if (gInstance.Get() == this) gInstance.Reset();
}

void AudioManager::LoadDefaultClips() {
  const std::string dir = SoundsFolder();
  auto load = [&](engine::AudioClipRef& slot, const char* name) {
    if (!slot) slot = engine::AudioClip::LoadWav(dir + name + ".wav");
  };
  if (slash.empty()) {
    for (const char* name : {"slash_1", "slash_2", "slash_3"}) {
      // A file that fails to load is skipped, so no null clip from here gets into PlaySlash's
      // random choice.
      if (auto clip = engine::AudioClip::LoadWav(dir + name + ".wav")) slash.push_back(clip);
    }
  }
  load(notSlash, "not_slash");
  load(slots, "slots");
  load(completed, "completed");
  load(lossLife, "loss_life");
  load(btnClick, "btn_click");
  load(flyerCome, "flyer_come");
  load(slotsDollar, "slots_dollar");
}

void AudioManager::PlayEffectSound(const engine::AudioClipRef& clip, bool loop, float volume) {
  if (!clip || IsMute) return;
  if (loop) {
    // A reference into the map: the first use of a clip name adds an empty entry, and assigning
    // slot below fills it. A source that has since been destroyed is replaced the same way.
    engine::Ref<engine::AudioSource>& slot = loopSound[clip->name()];
    if (!slot) {
      auto* go = engine::GameObject::Create(clip->name(), gameObject());
      auto* source = go->AddComponent<engine::AudioSource>();
      source->clip = clip;
      source->SetLoop(true);
      slot = engine::Ref<engine::AudioSource>(source);
    }
    slot->SetVolume(volume);
    slot->Play();
    return;
  }
  engine::AudioSource* free = nullptr;
  // Drops destroyed sources first, because the loop below dereferences each entry.
  std::erase_if(sourcePool, [](const engine::Ref<engine::AudioSource>& s) { return !s; });
  for (const auto& s : sourcePool) {
    if (!s->isPlaying()) {
      free = s.Get();
      break;
    }
  }
  if (!free) {
    auto* go = engine::GameObject::Create(clip->name(), gameObject());
    free = go->AddComponent<engine::AudioSource>();
    sourcePool.emplace_back(free);
  }
  free->clip = clip;
  free->SetLoop(false);
  free->SetVolume(volume);
  free->Play();
}

void AudioManager::PauseEffectSound(const engine::AudioClipRef& clip) {
  if (!clip) return;
  // Uses find, since operator[] would add an empty entry for a clip that was never looped.
  auto it = loopSound.find(clip->name());
  if (it != loopSound.end() && it->second) it->second->Pause();
}

void AudioManager::SetMute(bool mute) {
  IsMute = mute;
  ApplyMute();
}

// The paused case is tested before the stopped one so that music resumes where it was; Play is for
// music that is neither paused nor playing.
void AudioManager::ApplyMute() {
  engine::AudioSource* music = bgm.Get();
  if (!music) return;
  if (IsMute) {
    music->Pause();
  } else if (music->isPaused()) {
    music->UnPause();
  } else if (!music->isPlaying()) {
    music->Play();
  }
}

// Takes a pointer to member so the clip is read only once an instance is known to exist.
void AudioManager::PlayOne(engine::AudioClipRef AudioManager::*clip) {
  if (AudioManager* m = Instance()) m->PlayEffectSound(m->*clip, false, 1);
}

void AudioManager::PlaySlash() {
  AudioManager* m = Instance();
  if (!m || m->slash.empty()) return;
  const int i = engine::Random::Range(0, static_cast<int>(m->slash.size()));
  m->PlayEffectSound(m->slash[static_cast<size_t>(i)], false, 1);
}

void AudioManager::PlayNotSlash() { PlayOne(&AudioManager::notSlash); }
void AudioManager::PlaySlots() { PlayOne(&AudioManager::slots); }
void AudioManager::PlayCompleted() { PlayOne(&AudioManager::completed); }
void AudioManager::PlayBtnClick() { PlayOne(&AudioManager::btnClick); }
void AudioManager::PlayFlyerCome() { PlayOne(&AudioManager::flyerCome); }
void AudioManager::PlaySlotsDollar() { PlayOne(&AudioManager::slotsDollar); }
void AudioManager::PlayLossLife() { PlayOne(&AudioManager::lossLife); }
