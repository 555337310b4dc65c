#include "Scripts/CoinRotate.h"

#include "Scripts/Coin.h"
#include "Scripts/GameManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"

#include "engine/core/Runtime.h"
#include <glm/gtc/quaternion.hpp>

void CoinRotate::onUpdate() {
    const float degrees = kDegreesPerSecond * time().deltaTime();
    if (degrees == 0) return;
    // A steady frame rate turns by the same step every frame: it is built once.
    if (degrees != turnDegrees_) {
        turnDegrees_ = degrees;
        turn_ = glm::angleAxis(glm::radians(degrees), engine::Vec3{0, 0, 1});
    }
    engine::Transform& t = transform();
    // The product with a turn about z, without the terms its zero x and y make vanish.
    const engine::Quat& q = t.localRotation();
    const float c = turn_.w, s = turn_.z;
    t.setLocalRotation(engine::Quat(q.w * c - q.z * s, q.x * c + q.y * s, q.y * c - q.x * s, q.w * s + q.z * c));
}

void CoinRotate::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    if (object().destroyQueued()) return;  // two colliders of the bike in one step pay once
    if (GameManager* gm = GameManager::instance(*this))
        if (engine::SceneObject* panel = gm->CoinAnimatedpanel.get()) panel->setActive(true);
    Coin::credit(runtime(), 1);
    if (GameManager* gm = GameManager::instance(*this)) gm->noteEarned(GameManager::Earning::Pickup, 1);
    destroy(object());
}
