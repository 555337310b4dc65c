/*
 * Builds a still copy of a bike's looks under this object and keeps it turning. On creation the
 * named template is walked recursively: each active child becomes a new object with the same local
 * pose, given only its mesh and animator components. After that, each frame only rotates the
 * parent, which carries the whole copy with it.
 */
#include "Scripts/GarageModel.h"

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"

void GarageModel::reflect(engine::TypeBuilder<GarageModel>& t) {
    t.field("bikeTemplate", &GarageModel::bikeTemplate).field("turnSpeed", &GarageModel::turnSpeed);
}

void GarageModel::onCreate() {
    if (bikeTemplate.empty()) return;
    // A failed lookup or copy is logged and goes no further, so the preview keeps whatever was
    // built up to then.
    try {
        copyVisible(runtime().templateObject(bikeTemplate), object());
    } catch (const std::exception& e) {
        log().error("GarageModel: " + std::string(e.what()));
    }
}

void GarageModel::copyVisible(const engine::SceneObject& from, engine::SceneObject& to) {
    // Meshes to show, and the rider's animator so it sits in its riding pose instead of the
    // model's bind pose.
    const engine::TypeInfo* shown[] = {runtime().registry().find(engine::MeshRenderer::kTypeName),
                                       runtime().registry().find(engine::Animator::kTypeName)};
    // The walk starts at the children, so the template root's own pose and components are not
    // carried over.
    for (engine::SceneObject* child : from.transform().children()) {
        // Cameras and other parts the ride switches on by itself stay out of the garage.
        if (!child->activeSelf()) continue;
        engine::SceneObject& copy = runtime().createObject(child->name, &to);
        copy.transform().setLocalPosition(child->transform().localPosition());
        copy.transform().setLocalRotation(child->transform().localRotation());
        copy.transform().setLocalScale(child->transform().localScale());
        for (const auto& c : child->components()) {
            for (const engine::TypeInfo* type : shown) {
                if (!type || c->typeName() != type->name) continue;
                engine::Component& made = copy.addComponent(type->factory());
                const engine::CloneMap none;
                for (const engine::FieldInfo& f : type->fields)
                    if (f.copy) f.copy(*c, made, none);
            }
        }
        copyVisible(*child, copy);
    }
}

// Unscaled time keeps the preview turning at time scale 0; at 20 degrees per second, a 0.05 s
// frame turns it by 1 degree.
void GarageModel::onUpdate() { transform().rotateSelf({0, turnSpeed * time().unscaledDeltaTime, 0}); }
