#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
    WHEELIE_COMPONENT(SphereCollider)
public:
    float radius() const { return radius_; }  // m, scaled by the object's largest scale component
    void setRadius(float radius);

    static void reflect(TypeBuilder<SphereCollider>& t);

private:
    ColliderShape makeShape(const Vec3& scale) const override;
    ShapeMass massOf(const Vec3& scale) const override;
    float extent() const override;

    float radius_ = 0.5f;
};

}  // namespace engine
