#pragma once
// A linked GLSL program with its uniform locations looked up once by name.
// Needs a current GL context.
#include "engine/math/Types.h"

#include <map>
#include <string>

namespace engine {

class GlProgram {
public:
    // Throws std::runtime_error with the compiler's log, naming `label`.
    GlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string label);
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
    // By location (uniform() once, then every frame without a look-up); -1 is ignored by GL.
    static void set(int location, int v);
    static void set(int location, float v);
    static void set(int location, const Vec2& v);
    static void set(int location, const Vec3& v);
    static void set(int location, const Vec4& v);
    static void set(int location, const glm::mat3& v);
    static void set(int location, const Mat4& v);
    static void set(int location, const Vec3* v, int count);

private:
    unsigned id_ = 0;
    std::string label_;
    std::map<std::string, int, std::less<>> locations_;  // looked up without building strings
};

}  // namespace engine
