// Text: a graphic that draws a string with the rich-text subset, measured with the real
// font. Its preferred width is the unwrapped width, its preferred height the height when
// wrapped at its current width, so content fitters size it exactly as it will be drawn.
//
// Glyph quads cover each glyph's advance box from descender to ascender. For font batches
// the whole part of a vertex's u coordinate carries the glyph's code point (the fraction is
// the position across the box), so a renderer can rasterise exactly the glyphs it is given;
// v runs 0..1 up the box, or 2..3 for a glyph of the bold face.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/text_generator.h"

#include <memory>
#include <string>

namespace engine {

class Font;

class Text : public Behaviour<Text, Graphic>, public ILayoutElement {
 public:
  enum class FontStyle { Normal, Bold };
  enum class Overflow { Wrap, Overflow };

  const std::string& text() const { return text_; }
  void SetText(const std::string& text);

  int fontSize() const { return fontSize_; }
  void SetFontSize(int size);
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle style);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing);
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool on);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a);
  Overflow horizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(Overflow o);
  // Null selects the default UI font.
  void SetFont(std::shared_ptr<Font> font);
  std::shared_ptr<Font> font() const;

  float preferredWidth() const override;
  float preferredHeight() const override;

  // The laid-out lines at the current size (cached).
  const TextLayout& layout() const;

  const std::string& textureName() const override;
  void OnEnable() override;
  void OnDisable() override;
  uint32_t UpdatePhases() const override { return 0; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  TextSettings Settings(glm::vec2 extents) const;
  void Changed();

  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  float lineSpacing_ = 1;
  bool richText_ = true;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  Overflow horizontalOverflow_ = Overflow::Wrap;

  // Measurement caches, dropped whenever an input changes.
  mutable bool prefWidthValid_ = false;
  mutable float prefWidth_ = 0;
  mutable float prefHeightWidth_ = -1;
  mutable float prefHeight_ = 0;
  mutable glm::vec2 layoutExtents_{-1};
  mutable TextLayout layout_;
  mutable bool layoutValid_ = false;
  mutable std::string textureName_;
  mutable const Font* textureFont_ = nullptr;
};

// Draws a copy of the graphic's mesh behind it, moved by effectDistance.
class Shadow : public Behaviour<Shadow, BaseMeshEffect> {
 public:
  glm::vec4 effectColor() const { return effectColor_; }
  void SetEffectColor(const glm::vec4& c);
  glm::vec2 effectDistance() const { return effectDistance_; }
  void SetEffectDistance(glm::vec2 d);
  bool useGraphicAlpha = true;

  void ModifyMesh(VertexHelper& vh) override;

 protected:
  // Prepends a copy of vertices [0, count) shifted by `offset`.
  void AppendShadow(VertexHelper& vh, size_t count, size_t indexCount, glm::vec2 offset) const;
  glm::vec4 effectColor_{0, 0, 0, 0.5f};
  glm::vec2 effectDistance_{1, -1};
};

// Four shadows around the graphic: an outline.
class Outline : public Behaviour<Outline, Shadow> {
 public:
  void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace engine
