/*
 * Connects a rect's placement fields to the layout. Assigning a field raises a change count, the
 * next layout() sees it and writes the results back into the rect, and the getters run layout()
 * first so they return current values.
 */
#include "engine/ui/UiRect.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"

#include <cstring>

namespace engine {

void UiRect::reflect(TypeBuilder<UiRect>& t) {
    t.field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("sizeDelta", &UiRect::sizeDelta)
        .property("screenRect", [](const UiRect& r) {
            const Rect s = r.screenRect();
            return Vec4(s.x, s.y, s.width, s.height);
        });
}

Rect UiRect::screenRect() const {
    runtime().system<engine::UiSystem>().layout();
    return runtime().system<engine::UiSystem>().laidOut(*this) ? screenRect_ : Rect{};
}

Vec2 UiRect::size() const {
    runtime().system<engine::UiSystem>().layout();
    return size_;
}

RectVec2& RectVec2::operator=(const Vec2& v) {
    // Unchanged to the bit is no change (+0 and -0 differ, and so may the layout's results).
    if (std::memcmp(&value_, &v, sizeof(Vec2)) == 0) return *this;
    value_ = v;
    if (owner_) owner_->changed();
    return *this;
}

void UiRect::changed() {
    // There is no watch before onCreate or after onDestroy; values loaded earlier are picked up
    // through onCreate's structureChanged.
    if (watch_) watch_->count();
}

void UiRect::setAnchoredPosition(Vec2 position) {
    anchoredPosition = position;
    // Assigning an equal value counts nothing, so the count is raised here: the layout has to run
    // for this position to win over a moved Transform.
    if (!anchoredSet_) changed();
    anchoredSet_ = true;
}

void UiRect::onCreate() {
    // Whatever the Transform says now is not a move; only later changes are.
    writtenLocal_ = transform().localPosition();
    UiSystem& ui = runtime().system<engine::UiSystem>();
    watch_ = &ui.looseWatch();
    ui.track(object());
    ui.structureChanged();
}

void UiRect::onDestroy() {
    runtime().system<engine::UiSystem>().structureChanged();
    watch_ = nullptr;
}

}  // namespace engine
