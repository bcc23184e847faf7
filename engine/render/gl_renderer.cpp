// The GL ES 3.0 renderer: shaders, the two scene streams, sprite pages and the UI stream.
#include "engine/render/gl_renderer.h"

#include "engine/core/log.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh.h"
#include "engine/render/font_atlas.h"
#include "engine/render/picture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

namespace {

// ---------------------------------------------------------------------------------------
// Shaders
// ---------------------------------------------------------------------------------------

// Faceted lighting from screen-space derivatives: every mesh lights the same whether or not
// it carries normals, and a cut's fresh faces light correctly without any normal pass.
constexpr const char* kSceneVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aLit;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec4 vColor;
out float vLit;
void main() {
  vWorld = aPos;
  vColor = aColor;
  vLit = aLit;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kSceneFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec4 vColor;
in float vLit;
uniform vec3 uEye;
uniform vec3 uLightDir;   // towards the light
uniform vec3 uFogColor;
uniform vec2 uFog;        // start, end distance
out vec4 fragColor;
void main() {
  vec3 rgb = vColor.rgb;
  if (vLit > 0.5) {
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 toEye = normalize(uEye - vWorld);
    if (dot(n, toEye) < 0.0) n = -n;
    float diffuse = max(dot(n, uLightDir), 0.0);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.15;
    rgb = rgb * (0.58 + 0.52 * diffuse) + vec3(rim);
  }
  float d = distance(uEye, vWorld);
  float fog = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  rgb = mix(rgb, uFogColor, fog * fog);
  fragColor = vec4(rgb, vColor.a);
}
)";

constexpr const char* kSkyVertex = R"(#version 300 es
out float vY;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vY = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.999, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in float vY;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform float uHorizonY;
out vec4 fragColor;
void main() {
  float t = clamp((vY - uHorizonY) / max(1.0 - uHorizonY, 0.001), 0.0, 1.0);
  fragColor = vec4(mix(uHorizon, uTop, sqrt(t)), 1.0);
}
)";

// Mode 0 plain colour, 1 sprite page, 2 glyph coverage.
constexpr const char* kUIVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec4 vColor;
out vec2 vUV;
flat out int vMode;
void main() {
  vColor = aColor;
  vUV = aUV;
  vMode = int(aMode + 0.5);
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kUIFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vUV;
flat in int vMode;
uniform sampler2D uSprite;
uniform sampler2D uFont;
out vec4 fragColor;
void main() {
  if (vMode == 1) {
    fragColor = texture(uSprite, vUV) * vColor;
  } else if (vMode == 2) {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uFont, vUV).r);
  } else {
    fragColor = vColor;
  }
}
)";

GLuint Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log::Error("render: shader does not compile: {}", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const char* vertex, const char* fragment) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (vs == 0 || fs == 0) return 0;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    Log::Error("render: shader program does not link: {}", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// ---------------------------------------------------------------------------------------
// Vertex streams
// ---------------------------------------------------------------------------------------

struct SceneVertex {
  glm::vec3 position;
  glm::vec4 color;
  float lit;
};

struct GpuVertex {
  glm::vec2 position;
  glm::vec4 color;
  glm::vec2 uv;
  float mode;
};

// A vertex array and its two buffers, refilled (orphaned) every frame.
struct Stream {
  GLuint vao = 0, vbo = 0, ibo = 0;
  void Create() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
  }
  void Destroy() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
  }
  template <class V>
  void Upload(const std::vector<V>& vertices, const std::vector<uint32_t>& indices) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
  }
};

void Attribute(GLuint index, int count, size_t stride, size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(offset));
}

// ---------------------------------------------------------------------------------------
// Sprite pages: every sprite picture packed into shared RGBA textures
// ---------------------------------------------------------------------------------------

constexpr int kPageSize = 2048;
// Each picture's edge texels are repeated this far outward, so sliced and scaled sprites
// never sample a neighbour.
constexpr int kPagePad = 2;

struct Page {
  GLuint texture = 0;
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
};

struct PagePlace {
  int page = -1;      // -1: a picture of its own (too big for a page) in `texture`
  GLuint texture = 0;
  glm::vec4 uv{0, 0, 1, 1};  // x, y, width, height in the texture's 0..1 space
};

}  // namespace

// ---------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------

struct GlRenderer::State {
  std::string name;
  std::string device;
  GLuint sceneProgram = 0, skyProgram = 0, uiProgram = 0;
  GLint uViewProj = -1, uEye = -1, uLightDir = -1, uFogColor = -1, uFog = -1;
  GLint uSkyTop = -1, uSkyHorizon = -1, uSkyHorizonY = -1;
  GLint uScreen = -1, uSprite = -1, uFont = -1;
  GLuint emptyVao = 0;
  Stream scene, ui;
  GLuint whiteTexture = 0;

  FrameView view;
  bool inFrame = false;
  RenderStats stats, current;

  // Scene streams of the open frame.
  std::vector<SceneVertex> opaqueVertices;
  std::vector<uint32_t> opaqueIndices;
  struct Transparent {
    float distance;
    size_t firstVertex, vertexCount, firstIndex, indexCount;
  };
  std::vector<SceneVertex> blendVertices;
  std::vector<uint32_t> blendIndices;
  std::vector<Transparent> blendDraws;
  bool sceneFlushed = false;

  // UI stream of the open frame: pending vertices that share one draw.
  std::vector<GpuVertex> uiVertices;
  std::vector<uint32_t> uiIndices;
  GLuint pendingSprite = 0;
  bool pendingClip = false;
  glm::vec4 pendingClipRect{0};
  bool pendingHole = false;
  glm::vec4 pendingHoleRect{0};

  std::vector<Page> pages;
  std::unordered_map<std::string, PagePlace> places;
  std::unordered_map<std::string, GLuint> ownTextures;

  FontAtlas fontAtlas{2048};
  GLuint fontTexture = 0;

  // ---- set-up ----
  bool Init() {
    sceneProgram = Link(kSceneVertex, kSceneFragment);
    skyProgram = Link(kSkyVertex, kSkyFragment);
    uiProgram = Link(kUIVertex, kUIFragment);
    if (!sceneProgram || !skyProgram || !uiProgram) return false;
    uViewProj = glGetUniformLocation(sceneProgram, "uViewProj");
    uEye = glGetUniformLocation(sceneProgram, "uEye");
    uLightDir = glGetUniformLocation(sceneProgram, "uLightDir");
    uFogColor = glGetUniformLocation(sceneProgram, "uFogColor");
    uFog = glGetUniformLocation(sceneProgram, "uFog");
    uSkyTop = glGetUniformLocation(skyProgram, "uTop");
    uSkyHorizon = glGetUniformLocation(skyProgram, "uHorizon");
    uSkyHorizonY = glGetUniformLocation(skyProgram, "uHorizonY");
    uScreen = glGetUniformLocation(uiProgram, "uScreen");
    uSprite = glGetUniformLocation(uiProgram, "uSprite");
    uFont = glGetUniformLocation(uiProgram, "uFont");
    glGenVertexArrays(1, &emptyVao);

    scene.Create();
    glBindVertexArray(scene.vao);
    glBindBuffer(GL_ARRAY_BUFFER, scene.vbo);
    Attribute(0, 3, sizeof(SceneVertex), offsetof(SceneVertex, position));
    Attribute(1, 4, sizeof(SceneVertex), offsetof(SceneVertex, color));
    Attribute(2, 1, sizeof(SceneVertex), offsetof(SceneVertex, lit));
    ui.Create();
    glBindVertexArray(ui.vao);
    glBindBuffer(GL_ARRAY_BUFFER, ui.vbo);
    Attribute(0, 2, sizeof(GpuVertex), offsetof(GpuVertex, position));
    Attribute(1, 4, sizeof(GpuVertex), offsetof(GpuVertex, color));
    Attribute(2, 2, sizeof(GpuVertex), offsetof(GpuVertex, uv));
    Attribute(3, 1, sizeof(GpuVertex), offsetof(GpuVertex, mode));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture = MakeTexture(1, 1, GL_RGBA8, GL_RGBA, white);
    fontTexture = MakeTexture(fontAtlas.size(), fontAtlas.size(), GL_R8, GL_RED, fontAtlas.pixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    device = vendor ? vendor : "unknown";
    name = "gles3 (" + device + ")";
    return true;
  }

  ~State() {
    for (auto& p : pages) glDeleteTextures(1, &p.texture);
    for (auto& [_, t] : ownTextures) glDeleteTextures(1, &t);
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(1, &fontTexture);
    scene.Destroy();
    ui.Destroy();
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteProgram(sceneProgram);
    glDeleteProgram(skyProgram);
    glDeleteProgram(uiProgram);
  }

  static GLuint MakeTexture(int w, int h, GLint internal, GLenum format, const void* pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
  }

  // ---- sprite pages ----
  bool PlaceOnPage(Page& page, int w, int h, int& x, int& y) {
    const int pw = w + 2 * kPagePad, ph = h + 2 * kPagePad;
    if (page.shelfX + pw > kPageSize) {
      page.shelfY += page.shelfHeight;
      page.shelfX = 0;
      page.shelfHeight = 0;
    }
    if (page.shelfY + ph > kPageSize) return false;
    x = page.shelfX + kPagePad;
    y = page.shelfY + kPagePad;
    page.shelfX += pw;
    page.shelfHeight = std::max(page.shelfHeight, ph);
    return true;
  }

  const PagePlace& Place(const std::string& texture) {
    if (auto it = places.find(texture); it != places.end()) return it->second;
    PagePlace place;
    Picture pic;
    if (!LoadPicture(texture, pic) || pic.width <= 0 || pic.height <= 0) {
      Log::Warning("render: no picture \"{}\"; drawing it plain", texture);
      place.texture = whiteTexture;
      return places.emplace(texture, place).first->second;
    }
    if (pic.width + 2 * kPagePad > kPageSize || pic.height + 2 * kPagePad > kPageSize) {
      place.texture = MakeTexture(pic.width, pic.height, GL_RGBA8, GL_RGBA, pic.rgba.data());
      ownTextures[texture] = place.texture;
      return places.emplace(texture, place).first->second;
    }
    int x = 0, y = 0, index = -1;
    for (size_t i = 0; i < pages.size() && index < 0; ++i) {
      if (PlaceOnPage(pages[i], pic.width, pic.height, x, y)) index = static_cast<int>(i);
    }
    if (index < 0) {
      Page page;
      page.texture = MakeTexture(kPageSize, kPageSize, GL_RGBA8, GL_RGBA, nullptr);
      std::vector<uint8_t> clear(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPageSize, kPageSize, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
      pages.push_back(page);
      index = static_cast<int>(pages.size()) - 1;
      PlaceOnPage(pages.back(), pic.width, pic.height, x, y);
    }
    // The picture with its edge texels repeated outward by the pad.
    const int pw = pic.width + 2 * kPagePad, ph = pic.height + 2 * kPagePad;
    std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph * 4);
    for (int py = 0; py < ph; ++py) {
      const int sy = std::clamp(py - kPagePad, 0, pic.height - 1);
      for (int px = 0; px < pw; ++px) {
        const int sx = std::clamp(px - kPagePad, 0, pic.width - 1);
        std::copy_n(&pic.rgba[(static_cast<size_t>(sy) * pic.width + sx) * 4], 4,
                    &padded[(static_cast<size_t>(py) * pw + px) * 4]);
      }
    }
    glBindTexture(GL_TEXTURE_2D, pages[static_cast<size_t>(index)].texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x - kPagePad, y - kPagePad, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, padded.data());
    place.page = index;
    place.texture = pages[static_cast<size_t>(index)].texture;
    // Picture rows run top first, UV v runs bottom up: v = 0 is the picture's last row.
    const float s = static_cast<float>(kPageSize);
    place.uv = glm::vec4(x / s, (y + pic.height) / s, pic.width / s, -pic.height / s);
    return places.emplace(texture, place).first->second;
  }

  // ---- scene ----
  void AppendScene(const MeshDraw& draw) {
    const Mesh& mesh = *draw.mesh;
    const auto& positions = mesh.vertices();
    if (positions.empty()) return;
    const auto& colors = mesh.colors();
    const glm::vec4 tint = draw.material ? draw.material->color() : glm::vec4(1.0f);
    const bool blended = draw.unlit || tint.a < 0.999f ||
                         std::any_of(colors.begin(), colors.end(), [](const glm::vec4& c) { return c.a < 0.999f; });
    auto& vertices = blended ? blendVertices : opaqueVertices;
    auto& indices = blended ? blendIndices : opaqueIndices;
    const size_t firstVertex = vertices.size(), firstIndex = indices.size();
    const auto base = static_cast<uint32_t>(firstVertex);
    const float lit = draw.unlit ? 0.0f : 1.0f;
    glm::vec3 centre(0.0f);
    for (size_t i = 0; i < positions.size(); ++i) {
      const glm::vec3 p = glm::vec3(draw.model * glm::vec4(positions[i], 1.0f));
      centre += p;
      const glm::vec4 c = (colors.empty() ? glm::vec4(1.0f) : colors[i]) * tint;
      vertices.push_back(SceneVertex{p, c, lit});
    }
    const int first = draw.subMesh < 0 ? 0 : draw.subMesh;
    const int last = draw.subMesh < 0 ? mesh.subMeshCount() : std::min(draw.subMesh + 1, mesh.subMeshCount());
    for (int k = first; k < last; ++k) {
      for (uint32_t i : mesh.GetTriangles(k)) {
        if (i < positions.size()) indices.push_back(base + i);
      }
    }
    ++current.meshDraws;
    if (blended) {
      centre /= static_cast<float>(positions.size());
      blendDraws.push_back(Transparent{glm::distance(centre, view.eye), firstVertex, positions.size(), firstIndex,
                                       indices.size() - firstIndex});
    }
  }

  void DrawSky() {
    if (view.skybox) {
      glDisable(GL_DEPTH_TEST);
      glUseProgram(skyProgram);
      glUniform3fv(uSkyTop, 1, &view.skyTop[0]);
      glUniform3fv(uSkyHorizon, 1, &view.skyHorizon[0]);
      glUniform1f(uSkyHorizonY, view.horizonY);
      glBindVertexArray(emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++current.drawCalls;
      current.vertices += 3;
    }
  }

  void DrawStream(const std::vector<SceneVertex>& vertices, const std::vector<uint32_t>& indices) {
    if (indices.empty()) return;
    scene.Upload(vertices, indices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    ++current.drawCalls;
    current.vertices += vertices.size();
  }

  void FlushScene() {
    if (sceneFlushed) return;
    sceneFlushed = true;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glUseProgram(sceneProgram);
    const glm::mat4 viewProj = view.projection * view.view;
    glUniformMatrix4fv(uViewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(uEye, 1, &view.eye[0]);
    const glm::vec3 light = glm::normalize(view.lightDirection);
    glUniform3fv(uLightDir, 1, &light[0]);
    glUniform3fv(uFogColor, 1, &view.skyHorizon[0]);
    glUniform2f(uFog, view.fogStart, view.fogEnd);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    DrawStream(opaqueVertices, opaqueIndices);
    if (!blendDraws.empty()) {
      // Far to near, so nearer see-through surfaces blend over farther ones.
      std::stable_sort(blendDraws.begin(), blendDraws.end(),
                       [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
      std::vector<uint32_t> sorted;
      sorted.reserve(blendIndices.size());
      for (const auto& d : blendDraws) {
        sorted.insert(sorted.end(), blendIndices.begin() + static_cast<ptrdiff_t>(d.firstIndex),
                      blendIndices.begin() + static_cast<ptrdiff_t>(d.firstIndex + d.indexCount));
      }
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      DrawStream(blendVertices, sorted);
      glDepthMask(GL_TRUE);
    }
    glDisable(GL_DEPTH_TEST);
  }

  // ---- UI ----
  void FlushUI() {
    if (uiIndices.empty()) return;
    glUseProgram(uiProgram);
    glUniform2f(uScreen, static_cast<float>(view.width), static_cast<float>(view.height));
    glUniform1i(uSprite, 0);
    glUniform1i(uFont, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, pendingSprite ? pendingSprite : whiteTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (pendingClip) {
      glEnable(GL_SCISSOR_TEST);
      const int x = static_cast<int>(std::floor(pendingClipRect.x));
      const int y = static_cast<int>(std::floor(pendingClipRect.y));
      const int w = static_cast<int>(std::ceil(pendingClipRect.x + pendingClipRect.z)) - x;
      const int h = static_cast<int>(std::ceil(pendingClipRect.y + pendingClipRect.w)) - y;
      glScissor(x, y, std::max(w, 0), std::max(h, 0));
    }
    if (pendingHole) {
      // Mark the hole in the stencil, then draw only where it is unmarked.
      glEnable(GL_STENCIL_TEST);
      glClear(GL_STENCIL_BUFFER_BIT);
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      const glm::vec4 r = pendingHoleRect;
      const std::vector<GpuVertex> quad = {{{r.x, r.y}, glm::vec4(1), {0, 0}, 0},
                                           {{r.x, r.y + r.w}, glm::vec4(1), {0, 0}, 0},
                                           {{r.x + r.z, r.y + r.w}, glm::vec4(1), {0, 0}, 0},
                                           {{r.x + r.z, r.y}, glm::vec4(1), {0, 0}, 0}};
      const std::vector<uint32_t> quadIndices = {0, 1, 2, 0, 2, 3};
      ui.Upload(quad, quadIndices);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
      ++current.drawCalls;
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glStencilFunc(GL_EQUAL, 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    ui.Upload(uiVertices, uiIndices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(uiIndices.size()), GL_UNSIGNED_INT, nullptr);
    ++current.drawCalls;
    current.vertices += uiVertices.size();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    uiVertices.clear();
    uiIndices.clear();
  }

  // Appends a glyph batch's quads with their atlas coordinates; false when the atlas had
  // to start over part-way, so earlier glyphs of the batch point at wiped cells.
  bool AppendGlyphs(const UIDrawBatch& batch, const Font& font) {
    const int generation = fontAtlas.generation();
    const float emBox = font.Ascender(1.0f) - font.Descender(1.0f);
    const float atlas = static_cast<float>(fontAtlas.size());
    const auto base = static_cast<uint32_t>(uiVertices.size());
    const size_t quads = batch.vertices.size() / 4;
    for (size_t q = 0; q < quads; ++q) {
      const UIVertex* v = &batch.vertices[q * 4];
      const float height = std::abs(v[1].position.y - v[0].position.y);
      const int px = static_cast<int>(std::lround(height / std::max(emBox, 1e-3f)));
      const auto code = static_cast<char32_t>(std::floor(v[0].uv.x));
      const GlyphCell* cell = fontAtlas.Find(font, code, px);
      if (fontAtlas.generation() != generation) return false;
      for (int k = 0; k < 4; ++k) {
        GpuVertex g{glm::vec2(v[k].position), v[k].color, glm::vec2(0), 2};
        if (cell != nullptr) {
          const float frac = v[k].uv.x - std::floor(v[0].uv.x);
          g.uv = glm::vec2((cell->x + frac * cell->advance) / atlas,
                           (cell->y + (1.0f - v[k].uv.y) * cell->boxHeight) / atlas);
        } else {
          g.color.a = 0;
        }
        uiVertices.push_back(g);
      }
    }
    for (uint32_t i : batch.indices) uiIndices.push_back(base + i);
    return true;
  }

  void UploadFontRows() {
    int first = 0, last = 0;
    fontAtlas.TakeDirtyRows(first, last);
    if (first == last) return;
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, fontAtlas.size(), last - first, GL_RED, GL_UNSIGNED_BYTE,
                    fontAtlas.pixels().data() + static_cast<size_t>(first) * fontAtlas.size());
  }

  void DrawUI(const UIDrawBatch& batch) {
    ++current.uiBatches;
    current.uiVertices += batch.vertices.size();
    const bool isFont = batch.texture.rfind("font:", 0) == 0;
    std::shared_ptr<Font> font = isFont ? Font::FindLoaded(batch.texture.substr(5)) : nullptr;
    if (isFont && !font) return;
    const PagePlace* place = (!isFont && !batch.texture.empty()) ? &Place(batch.texture) : nullptr;
    const GLuint sprite = place ? place->texture : 0;
    const bool sameState = batch.clip == pendingClip && (!batch.clip || batch.clipRect == pendingClipRect) &&
                           batch.hole == pendingHole && (!batch.hole || batch.holeRect == pendingHoleRect);
    const bool spriteFits = sprite == 0 || pendingSprite == 0 || sprite == pendingSprite;
    // The glyph texture must hold this frame's glyphs before any draw that samples it.
    if (!sameState || !spriteFits || batch.hole) FlushUI();
    pendingClip = batch.clip;
    pendingClipRect = batch.clipRect;
    pendingHole = batch.hole;
    pendingHoleRect = batch.holeRect;
    if (sprite != 0) pendingSprite = sprite;
    if (uiIndices.empty() && sprite == 0) pendingSprite = 0;

    if (isFont) {
      const size_t vertexMark = uiVertices.size(), indexMark = uiIndices.size();
      if (!AppendGlyphs(batch, *font)) {
        // The atlas started over: what is pending may point at wiped cells. Drop this
        // batch's part and lay it out again against the fresh atlas.
        uiVertices.resize(vertexMark);
        uiIndices.resize(indexMark);
        UploadFontRows();
        FlushUI();
        AppendGlyphs(batch, *font);
      }
      UploadFontRows();
      return;
    }
    const auto base = static_cast<uint32_t>(uiVertices.size());
    for (const UIVertex& v : batch.vertices) {
      GpuVertex g{glm::vec2(v.position), v.color, v.uv, place ? 1.0f : 0.0f};
      if (place) g.uv = glm::vec2(place->uv.x + v.uv.x * place->uv.z, place->uv.y + v.uv.y * place->uv.w);
      uiVertices.push_back(g);
    }
    for (uint32_t i : batch.indices) uiIndices.push_back(base + i);
  }
};

// ---------------------------------------------------------------------------------------
// Renderer calls
// ---------------------------------------------------------------------------------------

GlRenderer::GlRenderer() : s_(std::make_unique<State>()) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create() {
  if (epoxy_gl_version() < 30) {
    Log::Error("render: no GL ES 3 context is current");
    return nullptr;
  }
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->s_->Init()) return nullptr;
  Log::Info("render: {}", r->s_->name);
  return r;
}

const char* GlRenderer::name() const { return s_->name.c_str(); }
const std::string& GlRenderer::deviceName() const { return s_->device; }
RenderStats GlRenderer::stats() const { return s_->stats; }

void GlRenderer::BeginFrame(const FrameView& view) {
  State& s = *s_;
  s.view = view;
  s.inFrame = true;
  s.sceneFlushed = false;
  s.current = RenderStats{s.stats.frames};
  s.opaqueVertices.clear();
  s.opaqueIndices.clear();
  s.blendVertices.clear();
  s.blendIndices.clear();
  s.blendDraws.clear();
  s.uiVertices.clear();
  s.uiIndices.clear();
  s.pendingSprite = 0;
  s.pendingClip = s.pendingHole = false;
  glViewport(0, 0, view.width, view.height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1.0f);
  glClearDepthf(1.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  s.DrawSky();
}

void GlRenderer::DrawMesh(const MeshDraw& draw) {
  if (!s_->inFrame || draw.mesh == nullptr) return;
  // Late meshes (after the UI began) still draw, in a scene flush of their own.
  if (s_->sceneFlushed) {
    s_->FlushUI();
    s_->sceneFlushed = false;
    s_->opaqueVertices.clear();
    s_->opaqueIndices.clear();
    s_->blendVertices.clear();
    s_->blendIndices.clear();
    s_->blendDraws.clear();
  }
  s_->AppendScene(draw);
}

void GlRenderer::DrawUI(const UIDrawBatch& batch) {
  if (!s_->inFrame) return;
  s_->FlushScene();
  s_->DrawUI(batch);
}

void GlRenderer::EndFrame() {
  if (!s_->inFrame) return;
  s_->FlushScene();
  s_->FlushUI();
  s_->inFrame = false;
  s_->current.frames = s_->stats.frames + 1;
  s_->stats = s_->current;
}

bool GlRenderer::CaptureFrame(FramePixels& out) {
  const int w = s_->view.width, h = s_->view.height;
  if (w <= 0 || h <= 0) return false;
  std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  out.width = w;
  out.height = h;
  out.rgba.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    std::copy_n(&bottomUp[static_cast<size_t>(h - 1 - y) * row], row, &out.rgba[static_cast<size_t>(y) * row]);
  }
  // The window is opaque whatever the blending left in the alpha channel.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

bool GlRenderer::SaveScreenshot(const std::string& path) {
  FramePixels pixels;
  if (!CaptureFrame(pixels)) return false;
  return WritePng(path, pixels.width, pixels.height, pixels.rgba);
}

}  // namespace engine
