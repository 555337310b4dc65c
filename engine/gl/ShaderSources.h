#pragma once
// The GLSL of the renderer's own programs (the sky has its own, SkyDome.cpp). The lit programs
// are assembled as: a header of #defines (LitPrograms.cpp), the shared lighting code, then the
// stage's main.
namespace engine::glsl {

// Light uniforms and the lighting maths both stages of the lit program use: per vertex with
// VERTEX_LIGHTING, per pixel otherwise.
extern const char* const kLighting;
extern const char* const kLitVertex;
extern const char* const kLitFragment;
// Depth only, for the shadow map.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;

}  // namespace engine::glsl
