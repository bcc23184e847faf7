// The GL ES 3.0 renderer: the scene streams and the UI stream.
#include "engine/render/gl_renderer.h"

#include "engine/core/log.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh.h"
#include "engine/render/font_atlas.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/sprite_pages.h"
#include "engine/render/picture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

namespace {

// ---------------------------------------------------------------------------------------
// Vertex streams
// ---------------------------------------------------------------------------------------

struct SceneVertex {
  // World space: AppendScene applies the model matrix on the CPU before storing it.
  glm::vec3 position;
  glm::vec4 color;
  // Either 1 or 0, the same for each vertex of a draw, so interpolation keeps it constant and the
  // shader can test it against 0.5.
  float lit;
};

// One UI corner. Position is in pixels with the origin at the bottom left, as the vertex shader
// maps 0 to -1. The uv addresses a sprite page in mode 1 and the font atlas in mode 2; mode 0
// ignores it.
struct GpuVertex {
  glm::vec2 position;
  glm::vec4 color;
  glm::vec2 uv;
  float mode;
};

// A vertex array and its two buffers, refilled (orphaned) every frame.
struct Stream {
  GLuint vao = 0, vbo = 0, ibo = 0;
  // Makes the names only. Init records the attribute layout in the vertex array afterwards, once
  // per stream.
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
    // The vertex array must be bound first, because the element buffer binding is stored in it. It
    // stays bound on return, which lets the caller issue glDrawElements with a null offset
    // straight away.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
  }
};

// Captures whichever buffer is bound to GL_ARRAY_BUFFER into the bound vertex array, so both must
// be bound before the call. The offset is in bytes into that buffer, passed as a pointer because
// the GL signature asks for one.
void Attribute(GLuint index, int count, size_t stride, size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(offset));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------

struct GlRenderer::State {
  std::string name;
  std::string device;
  GLuint sceneProgram = 0, skyProgram = 0, uiProgram = 0;
  // GL silently ignores writes to location -1, so a uniform the linker dropped does no harm.
  GLint uViewProj = -1, uEye = -1, uLightDir = -1, uFogColor = -1, uFog = -1;
  GLint uSkyTop = -1, uSkyHorizon = -1, uSkyHorizonY = -1;
  GLint uScreen = -1, uSprite = -1, uFont = -1;
  // Has no attributes enabled; the sky's vertex shader builds its corners from gl_VertexID alone.
  GLuint emptyVao = 0;
  Stream scene, ui;
  GLuint whiteTexture = 0;

  FrameView view;
  bool inFrame = false;
  // The first holds the last finished frame and is what callers read; the second counts the open
  // frame and replaces it in EndFrame.
  RenderStats stats, current;

  // Scene streams of the open frame.
  std::vector<SceneVertex> opaqueVertices;
  std::vector<uint32_t> opaqueIndices;
  // One see-through draw as a slice of the shared blend arrays. Its indices already count from the
  // start of blendVertices, so slices can be reordered without touching vertices.
  struct Transparent {
    float distance;
    size_t firstVertex, vertexCount, firstIndex, indexCount;
  };
  std::vector<SceneVertex> blendVertices;
  std::vector<uint32_t> blendIndices;
  std::vector<Transparent> blendDraws;
  std::vector<SceneVertex> overlayVertices;
  std::vector<uint32_t> overlayIndices;
  // True once the open frame's scene streams are drawn. DrawMesh sets it back to false when a mesh
  // arrives after that.
  bool sceneFlushed = false;

  // UI stream of the open frame: pending vertices that share one draw.
  std::vector<GpuVertex> uiVertices;
  std::vector<uint32_t> uiIndices;
  // Texture name of the sprite page the pending vertices sample, or 0 while none of them needs a
  // page.
  GLuint pendingSprite = 0;
  bool pendingClip = false;
  // Left, bottom, width and height in pixels, and the hole's rectangle below is laid out the same
  // way. Each means something only while its flag is set.
  glm::vec4 pendingClipRect{0};
  bool pendingHole = false;
  glm::vec4 pendingHoleRect{0};

  std::unique_ptr<SpritePages> sprites;

  FontAtlas fontAtlas{2048};
  GLuint fontTexture = 0;

  // ---- set-up ----
  bool Init() {
    sceneProgram = gl::LinkProgram(gl::kSceneVertex, gl::kSceneFragment);
    skyProgram = gl::LinkProgram(gl::kSkyVertex, gl::kSkyFragment);
    uiProgram = gl::LinkProgram(gl::kUIVertex, gl::kUIFragment);
    // Create drops the object on failure, and ~State then frees whatever was made; the GL delete
    // calls skip names that are still 0.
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
    // The layout is recorded once here and survives each refill, since Upload keeps the same
    // buffer name. The indices must match the layout locations in the shaders.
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
    sprites = std::make_unique<SpritePages>(whiteTexture);
    fontTexture = MakeTexture(fontAtlas.size(), fontAtlas.size(), GL_R8, GL_RED, fontAtlas.pixels().data());
    // Rows are handed over without padding, whereas GL assumes 4-byte row alignment by default.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    device = vendor ? vendor : "unknown";
    name = "gles3 (" + device + ")";
    return true;
  }

  ~State() {
    // Makes GL calls, so the context must still be current when the renderer is destroyed. The
    // pages go first because they were built with the white texture's name.
    sprites.reset();
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(1, &fontTexture);
    scene.Destroy();
    ui.Destroy();
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteProgram(sceneProgram);
    glDeleteProgram(skyProgram);
    glDeleteProgram(uiProgram);
  }


  // ---- scene ----
  void AppendScene(const MeshDraw& draw) {
    // Requires a non-null mesh, which DrawMesh checks. Moving vertices to world space here lets
    // meshes with different model matrices share one stream and one draw call.
    const Mesh& mesh = *draw.mesh;
    const auto& positions = mesh.vertices();
    if (positions.empty()) return;
    const auto& colors = mesh.colors();
    const glm::vec4 tint = draw.material ? draw.material->color() : glm::vec4(1.0f);
    // Overlay wins over the other tests, and unlit draws blend even at full alpha. One vertex
    // below 0.999 sends the whole draw to the blend stream: a tint alpha of 1 with a single vertex
    // at 0.5 is blended.
    const bool blended = !draw.overlay && (draw.unlit || tint.a < 0.999f ||
                         std::any_of(colors.begin(), colors.end(), [](const glm::vec4& c) { return c.a < 0.999f; }));
    auto& vertices = draw.overlay ? overlayVertices : blended ? blendVertices : opaqueVertices;
    auto& indices = draw.overlay ? overlayIndices : blended ? blendIndices : opaqueIndices;
    const size_t firstVertex = vertices.size(), firstIndex = indices.size();
    // Mesh indices start at 0, so they are shifted to where this mesh begins in the shared array:
    // with 100 vertices already there, index 3 becomes 103.
    const auto base = static_cast<uint32_t>(firstVertex);
    const float lit = draw.unlit ? 0.0f : 1.0f;
    glm::vec3 centre(0.0f);
    for (size_t i = 0; i < positions.size(); ++i) {
      const glm::vec3 p = glm::vec3(draw.model * glm::vec4(positions[i], 1.0f));
      centre += p;
      // A mesh without colours counts as white, so the tint alone shows.
      const glm::vec4 c = (colors.empty() ? glm::vec4(1.0f) : colors[i]) * tint;
      vertices.push_back(SceneVertex{p, c, lit});
    }
    // A negative sub-mesh means the whole mesh. One past the end draws nothing: sub-mesh 5 of 3
    // gives first 5 and last 3, and the loop never runs.
    const int first = draw.subMesh < 0 ? 0 : draw.subMesh;
    const int last = draw.subMesh < 0 ? mesh.subMeshCount() : std::min(draw.subMesh + 1, mesh.subMeshCount());
    for (int k = first; k < last; ++k) {
      for (uint32_t i : mesh.GetTriangles(k)) {
        if (i < positions.size()) indices.push_back(base + i);
      }
    }
    ++current.meshDraws;
    if (blended) {
      // The average of the world positions stands for the whole draw, so sorting is per draw and
      // not per triangle. The early return above keeps the divisor from being zero.
      centre /= static_cast<float>(positions.size());
      blendDraws.push_back(Transparent{glm::distance(centre, view.eye), firstVertex, positions.size(), firstIndex,
                                       indices.size() - firstIndex});
    }
  }

  // Runs right after the clear; without a skybox the clear colour remains. With the depth test off
  // nothing is written to depth, so it stays at the far value for the meshes. Blending may still
  // be on from the last frame's UI, but the sky's alpha of 1 overwrites the target either way.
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

  // The caller sets program, blending and depth state. The opaque, blended and overlay passes all
  // go through the same buffers, each upload replacing the one before.
  void DrawStream(const std::vector<SceneVertex>& vertices, const std::vector<uint32_t>& indices) {
    if (indices.empty()) return;
    scene.Upload(vertices, indices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    ++current.drawCalls;
    current.vertices += vertices.size();
  }

  void FlushScene() {
    // Both DrawUI and EndFrame call this, and only the first call after new meshes does any work.
    if (sceneFlushed) return;
    sceneFlushed = true;
    glEnable(GL_DEPTH_TEST);
    // At equal depth the later draw wins, so a surface laid exactly over another still shows.
    glDepthFunc(GL_LEQUAL);
    // Both sides of a triangle are drawn; the fragment shader turns the normal towards the eye to
    // match.
    glDisable(GL_CULL_FACE);
    glUseProgram(sceneProgram);
    const glm::mat4 viewProj = view.projection * view.view;
    glUniformMatrix4fv(uViewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(uEye, 1, &view.eye[0]);
    // The shader uses this in a dot product without normalising it, so it must be unit length
    // here. The direction passed in must not be zero.
    const glm::vec3 light = glm::normalize(view.lightDirection);
    glUniform3fv(uLightDir, 1, &light[0]);
    // Fog takes the horizon colour, so distant meshes fade into the sky behind them.
    glUniform3fv(uFogColor, 1, &view.skyHorizon[0]);
    glUniform2f(uFog, view.fogStart, view.fogEnd);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    DrawStream(opaqueVertices, opaqueIndices);
    if (!blendDraws.empty()) {
      // Far to near, so nearer see-through surfaces blend over farther ones.
      std::stable_sort(blendDraws.begin(), blendDraws.end(),
                       [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
      // Only the index order is rebuilt, which keeps all see-through draws in one call. With
      // indices 0 to 5 at distance 4 and 6 to 11 at distance 9, the result is 6 to 11 followed by
      // 0 to 5. The stable sort leaves equal distances in the order they were submitted.
      std::vector<uint32_t> sorted;
      sorted.reserve(blendIndices.size());
      for (const auto& d : blendDraws) {
        sorted.insert(sorted.end(), blendIndices.begin() + static_cast<ptrdiff_t>(d.firstIndex),
                      blendIndices.begin() + static_cast<ptrdiff_t>(d.firstIndex + d.indexCount));
      }
      glEnable(GL_BLEND);
      // Colour is weighted by source alpha, while the alpha channel accumulates coverage: 0.5 over
      // 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // See-through surfaces are still hidden by opaque ones, but writing no depth keeps them from
      // hiding one another.
      glDepthMask(GL_FALSE);
      DrawStream(blendVertices, sorted);
      glDepthMask(GL_TRUE);
    }
    // Puts the overlay on top of everything. FlushUI relies on it too, since it never touches the
    // depth test itself.
    glDisable(GL_DEPTH_TEST);
    if (!overlayIndices.empty()) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      DrawStream(overlayVertices, overlayIndices);
    }
  }

  // ---- UI ----
  void FlushUI() {
    // Draws everything pending with the pending page, clip and hole. DrawUI must therefore call it
    // before changing any of those.
    if (uiIndices.empty()) return;
    glUseProgram(uiProgram);
    glUniform2f(uScreen, static_cast<float>(view.width), static_cast<float>(view.height));
    glUniform1i(uSprite, 0);
    glUniform1i(uFont, 1);
    glActiveTexture(GL_TEXTURE0);
    // Without a page the white pixel is bound, so the sampler always has a valid texture.
    glBindTexture(GL_TEXTURE_2D, pendingSprite ? pendingSprite : whiteTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (pendingClip) {
      glEnable(GL_SCISSOR_TEST);
      // The box is rounded outwards so that partly covered pixels survive: left 10.4 and width 5.2
      // give x = 10 and a right edge of ceil(15.6) = 16, so w = 6.
      const int x = static_cast<int>(std::floor(pendingClipRect.x));
      const int y = static_cast<int>(std::floor(pendingClipRect.y));
      const int w = static_cast<int>(std::ceil(pendingClipRect.x + pendingClipRect.z)) - x;
      const int h = static_cast<int>(std::ceil(pendingClipRect.y + pendingClipRect.w)) - y;
      // glScissor rejects negative sizes, so an inverted rectangle becomes an empty one.
      glScissor(x, y, std::max(w, 0), std::max(h, 0));
    }
    if (pendingHole) {
      // Mark the hole in the stencil, then draw only where it is unmarked.
      glEnable(GL_STENCIL_TEST);
      glClear(GL_STENCIL_BUFFER_BIT);
      // Every fragment of the hole quad passes and writes 1 into the stencil, while the colour
      // mask keeps the quad itself invisible.
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      const glm::vec4 r = pendingHoleRect;
      const std::vector<GpuVertex> quad = {{{r.x, r.y}, glm::vec4(1), {0, 0}, 0},
                                           {{r.x, r.y + r.w}, glm::vec4(1), {0, 0}, 0},
                                           {{r.x + r.z, r.y + r.w}, glm::vec4(1), {0, 0}, 0},
                                           {{r.x + r.z, r.y}, glm::vec4(1), {0, 0}, 0}};
      const std::vector<uint32_t> quadIndices = {0, 1, 2, 0, 2, 3};
      // Borrows the UI stream's buffers, so the pending vertices may only be uploaded after this
      // quad is drawn.
      ui.Upload(quad, quadIndices);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
      ++current.drawCalls;
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      // Passes only where the stencil is still 0, outside the hole, and the KEEP operations leave
      // the marks as they are.
      glStencilFunc(GL_EQUAL, 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    ui.Upload(uiVertices, uiIndices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(uiIndices.size()), GL_UNSIGNED_INT, nullptr);
    ++current.drawCalls;
    current.vertices += uiVertices.size();
    // Left on, either test would also restrict a later scene flush or UI draw.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    uiVertices.clear();
    uiIndices.clear();
  }

  // Appends a glyph batch's quads with their atlas coordinates; false when the atlas had
  // to start over part-way, so earlier glyphs of the batch point at wiped cells.
  bool AppendGlyphs(const UIDrawBatch& batch, const Font& regular) {
    // A changed generation means the atlas was restarted during this batch, which makes
    // coordinates taken earlier stale.
    const int generation = fontAtlas.generation();
    // Bold glyphs come from the face's bold sibling where one is loaded.
    std::shared_ptr<Font> boldFace = Font::FindLoaded(regular.family() + ":Bold");
    const Font& bold = boldFace ? *boldFace : regular;
    const float emBox = regular.Ascender(1.0f) - regular.Descender(1.0f);
    const float atlas = static_cast<float>(fontAtlas.size());
    const auto base = static_cast<uint32_t>(uiVertices.size());
    const size_t quads = batch.vertices.size() / 4;
    for (size_t q = 0; q < quads; ++q) {
      const UIVertex* v = &batch.vertices[q * 4];
      // The glyph's left edge, measured along itself: a rotated label rasterises at the
      // size it shows, not at its height on the screen's axis.
      const float height = glm::length(glm::vec2(v[1].position) - glm::vec2(v[0].position));
      // Turns the quad's height back into a font size: with an em box of 1.25, a quad 40 pixels
      // high asks for size 32. The lower bound prevents a division by zero.
      const int px = static_cast<int>(std::lround(height / std::max(emBox, 1e-3f)));
      // The batch packs glyph data into uv: the whole part of x is the character code and its
      // fraction the place across the cell, while y is raised by 2 for bold. So (65.25, 2.5) is
      // character 65 in bold, a quarter across and halfway up.
      const auto code = static_cast<char32_t>(std::floor(v[0].uv.x));
      const bool isBold = v[0].uv.y >= 1.5f;
      const GlyphCell* cell = fontAtlas.Find(isBold ? bold : regular, code, px);
      if (fontAtlas.generation() != generation) return false;
      for (int k = 0; k < 4; ++k) {
        GpuVertex g{glm::vec2(v[k].position), v[k].color, glm::vec2(0), 2};
        if (cell != nullptr) {
          // Subtracts the first corner's code, not the vertex's own floor, so a right edge at 66.0
          // for character 65 gives 1 instead of 0.
          const float frac = v[k].uv.x - std::floor(v[0].uv.x);
          const float up = isBold ? v[k].uv.y - 2.0f : v[k].uv.y;
          // Up is flipped because the cell's y counts from its top row: up = 1 lands on cell->y,
          // and up = 0 one box height further on.
          g.uv = glm::vec2((cell->x + frac * cell->advance) / atlas,
                           (cell->y + (1.0f - up) * cell->boxHeight) / atlas);
        } else {
          // A glyph without a cell stays as an invisible quad, so the batch's indices still match
          // its vertices.
          g.color.a = 0;
        }
        uiVertices.push_back(g);
      }
    }
    for (uint32_t i : batch.indices) uiIndices.push_back(base + i);
    return true;
  }

  // Sends only the rows that changed, as full-width strips. At one byte per pixel and 2048 pixels
  // per row, rows 10 to 13 start at byte 20480. It changes the binding of the active texture unit,
  // which FlushUI sets again before drawing.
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
    // A batch whose font is not loaded draws nothing, though it is already counted in the
    // statistics.
    if (isFont && !font) return;
    const SpritePages::Place* place = (!isFont && !batch.texture.empty()) ? &sprites->Find(batch.texture) : nullptr;
    const GLuint sprite = place ? place->texture : 0;
    // Rectangles are compared only when their flag is on, so a stale one does not split a draw.
    const bool sameState = batch.clip == pendingClip && (!batch.clip || batch.clipRect == pendingClipRect) &&
                           batch.hole == pendingHole && (!batch.hole || batch.holeRect == pendingHoleRect);
    // A draw can sample one sprite page plus the font atlas, so plain and glyph batches join any
    // page. Page 3, text, page 3 is one draw; page 3 followed by page 5 needs a flush between
    // them.
    const bool spriteFits = sprite == 0 || pendingSprite == 0 || sprite == pendingSprite;
    // The glyph texture must hold this frame's glyphs before any draw that samples it.
    if (!sameState || !spriteFits || batch.hole) FlushUI();
    // Set only after the flush above, which still had to draw with the old values.
    pendingClip = batch.clip;
    pendingClipRect = batch.clipRect;
    pendingHole = batch.hole;
    pendingHoleRect = batch.holeRect;
    if (sprite != 0) pendingSprite = sprite;
    // With nothing pending, the old page is forgotten, so that it cannot force a needless flush
    // when a different page comes next.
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
      // Maps the picture's own 0 to 1 range into its rectangle on the page, x and y being the
      // corner and z and w the size: with (0.25, 0.5, 0.125, 0.25), uv (1, 0.5) becomes (0.375,
      // 0.625).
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
// Defined here because the unique_ptr needs the complete State type to delete it.
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create() {
  // The version is ten times the major number plus the minor, so 30 means 3.0.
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
  // Starts the counts afresh and carries over only the number of finished frames, which EndFrame
  // raises by one.
  s.current = RenderStats{s.stats.frames};
  if (s.sprites) s.sprites->ForgetReleased();
  s.opaqueVertices.clear();
  s.opaqueIndices.clear();
  s.blendVertices.clear();
  s.blendIndices.clear();
  s.blendDraws.clear();
  s.overlayVertices.clear();
  s.overlayIndices.clear();
  s.uiVertices.clear();
  s.uiIndices.clear();
  s.pendingSprite = 0;
  s.pendingClip = s.pendingHole = false;
  glViewport(0, 0, view.width, view.height);
  // glClear obeys both the scissor box and the depth mask, so they are reset before it.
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
    // Draws the pending UI first so that it stays beneath the late mesh. Depth is not cleared, so
    // the mesh is still tested against the scene drawn earlier.
    s_->FlushUI();
    s_->sceneFlushed = false;
    s_->opaqueVertices.clear();
    s_->opaqueIndices.clear();
    s_->blendVertices.clear();
    s_->blendIndices.clear();
    s_->blendDraws.clear();
    s_->overlayVertices.clear();
    s_->overlayIndices.clear();
  }
  s_->AppendScene(draw);
}

void GlRenderer::DrawUI(const UIDrawBatch& batch) {
  if (!s_->inFrame) return;
  // The scene must be on screen before any UI is drawn over it; after the first batch this returns
  // at once.
  s_->FlushScene();
  s_->DrawUI(batch);
}

void GlRenderer::EndFrame() {
  if (!s_->inFrame) return;
  // Needed for a frame without UI batches, where nothing has drawn the scene yet.
  s_->FlushScene();
  s_->FlushUI();
  s_->inFrame = false;
  s_->current.frames = s_->stats.frames + 1;
  s_->current.spriteTextures = s_->sprites ? s_->sprites->separateTextures() : 0;
  s_->stats = s_->current;
}

bool GlRenderer::CaptureFrame(FramePixels& out) {
  // The size comes from the last BeginFrame, and the pixels from whichever framebuffer is bound
  // for reading.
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
    // GL returns the bottom row first, so rows are copied in reverse: at height 3, output row 0
    // comes from row 2.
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
