#pragma once
// The rectangle of a UI object inside its parent's rectangle, in canvas units. The anchors pick
// a point or an area of the parent (0..1 of its size); sizeDelta is added to that area's size;
// anchoredPosition places the pivot relative to the anchors' reference point (the point of the
// anchor area at the pivot's fractions).
//
// The layout also writes the object's Transform, so game code and tweens can work with it:
// localPosition = the pivot relative to the parent's pivot in canvas units, and the canvas root
// gets its pivot's screen position and the scale factor, which makes transform().position() of
// any UI object its pivot in screen pixels. When something else moved the Transform since the
// last layout (a tween, game code), the layout first takes that localPosition back into
// anchoredPosition. localScale scales the rectangle and its children about the pivot; rotation
// is not used, and the Transform position a scene file gives a UI object is ignored.
//
// The five placement fields read as Vec2 (`get()`) and tell the UI when they get a new value, so
// the layout runs only after something changed; they take whole values (r.sizeDelta = {w, h}).
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Rect.h"
#include "engine/math/Types.h"

#include <cstdint>

namespace engine {

class UiRect;
struct TransformWatch;

// One placement field of a UiRect.
class RectVec2 {
public:
    RectVec2(UiRect* owner, Vec2 v) : value_(v), owner_(owner) {}
    RectVec2(const RectVec2&) = delete;
    RectVec2& operator=(const RectVec2& other) { return *this = other.value_; }
    RectVec2& operator=(const Vec2& v);
    // Read-only: a new value goes through assignment, so the layout hears of it.
    const Vec2& get() const { return value_; }
    operator const Vec2&() const { return value_; }

private:
    Vec2 value_;
    UiRect* owner_;
};

class UiRect : public Component {
    WHEELIE_COMPONENT(UiRect)
public:
    static void reflect(TypeBuilder<UiRect>& t);

    RectVec2 anchorMin{this, {0.5f, 0.5f}};  // 0..1 of the parent rect
    RectVec2 anchorMax{this, {0.5f, 0.5f}};
    RectVec2 pivot{this, {0.5f, 0.5f}};       // 0..1 of this rect
    RectVec2 anchoredPosition{this, {0, 0}};  // canvas units
    RectVec2 sizeDelta{this, {100, 100}};     // canvas units

    // Laid out now for the current screen; an empty rect outside any canvas.
    Rect screenRect() const;  // pixels, origin bottom-left
    Vec2 size() const;        // canvas units, before the Transform's scale
    // Wins over a Transform change made in the same frame.
    void setAnchoredPosition(Vec2 position);

    void onCreate() override;
    void onDestroy() override;

private:
    friend class UiSystem;
    friend class RectVec2;
    void changed();

    TransformWatch* watch_ = nullptr;  // the UI's change count, while created

    // Written by the layout.
    Rect screenRect_;
    Vec2 size_{0, 0};
    Vec2 origin_{0, 0};           // the pivot in canvas units from the canvas's lower left corner
    Vec2 scale_{1, 1};            // canvas units per local unit (the Transform scales down the tree)
    float scaleFactor_ = 1;       // pixels per canvas unit
    uint64_t layoutPass_ = 0;     // the layout pass that last reached this rect
    Vec3 writtenLocal_{0, 0, 0};  // the localPosition the layout last wrote
    bool anchoredSet_ = false;
};

template <>
struct FieldCodec<RectVec2> {
    static void load(const Json& j, RectVec2& v, LoadContext& ctx) {
        Vec2 value = v;
        FieldCodec<Vec2>::load(j, value, ctx);
        v = value;
    }
    static Json save(const RectVec2& v) { return FieldCodec<Vec2>::save(v); }
    static void copy(const RectVec2& s, RectVec2& d, const CloneMap&) { d = s; }
};

}  // namespace engine
