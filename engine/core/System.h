#pragma once
// The seam every engine system (input, physics, UI, GUI, audio, tweens, the store) plugs into.
// A runtime owns its systems and calls them, in the order they were added, at the points of the
// frame they take part in; components find one by its type: runtime().system<PhysicsWorld>().
// Which systems a runtime has is decided outside core (engine/Engine.h).
namespace engine {

class Runtime;

class System {
public:
    virtual ~System() = default;

    // Start of the frame, once the clock has advanced: before the starts and the physics steps.
    virtual void beforePhysics(Runtime&) {}
    // Each fixed step of `dt` seconds, after the components' onPhysicsStep.
    virtual void fixedStep(Runtime&, float /*dt*/) {}
    // After every onUpdate.
    virtual void afterUpdates(Runtime&) {}
    // After the delayed calls that were due, before routines resume.
    virtual void afterDelayedCalls(Runtime&) {}
    // After the routines, before onLateUpdate: animators evaluate here, then call onIk.
    virtual void animate(Runtime&) {}
    // Just before the onGui pass is recorded.
    virtual void beforeGui(Runtime&) {}
    // Last in the frame: after the destroys and the scene loads.
    virtual void endOfFrame(Runtime&) {}
    // A scene was replaced: the old one's objects are gone and the new ones not yet built.
    virtual void sceneReplaced(Runtime&) {}
    // The runtime is going away: every object is already destroyed.
    virtual void teardown(Runtime&) {}
};

}  // namespace engine
