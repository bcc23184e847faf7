/*
 * Implements a clipboard on SDL and one on a mutex-guarded string. The SDL one first makes sure
 * the video subsystem is up; without it, a copy is dropped and a read gives empty text.
 */
#include "engine/platform/clipboard.h"

#include <SDL.h>

#include "engine/core/log.h"

namespace engine {

bool EnsureSdlVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  Log::Warning("desktop: SDL video is unavailable: {}", SDL_GetError());
  return false;
}

void SdlClipboard::SetText(const std::string& text) {
  if (!EnsureSdlVideo()) return;
  if (SDL_SetClipboardText(text.c_str()) != 0) Log::Warning("desktop: clipboard refused: {}", SDL_GetError());
}

std::string SdlClipboard::Text() {
  if (!EnsureSdlVideo()) return "";
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL leaves freeing this buffer to the caller, so the text is copied out first.
  SDL_free(text);
  return out;
}

void MemoryClipboard::SetText(const std::string& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
}

std::string MemoryClipboard::Text() {
  std::lock_guard lock(mutex_);
  return text_;
}

}  // namespace engine
