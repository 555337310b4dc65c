#include "kestrelrig/Scripts/SkidMarksDestr.h"

#include "engine/core/Runtime.h"

#include <algorithm>

void SkidMarksDestr::reflect(engine::TypeBuilder<SkidMarksDestr>& t) {
    t.field("destoryThisTime", &SkidMarksDestr::destoryThisTime)
        .field("alphaFade", &SkidMarksDestr::alphaFade)
        .field("skidMat", &SkidMarksDestr::skidMat);
}

void SkidMarksDestr::onStart() {
    // Every renderer has its own material, so fading this one leaves the other marks alone.
    skidMat = object().getComponentInChildren<engine::MeshRenderer>();
    destroy(object(), static_cast<float>(destoryThisTime));
}

void SkidMarksDestr::onUpdate() {
    engine::MeshRenderer* r = skidMat.get();
    if (!r) return;
    engine::Color c = r->color();
    c.a = std::max(0.0f, c.a - alphaFade);
    r->setColor(c);
}
