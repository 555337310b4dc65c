/*
 * Latches a start flag when Space goes down, then writes the motor torque to both rear wheels on
 * each update.
 */
#include "kestrelrig/Scripts/carScript.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

void carScript::reflect(engine::TypeBuilder<carScript>& t) {
    t.field("wheelRR", &carScript::wheelRR)
        .field("wheelRL", &carScript::wheelRL)
        .field("enginePower", &carScript::enginePower)
        .field("go", &carScript::go);
}

void carScript::onUpdate() {
    if (runtime().system<engine::Input>().getKeyDown("Space")) go = true;
    if (!go) return;
    const float torque = static_cast<float>(enginePower);
    // Written anew every frame, so a changed enginePower acts at once; an empty wheel reference is
    // skipped.
    if (engine::PhysicsWheel* w = wheelRR.get()) w->motorTorque = torque;
    if (engine::PhysicsWheel* w = wheelRL.get()) w->motorTorque = torque;
}
