#pragma once
// The bare Bullet comparisons' wheel ray: the closest hit along a segment that is not the body
// casting it.
#include <btBulletDynamicsCommon.h>

struct SkipSelfRay : btCollisionWorld::ClosestRayResultCallback {
    SkipSelfRay(const btVector3& from, const btVector3& to, const btCollisionObject* caster)
        : ClosestRayResultCallback(from, to), self(caster) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return p->m_clientObject != self && ClosestRayResultCallback::needsCollision(p);
    }
    const btCollisionObject* self;
};
