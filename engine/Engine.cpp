#include "engine/Engine.h"

#include "engine/anim/AnimTypes.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Runtime.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/RenderTypes.h"
#include "engine/services/AdMediationHost.h"
#include "engine/store/Store.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"

namespace engine {

void addEngineSystems(Runtime& rt) {
    // The shapes mesh renderers name take part in no frame point but are per runtime, so a
    // game can add its own. Where two take part at the same point, the first added goes first: sound follows its
    // objects before the store commits.
    rt.addSystem<Input>();
    rt.addSystem<Gui>();
    rt.addSystem<UiSystem>(rt);
    rt.addSystem<PhysicsWorld>(rt);
    rt.addSystem<AnimationSystem>();
    rt.addSystem<AudioSystem>(rt);
    rt.addSystem<TweenSystem>(rt);
    rt.addSystem<Store>();
    rt.addSystem<MeshLibrary>();
}

void registerEngineTypes(Registry& registry) {
    registerUiTypes(registry);
    registerPhysicsTypes(registry);
    registerAnimTypes(registry);
    registerRenderTypes(registry);
    registerAudioTypes(registry);
    registerServicesTypes(registry);
}

void installEngine(Runtime& rt) {
    addEngineSystems(rt);
    registerEngineTypes(rt.registry());
}

}  // namespace engine
