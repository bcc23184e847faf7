/*
 * Drives one back-end voice from a component's settings. The voice is created on first play and
 * remembered together with the back end that issued it. Loop, volume and mute live here and go
 * along with every play, so values set before a voice exists still take effect.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

namespace engine {

// voice_ and backend_ keep their defaults; with a copied id, one source's destructor would free
// the voice the other still uses.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour<AudioSource>(other),
      clip(other.clip),
      playOnAwake(other.playOnAwake),
      loop_(other.loop_),
      volume_(other.volume_),
      mute_(other.mute_) {}

AudioSource::~AudioSource() {
  // Only free the voice on the back end that made it; a back end swapped since then has
  // already dropped its voices.
  if (voice_ != 0 && backend_ == &AudioBackend::Current()) backend_->DestroyVoice(voice_);
}

// An id means nothing to another back end, so a swap leads to a new voice here. Afterwards
// backend_ is non-null and matches voice_, which callers rely on.
VoiceId AudioSource::Voice() {
  AudioBackend& current = AudioBackend::Current();
  if (voice_ == 0 || backend_ != &current) {
    backend_ = &current;
    voice_ = current.CreateVoice();
  }
  return voice_;
}

void AudioSource::Awake() {
  if (playOnAwake && clip) Play();
}

// Compares back ends directly, as Voice() would create a voice just to stop it.
void AudioSource::OnDisable() {
  if (voice_ != 0 && backend_ == &AudioBackend::Current()) backend_->Stop(voice_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (voice_ != 0) Voice(), backend_->SetLoop(voice_, loop);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (voice_ != 0) Voice(), backend_->SetVolume(voice_, Effective());
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  if (voice_ != 0) Voice(), backend_->SetVolume(voice_, Effective());
}

void AudioSource::Play() {
  if (!clip) return;
  const VoiceId v = Voice();
  backend_->Play(v, clip, loop_, Effective());
}

void AudioSource::PlayOneShot(const AudioClipRef& c, float volumeScale) {
  if (!c) return;
  const VoiceId v = Voice();
  backend_->Play(v, c, false, Effective(volumeScale));
}

void AudioSource::Pause() {
  if (voice_ != 0) Voice(), backend_->Pause(voice_);
}

void AudioSource::UnPause() {
  if (voice_ != 0) Voice(), backend_->Resume(voice_);
}

void AudioSource::Stop() {
  if (voice_ != 0) Voice(), backend_->Stop(voice_);
}

bool AudioSource::isPlaying() const {
  return voice_ != 0 && backend_ == &AudioBackend::Current() && backend_->IsPlaying(voice_);
}

bool AudioSource::isPaused() const {
  return voice_ != 0 && backend_ == &AudioBackend::Current() && backend_->IsPaused(voice_);
}

}  // namespace engine
