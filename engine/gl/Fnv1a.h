#pragma once
// 64-bit FNV-1a over values' bytes, field by field so that no padding is read: the signatures
// by which the renderer tells that a frame, or one camera's view, looks as the last one drawn.
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Types.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace engine {

class Fnv1a {
public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
    }
    template <class T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    void floats(std::initializer_list<float> values) {
        for (float f : values) value(f);
    }
    void text(const std::string& s) {
        value(s.size());
        bytes(s.data(), s.size());
    }
    void color(const Color& c) { floats({c.r, c.g, c.b, c.a}); }
    void rect(const Rect& r) { floats({r.x, r.y, r.width, r.height}); }
    void matrix(const Mat4& m) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) value(m[c][r]);
    }
    uint64_t result() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace engine
