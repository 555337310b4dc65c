#pragma once
// The built-in shapes, made in code. Sizes are in metres before the object's scale:
//   cube      1 x 1 x 1, centred
//   sphere    diameter 1
//   cylinder  diameter 1, height 1, axis y
//   capsule   diameter 1, height 2, axis y
//   plane     1 x 1 in x-z, facing +y
//   quad      1 x 1 in x-y, facing -z (towards a camera looking along +z)
//   cone      base diameter 1 at y = -0.5, tip at y = +0.5
//   ramp      a wedge in the unit cube: floor at y = -0.5, rising from z = -0.5 to full height at z = +0.5
// A game adds shapes of its own by name (define), built from the pieces in Shapes.h. Each
// runtime has one library, found like a system: runtime().system<MeshLibrary>().
#include "engine/core/System.h"
#include "engine/render/Mesh.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class MeshLibrary : public System {
public:
    // Builds a shape at a level of detail, 0 (finest) to kDetailLevels - 1.
    using Builder = std::function<Mesh(int detail)>;

    // The built-in shapes, then the defined ones.
    std::vector<std::string_view> names() const;
    bool has(std::string_view name) const;
    // Round shapes come in coarser levels of detail for when they are small on screen: 2/3,
    // 1/2 and 1/3 of the full shape's segments (level 0).
    static constexpr int kDetailLevels = 4;
    bool hasDetailLevels(std::string_view name) const;
    // The shape by name; an empty mesh for an unknown name.
    Mesh build(std::string_view name, int detail = 0) const;
    // Adds (or replaces) a shape; with `detailLevels` it is asked for every level, otherwise once.
    void define(std::string name, Builder build, bool detailLevels);

private:
    struct Defined {
        std::string name;
        Builder build;
        bool detailLevels;
    };
    const Defined* definedShape(std::string_view name) const;
    std::vector<Defined> defined_;
};

}  // namespace engine
