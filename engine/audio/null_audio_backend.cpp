/*
 * Simulates playback without producing sound: a voice stores when its clip started, and whether it
 * is still playing is worked out from the clock when asked. It also holds the process-wide slot
 * for the installed back end, which is filled with this silent one when nothing else is there.
 * Calls naming an unknown voice do nothing.
 */
#include "engine/audio/audio_backend.h"

#include "engine/core/time.h"

#include <algorithm>

namespace engine {

struct NullAudioBackend::Voice {
  VoiceId id;
  AudioClipRef clip;
  bool loop = false;
  float volume = 1;
  bool active = false;   // started and not stopped
  bool paused = false;
  // Resume moves this forward, so after a pause it is no longer the real time of the Play call.
  double startedAt = 0;  // clock time at which position 0 played
  double pausedAt = 0;
};

NullAudioBackend::NullAudioBackend(std::function<double()> clock) : clock_(std::move(clock)) {}

// Defined here because destroying the voices needs the complete Voice type.
NullAudioBackend::~NullAudioBackend() = default;

double NullAudioBackend::Now() const {
  return clock_ ? clock_() : Time::realtimeSinceStartupAsDouble();
}

NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId id) const {
  for (const auto& v : voices_) {
    if (v->id == id) return v.get();
  }
  return nullptr;
}

VoiceId NullAudioBackend::CreateVoice() {
  auto v = std::make_unique<Voice>();
  v->id = nextId_++;
  voices_.push_back(std::move(v));
  return voices_.back()->id;
}

void NullAudioBackend::DestroyVoice(VoiceId voice) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const auto& v) { return v->id == voice; }),
                voices_.end());
}

void NullAudioBackend::Play(VoiceId voice, AudioClipRef clip, bool loop, float volume) {
  Voice* v = Find(voice);
  if (!v || !clip) return;
  v->clip = std::move(clip);
  v->loop = loop;
  v->volume = volume;
  v->active = true;
  v->paused = false;
  v->startedAt = Now();
  ++playCount_;
}

void NullAudioBackend::Stop(VoiceId voice) {
  if (Voice* v = Find(voice)) {
    v->active = false;
    v->paused = false;
  }
}

void NullAudioBackend::Pause(VoiceId voice) {
  Voice* v = Find(voice);
  // A clip that has run out or is already paused is left alone, so pausedAt keeps the time of the
  // first Pause.
  if (!v || !IsPlaying(voice)) return;
  v->paused = true;
  v->pausedAt = Now();
}

void NullAudioBackend::Resume(VoiceId voice) {
  Voice* v = Find(voice);
  if (!v || !v->paused) return;
  v->paused = false;
  // For a 2 s clip started at 10, paused at 11 and resumed at 15, startedAt becomes 14 and the
  // clip ends at 16.
  v->startedAt += Now() - v->pausedAt;  // the paused stretch does not count as played
}

void NullAudioBackend::SetVolume(VoiceId voice, float volume) {
  if (Voice* v = Find(voice)) v->volume = volume;
}

void NullAudioBackend::SetLoop(VoiceId voice, bool loop) {
  if (Voice* v = Find(voice)) v->loop = loop;
}

bool NullAudioBackend::IsPlaying(VoiceId voice) const {
  const Voice* v = Find(voice);
  if (!v || !v->active || v->paused || !v->clip) return false;
  if (v->loop) return true;
  return Now() - v->startedAt < v->clip->length();
}

bool NullAudioBackend::IsPaused(VoiceId voice) const {
  const Voice* v = Find(voice);
  return v && v->active && v->paused;
}

int NullAudioBackend::voiceCount() const { return static_cast<int>(voices_.size()); }

namespace {
std::unique_ptr<AudioBackend>& Slot() {
  static std::unique_ptr<AudioBackend> backend;
  return backend;
}
}  // namespace

AudioBackend& AudioBackend::Current() {
  auto& slot = Slot();
  // Also runs after Install(nullptr), so callers always get a usable back end.
  if (!slot) slot = std::make_unique<NullAudioBackend>();
  return *slot;
}

// Destroys the previous back end, so references from an earlier Current() end here.
void AudioBackend::Install(std::unique_ptr<AudioBackend> backend) { Slot() = std::move(backend); }

}  // namespace engine
