/*
 * Exposes a mesh renderer's settings by name and checks them, returning an empty string when they
 * are usable and otherwise a message that starts with the field at fault.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Runtime.h"
#include "engine/render/MeshLibrary.h"

namespace engine {

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh)
        .field("geometry", &MeshRenderer::geometry)
        .field("texture", &MeshRenderer::texture)
        .field("textureTile", &MeshRenderer::textureTile)
        .field("drawDistance", &MeshRenderer::drawDistance)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows)
        .field("doubleSided", &MeshRenderer::doubleSided)
        .accessor<Color>(
            "color", [](const MeshRenderer& r) { return r.color(); }, [](MeshRenderer& r, Color c) { r.setColor(c); });
}

std::string MeshRenderer::validate() const {
    // The last test rejects a mixed pair: {2, 0} gives true != false and fails, while {0, 0} and
    // {2, 3} pass.
    if (textureTile.x < 0 || textureTile.y < 0 || (textureTile.x > 0) != (textureTile.y > 0))
        return "textureTile: both sides must be positive metres, or both 0 for the mesh's own coordinates";
    if (drawDistance < 0) return "drawDistance: must be 0 (no limit) or positive metres";
    // A runtime without a library of shapes knows the built-in ones.
    const MeshLibrary builtIn;
    const MeshLibrary* library = runtime().findSystem<MeshLibrary>();
    if (!library) library = &builtIn;
    // Geometry is tested first, so with an inline mesh any name in `mesh` passes. The list of
    // names below is built only for a failure.
    if (geometry || library->has(mesh)) return {};
    std::string known;
    for (std::string_view n : library->names()) known += (known.empty() ? "" : ", ") + std::string(n);
    return "mesh: \"" + mesh + "\" is not a known shape (" + known + ") and no geometry is given";
}

}  // namespace engine
