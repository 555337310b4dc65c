#pragma once
// A cylinder with hemispherical ends along one local axis.
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
    WHEELIE_COMPONENT(CapsuleCollider)
public:
    float radius() const { return radius_; }  // m
    void setRadius(float radius);
    float height() const { return height_; }  // m, tip to tip, caps included (at least 2·radius)
    void setHeight(float height);
    int direction() const { return direction_; }  // local axis of the length: 0 x, 1 y, 2 z
    void setDirection(int axis);

    static void reflect(TypeBuilder<CapsuleCollider>& t);
    std::string validate() const override;

private:
    ColliderShape makeShape(const Vec3& scale) const override;
    ShapeMass massOf(const Vec3& scale) const override;
    float extent() const override;
    // Scaled radius and length of the cylinder part.
    void scaled(const Vec3& scale, float& radius, float& cylinder) const;

    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine
