/*
 * Builds the preview in two passes over the bike template: copyVisible() mirrors its active
 * objects below this one, then placeHands() walks the template again to find the riders and looks
 * up their copies by path. The second pass depends on the first having kept names and nesting.
 * After creation, onUpdate() only turns the finished copy.
 */
#include "Scripts/GarageModel.h"

#include "Scripts/GarageModelHands.h"
#include "kestrelrig/Scripts/BikerAnim.h"

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"

void GarageModel::reflect(engine::TypeBuilder<GarageModel>& t) {
    t.field("bikeTemplate", &GarageModel::bikeTemplate).field("turnSpeed", &GarageModel::turnSpeed);
}

void GarageModel::onCreate() {
    if (bikeTemplate.empty()) return;
    // An exception is logged and ends the build, leaving the preview with whatever had been copied
    // by then.
    try {
        const engine::SceneObject& original = runtime().templateObject(bikeTemplate);
        copyVisible(original, object());
        // Must follow copyVisible(), since it searches the copies for the riders and their grips.
        placeHands(original, original);
    } catch (const std::exception& e) {
        log().error("GarageModel: " + std::string(e.what()));
    }
}

// Copies the children of `from`, not `from` itself, so the template root's own pose and components
// are left out. An inactive child is skipped with its whole subtree.
void GarageModel::copyVisible(const engine::SceneObject& from, engine::SceneObject& to) {
    // Meshes to show, and the rider's animator so it sits in its riding pose instead of the
    // model's bind pose.
    const engine::TypeInfo* shown[] = {runtime().registry().find(engine::MeshRenderer::kTypeName),
                                       runtime().registry().find(engine::Animator::kTypeName)};
    for (engine::SceneObject* child : from.transform().children()) {
        // Cameras and other parts the ride switches on by itself stay out of the garage.
        if (!child->activeSelf()) continue;
        engine::SceneObject& copy = runtime().createObject(child->name, &to);
        copy.transform().setLocalPosition(child->transform().localPosition());
        copy.transform().setLocalRotation(child->transform().localRotation());
        copy.transform().setLocalScale(child->transform().localScale());
        for (const auto& c : child->components()) {
            for (const engine::TypeInfo* type : shown) {
                // The type name must match exactly, and a type the registry does not know is
                // passed over.
                if (!type || c->typeName() != type->name) continue;
                engine::Component& made = copy.addComponent(type->factory());
                const engine::CloneMap none;
                // Fields are copied through their reflection entries, so only reflected fields
                // that have a copier reach the new component.
                for (const engine::FieldInfo& f : type->fields)
                    if (f.copy) f.copy(*c, made, none);
            }
        }
        copyVisible(*child, copy);
    }
}

namespace {

// `o`'s path below `root` ("rigid_bike/Rider"); empty for the root itself or outside it.
std::string pathBelow(const engine::SceneObject& root, const engine::SceneObject& o) {
    // Built from the object upwards: "Rider" first, then "rigid_bike/Rider" one parent higher,
    // until the root is met.
    std::string path;
    for (const engine::SceneObject* at = &o; at != &root; at = at->transform().parent()) {
        if (!at) return {};
        path = path.empty() ? at->name : at->name + "/" + path;
    }
    return path;
}

}  // namespace

// Each rider of the template gets its hands on the copied grips it rides with.
void GarageModel::placeHands(const engine::SceneObject& root, const engine::SceneObject& from) {
    // `root` stays the same through the recursion because paths are measured from it, while `from`
    // moves down the tree.
    for (engine::SceneObject* child : from.transform().children()) {
        if (!child->activeSelf()) continue;
        // The rider is recognised on the template, as copyVisible() does not copy BikerAnim.
        if (const BikerAnim* rider = child->getComponent<BikerAnim>()) {
            engine::SceneObject* copy = transform().find(pathBelow(root, *child));
            auto copied = [&](const engine::Ref<engine::SceneObject>& target) -> engine::SceneObject* {
                return target ? transform().find(pathBelow(root, *target)) : nullptr;
            };
            // GarageModelHands sets its goals through an Animator on the same object, so a copy
            // without one gets no hands component.
            if (copy && copy->getComponent<engine::Animator>()) {
                auto& hands = copy->addComponent<GarageModelHands>();
                hands.leftHandTarget = copied(rider->IK_leftHandTarget);
                hands.rightHandTarget = copied(rider->IK_rightHandTarget);
            }
        }
        placeHands(root, *child);
    }
}

// Unscaled time keeps the model turning whatever the time scale is. At 20 degrees per second a
// full turn takes 18 seconds.
void GarageModel::onUpdate() { transform().rotateSelf({0, turnSpeed * time().unscaledDeltaTime, 0}); }
