/*
 * Each IK pass reads the grips' poses again, so the hands follow them as GarageModel turns the
 * preview.
 */
#include "Scripts/GarageModelHands.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"

void GarageModelHands::reflect(engine::TypeBuilder<GarageModelHands>& t) {
    t.field("leftHandTarget", &GarageModelHands::leftHandTarget)
        .field("rightHandTarget", &GarageModelHands::rightHandTarget);
}

void GarageModelHands::onIk(int) {
    engine::Animator* anim = object().getComponent<engine::Animator>();
    if (!anim) return;
    const struct {
        engine::AvatarIKGoal goal;
        const engine::SceneObject* target;
    } hands[] = {{engine::AvatarIKGoal::LeftHand, leftHandTarget.get()},
                 {engine::AvatarIKGoal::RightHand, rightHandTarget.get()}};
    for (const auto& h : hands) {
        // A hand without a target gets no goal here, and the other hand is still set.
        if (!h.target) continue;
        // Full weight puts the hand on the grip itself; less would leave it between grip and
        // animation.
        anim->SetIKPositionWeight(h.goal, 1);
        anim->SetIKRotationWeight(h.goal, 1);
        anim->SetIKPosition(h.goal, h.target->transform().position());
        anim->SetIKRotation(h.goal, h.target->transform().rotation());
    }
}
