#include "engine/ui/UiRect.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"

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

void UiRect::setAnchoredPosition(Vec2 position) {
    anchoredPosition = position;
    anchoredSet_ = true;
}

void UiRect::onCreate() {
    // Whatever the Transform says now is not a move; only later changes are.
    writtenLocal_ = transform().localPosition();
    runtime().system<engine::UiSystem>().structureChanged();
}

void UiRect::onDestroy() { runtime().system<engine::UiSystem>().structureChanged(); }

} // namespace engine
