/*
 * Turns an image's sprite, type and fill settings into mesh vertices, and marks layout for rebuild
 * when its sprite or enabled state changes. Setters store a value and go through Changed, which
 * dirties the cached mesh. At the next build, DrawRect picks the area to cover, PopulateSpriteMesh
 * lays out a quad, nine slices or a radial fan with UVs from 0 to 1, and OnPopulateMesh then moves
 * those UVs onto the sprite's part of its texture.
 */
#include "engine/ui/image.h"

#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Pass true when the preferred size may change, which here means a new sprite; type and fill
// settings alter only what is drawn inside the rectangle.
void Image::Changed(bool layout) {
  SetVerticesDirty();
  if (layout) {
    if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
  }
}

void Image::SetSprite(SpriteRef sprite) {
  if (sprite == sprite_) return;
  sprite_ = std::move(sprite);
  Changed(true);
}

void Image::SetSprite(const std::string& name) { SetSprite(SpriteAtlas::Get(name)); }

void Image::SetType(Type t) {
  type_ = t;
  Changed(false);
}
void Image::SetFillMethod(FillMethod m) {
  fillMethod_ = m;
  Changed(false);
}
void Image::SetFillOrigin(int origin) {
  fillOrigin_ = origin;
  Changed(false);
}
void Image::SetFillAmount(float amount) {
  // Clamped before the comparison, so passing 1.2 to an already full image changes nothing.
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount == fillAmount_) return;
  fillAmount_ = amount;
  Changed(false);
}
void Image::SetFillClockwise(bool cw) {
  fillClockwise_ = cw;
  Changed(false);
}
void Image::SetPreserveAspect(bool on) {
  preserveAspect_ = on;
  Changed(false);
}

void Image::SetNativeSize() {
  auto* rt = rectTransform();
  if (!rt || !sprite_) return;
  // Both anchors are brought to one point so that the size delta alone gives the rectangle's size.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(sprite_->size());
}

const std::string& Image::textureName() const { return sprite_ ? sprite_->texture : Graphic::textureName(); }

void Image::OnEnable() {
  Graphic::OnEnable();
  if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Image::OnDisable() {
  Graphic::OnDisable();
  if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

Rect Image::DrawRect() const {
  auto* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect();
  // Besides the plain case, this keeps the two divisions below away from a zero height.
  if (!preserveAspect_ || !sprite_ || sprite_->size().y <= 0 || r.height <= 0) return r;
  const float spriteAspect = sprite_->size().x / sprite_->size().y;
  const float rectAspect = r.width / r.height;
  // The sprite shrinks along one axis and the pivot shares out the spare room. A square sprite in
  // a 200x100 rectangle becomes 100 wide, and a pivot of 0.5 moves it right by 50.
  if (spriteAspect > rectAspect) {
    const float h = r.width / spriteAspect;
    r.y += (r.height - h) * (rt ? rt->pivot().y : 0.5f);
    r.height = h;
  } else {
    const float w = r.height * spriteAspect;
    r.x += (r.width - w) * (rt ? rt->pivot().x : 0.5f);
    r.width = w;
  }
  return r;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  // Vertices already in the helper keep their UVs; only those added from here on are remapped.
  const size_t first = vh.vertices.size();
  PopulateSpriteMesh(vh);
  // An atlas sprite is a part of its texture: move its UVs onto that part.
  if (!sprite_ || sprite_->textureSize.x <= 0 || sprite_->textureSize.y <= 0) return;
  // For a 64x64 sprite at (64, 0) in a 256x256 texture, origin is (0.25, 0) and scale 0.25, so UV
  // (0.5, 1) becomes (0.375, 0.25).
  const glm::vec2 origin = sprite_->rect.min() / sprite_->textureSize;
  const glm::vec2 scale = sprite_->rect.size() / sprite_->textureSize;
  for (size_t i = first; i < vh.vertices.size(); ++i) vh.vertices[i].uv = origin + vh.vertices[i].uv * scale;
}

void Image::PopulateSpriteMesh(VertexHelper& vh) {
  const Rect r = DrawRect();
  const glm::vec4 c = color();
  // UVs are normalised over the sprite's own rectangle; the renderer maps them into its
  // texture.
  if (type_ == Type::Sliced && sprite_ && sprite_->border != glm::vec4(0)) {
    const glm::vec4 b = sprite_->border;
    const glm::vec2 s = sprite_->size();
    // The border holds left, bottom, right, top. Corners keep the border's size while the middle
    // stretches: for a width of 100, side borders of 10 and a sprite 40 wide, cuts fall at 0, 10,
    // 90, 100 with UVs 0, 0.25, 0.75, 1.
    const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
    const float us[4] = {0, b.x / s.x, 1 - b.z / s.x, 1};
    const float vs[4] = {0, b.y / s.y, 1 - b.w / s.y, 1};
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        // Skips cells without extent, as from a zero border or a middle squeezed out by a small
        // rectangle.
        if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
        vh.AddRect(Rect::MinMax({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}), c,
                   Rect::MinMax({us[x], vs[y]}, {us[x + 1], vs[y + 1]}));
      }
    }
    return;
  }
  // A full fill needs no fan or cropping, so it shares the plain quad, as does a sliced image with
  // no sprite or border.
  if (type_ != Type::Filled || fillAmount_ >= 1) {
    vh.AddRect(r, c);
    return;
  }
  if (fillAmount_ <= 0) return;
  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    Rect part = r, uv(0, 0, 1, 1);
    // Rectangle and UVs are cropped by the same fraction, so the picture is cut off rather than
    // squeezed. A fill of 0.25 from the right on a width of 200 draws the last 50 units with UVs
    // 0.75 to 1.
    if (fillMethod_ == FillMethod::Horizontal) {
      part.width = r.width * fillAmount_;
      uv.width = fillAmount_;
      if (fillOrigin_ == 1) {
        part.x = r.xMax() - part.width;
        uv.x = 1 - fillAmount_;
      }
    } else {
      part.height = r.height * fillAmount_;
      uv.height = fillAmount_;
      if (fillOrigin_ == 1) {
        part.y = r.yMax() - part.height;
        uv.y = 1 - fillAmount_;
      }
    }
    vh.AddRect(part, c, uv);
    return;
  }
  // Radial: a fan from the centre, starting at the origin edge (0 bottom, 1 right, 2 top,
  // 3 left) and sweeping clockwise or not, clipped to the rectangle.
  const glm::vec2 center = r.center();
  // The atan2 term points straight down, and each origin step adds a quarter turn
  // counter-clockwise: 1 is right, 2 is up.
  const float startAngle = std::atan2(-1.0f, 0.0f) + static_cast<float>(fillOrigin_) * 1.5707964f;
  const float sweep = 6.2831855f * fillAmount_ * (fillClockwise_ ? -1.0f : 1.0f);
  // Segments grow with the swept angle, 32 for a half fill, and never drop below 4.
  const int segments = std::max(4, static_cast<int>(std::ceil(64 * fillAmount_)));
  const uint32_t base = static_cast<uint32_t>(vh.vertices.size());
  auto project = [&](float a) {
    const glm::vec2 d(std::cos(a), std::sin(a));
    // Stretch the unit direction to the rectangle's border.
    const float sx = std::abs(d.x) > 1e-6f ? (r.width * 0.5f) / std::abs(d.x) : 1e9f;
    const float sy = std::abs(d.y) > 1e-6f ? (r.height * 0.5f) / std::abs(d.y) : 1e9f;
    return center + d * std::min(sx, sy);
  };
  auto uvOf = [&](glm::vec2 p) {
    return glm::vec2(r.width > 0 ? (p.x - r.x) / r.width : 0, r.height > 0 ? (p.y - r.y) / r.height : 0);
  };
  vh.AddVert(UIVertex{glm::vec3(center, 0), c, uvOf(center)});
  // One more border point than segments, because the last triangle needs a closing vertex.
  for (int i = 0; i <= segments; ++i) {
    const glm::vec2 p = project(startAngle + sweep * static_cast<float>(i) / segments);
    vh.AddVert(UIVertex{glm::vec3(p, 0), c, uvOf(p)});
  }
  // The centre sits at base and border points follow it, so triangle i joins the centre to border
  // points i and i + 1.
  for (int i = 0; i < segments; ++i) vh.AddTriangle(base, base + 1 + i, base + 2 + i);
}

}  // namespace engine
