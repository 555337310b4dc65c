/*
 * Draws a sky in one or two draw calls: a sphere of directions coloured per vertex, then an
 * additive square for the sun. The constructor uploads the sphere once; draw() chooses the clear
 * or the clouded program by whether a cloud texture is given, sets its uniforms and draws. dome()
 * and sun() compile a program on first request and fill the uniform locations that draw() reads,
 * so each has to run before its locations are used. Both vertex shaders transform directions
 * rather than points and write z = w, so one depth state serves the dome and the sun.
 */
#include "engine/gl/SkyDome.h"

#include "engine/gl/GlProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace engine {

namespace {

// Has no #version line of its own: dome() puts one in front, with CLOUDS defined for the clouded
// variant. Upwards the colour is fully uSky from y = 0.7 (about 44 degrees); downwards it is fully
// uGround from y = -0.08 (under 5 degrees), a far sharper turn. The glow is the cosine to the sun
// to the tenth power, at a tenth of the sun's colour.
const char* const kDomeVertex = R"(
layout(location = 0) in vec3 aDirection;
uniform mat4 uViewProjection;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec3 vColor;
#ifdef CLOUDS
out vec3 vDirection;
#endif
void main() {
    vec3 dir = aDirection;
#ifdef CLOUDS
    vDirection = dir;
#endif
    vec3 c = dir.y > 0.0 ? mix(uHorizon, uSky, pow(smoothstep(0.0, 0.7, dir.y), 0.6))
                         : mix(uHorizon, uGround, smoothstep(0.0, 0.08, -dir.y));
    float sun = max(dot(dir, -uSunDirection), 0.0);
    float sun2 = sun * sun, sun8 = sun2 * sun2 * sun2 * sun2;
    vColor = c + uSunColor * sun8 * sun2 * 0.10;
    // A direction (w = 0) leaves out the camera's position: the dome moves with it.
    gl_Position = (uViewProjection * vec4(dir, 0.0)).xyww;
}
)";

// The 0.05 keeps the division finite at the horizon. At a scale of 0.35, y = 0.95 multiplies xz by
// 0.35 and y = 0.05 by 3.5, so the pattern shrinks with distance. Cloud cover reaches its full
// alpha from y = 0.22, about 13 degrees up.
const char* const kDomeFragment = R"(
in vec3 vColor;
out vec4 fragColor;
#ifdef CLOUDS
in vec3 vDirection;
uniform sampler2D uClouds;
uniform float uCloudScale;
#endif
void main() {
    vec3 c = vColor;
#ifdef CLOUDS
    // Where the direction meets a flat layer overhead (interpolated directions lie on the dome's
    // flat triangles, so their ratios stay exact); it fades into the haze near the horizon.
    if (vDirection.y > 0.0) {
        vec4 cloud = texture(uClouds, vDirection.xz * (uCloudScale / (vDirection.y + 0.05)));
        c = mix(c, cloud.rgb, cloud.a * smoothstep(0.0, 0.22, vDirection.y));
    }
#endif
    fragColor = vec4(c, 1.0);
}
)";

// A square facing the camera around the sun's direction, wide enough for the disc's falloff.
const char* const kSunVertex = R"(#version 330 core
uniform mat4 uViewProjection;
uniform vec3 uSunDirection;
uniform float uSpread;
out vec3 vDirection;
void main() {
    vec3 s = -uSunDirection;
    vec3 a = normalize(cross(s, abs(s.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 b = cross(s, a);
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vDirection = s + (corner.x * a + corner.y * b) * uSpread;
    gl_Position = (uViewProjection * vec4(vDirection, 0.0)).xyww;
}
)";

// The direction is normalised per pixel because it is interpolated across a flat square and is
// longer away from the centre. The power of 900 halves the brightness about 2.2 degrees from the
// sun; at the middle of the square's edge (0.13 off centre) about 0.0006 of the sun's colour is
// left, so the edge does not show.
const char* const kSunFragment = R"(#version 330 core
in vec3 vDirection;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    float sun = max(dot(normalize(vDirection), -uSunDirection), 0.0);
    fragColor = vec4(uSunColor * pow(sun, 900.0) * 1.2, 1.0);
}
)";

// Elevations of the dome's rings, degrees: dense at the horizon, where the colour turns. A
// software rasteriser pays for every triangle edge it crosses, so there are no more than that.
constexpr float kRings[] = {-90, -30, -10, -5, -3, -1.75f, -0.75f, 0, 0.75f, 2, 4, 7, 11, 17, 25, 36, 52, 70, 90};
// Steps around each ring, 11.25 degrees apart.
constexpr int kSegments = 32;
// Half the side of the sun's square, over its distance: wide enough for the disc's falloff.
constexpr float kSunSpread = 0.13f;

}  // namespace

// Builds 19 rings of 33 directions (627 vertices) and the 18 bands of triangles between them (3456
// indices). The programs are left for the first draw.
SkyDome::SkyDome() {
    constexpr float kPi = std::numbers::pi_v<float>;
    std::vector<Vec3> directions;
    for (float elevation : kRings) {
        const float e = elevation * kPi / 180, ce = std::cos(e), se = std::sin(e);
        // The last step repeats the first direction, so the closing segment can use s + 1 like the
        // others instead of wrapping its index.
        for (int s = 0; s <= kSegments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / kSegments;
            directions.emplace_back(ce * std::cos(a), se, ce * std::sin(a));
        }
    }
    std::vector<uint32_t> indices;
    constexpr uint32_t stride = kSegments + 1;
    const uint32_t rings = static_cast<uint32_t>(std::size(kRings));
    for (uint32_t r = 0; r + 1 < rings; ++r)
        for (uint32_t s = 0; s < kSegments; ++s) {
            // a and b are neighbours on one ring, c and d the ones above them on the next. With r
            // = 1 and s = 2 they are 35, 36, 68 and 69, giving the triangles 35, 68, 69 and 35,
            // 69, 36.
            const uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            for (uint32_t k : {a, c, d, a, d, b}) indices.push_back(k);
        }
    indexCount_ = static_cast<int>(indices.size());
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(directions.size() * sizeof(Vec3)), directions.data(),
                 GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be made while vao_ is bound; draw() then
    // only binds vao_.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    glBindVertexArray(0);
    // The sun's corners come from gl_VertexID alone, yet a core profile still requires a bound
    // vertex array to draw.
    glGenVertexArrays(1, &emptyVao_);
}

// Each program is compiled when first drawn: a scene shows the clouded dome or the clear one, and
// the sun only where it can be seen; each program a software driver links keeps about a MB.
const GlProgram& SkyDome::dome(bool cloudy) {
    // A reference to the member, so the program made below stays there for later frames.
    std::unique_ptr<GlProgram>& p = cloudy ? cloudy_ : dome_;
    if (p) return *p;
    DomeUniforms& u = cloudy ? cloudyUniforms_ : domeUniforms_;
    const std::string header = cloudy ? "#version 330 core\n#define CLOUDS\n" : "#version 330 core\n";
    p = std::make_unique<GlProgram>(header + kDomeVertex, header + kDomeFragment, cloudy ? "cloudy sky" : "sky");
    u.viewProjection = p->uniform("uViewProjection");
    u.sky = p->uniform("uSky");
    u.horizon = p->uniform("uHorizon");
    u.ground = p->uniform("uGround");
    u.sunDirection = p->uniform("uSunDirection");
    u.sunColor = p->uniform("uSunColor");
    u.cloudScale = p->uniform("uCloudScale");
    if (cloudy) {
        // A uniform is written to the program in use and stays with it, so setting the sampler
        // once is enough. Unit 0 is where draw() binds the clouds.
        p->use();
        p->set("uClouds", 0);
    }
    return *p;
}

const GlProgram& SkyDome::sun() {
    if (sun_) return *sun_;
    sun_ = std::make_unique<GlProgram>(kSunVertex, kSunFragment, "sun");
    sunViewProjection_ = sun_->uniform("uViewProjection");
    sunDirection_ = sun_->uniform("uSunDirection");
    sunColor_ = sun_->uniform("uSunColor");
    sunSpread_ = sun_->uniform("uSpread");
    return *sun_;
}

// Needs the GL context still current. Defined here, where GlProgram is complete, so that the
// unique_ptr members can delete their programs.
SkyDome::~SkyDome() {
    glDeleteBuffers(1, &ebo_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteVertexArrays(1, &emptyVao_);
}

int SkyDome::draw(const Mat4& viewProjection, const SkyColors& colors, const Vec3& sunDirection,
                  const SkyClouds& clouds) {
    const Mat4& vp = viewProjection;
    // The sun's square (as its vertex shader places it) is drawn unless all its corners lie
    // beyond one side of the view: unseen, its shader is not even compiled.
    const Vec3 toSun = -glm::normalize(sunDirection);
    // Crossing a nearly vertical direction with the y axis would give almost no length to
    // normalise, hence the other axis. The 0.99 and both axes must match kSunVertex, or the test
    // looks at a different square from the one drawn.
    const Vec3 a = glm::normalize(glm::cross(toSun, std::fabs(toSun.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
    const Vec3 b = glm::cross(toSun, a);
    std::array<Vec4, 4> corners;
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i picks the side and bit 1 the height, as in the shader: 0 is (-1, -1), 1 is
        // (1, -1), 2 is (-1, 1), 3 is (1, 1).
        const float cx = (i & 1) ? 1.0f : -1.0f, cy = (i >> 1) ? 1.0f : -1.0f;
        corners[static_cast<size_t>(i)] = vp * Vec4(toSun + (cx * a + cy * b) * kSunSpread, 0);
    }
    const auto allBeyond = [&](auto outside) { return std::all_of(corners.begin(), corners.end(), outside); };
    // Errs towards drawing: a square whose corners lie beyond different sides passes even if no
    // part of it is seen, which costs only a draw. Depth is left out because the shader pins it to
    // the far plane.
    const bool sunInView =
        !allBeyond([](const Vec4& c) { return c.w <= 0; }) && !allBeyond([](const Vec4& c) { return c.x > c.w; }) &&
        !allBeyond([](const Vec4& c) { return c.x < -c.w; }) && !allBeyond([](const Vec4& c) { return c.y > c.w; }) &&
        !allBeyond([](const Vec4& c) { return c.y < -c.w; });
    // At the far plane (z = w), so it only fills what the cleared depth buffer still shows.
    glEnable(GL_DEPTH_TEST);
    // The sky's depth equals the cleared value of 1, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    // The sphere is seen from inside; without culling, the winding of its triangles does not
    // matter.
    glDisable(GL_CULL_FACE);
    const bool cloudy = clouds.texture != 0;
    // Comes before the uniforms are set: the first call for a variant is what fills its locations,
    // and the values go to the program in use.
    dome(cloudy).use();
    const DomeUniforms& u = cloudy ? cloudyUniforms_ : domeUniforms_;
    GlProgram::set(u.viewProjection, vp);
    GlProgram::set(u.sky, colors.sky);
    GlProgram::set(u.horizon, colors.horizon);
    GlProgram::set(u.ground, colors.ground);
    GlProgram::set(u.sunDirection, sunDirection);
    GlProgram::set(u.sunColor, colors.sun);
    if (cloudy) {
        GlProgram::set(u.cloudScale, clouds.scale);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, clouds.texture);
    }
    glBindVertexArray(vao_);
    glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);

    if (sunInView) {
        glEnable(GL_BLEND);
        // Adds the sun to the dome already drawn, so the square's black rim changes nothing.
        glBlendFunc(GL_ONE, GL_ONE);
        sun().use();
        GlProgram::set(sunViewProjection_, vp);
        GlProgram::set(sunDirection_, sunDirection);
        GlProgram::set(sunColor_, colors.sun);
        GlProgram::set(sunSpread_, kSunSpread);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
    return sunInView ? 2 : 1;
}

}  // namespace engine
