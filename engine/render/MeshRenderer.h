#pragma once
// Draws a mesh at the object's pose: a built-in shape by name (MeshLibrary.h) or a mesh given
// inline in the scene file. Each renderer has its own material, so setColor on one does not
// change the others; a colour with alpha below 1 is drawn blended, after the opaque meshes.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

#include <string>

namespace engine {

class MeshRenderer : public Component {
    WHEELIE_COMPONENT(MeshRenderer)
public:
    static void reflect(TypeBuilder<MeshRenderer>& t);
    std::string validate() const override;

    std::string mesh = "cube";  // built-in shape; ignored when `geometry` is given
    InlineMesh geometry;
    TextureRef texture;  // multiplied with the vertex and material colours
    // Metres of surface one repeat of the texture covers across and along (u, v). Non-zero:
    // each face takes its texture coordinates from where it lies on the object's scaled box
    // (top and bottom faces by x and z, the sides by their own two axes), so a stretched block
    // of road or grass tiles evenly instead of stretching one picture. Zero: the mesh's own.
    Vec2 textureTile{0, 0};
    // m from the camera beyond which it is not drawn (0: no limit); the renderer shortens it on
    // software rasterisers, so fewer pieces of scenery are drawn in the distance there.
    float drawDistance = 0;
    bool castShadows = true;
    bool receiveShadows = true;
    bool doubleSided = false;  // draws back faces too (thin quads seen from both sides)

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    bool transparent() const { return color_.a < 1; }

private:
    Color color_ = Color::white();
};

}  // namespace engine
