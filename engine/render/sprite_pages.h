// SpritePages: every sprite picture the UI draws, packed into shared RGBA textures (pages),
// so images with different pictures still share one draw call. A picture is loaded and
// placed the first time its texture name is asked for; one too big for a page gets a texture
// of its own, and a name with no picture draws plain (the white texture).
//
// Needs the renderer's GL context current whenever it is used or destroyed.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A linearly filtered, edge-clamped texture of the given pixels (nullptr: undefined).
GLuint MakeTexture(int width, int height, GLint internalFormat, GLenum format, const void* pixels);

class SpritePages {
 public:
  struct Place {
    GLuint texture = 0;
    glm::vec4 uv{0, 0, 1, 1};  // where the picture's 0..1 UVs land: x, y, width, height
  };

  explicit SpritePages(GLuint plain) : plain_(plain) {}
  ~SpritePages();
  SpritePages(const SpritePages&) = delete;
  SpritePages& operator=(const SpritePages&) = delete;

  const Place& Find(const std::string& texture);
  // Lets go of the pictures released since the last call (ReleasePicture); once a frame.
  void ForgetReleased();
  // Textures held apart from the pages: pictures too big for a page, and transient ones.
  size_t separateTextures() const { return own_.size(); }

 private:
  struct Page {
    GLuint texture = 0;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
  };
  static bool PlaceOnPage(Page& page, int w, int h, int& x, int& y);
  void Forget(const std::string& texture);

  GLuint plain_;
  std::vector<Page> pages_;
  std::unordered_map<std::string, Place> places_;
  std::vector<GLuint> own_;
};

}  // namespace engine
