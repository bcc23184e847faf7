/*
 * Holds the GLSL sources for the scene, the sky and the UI, and turns a vertex and fragment pair
 * into a GL program. Each stage is compiled separately, then both are attached and linked, and a
 * failure at any step is logged, cleaned up and reported as 0. The attribute locations and uniform
 * names in the sources are a contract with the renderer, which feeds its vertex streams and looks
 * up uniforms by them.
 */
#include "engine/render/gl_shaders.h"

#include "engine/core/log.h"

namespace engine::gl {

// Faceted lighting from screen-space derivatives: every mesh lights the same whether or not
// it carries normals, and a cut's fresh faces light correctly without any normal pass.
const char* const kSceneVertex = R"(#version 300 es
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

const char* const kSceneFragment = R"(#version 300 es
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

// Vertex ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a single triangle that covers the
// whole screen. vY runs from 0 at the bottom edge to 1 at the top.
const char* const kSkyVertex = R"(#version 300 es
out float vY;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vY = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.999, 1.0);
}
)";

// Below the horizon the colour is constant. The square root makes it change fastest just above:
// with the horizon at 0.2, height 0.4 gives t = 0.25 and is already half the top colour.
const char* const kSkyFragment = R"(#version 300 es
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
const char* const kUIVertex = R"(#version 300 es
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

const char* const kUIFragment = R"(#version 300 es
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

namespace {

// Returns 0 on failure, having deleted the shader, so the caller has nothing to release.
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

}  // namespace

GLuint LinkProgram(const char* vertex, const char* fragment) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (vs == 0 || fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion and lives as long as the program, so the
  // program is now the sole owner.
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

}  // namespace engine::gl
