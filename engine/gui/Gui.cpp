/*
 * Records a frame's labels and textures as a list of calls instead of drawing them. beginFrame
 * resets the matrix, tint and count of used entries; then each label or drawTexture takes an entry
 * from next(), which stamps it with the matrix in force, and fills in the rest. Rotations
 * accumulate through compose, so a change of matrix or tint affects only calls recorded after it.
 */
#include "engine/gui/Gui.h"

#include "engine/core/Runtime.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {

bool isIdentity(const GuiMatrix& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0; }

}  // namespace

GuiMatrix GuiMatrix::rotation(float angleDeg, Vec2 pivot) {
    const double rad = static_cast<double>(angleDeg) * std::numbers::pi / 180.0;
    const float cs = static_cast<float>(std::cos(rad));
    const float sn = static_cast<float>(std::sin(rad));
    GuiMatrix m;
    m.a = cs;
    m.b = -sn;
    m.c = sn;
    m.d = cs;
    // Keeps the pivot where it is: p = R p + t.
    m.tx = pivot.x - (cs * pivot.x - sn * pivot.y);
    m.ty = pivot.y - (sn * pivot.x + cs * pivot.y);
    m.angle = angleDeg;
    m.pivot = pivot;
    return m;
}

Vec2 apply(const GuiMatrix& m, Vec2 p) { return {m.a * p.x + m.b * p.y + m.tx, m.c * p.x + m.d * p.y + m.ty}; }

GuiMatrix compose(const GuiMatrix& after, const GuiMatrix& before) {
    // An identity without an angle adds nothing, so the other matrix is returned whole and keeps
    // its pivot exactly as given.
    if (isIdentity(before) && before.angle == 0) return after;
    if (isIdentity(after) && after.angle == 0) return before;
    GuiMatrix m;
    m.a = after.a * before.a + after.b * before.c;
    m.b = after.a * before.b + after.b * before.d;
    m.c = after.c * before.a + after.d * before.c;
    m.d = after.c * before.b + after.d * before.d;
    m.tx = after.a * before.tx + after.b * before.ty + after.tx;
    m.ty = after.c * before.tx + after.d * before.ty + after.ty;
    m.angle = before.angle + after.angle;
    if (after.pivot == before.pivot) {
        // Turns about one point (a needle turned twice) keep that point exactly.
        m.pivot = after.pivot;
    } else {
        // Otherwise the combined turn is about the point the transform leaves in place:
        // solve (I - L) p = t. A whole number of turns has no such point; keep the latest pivot.
        const float ia = 1 - m.a, ib = -m.b, ic = -m.c, id = 1 - m.d;
        // A quarter turn about (0, 0) followed by one about (10, 0) gives a = d = -1 and t = (10,
        // -10), so det is 4 and the pivot (5, -5).
        const float det = ia * id - ib * ic;
        if (std::fabs(det) > 1e-6f) {
            m.pivot = {(id * m.tx - ib * m.ty) / det, (ia * m.ty - ic * m.tx) / det};
        } else {
            m.pivot = after.pivot;
        }
    }
    return m;
}

void Gui::beginFrame(int screenWidth, int screenHeight) {
    width_ = screenWidth;
    height_ = screenHeight;
    matrix_ = GuiMatrix{};
    color_ = Color::white();
    used_ = 0;
}

// A reused entry still holds old values, and only the three matrix fields are set here, so callers
// must set all the others. The reference lasts until the next call, as growing the vector can move
// the entries.
GuiCall& Gui::next() {
    if (used_ == calls_.size()) calls_.emplace_back();
    GuiCall& call = calls_[used_++];
    call.angle = matrix_.angle;
    call.pivot = matrix_.pivot;
    call.transform = matrix_;
    return call;
}

void Gui::label(const Rect& r, std::string_view text, int fontSize, Color color) {
    GuiCall& call = next();
    call.kind = GuiCall::Kind::Label;
    call.text.assign(text);
    call.texture.clear();
    call.rect = r;
    call.fontSize = fontSize;
    call.color = {color.r * color_.r, color.g * color_.g, color.b * color_.b, color.a * color_.a};
}

void Gui::drawTexture(const Rect& r, std::string_view texture) {
    GuiCall& call = next();
    call.kind = GuiCall::Kind::Texture;
    call.text.clear();
    call.texture.assign(texture);
    call.rect = r;
    call.fontSize = 0;
    call.color = color_;
}

void Gui::rotateAroundPivot(float angleDeg, Vec2 pivot) {
    // The new turn is applied last, so its pivot is not itself moved by the rotations already in
    // force.
    matrix_ = compose(GuiMatrix::rotation(angleDeg, pivot), matrix_);
}

void Gui::beforeGui(Runtime& rt) { beginFrame(rt.screenWidth(), rt.screenHeight()); }

}  // namespace engine
