#pragma once
// A linked GLSL program with its uniform locations looked up once by name.
// Needs a current GL context.
#include "engine/math/Types.h"

#include <string>
#include <map>

namespace engine {

class GlProgram {
public:
    // Throws std::runtime_error with the compiler's log, naming `label`.
    GlProgram(const char* vertexSource, const char* fragmentSource, std::string label);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void use() const;
    int uniform(const char* name);
    void set(const char* name, int v);
    void set(const char* name, float v);
    void set(const char* name, const Vec2& v);
    void set(const char* name, const Vec3& v);
    void set(const char* name, const Vec4& v);
    void set(const char* name, const glm::mat3& v);
    void set(const char* name, const Mat4& v);

private:
    unsigned id_ = 0;
    std::string label_;
    std::map<std::string, int, std::less<>> locations_;  // looked up without building strings
};

} // namespace engine
