// The SDL2 back end: one output stream; the device's callback mixes every playing voice.
// The callback runs on SDL's audio thread, so every voice change happens under the device
// lock (SDL_LockAudioDevice), the one place in the engine where the audio thread meets ours.
#include "engine/audio/audio_backend.h"

#include "engine/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// Voices are shared between the calling thread and the mixing callback. Public calls change them
// under the device lock; Mix takes no lock itself because SDL already holds it while the callback
// runs.
class SdlAudioBackend final : public AudioBackend {
 public:
  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Warning("audio: SDL audio unavailable: {}", SDL_GetError());
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = this;
    // Passing 0 for the allowed changes makes SDL convert to the requested format if the hardware
    // differs, so Mix can rely on 16-bit samples. format_ receives the spec in effect.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &format_, 0);
    if (device_ == 0) {
      Log::Warning("audio: no output device: {}", SDL_GetError());
      // Balances the successful init above. device_ stays 0, so the destructor does not quit the
      // subsystem a second time.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // SDL opens devices paused; without this the callback would never run.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  ~SdlAudioBackend() override {
    if (device_ != 0) {
      // Closing ends the callback before voices_ and mix_ are destroyed, as members go only after
      // this body.
      SDL_CloseAudioDevice(device_);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

  const char* name() const override { return "sdl2"; }

  VoiceId CreateVoice() override {
    Locked lock(device_);
    voices_.push_back(Voice{nextId_});
    return nextId_++;
  }
  void DestroyVoice(VoiceId id) override {
    Locked lock(device_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; }),
                  voices_.end());
  }
  void Play(VoiceId id, AudioClipRef clip, bool loop, float volume) override {
    if (!clip) return;
    Locked lock(device_);
    if (Voice* v = Find(id)) {
      v->clip = std::move(clip);
      v->loop = loop;
      v->volume = volume;
      v->position = 0;
      v->active = true;
      v->paused = false;
    }
  }
  void Stop(VoiceId id) override { With(id, [](Voice& v) { v.active = false; v.paused = false; }); }
  // Only an active voice can be paused, so a stopped or finished one never reports IsPaused. The
  // position stays put, and Resume carries on from there.
  void Pause(VoiceId id) override { With(id, [](Voice& v) { if (v.active) v.paused = true; }); }
  void Resume(VoiceId id) override { With(id, [](Voice& v) { v.paused = false; }); }
  void SetVolume(VoiceId id, float volume) override { With(id, [&](Voice& v) { v.volume = volume; }); }
  void SetLoop(VoiceId id, bool loop) override { With(id, [&](Voice& v) { v.loop = loop; }); }
  bool IsPlaying(VoiceId id) const override {
    Locked lock(device_);
    const Voice* v = Find(id);
    // active is cleared by Mix when a clip runs out, so the end is noticed at the first mixed
    // block that needs a frame past it, not by the clock.
    return v && v->active && !v->paused;
  }
  bool IsPaused(VoiceId id) const override {
    Locked lock(device_);
    const Voice* v = Find(id);
    return v && v->active && v->paused;
  }
  int voiceCount() const override {
    Locked lock(device_);
    return static_cast<int>(voices_.size());
  }

 private:
  struct Voice {
    VoiceId id;
    AudioClipRef clip{};
    bool loop = false;
    float volume = 1;
    double position = 0;  // in the clip's sample frames
    bool active = false;
    bool paused = false;
  };
  // Holds the device lock for the enclosing scope, so early returns release it too.
  struct Locked {
    explicit Locked(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
    ~Locked() { SDL_UnlockAudioDevice(device); }
    SDL_AudioDeviceID device;
  };

  // Call with the lock held. The pointer aims into voices_ and is invalid once a voice is added or
  // removed.
  Voice* Find(VoiceId id) {
    for (auto& v : voices_) if (v.id == id) return &v;
    return nullptr;
  }
  const Voice* Find(VoiceId id) const {
    for (const auto& v : voices_) if (v.id == id) return &v;
    return nullptr;
  }
  // Runs f on the voice under the lock, or does nothing for an unknown id. f must be brief, since
  // the audio thread waits meanwhile.
  template <class F>
  void With(VoiceId id, F&& f) {
    Locked lock(device_);
    if (Voice* v = Find(id)) f(*v);
  }

  static void Callback(void* user, Uint8* stream, int len) {
    // len is in bytes and each sample takes two, so 4096 bytes are 2048 samples, or 1024 stereo
    // frames.
    static_cast<SdlAudioBackend*>(user)->Mix(reinterpret_cast<int16_t*>(stream), len / 2);
  }

  // Nearest-sample resampling is plenty for short effects at these rates.
  void Mix(int16_t* out, int count) {
    const int outChannels = format_.channels;
    const int frames = count / outChannels;
    // Voices are summed in float so that loud overlaps do not overflow before the final clamp. The
    // buffer is a member so its storage is reused between callbacks.
    mix_.assign(static_cast<size_t>(count), 0.0f);
    for (auto& v : voices_) {
      if (!v.active || v.paused || !v.clip) continue;
      const auto& data = v.clip->data();
      const int ch = v.clip->channels();
      const int64_t total = v.clip->samples();
      // Clip frames to advance per output frame: a 22050 Hz clip on a 44100 Hz device steps by
      // 0.5, playing each frame twice.
      const double step = static_cast<double>(v.clip->frequency()) / format_.freq;
      for (int f = 0; f < frames && v.active; ++f) {
        int64_t frame = static_cast<int64_t>(v.position);
        if (frame >= total) {
          if (v.loop && total > 0) {
            // Keeps the fraction past the end so the loop stays in time: with 100 frames, position
            // 100.5 wraps to 0.5. The total > 0 test above rules out fmod by zero.
            v.position = std::fmod(v.position, static_cast<double>(total));
            frame = static_cast<int64_t>(v.position);
          } else {
            v.active = false;
            break;
          }
        }
        for (int c = 0; c < outChannels; ++c) {
          // Extra output channels repeat the clip's last one, so a mono clip sounds on both sides.
          const int src = std::min(c, ch - 1);
          mix_[static_cast<size_t>(f * outChannels + c)] += data[static_cast<size_t>(frame * ch + src)] * v.volume;
        }
        v.position += step;
      }
    }
    for (int i = 0; i < count; ++i) {
      out[i] = static_cast<int16_t>(std::clamp(mix_[static_cast<size_t>(i)], -32768.0f, 32767.0f));
    }
  }

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec format_{};
  std::vector<Voice> voices_;
  std::vector<float> mix_;
  VoiceId nextId_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateSdlAudioBackend() {
  auto backend = std::make_unique<SdlAudioBackend>();
  if (!backend->Open()) return nullptr;
  return backend;
}

}  // namespace engine
