// The GL ES 3.0 renderer's shader programs: the lit scene, the sky gradient and the UI.
#pragma once

#include <epoxy/gl.h>

namespace engine::gl {

// Scene: world positions, colours and a lit flag; faceted lighting, fog towards the horizon.
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
// Sky: a full-screen triangle from gl_VertexID, a vertical gradient.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// UI: screen pixels; mode 0 plain colour, 1 sprite page, 2 glyph coverage.
extern const char* const kUIVertex;
extern const char* const kUIFragment;

// A linked program, or 0 (and a log line) when a stage does not compile or link.
GLuint LinkProgram(const char* vertex, const char* fragment);

}  // namespace engine::gl
