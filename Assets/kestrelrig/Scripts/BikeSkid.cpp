/*
 * Each physics step checks the rear wheel, then the front, and copies the decal template at the
 * ground contact of a wheel that skids. A passing wheel test leaves its contact in the shared hit,
 * which placeMark reads at once, so the ground query has to stay directly before that call.
 */
#include "kestrelrig/Scripts/BikeSkid.h"

#include "engine/core/Runtime.h"
#include "engine/math/Angles.h"

void BikeSkid::reflect(engine::TypeBuilder<BikeSkid>& t) {
    t.field("linkToBike", &BikeSkid::linkToBike)
        .field("skidMarkDecal", &BikeSkid::skidMarkDecal)
        .property("hit", [](const BikeSkid& s) { return s.hit.point; })
        .field("skidMarkPos", &BikeSkid::skidMarkPos)
        .field("rotationToLastSkidmark", &BikeSkid::rotationToLastSkidmark)
        .field("lastSkidMarkPos", &BikeSkid::lastSkidMarkPos)
        .field("relativePos", &BikeSkid::relativePos);
}

void BikeSkid::onStart() { linkToBike = object().getComponent<BikeController>(); }

void BikeSkid::onPhysicsStep() {
    const BikeController* bike = linkToBike.get();
    if (!bike || !skidMarkDecal) return;
    const bool moving = bike->bikeSpeed > kMinSkidSpeed;
    if (const engine::PhysicsWheel* rear = bike->coll_rearWheel.get())
        if (rear->sidewaysFriction().stiffness < kSlideStiffness && moving && rear->getGroundHit(hit))
            placeMark(kRearScale);
    if (const engine::PhysicsWheel* front = bike->coll_frontWheel.get())
        if (front->brakeTorque >= bike->frontBrakeTorque && moving && front->getGroundHit(hit)) placeMark(kFrontScale);
}

void BikeSkid::placeMark(float scale) {
    // Both wheels scale the one template, so the scale is set again before each copy. A squared
    // length under 1e-10, or 0.00001 m, in lastSkidMarkPos counts as no earlier mark.
    skidMarkPos = hit.point + engine::Vec3(0, kLift, 0);
    // Copies take the template's scale.
    skidMarkDecal->transform().setLocalScale(engine::Vec3(scale));
    // The very first contact only records where the trail starts.
    if (glm::dot(lastSkidMarkPos, lastSkidMarkPos) >= 1e-10f) {
        // Points backwards along the trail: from z = 5 to z = 6 it is (0, 0, -1).
        relativePos = lastSkidMarkPos - skidMarkPos;
        rotationToLastSkidmark = engine::lookRotation(relativePos, engine::kUp);
        runtime().instantiate(*skidMarkDecal, skidMarkPos, rotationToLastSkidmark);
    }
    lastSkidMarkPos = skidMarkPos;
}
