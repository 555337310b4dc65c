#include "Scripts/Ground.h"

#include "Scripts/GameManager.h"
#include "engine/physics/Collider.h"

void Ground::onTriggerStay(engine::Collider& other) {
    if (other.compareTag("Player"))
        if (GameManager* gm = GameManager::instance(*this)) gm->isgrounded = true;
}

// With overlapping ground triggers, leaving one clears the flag; the next step inside the other
// sets it again.
void Ground::onTriggerExit(engine::Collider& other) {
    if (other.compareTag("Player"))
        if (GameManager* gm = GameManager::instance(*this)) gm->isgrounded = false;
}
