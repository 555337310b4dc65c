#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
    WHEELIE_COMPONENT(BoxCollider)
public:
    const Vec3& size() const { return size_; }  // m, full edge lengths before the object's scale
    void setSize(const Vec3& size);

    static void reflect(TypeBuilder<BoxCollider>& t);

private:
    ColliderShape makeShape(const Vec3& scale) const override;
    ShapeMass massOf(const Vec3& scale) const override;
    float extent() const override;

    Vec3 size_{1, 1, 1};
};

}  // namespace engine
