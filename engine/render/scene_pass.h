// ScenePass: the 3D scene's part of a frame. It hands the renderer every visible mesh
// renderer (each sub-mesh with its material), every line and trail ribbon and every
// particle system's quads, as the main camera sees them.
#pragma once

#include "engine/render/renderer.h"

namespace engine {

class Camera;

// Fills the view's camera part (matrices, eye, sky or solid clear) from a camera.
void ApplyCamera(const Camera& camera, FrameView& view);

// Submits the scene seen through `view`; `cullingMask` filters objects by layer.
void DrawScene(Renderer& renderer, const FrameView& view, uint32_t cullingMask);

}  // namespace engine
