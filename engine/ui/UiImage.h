#pragma once
// A textured or solid rectangle; fillAmount shows part of it (bars, radial timers).
#include "engine/core/Registry.h"
#include "engine/ui/UiGraphic.h"

#include <string>

namespace engine {

class UiImage : public UiGraphic {
    WHEELIE_COMPONENT(UiImage)
public:
    enum FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };
    static void reflect(TypeBuilder<UiImage>& t);

    UiImage() : UiGraphic(Kind::Image, true) {}

    std::string texture;  // texture asset name; empty draws the colour alone
    int fillMethod = None;

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);  // clamped to 0..1

private:
    float fillAmount_ = 1;
};

}  // namespace engine
