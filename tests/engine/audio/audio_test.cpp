/*
 * Checks the decoding of WAV bytes into clips and the playback state kept by audio sources and
 * backends. Clip tests feed hand-built byte vectors to the parser and expect either exact samples
 * or a null result. The source test installs a backend whose clock is a local variable, so moving
 * that variable replaces waiting. The last test drives voices on the SDL backend directly, without
 * a source or a game object.
 */
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using engine::AudioClip;

// Builds a PCM file in memory: a 44-byte header, then the data as given. The arguments are not
// checked, so a caller can describe formats that the parser must refuse.
std::vector<uint8_t> Wav(int channels, int rate, int bits, std::vector<uint8_t> data) {
  std::vector<uint8_t> b;
  // WAV numbers are little-endian, so the low byte goes first: 22050 is 0x5622 and becomes 22 56
  // 00 00 in hex.
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte chunk header: 4 bytes for WAVE, 24 for the fmt chunk
  // and 8 for the data header make 36.
  put32(static_cast<uint32_t>(36 + data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(static_cast<uint16_t>(channels));
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate * channels * bits / 8));
  put16(static_cast<uint16_t>(channels * bits / 8));
  put16(static_cast<uint16_t>(bits));
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(AudioClipTest, WavRoundTripAndEightBit) {
  // Four interleaved values over two channels make two samples per channel, which is what
  // samples() counts.
  AudioClip clip("c", 22050, 2, {0, 100, -100, 32767});
  auto back = AudioClip::FromWavBytes("c", clip.ToWavBytes());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->data(), clip.data());
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->samples(), 2);
  auto eight = AudioClip::FromWavBytes("e", Wav(1, 8000, 8, {128, 255, 0}));
  ASSERT_TRUE(eight);
  // Eight-bit WAV is unsigned around 128, so 128 becomes 0, 255 becomes 127 * 256 = 32512 and 0
  // becomes -32768.
  EXPECT_EQ(eight->data(), (std::vector<int16_t>{0, 127 << 8, -128 << 8}));
  EXPECT_NEAR(eight->length(), 3.0 / 8000, 1e-9);
}

TEST(AudioClipTest, MalformedFilesAreRefused) {
  auto good = Wav(1, 22050, 16, {1, 0, 2, 0});
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  cases.push_back({"empty", {}});
  auto notRiff = good;
  notRiff[0] = 'X';
  cases.push_back({"not RIFF", notRiff});
  auto truncated = good;
  // Only one of the four data bytes is left, while the data header still announces four.
  truncated.resize(truncated.size() - 3);
  cases.push_back({"data chunk runs past the end", truncated});
  cases.push_back({"24-bit", Wav(1, 22050, 24, {0, 0, 0})});
  cases.push_back({"odd rate", Wav(1, 10, 16, {0, 0})});
  // Offset 20 holds the low byte of the format code, after 12 bytes of RIFF header and 8 of fmt
  // chunk header.
  auto compressed = good;
  compressed[20] = 3;  // IEEE float format code
  cases.push_back({"not PCM", compressed});
  for (const auto& [name, bytes] : cases) EXPECT_EQ(AudioClip::FromWavBytes(name, bytes), nullptr) << name;
}

TEST(AudioClipTest, GeneratedGameClipsLoad) {
  const char* root = std::getenv("LUNAVEO_SOURCE_DIR");
  const std::string dir = std::string(root ? root : ".") + "/assets/sounds/";
  for (const char* name : {"slash_1", "slash_2", "slash_3", "not_slash", "btn_click", "flyer_come", "loss_life",
                           "completed", "slots", "slots_dollar", "bgm"}) {
    auto clip = AudioClip::LoadWav(dir + name + ".wav");
    ASSERT_TRUE(clip) << name;
    EXPECT_EQ(clip->frequency(), 22050) << name;
    EXPECT_GT(clip->length(), 0.03) << name;
  }
}

TEST(AudioSourceTest, NullBackendKeepsTimeAndPausesDoNotCount) {
  engine::Engine e(engine::ClockKind::Virtual);
  double now = 0;
  auto backend = std::make_unique<engine::NullAudioBackend>([&] { return now; });
  // Install takes ownership, so this raw pointer is valid only while the backend stays installed.
  auto* null = backend.get();
  engine::AudioBackend::Install(std::move(backend));
  auto clip = std::make_shared<AudioClip>("one", 1000, 1, std::vector<int16_t>(1000));  // 1 s
  auto* source = engine::GameObject::Create("S")->AddComponent<engine::AudioSource>();
  source->clip = clip;
  source->Play();
  now = 0.5;
  EXPECT_TRUE(source->isPlaying());
  source->Pause();
  now = 5;
  EXPECT_TRUE(source->isPaused());
  source->UnPause();
  // Half a second played before the pause and playback resumed at 5, so the one-second clip ends
  // at 5.5: still playing at 5.4, over at 5.6.
  now = 5.4;
  EXPECT_TRUE(source->isPlaying());
  now = 5.6;
  EXPECT_FALSE(source->isPlaying());
  source->SetLoop(true);
  source->Play();
  now = 100;
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  // The two Play calls count and UnPause does not; both plays share the source's one voice.
  EXPECT_EQ(null->playCount(), 2);
  EXPECT_EQ(null->voiceCount(), 1);
  // The backend's clock refers to a local of this test, so the backend must not stay installed
  // after it returns.
  engine::AudioBackend::Install(nullptr);
}

}  // namespace

namespace {

// SDL's dummy driver consumes sound without hardware, so the mixing callback really runs.
TEST(SdlAudioBackendTest, PlaysThroughTheDummyDevice) {
  // SDL picks its audio driver when audio is initialised, so the variable has to be set before the
  // backend is created.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto backend = engine::CreateSdlAudioBackend();
  if (!backend) GTEST_SKIP() << "no SDL audio device";
  auto clip = std::make_shared<AudioClip>("tone", 22050, 1, std::vector<int16_t>(22050, 1000));
  const engine::VoiceId a = backend->CreateVoice();
  const engine::VoiceId b = backend->CreateVoice();
  backend->Play(a, clip, false, 0.5f);
  backend->Play(b, clip, true, 1.0f);
  EXPECT_TRUE(backend->IsPlaying(a));
  backend->Pause(b);
  EXPECT_TRUE(backend->IsPaused(b));
  backend->Resume(b);
  EXPECT_TRUE(backend->IsPlaying(b));
  backend->Stop(a);
  EXPECT_FALSE(backend->IsPlaying(a));
  backend->DestroyVoice(a);
  EXPECT_EQ(backend->voiceCount(), 1);
}

}  // namespace
