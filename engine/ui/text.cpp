/*
 * Turns a styled string into glyph quads and adds shadow or outline copies to a finished mesh.
 * Setters drop the cached measurements and mark the graphic dirty; the next request for a
 * preferred size, the layout or the mesh computes what it needs through TextGenerator. A bold
 * component wraps its string in a bold tag, so the generator handles it like any other bold run.
 * The effects work on the vertex and index lists and rely on the original mesh staying at the end
 * of both.
 */
#include "engine/ui/text.h"

#include "engine/render/font.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"

#include <cmath>

namespace engine {

// For changes that can alter the text's size: besides the redraw, the surrounding layout has to be
// computed again.
void Text::Changed() {
  prefWidthValid_ = false;
  prefHeightWidth_ = -1;
  layoutValid_ = false;
  SetVerticesDirty();
  if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Text::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Changed();
}
void Text::SetFontSize(int size) {
  if (size == fontSize_ || size < 0) return;
  fontSize_ = size;
  Changed();
}
void Text::SetFontStyle(FontStyle style) {
  if (style == fontStyle_) return;
  fontStyle_ = style;
  Changed();
}
void Text::SetLineSpacing(float spacing) {
  if (spacing == lineSpacing_) return;
  lineSpacing_ = spacing;
  Changed();
}
void Text::SetSupportRichText(bool on) {
  if (on == richText_) return;
  richText_ = on;
  Changed();
}
void Text::SetAlignment(TextAnchor a) {
  if (a == alignment_) return;
  alignment_ = a;
  // Alignment shifts lines inside the rectangle without changing the preferred sizes, so those
  // caches stay and no layout rebuild is requested.
  layoutValid_ = false;
  SetVerticesDirty();
}
void Text::SetHorizontalOverflow(Overflow o) {
  if (o == horizontalOverflow_) return;
  horizontalOverflow_ = o;
  Changed();
}
void Text::SetFont(std::shared_ptr<Font> font) {
  font_ = std::move(font);
  Changed();
}

// An assigned font is used for both styles. The default follows the component's style, not bold
// tags inside the text.
std::shared_ptr<Font> Text::font() const { return font_ ? font_ : Font::Default(fontStyle_ == FontStyle::Bold); }

TextSettings Text::Settings(glm::vec2 extents) const {
  TextSettings s;
  // Passes the raw field, not font(): null lets the generator choose a regular or bold default
  // face for each run.
  s.font = font_;
  s.fontSize = static_cast<float>(fontSize_);
  s.lineSpacing = lineSpacing_;
  s.richText = richText_;
  s.wrap = horizontalOverflow_ == Overflow::Wrap;
  s.alignment = alignment_;
  s.color = color();
  s.extents = extents;
  return s;
}

float Text::preferredWidth() const {
  if (!prefWidthValid_) {
    TextSettings s = Settings(glm::vec2(0));
    if (fontStyle_ == FontStyle::Bold) s.font = font();
    prefWidth_ = TextGenerator::PreferredWidth(fontStyle_ == FontStyle::Bold ? "<b>" + text_ + "</b>" : text_, s);
    prefWidthValid_ = true;
  }
  return prefWidth_;
}

float Text::preferredHeight() const {
  auto* rt = rectTransform();
  const float width = rt ? rt->rect().width : 0;
  // Height depends on where lines wrap, so the cached value counts just for the width it was
  // measured at. Changed sets -1 to force a new measurement.
  if (prefHeightWidth_ != width) {
    prefHeight_ = TextGenerator::PreferredHeight(fontStyle_ == FontStyle::Bold ? "<b>" + text_ + "</b>" : text_,
                                                 Settings(glm::vec2(width, 0)));
    prefHeightWidth_ = width;
  }
  return prefHeight_;
}

// The reference points at the cache, so its contents change when a later call lays the text out
// again.
const TextLayout& Text::layout() const {
  auto* rt = rectTransform();
  const glm::vec2 extents = rt ? rt->rect().size() : glm::vec2(0);
  if (!layoutValid_ || extents != layoutExtents_) {
    layout_ = TextGenerator::Layout(fontStyle_ == FontStyle::Bold ? "<b>" + text_ + "</b>" : text_, Settings(extents));
    layoutExtents_ = extents;
    layoutValid_ = true;
  }
  return layout_;
}

const std::string& Text::textureName() const {
  auto f = font();
  // Comparing the font in use also catches a change of default face, such as a switch to bold.
  if (f.get() != textureFont_ || textureName_.empty()) {
    textureFont_ = f.get();
    textureName_ = "font:" + (f ? f->key() : std::string("none"));
  }
  return textureName_;
}

void Text::OnEnable() {
  Graphic::OnEnable();
  if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Text::OnDisable() {
  Graphic::OnDisable();
  if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  auto* rt = rectTransform();
  if (!rt || text_.empty()) return;
  auto f = font();
  if (!f) return;
  const TextLayout& l = layout();
  const Rect r = rt->rect();
  // Layout positions run downwards from the rectangle's upper-left corner.
  const glm::vec2 origin(r.xMin(), r.yMax());
  for (const auto& g : l.glyphs) {
    // Blanks have already moved the pen in the layout, so they need no quad; 0x3000 is the
    // ideographic space.
    if (g.codePoint == U' ' || g.codePoint == U'\n' || g.codePoint == U'\t' || g.codePoint == 0x3000) continue;
    const float asc = f->Ascender(g.size), desc = f->Descender(g.size);
    const float x0 = origin.x + g.pen.x, x1 = x0 + g.advance;
    // The pen runs downwards while mesh y runs upwards, hence the subtraction. With a baseline at
    // 80, ascender 11 and descender -3, the quad spans 77 to 91.
    const float yBase = origin.y - g.pen.y;
    const float y0 = yBase + desc, y1 = yBase + asc;
    glm::vec4 c = g.color;
    c.a *= color().a;
    const float code = static_cast<float>(g.codePoint);
    // v runs 0..1 from the descender to the ascender; bold glyphs say so by running 2..3.
    const float v = g.bold ? 2.0f : 0.0f;
    UIVertex q[4];
    q[0] = {{x0, y0, 0}, c, {code, v}};
    q[1] = {{x0, y1, 0}, c, {code, v + 1}};
    // Stops short of a full 1 so the whole part stays the same glyph: 'A' runs from 65 to 65.999,
    // while 66 would read as 'B'.
    q[2] = {{x1, y1, 0}, c, {code + 0.999f, v + 1}};
    q[3] = {{x1, y0, 0}, c, {code + 0.999f, v}};
    vh.AddQuad(q);
  }
}

void Shadow::SetEffectColor(const glm::vec4& c) {
  effectColor_ = c;
  Touch();
}

void Shadow::SetEffectDistance(glm::vec2 d) {
  effectDistance_ = d;
  Touch();
}

// Expects the original mesh to be the last count vertices and last indexCount indices; anything
// before them is an earlier copy.
void Shadow::AppendShadow(VertexHelper& vh, size_t count, size_t indexCount, glm::vec2 offset) const {
  // Copies go in front of the originals so they draw underneath.
  std::vector<UIVertex> verts(vh.vertices.end() - static_cast<ptrdiff_t>(count), vh.vertices.end());
  std::vector<uint32_t> idx(vh.indices.end() - static_cast<ptrdiff_t>(indexCount), vh.indices.end());
  const uint32_t firstOriginal = static_cast<uint32_t>(vh.vertices.size() - count);
  std::vector<UIVertex> copy;
  copy.reserve(count);
  for (const auto& v : verts) {
    UIVertex s = v;
    s.position += glm::vec3(offset, 0);
    glm::vec4 c = effectColor_;
    // Lets the shadow fade with its graphic: effect alpha 0.5 on a vertex with alpha 0.4 gives
    // 0.2.
    if (useGraphicAlpha) c.a *= v.color.a;
    s.color = c;
    copy.push_back(s);
  }
  // Shift every existing index up by the inserted count, then add the copy's triangles.
  const uint32_t n = static_cast<uint32_t>(count);
  for (auto& i : vh.indices) i += n;
  vh.vertices.insert(vh.vertices.begin(), copy.begin(), copy.end());
  std::vector<uint32_t> copyIdx;
  copyIdx.reserve(idx.size());
  // The copy sits at the start of the vertex list, so its indices count from 0. In an outline's
  // second pass over one quad, original indices 4 to 7 become 0 to 3.
  for (uint32_t i : idx) copyIdx.push_back(i - firstOriginal);
  vh.indices.insert(vh.indices.begin(), copyIdx.begin(), copyIdx.end());
}

void Shadow::ModifyMesh(VertexHelper& vh) {
  if (vh.vertices.empty()) return;
  const size_t count = vh.vertices.size(), indexCount = vh.indices.size();
  AppendShadow(vh, count, indexCount, effectDistance_);
}

void Outline::ModifyMesh(VertexHelper& vh) {
  if (vh.vertices.empty()) return;
  // Taken once before the loop, because the mesh grows with each pass. One quad of 4 vertices and
  // 6 indices ends as 20 vertices and 30 indices.
  const size_t count = vh.vertices.size(), indexCount = vh.indices.size();
  const glm::vec2 d = effectDistance_;
  // Each copy is taken from the original mesh, which stays last in the list.
  for (glm::vec2 o : {glm::vec2(d.x, d.y), glm::vec2(d.x, -d.y), glm::vec2(-d.x, d.y), glm::vec2(-d.x, -d.y)}) {
    AppendShadow(vh, count, indexCount, o);
  }
}

}  // namespace engine
