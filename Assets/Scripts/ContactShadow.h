#pragma once
// A soft dark patch on the ground under the ridden bike, where the sun's shadow map is too
// coarse to darken the contact: it grounds the bike and rider visually. Each frame (after the
// bike has moved) it finds the active object tagged `targetTag`, casts a ray straight down from
// it, and lies on what the ray hits, turned with the bike's heading, `length` by `width` metres.
// It fades out as the bike rises (gone at `fadeHeight` above the ground) and hides when nothing
// is under the bike. Its object needs a MeshRenderer (a textured "plane" on the ground).
#include "engine/core/Registry.h"

class ContactShadow : public engine::Component {
    WHEELIE_COMPONENT(ContactShadow)
public:
    std::string targetTag = "Player";
    float length = 2.4f;      // m, along the bike
    float width = 1.1f;       // m
    float lift = 0.03f;       // m above the ground, clear of the road's surface
    float fadeHeight = 1.6f;  // m of the bike's origin above the ground where it is gone
    float opacity = 0.9f;     // at the ground (the picture's own alpha on top); kept under 1 so it blends

    void onLateUpdate() override;
    std::string validate() const override;

    static void reflect(engine::TypeBuilder<ContactShadow>& t);

private:
    // The target of the last frame, kept while it is still the active object with the tag: the
    // search walks every object of the scene.
    engine::Ref<engine::SceneObject> target_;
    const engine::SceneObject* findTarget();
};
