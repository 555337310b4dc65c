/*
 * Compiles and links a pair of shaders and sends uniform values to the program. The constructor
 * throws if a step fails, so an object that exists holds a linked program. A set() by name finds
 * the location through uniform() and passes it to the set() by location, which writes to whichever
 * program is bound: use() has to come first.
 */
#include "engine/gl/GlProgram.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <stdexcept>

namespace engine {

namespace {

// Returns a shader the caller must delete. `label` only serves to name the program in the error.
GLuint compile(GLenum kind, const std::string& text, const std::string& label) {
    const GLuint s = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        // The name is known only here, so it is deleted before throwing; the log has already been
        // copied out.
        glDeleteShader(s);
        throw std::runtime_error(label + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader: " + log);
    }
    return s;
}

}  // namespace

GlProgram::GlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string label)
    : label_(std::move(label)) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, label_);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, label_);
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are only marked for deletion and go away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        // The destructor does not run when the constructor throws, so the program is deleted by
        // hand.
        glDeleteProgram(id_);
        throw std::runtime_error(label_ + " program: " + log);
    }
}

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

void GlProgram::use() const { glUseProgram(id_); }

// A name the program lacks is remembered too, as -1, so GL is asked once per name. Only that first
// call builds a std::string for the key.
int GlProgram::uniform(const char* name) {
    auto it = locations_.find(std::string_view(name));
    if (it != locations_.end()) return it->second;
    const int loc = glGetUniformLocation(id_, name);
    locations_.emplace(name, loc);
    return loc;
}

void GlProgram::set(const char* name, int v) { set(uniform(name), v); }
void GlProgram::set(const char* name, float v) { set(uniform(name), v); }
void GlProgram::set(const char* name, const Vec2& v) { set(uniform(name), v); }
void GlProgram::set(const char* name, const Vec3& v) { set(uniform(name), v); }
void GlProgram::set(const char* name, const Vec4& v) { set(uniform(name), v); }
void GlProgram::set(const char* name, const glm::mat3& v) { set(uniform(name), v); }
void GlProgram::set(const char* name, const Mat4& v) { set(uniform(name), v); }

void GlProgram::set(int location, int v) { glUniform1i(location, v); }
void GlProgram::set(int location, float v) { glUniform1f(location, v); }
void GlProgram::set(int location, const Vec2& v) { glUniform2fv(location, 1, glm::value_ptr(v)); }
void GlProgram::set(int location, const Vec3& v) { glUniform3fv(location, 1, glm::value_ptr(v)); }
void GlProgram::set(int location, const Vec4& v) { glUniform4fv(location, 1, glm::value_ptr(v)); }
// glm stores matrices column by column as GL expects, hence no transposing.
void GlProgram::set(int location, const glm::mat3& v) { glUniformMatrix3fv(location, 1, GL_FALSE, glm::value_ptr(v)); }
void GlProgram::set(int location, const Mat4& v) { glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(v)); }
// Fills `count` array elements starting at the one `location` names. An empty array is skipped,
// since v[0] would not exist.
void GlProgram::set(int location, const Vec3* v, int count) {
    if (count > 0) glUniform3fv(location, count, glm::value_ptr(v[0]));
}

}  // namespace engine
