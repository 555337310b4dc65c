/*
 * Supplies the GLSL text of two programs: a lit one, made of a shared block plus a vertex and a
 * fragment stage, and a depth-only one for the shadow map. The lit strings have no #version line,
 * so the text put before them has to supply it; the depth ones are complete. kLighting must
 * precede a stage that calls its functions, and both lit stages need the same defines, as these
 * decide which varyings pass between them. In the shared block light directions point away from
 * the light, a sideways normal gets half sky and half ground, and uLightCount must not exceed the
 * arrays' four.
 */
#include "engine/gl/ShaderSources.h"

namespace engine::glsl {

// Colours are used as authored (no gamma conversion), like the 2D layers drawn over them.
// Light: a sky/ground hemisphere for ambient, Lambert plus a small Blinn-Phong highlight per
// directional light, the first light filtered by the shadow map; then linear distance fog.
// With VERTEX_LIGHTING the lights are summed per vertex into what the shadow caster adds and
// the rest, and each pixel only looks up its shadow and fog.
const char* const kLighting = R"(
uniform int uLightCount;
uniform vec3 uLightDirection[4];
uniform vec3 uLightColor[4];
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;

// x to the 40th by squaring: a software rasteriser's pow() is a long polynomial.
float highlight40(float x) {
    float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
    return x16 * x16 * x8;
}

// The hemisphere's light on a surface facing `n`.
vec3 ambientLight(vec3 n) {
    return mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
}

// What light `i` adds to a surface of colour `base` facing `n`, seen along `v` (towards the eye).
vec3 directLight(int i, vec3 n, vec3 v, vec3 base) {
    vec3 l = uLightDirection[i];
    float nl = max(dot(n, -l), 0.0);
    vec3 h = normalize(v - l);
    return uLightColor[i] * (base * nl + (nl > 0.0 ? highlight40(max(dot(n, h), 0.0)) * 0.12 : 0.0));
}
)";

// Tint blends the material colour towards white: a tint of 0.5 with a red of 0.2 multiplies by
// 0.6, while alpha is multiplied in full. Box mapping picks the face by the normal's largest part;
// at 0.5 repeats per metre, a point 1 m from the origin gets 0.5 + 0.5 = 1. With VERTEX_LIGHTING
// and SHADOWS, light 0 is kept apart in vCasterLit so the fragment stage can shade it alone, and
// the depth bias grows from 0.0002 facing that light to 0.0008 edge-on. A fog range of 50 to 150
// gives 0.5 at depth 100.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in float aTint;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uColor;
uniform vec3 uCameraPosition;
#ifdef VERTEX_LIGHTING
uniform vec2 uFogRange;
out float vFog;
#else
out vec3 vToEye;
#endif
#ifdef TEXTURED
uniform vec3 uUvScale;     // the object's scale
uniform vec2 uUvPerMetre;  // repeats per metre across and along; zero: the mesh's own coordinates
out vec2 vUv;
#endif
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
out vec3 vShadow;
#endif
#ifdef VERTEX_LIGHTING
uniform float uTwoSided;
out vec3 vLit;
out vec3 vCasterLit;
out float vAlpha;
#else
out vec3 vNormal;
out vec4 vColor;
#endif

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = uNormalMatrix * aNormal;
    vec3 toEye = uCameraPosition - world.xyz;
#ifndef VERTEX_LIGHTING
    vToEye = toEye;
#endif
    // The material colour applies as far as the vertex's tint says.
    vec4 base = aColor * vec4(mix(vec3(1.0), uColor.rgb, aTint), uColor.a);
#ifdef TEXTURED
    // Box mapping in metres, as boxTextureUv (Mesh.h) bakes it into merged meshes.
    vec2 uv = aUv;
    if (uUvPerMetre.x > 0.0) {
        vec3 p = aPosition * uUvScale;
        vec3 a = abs(aNormal);
        vec2 face = a.y >= max(a.x, a.z) ? p.xz
                  : (a.x >= a.z ? vec2(sign(aNormal.x) * p.z, p.y) : vec2(-sign(aNormal.z) * p.x, p.y));
        uv = face * uUvPerMetre + 0.5;
    }
    vUv = vec2(uv.x, 1.0 - uv.y);
#endif
#ifdef VERTEX_LIGHTING
    vec3 n = normalize(normal);
    // A mesh drawn from both sides is lit on the side seen.
    if (uTwoSided > 0.5 && dot(n, toEye) < 0.0) n = -n;
    vec3 v = normalize(toEye);
    vec3 lit = ambientLight(n) * base.rgb;
    vec3 casterLit = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 c = directLight(i, n, v, base.rgb);
#ifdef SHADOWS
        if (i == 0) casterLit = c; else lit += c;
#else
        lit += c;
#endif
    }
    vLit = lit;
    vCasterLit = casterLit;
    vAlpha = base.a;
#else
    vNormal = normal;
    vColor = base;
#endif
#ifdef SHADOWS
    // Looked up a little off the surface, along its normal, so it does not shadow itself. The
    // map's projection is orthographic, so this is linear and can be interpolated.
    vShadow = (uShadowMatrix * vec4(world.xyz + normalize(normal) * uShadowNormalOffset, 1.0)).xyz * 0.5 + 0.5;
#ifdef VERTEX_LIGHTING
    vShadow.z -= 0.0002 + 0.0006 * (1.0 - max(dot(n, -uLightDirection[0]), 0.0));
#endif
#endif
    gl_Position = uViewProjection * world;
#ifdef VERTEX_LIGHTING
    // Fog by depth along the view rather than by distance: linear, so exact when interpolated
    // over large triangles too; only clamped per pixel.
    vFog = (gl_Position.w - uFogRange.x) / (uFogRange.y - uFogRange.x);
#endif
}
)";

// Shadow scales light 0 only, so ambient and the other lights remain in full shade. Per vertex,
// the texture multiplies the finished light, highlight included; per pixel it goes into the base
// colour first and leaves the highlight untinted. SHADOW_TAPS of 9 or more averages a 3 by 3 grid,
// 4 to 8 takes four half-texel look-ups, and fewer takes one. CUTOUT drops alpha below 0.004, so
// 1/255 goes and 2/255 stays, and dropped pixels write no depth. Per-pixel fog goes by distance
// instead of view depth; in both cases fog changes the colour but not alpha.
const char* const kLitFragment = R"(
#ifdef VERTEX_LIGHTING
in float vFog;
#else
in vec3 vToEye;
uniform vec2 uFogRange;  // m; without fog it starts out of reach
#endif
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#ifdef SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
#endif
uniform vec3 uFogColor;
#ifdef VERTEX_LIGHTING
in vec3 vLit;
in vec3 vCasterLit;
in float vAlpha;
#else
in vec3 vNormal;
in vec4 vColor;
#endif
out vec4 fragColor;

#ifdef SHADOWS
// Each look-up compares four texels and blends them (the map filters linearly).
float shadowAt(vec3 p) {
#if SHADOW_TAPS >= 9
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(uShadowMap, p + vec3(vec2(x, y) * uShadowTexel, 0.0));
    float s = sum / 9.0;
#elif SHADOW_TAPS >= 4
    // Half a texel each way: together a tent over three texels.
    float h = 0.5 * uShadowTexel;
    float s = 0.25 * (texture(uShadowMap, p + vec3(-h, -h, 0.0)) + texture(uShadowMap, p + vec3(h, -h, 0.0)) +
                      texture(uShadowMap, p + vec3(-h, h, 0.0)) + texture(uShadowMap, p + vec3(h, h, 0.0)));
#else
    float s = texture(uShadowMap, p);
#endif
    // Beyond the far side of the map: lit (its sides are lit by the border).
    return vShadow.z >= 1.0 ? 1.0 : s;
}
#endif

void main() {
#ifdef VERTEX_LIGHTING
#ifdef SHADOWS
    vec3 color = vLit + vCasterLit * shadowAt(vShadow);
#else
    vec3 color = vLit;
#endif
    float alpha = vAlpha;
#ifdef TEXTURED
    vec4 t = texture(uTexture, vUv);
    color *= t.rgb;
    alpha *= t.a;
#endif
#ifdef CUTOUT
    if (alpha < 0.004) discard;
#endif
#else
    vec4 base = vColor;
#ifdef TEXTURED
    base *= texture(uTexture, vUv);
#endif
#ifdef CUTOUT
    if (base.a < 0.004) discard;
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(vToEye);
#ifdef SHADOWS
    // Outside the loop: a software rasteriser would run it, masked, for every light.
    float nl0 = max(dot(n, -uLightDirection[0]), 0.0);
    float shadow = shadowAt(vec3(vShadow.xy, vShadow.z - (0.0002 + 0.0006 * (1.0 - nl0))));
#else
    float shadow = 1.0;
#endif
    vec3 color = base.rgb * ambientLight(n);
    for (int i = 0; i < uLightCount; ++i) color += directLight(i, n, v, base.rgb) * (i == 0 ? shadow : 1.0);
    float alpha = base.a;
    float vFog = (length(vToEye) - uFogRange.x) / (uFogRange.y - uFogRange.x);
#endif
    fragColor = vec4(mix(color, uFogColor, clamp(vFog, 0.0, 1.0)), alpha);
}
)";

// Position is attribute 0 as in the lit vertex stage, so one mesh layout can feed both programs.
// ShadowPass looks up both uniforms by these names, so a rename here must be matched there.
const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// Nothing is written because the shadow framebuffers have no colour attachment; the depth test
// stores the depth without the shader's help.
const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

}  // namespace engine::glsl
