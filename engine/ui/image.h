// Image: a graphic showing a sprite (or a plain colour), whole, nine-sliced or partly
// filled. Its preferred size for layout is the sprite's native size.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/sprite.h"

namespace engine {

class Image : public Behaviour<Image, Graphic>, public ILayoutElement {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };

  const SpriteRef& sprite() const { return sprite_; }
  void SetSprite(SpriteRef sprite);
  // Looks the sprite up by name; an unknown name leaves the image without a sprite.
  void SetSprite(const std::string& name);

  Type type() const { return type_; }
  void SetType(Type t);
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m);
  // 0 = start from the left / bottom / top (radial), 1 = from the right / top / ...
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int origin);
  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1.
  void SetFillAmount(float amount);
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool cw);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool on);

  // Sizes the rectangle to the sprite's pixel size.
  void SetNativeSize();

  const std::string& textureName() const override;

  float preferredWidth() const override { return sprite_ ? sprite_->size().x : 0; }
  float preferredHeight() const override { return sprite_ ? sprite_->size().y : 0; }

  void OnEnable() override;
  void OnDisable() override;
  uint32_t UpdatePhases() const override { return 0; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  void Changed(bool layout);
  Rect DrawRect() const;
  // The quads in the sprite's own UV space (0..1 over its rectangle).
  void PopulateSpriteMesh(VertexHelper& vh);

  SpriteRef sprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

}  // namespace engine
