/*
 * Looks at the key once per update and, when it has just gone down, calls setcCameras, provided
 * the object has a CameraSwitch.
 */
#include "Scripts/CameraSwitchKey.h"

#include "Scripts/CameraSwitch.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

void CameraSwitchKey::reflect(engine::TypeBuilder<CameraSwitchKey>& t) { t.field("key", &CameraSwitchKey::key); }

void CameraSwitchKey::onUpdate() {
    if (!input().getKeyDown(key)) return;
    if (CameraSwitch* s = object().getComponent<CameraSwitch>()) s->setcCameras();
}
