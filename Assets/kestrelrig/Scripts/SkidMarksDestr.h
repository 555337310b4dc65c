#pragma once
// On every skid mark: fades the mark a little each frame and removes it after its lifetime of
// game time (a frozen ride keeps its marks, still fading).
#include "engine/core/Registry.h"
#include "engine/render/MeshRenderer.h"

class SkidMarksDestr : public engine::Component {
    WHEELIE_COMPONENT(SkidMarksDestr)
public:
    int destoryThisTime = 3;                    // s of game time a mark lives
    float alphaFade = 0.001f;                   // alpha taken off per frame (not per second)
    engine::Ref<engine::MeshRenderer> skidMat;  // the mark's own renderer, at start

    void onStart() override;
    void onUpdate() override;

    static void reflect(engine::TypeBuilder<SkidMarksDestr>& t);
};
