#pragma once
// Immediate-mode GUI pass: components issue draw calls every frame and the pass records them,
// so headless runs can inspect them and a renderer can replay them. Coordinates are pixels with
// the origin at the top-left and y pointing down.
#include "engine/core/System.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Types.h"

namespace engine {

class Runtime;

// 2D affine transform: x' = a*x + b*y + tx, y' = c*x + d*y + ty.
// Besides the coefficients it carries the rotation it was built from, as given, so records can
// report "turned 200 degrees about the needle centre" exactly instead of re-deriving it.
struct GuiMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    float angle = 0;   // degrees, total of the rotations, positive clockwise on screen
    Vec2 pivot{0, 0};  // point the total rotation turns about

    // Rotation about `pivot`; with y down a positive angle turns clockwise on screen.
    static GuiMatrix rotation(float angleDeg, Vec2 pivot);
    bool operator==(const GuiMatrix&) const = default;
};

// The matrix applied to a point.
Vec2 apply(const GuiMatrix& m, Vec2 p);
// `after` applied to the result of `before`.
GuiMatrix compose(const GuiMatrix& after, const GuiMatrix& before);

struct GuiCall {
    enum class Kind { Label, Texture };
    Kind kind = Kind::Label;
    std::string text;
    std::string texture;
    Rect rect;        // as given, before the transform
    float angle = 0;  // degrees, clockwise on screen, about `pivot`
    Vec2 pivot{0, 0};
    Color color;
    int fontSize = 0;     // labels only
    GuiMatrix transform;  // the full transform in effect
};

class Gui : public System {
public:
    // The pass is recorded afresh each frame, for the screen's size.
    void beforeGui(Runtime& rt) override;
    void beginFrame(int screenWidth, int screenHeight);
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

    // The label's colour is multiplied by the tint, so fading the tint fades text too.
    void label(const Rect& r, std::string_view text, int fontSize = 14, Color color = Color::white());
    void drawTexture(const Rect& r, std::string_view texture);
    // Turns everything drawn afterwards about `pivot` (screen pixels), on top of the current matrix.
    void rotateAroundPivot(float angleDeg, Vec2 pivot);

    GuiMatrix matrix() const { return matrix_; }
    void setMatrix(const GuiMatrix& m) { matrix_ = m; }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }

    const std::vector<GuiCall>& calls() const {
        if (calls_.size() != used_) calls_.resize(used_);
        return calls_;
    }

    // Something on top of the whole screen (a shown advertisement) hides the pass: its calls
    // are still recorded, but the window does not draw them.
    bool hidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

private:
    // The next call of this frame's pass: last frame's calls are written over, so their texts
    // keep their memory.
    GuiCall& next();

    int width_ = 0;
    int height_ = 0;
    GuiMatrix matrix_;
    Color color_ = Color::white();
    mutable std::vector<GuiCall> calls_;  // the first used_ are this frame's
    size_t used_ = 0;
    bool hidden_ = false;
};

}  // namespace engine
