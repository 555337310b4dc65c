// The runtime's set-up and teardown, its systems and its calls. The rest of Runtime is split by
// role, with three parts of their own class:
//   RuntimeObjects.cpp  the objects, lookups, destroys (the one teardown path)
//   ComponentIndex.h    the components in hook order, the pass lists and the lists by type
//   SceneLoading.cpp    scenes loaded at once and replaced, templates, clones
//   SceneLoader.h       loads at the end of the frame and in the background
//   Scheduler.h         delayed calls, routines and the main-thread queue (forwarded below)
//   FrameLoop.cpp       one frame, pass by pass (FramePass.h)
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>

namespace engine {

Runtime::Runtime(RuntimeSettings settings) : settings_(std::move(settings)) {}

Runtime::~Runtime() {
    // Components may reach systems from onDestroy, so objects go before the systems, by the
    // same path as any destroy.
    scheduler_.stopAllRoutines();
    std::vector<Component*> all;
    for (auto& o : objects_)
        for (auto& c : o->components_) all.push_back(c.get());
    retire(all);
    objects_.clear();
    templates_.clear();
    eachSystem([&](System& s) { s.teardown(*this); });
    // The last added goes first; a system torn down is forgotten before it goes.
    while (!systems_.empty()) {
        systemHits_.fill({});
        systems_.pop_back();
    }
}

void Runtime::missingSystem(const std::type_info& type) const {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    throw std::logic_error(std::string("this runtime has no system ") + (name ? name.get() : type.name()) +
                           " (engine::installEngine in engine/Engine.h adds the engine's systems)");
}

bool Runtime::call(Component& target, std::string_view method, const MethodArg& arg) {
    // False means that the type or the method is unknown. An argument of the wrong kind is dropped
    // inside the method wrapper, and the result is still true.
    const TypeInfo* info = registry_.find(target);
    const MethodInfo* m = info ? info->method(method) : nullptr;
    if (!m) {
        log_.error("call: " + std::string(target.typeName()) + " has no method " + std::string(method));
        return false;
    }
    m->call(target, arg);
    return true;
}

void Runtime::invoke(Component& target, std::string_view method, float delaySeconds, MethodArg arg) {
    scheduler_.invoke(target, method, time_.time + std::max(0.0f, delaySeconds), std::move(arg));
}

void Runtime::startRoutine(Component& owner, Routine routine) {
    scheduler_.startRoutine(owner, std::move(routine), time_.time);
}

void Runtime::stopRoutines(Component& owner) { scheduler_.stopRoutines(owner); }

void Runtime::postToMainThread(std::function<void()> fn) { scheduler_.postToMainThread(std::move(fn)); }

void Runtime::setScreenSize(int width, int height) {
    settings_.screenWidth = width;
    settings_.screenHeight = height;
}

}  // namespace engine
