#pragma once
// The retained UI: lays out canvases and routes pointer events to components.
namespace engine {

class Runtime;

class UiSystem {
public:
    explicit UiSystem(Runtime& runtime);
    ~UiSystem();
    // Step 4 of the frame: pointer down / drag / up from this frame's input.
    void routePointers();

private:
    Runtime& runtime_;
};

} // namespace engine
