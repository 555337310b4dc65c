// The runtime's set-up and teardown and its systems. The rest of Runtime is split by role:
//   RuntimeObjects.cpp  the object registry, lookups, hook lists, destroys (the one teardown path)
//   SceneLoading.cpp    scene files loaded at once or in the background, templates, clones
//   Scheduler.cpp       calls by name, delayed calls, routines, the main-thread queue
//   FrameLoop.cpp       one frame, pass by pass (FramePass.h)
#include "engine/core/Runtime.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>

namespace engine {

Runtime::Runtime(RuntimeSettings settings) : settings_(std::move(settings)) {}

Runtime::~Runtime() {
    // Components may reach systems from onDestroy, so objects go before the systems, by the
    // same path as any destroy.
    routines_.clear();
    std::vector<Component*> all;
    for (auto& o : objects_)
        for (auto& c : o->components_) all.push_back(c.get());
    retire(all);
    objects_.clear();
    templates_.clear();
    eachSystem([&](System& s) { s.teardown(*this); });
    while (!systems_.empty()) systems_.pop_back();  // the last added goes first
}

void Runtime::missingSystem(const std::type_info& type) const {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    throw std::logic_error(std::string("this runtime has no system ") + (name ? name.get() : type.name()) +
                           " (engine::installEngine in engine/Engine.h adds the engine's systems)");
}

void Runtime::setScreenSize(int width, int height) {
    settings_.screenWidth = width;
    settings_.screenHeight = height;
}

} // namespace engine
