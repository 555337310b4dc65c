#pragma once
// A component of some object, looked up once and kept between frames (scripts that read the
// bike's controller every frame): looked up again when asked about another object or once the
// kept one stops taking hooks.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
class KeptComponent {
public:
    T* of(SceneObject* object) {
        if (!object) return nullptr;
        T* c = kept_.get();
        if (!c || &c->object() != object || !c->isLive()) {
            kept_ = object->getComponent<T>();
            c = kept_.get();
        }
        return c;
    }

private:
    Ref<T> kept_;
};

}  // namespace engine
