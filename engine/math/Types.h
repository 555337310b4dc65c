#pragma once
// Vector and rotation types of the runtime. glm with the game's axis and angle conventions:
// x right, y up, z forward; a positive rotation about x turns forward (0,0,1) towards (0,-1,0),
// so a positive pitch lowers the nose.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

inline Quat identityQuat() { return Quat(1, 0, 0, 0); }

}  // namespace engine
