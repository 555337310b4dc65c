#pragma once
// A fingerprint of everything a frame is drawn from: the screen's size, the cameras, lights and
// look, every mesh drawn with its pose, colour and texture, the UI's draw list and the GUI pass.
// Two frames with the same fingerprint come out the same, so the second need not be drawn: a
// menu that stands still then costs next to nothing. Frames are told apart by a 64-bit hash of
// those values' bits.
#include "engine/gl/DrawItem.h"
#include "engine/gl/Fnv1a.h"
#include "engine/gui/Gui.h"
#include "engine/ui/UiDrawItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Camera;
class DrawPoses;
class Light;
struct RenderLook;

class FrameSignature {
public:
    struct Frame {
        int width = 0, height = 0;
        const std::vector<Camera*>& cameras;
        DrawPoses& poses;  // where the cameras are drawn this frame
        const std::vector<Light*>& lights;
        const RenderLook& look;
        const std::vector<DrawItem>& items;
        const std::vector<UiDrawItem>& ui;
        const std::vector<GuiCall>* gui;  // null while the GUI pass is hidden
    };

    // `allButMeshes`, when given, gets the fingerprint of all but the meshes (`items`).
    static uint64_t of(const Frame& frame, uint64_t* allButMeshes = nullptr);
    static void hashMesh(Fnv1a& h, const DrawItem& item);

    // True when `frame` differs from the one last passed here (always the first time, and
    // after forget()).
    bool changed(const Frame& frame);
    // Of all but the meshes, in the frame last passed to changed().
    uint64_t allButMeshes() const { return allButMeshes_; }
    // The next frame counts as changed: the picture on screen is not to be trusted.
    void forget() { known_ = false; }

private:
    static void hashAllButMeshes(Fnv1a& h, const Frame& frame);

    uint64_t last_ = 0;
    uint64_t allButMeshes_ = 0;
    bool known_ = false;
};

}  // namespace engine
