/*
 * Keeps each outermost canvas as a flat array of nodes, parents before children, and lays it out,
 * draws it, hit-tests it and routes pointers over it. Changes arrive as counts in a TransformWatch
 * or as a new epoch; layout() compares these with what it last saw and redoes the changed subtrees
 * or everything. Drawing, hits and the report call layout() and then refreshFlags(), so they work
 * on current rects and flags. A press goes from the hit object to the nearest handler above it,
 * which then gets the drags and the release.
 */
#include "engine/ui/UiSystem.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"

#include <algorithm>
#include <cmath>

namespace engine {

UiSystem::UiSystem(Runtime& runtime) : runtime_(runtime) {}
UiSystem::~UiSystem() = default;

void UiSystem::addCanvas(Canvas& canvas) {
    // A canvas's place in this list breaks ties between equal sort orders, so a second add must
    // not move or repeat it.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
    ++epoch_;
}

void UiSystem::removeCanvas(Canvas& canvas) {
    std::erase(canvases_, &canvas);
    ++epoch_;
}

// ---- the cached trees -------------------------------------------------------------------

void UiSystem::rebuild() {
    // The old trees are held until the new ones stand, because their nodes tell which objects may
    // have to go back to the loose watch.
    std::vector<Tree> old = std::move(trees_);
    trees_.clear();
    for (size_t i = 0; i < canvases_.size(); ++i) {
        SceneObject& root = canvases_[i]->object();
        // A canvas inside another canvas's tree is part of that tree.
        bool nested = false;
        // Looks at the whole chain of ancestors, since plain objects may lie between the two
        // canvases.
        for (SceneObject* p = root.transform().parent(); p && !nested; p = p->transform().parent())
            nested = p->getComponent<Canvas>() != nullptr;
        if (nested) continue;
        Tree tree;
        tree.canvas = canvases_[i];
        tree.seq = i;
        addNode(tree, root, -1, 0);
        trees_.push_back(std::move(tree));
    }
    // Objects that left the trees report their moves to the loose watch (they may come back);
    // then every object of a tree counts into its own node's watch, whatever components it has.
    for (Tree& t : old)
        for (Node& n : t.nodes)
            if (SceneObject* o = n.handle.get()) {
                track(*o);
                if (UiRect* r = o->getComponent<UiRect>()) r->watch_ = loose_.get();
            }
    for (Tree& t : trees_) {
        // Fresh counters start at 0, and so do the seen values below; the two must be reset
        // together or nodes would look changed.
        t.watches = std::make_shared<TransformWatch[]>(t.nodes.size());
        t.seen.assign(t.nodes.size(), 0);
        *t.total = t.seenTotal = 0;
        t.changed->clear();
        TransformWatch* watches = t.watches.get();
        for (size_t i = 0; i < t.nodes.size(); ++i) {
            Node& n = t.nodes[i];
            watches[i].total = t.total.get();
            watches[i].changedNodes = t.changed.get();
            watches[i].node = static_cast<uint32_t>(i);
            // Points at one counter but shares ownership of the whole array, so the counters live
            // on while a Transform still reports to them.
            n.object->transform().setWatch(std::shared_ptr<TransformWatch>(t.watches, &watches[i]));
            // A plain pointer that keeps nothing alive, which is why rects of the old trees were
            // moved to the loose watch before those trees are dropped.
            if (n.rect) n.rect->watch_ = &watches[i];
        }
    }
    builtEpoch_ = epoch_;
}

// Objects outside the trees share one watch. Any count there makes the next layout a full one,
// which also checks the structure.
void UiSystem::track(SceneObject& object) { object.transform().setWatch(loose_); }

// Appends the object and then its descendants depth first, so a subtree is the range from its
// index up to `end`. A root with two children, the first having one child itself, gives nodes 0 to
// 3 with ends 4, 3, 3 and 4.
void UiSystem::addNode(Tree& tree, SceneObject& object, int parent, uint32_t childIndex) {
    Node n;
    n.object = &object;
    n.handle = Ref<SceneObject>(&object);
    n.rect = object.getComponent<UiRect>();
    n.graphic = object.getComponent<UiGraphic>();
    n.group = object.getComponent<CanvasGroup>();
    n.button = object.getComponent<UiButton>();
    n.parent = parent;
    n.childIndex = childIndex;
    const auto& kids = object.transform().children();
    n.childCount = static_cast<uint32_t>(kids.size());
    const size_t index = tree.nodes.size();
    // The nearest button at or above the node, passed down from the parent, so drawing needs no
    // walk up the tree.
    n.buttonNode = n.button      ? static_cast<int>(index)
                   : parent >= 0 ? tree.nodes[static_cast<size_t>(parent)].buttonNode
                                 : -1;
    tree.nodes.push_back(n);
    for (uint32_t k = 0; k < kids.size(); ++k) addNode(tree, *kids[k], static_cast<int>(index), k);
    // Reached by index, because adding the children may have moved the array.
    tree.nodes[index].end = static_cast<uint32_t>(tree.nodes.size());
}

// Checks one node against the live hierarchy. The caller must know that the parent is alive; the
// parent still listing this object is then what allows n.object to be followed.
bool UiSystem::nodeIntact(const Tree& t, size_t i) const {
    const Node& n = t.nodes[i];
    if (n.parent >= 0) {
        const Node& p = t.nodes[static_cast<size_t>(n.parent)];
        const auto& siblings = p.object->transform().children();
        if (siblings.size() != p.childCount || siblings[n.childIndex] != n.object) return false;
    }
    // The count is enough here, since which child sits in which place is checked from the child's
    // own node.
    return n.object->transform().children().size() == n.childCount;
}

bool UiSystem::structureIntact() const {
    // A node is only looked at once its parent has shown it still holds it, so a destroyed
    // object is never followed (destroyed objects leave their parent's children).
    for (const Tree& t : trees_)
        for (size_t i = 0; i < t.nodes.size(); ++i)
            if (!nodeIntact(t, i)) return false;
    return true;
}

// ---- layout -------------------------------------------------------------------------------

bool UiSystem::layoutStale(int width, int height) const {
    // The epoch test has to come before the loop below: removing a canvas raises the epoch, so a
    // removed canvas is not followed through t.canvas. A pass of 0 means nothing was laid out yet.
    if (pass_ == 0 || epoch_ != builtEpoch_ || loose_->changes != looseSeen_) return true;
    if (width != laidWidth_ || height != laidHeight_) return true;
    for (const Tree& t : trees_) {
        const Canvas& c = *t.canvas;
        // These are plain fields that report no change, so they are compared with the copies
        // layout() saved.
        if (c.referenceResolution != t.reference || c.matchWidthOrHeight != t.match || c.expand != t.expand ||
            c.sortOrder != t.sortOrder)
            return true;
    }
    return false;
}

// Nodes whose watch moved since the latest layout: something changed their rect or moved their
// Transform (or one above it).
template <class F>
void UiSystem::eachChanged(const Tree& t, F&& fn) const {
    // One comparison settles the usual case of a tree in which nothing moved.
    if (*t.total == t.seenTotal) return;
    const TransformWatch* now = t.watches.get();
    // Only noted nodes can have changed; in tree order, as a walk over all would meet them.
    std::vector<uint32_t>& noted = *t.changed;
    // layout() relies on ascending order to skip nodes inside a subtree it has already listed.
    std::sort(noted.begin(), noted.end());
    for (uint32_t i : noted)
        if (now[i].changes != t.seen[i] && !fn(i)) return;
}

// Takes nodes the layout has caught up with off the noted list, in place, and clears their flag
// along with it. Nodes with a count not yet seen stay listed.
void UiSystem::forgetSettled(Tree& t) {
    TransformWatch* watches = t.watches.get();
    std::vector<uint32_t>& noted = *t.changed;
    size_t kept = 0;
    for (uint32_t i : noted) {
        if (watches[i].changes != t.seen[i])
            noted[kept++] = i;
        else
            watches[i].noted = false;
    }
    noted.resize(kept);
}

// Brings rects and Transforms up to date. It returns early when nothing changed, so callers can
// run it before each read.
void UiSystem::layout() {
    const int w = runtime_.screenWidth();
    const int h = runtime_.screenHeight();
    bool full = layoutStale(w, h);
    if (!full) {
        // Only what changed is laid out again (each changed subtree once), unless the hierarchy
        // changed under it.
        changed_.clear();
        for (size_t k = 0; k < trees_.size() && !full; ++k) {
            const Tree& t = trees_[k];
            size_t next = 0;  // the end of the latest changed subtree
            eachChanged(t, [&](size_t i) {
                // Sets `full` and returns false in one step, which ends the walk; the full path
                // then decides whether to rebuild.
                if (!nodeIntact(t, i)) return !(full = true);
                // If nodes 3 (end 7), 5 and 8 changed, 3 and 8 are listed; 5 is laid out along
                // with 3.
                if (i >= next) {
                    next = t.nodes[i].end;
                    changed_.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(i)});
                }
                return true;
            });
        }
        if (!full && changed_.empty()) return;
    }
    if (full) {
        // Walking the whole structure is left to full layouts; the partial path checks the changed
        // nodes alone.
        if (epoch_ != builtEpoch_ || !structureIntact()) rebuild();
        // Raised for full layouts and not for partial ones. Rects a full layout no longer reaches
        // keep an older number, which laidOut() turns down, while a partial layout leaves the
        // untouched rects valid.
        ++pass_;
        for (Tree& t : trees_) layoutTree(t, w, h, 0, t.nodes.size());
    } else {
        for (const auto& [k, i] : changed_) {
            Tree& t = trees_[k];
            layoutTree(t, w, h, i, t.nodes[i].end);
        }
    }
    // The layout's own writes to the Transforms are no change: every changed node lies in a
    // subtree just laid out, so only those are counted afresh.
    auto settle = [](Tree& t, size_t from, size_t to) {
        const TransformWatch* watches = t.watches.get();
        // Takes over the counts as they stand after the layout's own writes; otherwise those
        // writes would set off another layout next time.
        for (size_t i = from; i < to; ++i) t.seen[i] = watches[i].changes;
        t.seenTotal = *t.total;
    };
    if (full)
        for (Tree& t : trees_) settle(t, 0, t.nodes.size());
    else
        for (const auto& [k, i] : changed_) settle(trees_[k], i, trees_[k].nodes[i].end);
    // Has to follow settling, which is what makes the counts match.
    for (Tree& t : trees_) forgetSettled(t);
    // Lower sort orders come first and are drawn below; equal ones keep the order in which the
    // canvases were added.
    auto drawsBefore = [](const Tree& a, const Tree& b) {
        return a.canvas->sortOrder != b.canvas->sortOrder ? a.canvas->sortOrder < b.canvas->sortOrder : a.seq < b.seq;
    };
    // Done after the partial work, because changed_ holds indices into trees_ that sorting would
    // make wrong.
    if (!std::is_sorted(trees_.begin(), trees_.end(), drawsBefore))
        std::sort(trees_.begin(), trees_.end(), drawsBefore);
    for (Tree& t : trees_) {
        t.reference = t.canvas->referenceResolution;
        t.match = t.canvas->matchWidthOrHeight;
        t.expand = t.canvas->expand;
        t.sortOrder = t.canvas->sortOrder;
    }
    laidWidth_ = w;
    laidHeight_ = h;
    // Read at the end, so whatever was counted there during the layout is taken as seen.
    looseSeen_ = loose_->changes;
}

// Works out afresh what is shown and hit, as a group's fields change without telling the UI. One
// forward pass is enough because a parent comes before its children.
void UiSystem::refreshFlags() {
    for (Tree& t : trees_) {
        t.visible = t.canvas->isActiveAndEnabled();
        for (size_t i = 0; i < t.nodes.size(); ++i) {
            Node& n = t.nodes[i];
            if (n.parent < 0) {
                n.alpha = 1;
                n.active = n.object->activeSelf();
                n.blocks = true;
            } else {
                const Node& p = t.nodes[static_cast<size_t>(n.parent)];
                n.alpha = p.alpha;
                n.active = p.active && n.object->activeSelf();
                n.blocks = p.blocks;
            }
            if (n.group && n.group->enabled()) {
                // Nested groups multiply: 0.5 inside 0.8 gives 0.4.
                n.alpha *= n.group->alpha;
                n.blocks = n.blocks && n.group->blocksRaycasts;
            }
        }
    }
}

// A rect that was never reached has pass 0, which would match before the first layout; the first
// test rules that out.
bool UiSystem::laidOut(const UiRect& rect) const { return pass_ != 0 && rect.layoutPass_ == pass_; }

// Lays out the nodes from `from` up to but not including `to`. The range must be a whole subtree,
// and the parent of its first node must already be up to date, as sizes, scales and origins come
// down from it.
void UiSystem::layoutTree(Tree& tree, int width, int height, size_t from, size_t to) {
    // A part of the tree is laid out for the screen and scaling the whole tree had.
    if (from == 0) tree.scaleFactor = tree.canvas->scaleFactor(width, height);
    const float sf = tree.scaleFactor;

    auto finish = [&](Node& n) {
        // A negative scale swaps the two corners, hence the min and max below. An origin of (640,
        // 360), size 200 x 100, centred pivot, scale 1 and factor 1.5 give corners (540, 310) and
        // (740, 410), so a pixel rect at (810, 465) of 300 x 150.
        const Vec2 a = n.origin - n.scale * n.size * n.pivot;
        const Vec2 b = n.origin + n.scale * n.size * (Vec2(1, 1) - n.pivot);
        const Vec2 lo = glm::min(a, b) * sf;
        const Vec2 hi = glm::max(a, b) * sf;
        n.screen = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        if (UiRect* r = n.rect) {
            r->screenRect_ = n.screen;
            r->size_ = n.size;
            r->origin_ = n.origin;
            r->scale_ = n.scale;
            r->scaleFactor_ = sf;
            r->layoutPass_ = pass_;
        }
    };

    if (from == 0) {
        // The canvas object covers the screen; its Transform maps canvas units to pixels.
        Node& root = tree.nodes.front();
        // In canvas units: 1920 x 1080 pixels at a factor of 1.5 are 1280 x 720.
        root.size = Vec2(static_cast<float>(width), static_cast<float>(height)) / sf;
        // Of a rect on the canvas object itself just the pivot is used; its size comes from the
        // screen.
        root.pivot = root.rect ? root.rect->pivot : Vec2(0.5f, 0.5f);
        root.origin = root.size * root.pivot;
        root.scale = Vec2(1, 1);
        {
            Transform& tr = root.object->transform();
            const Vec3 p(root.origin * sf, tr.localPosition().z);
            const Vec3 s(sf, sf, tr.localScale().z);
            // Written only when different, so a layout that moves nothing raises no counts. The z
            // values stay as they were.
            if (tr.localPosition() != p) tr.setLocalPosition(p);
            if (tr.localScale() != s) tr.setLocalScale(s);
            if (root.rect) root.rect->writtenLocal_ = p;
        }
        finish(root);
        // The root has no parent to read, so the loop below must start after it.
        from = 1;
    }

    for (size_t i = from; i < to; ++i) {
        Node& n = tree.nodes[i];
        // Already current: either laid out earlier in this loop or outside the changed subtree.
        const Node& p = tree.nodes[static_cast<size_t>(n.parent)];
        // Objects without a rect fill their parent.
        Vec2 anchorMin(0, 0), anchorMax(1, 1), pivot(0.5f, 0.5f), sizeDelta(0, 0);
        if (const UiRect* r = n.rect) {
            anchorMin = r->anchorMin;
            anchorMax = r->anchorMax;
            pivot = r->pivot;
            sizeDelta = r->sizeDelta;
        }
        // In the parent's local frame (origin at its pivot).
        const Vec2 parentMin = -p.size * p.pivot;
        const Vec2 a0 = parentMin + p.size * anchorMin;
        const Vec2 a1 = parentMin + p.size * anchorMax;
        // In an 800 x 600 parent with a centred pivot, anchors (0, 0) to (1, 0), pivot (0.5, 0)
        // and sizeDelta (-40, 80) make the anchor area run from (-400, -300) to (400, -300), the
        // reference (0, -300) and the size 760 x 80.
        const Vec2 reference = a0 + (a1 - a0) * pivot;
        n.size = a1 - a0 + sizeDelta;
        n.pivot = pivot;

        Transform& tr = n.object->transform();
        const Vec3 current = tr.localPosition();
        Vec2 local = reference;
        // With the reference at x 80, a tween that moved x from the written 100 to 130 gives an
        // anchored x of 50, so the pivot ends up at 130 again. A pending setAnchoredPosition skips
        // this and is used up here.
        if (UiRect* r = n.rect) {
            // Someone moved the Transform since the last layout: that is where the pivot goes.
            if (r->anchoredSet_)
                r->anchoredSet_ = false;
            else if (current.x != r->writtenLocal_.x || current.y != r->writtenLocal_.y)
                r->anchoredPosition = Vec2(current) - reference;
            local = reference + r->anchoredPosition.get();
        }
        const Vec3 written(local, current.z);
        if (written != current) tr.setLocalPosition(written);
        // Kept so the next layout can tell its own write from someone else's move.
        if (n.rect) n.rect->writtenLocal_ = written;

        n.scale = p.scale * Vec2(tr.localScale());
        // Uses the parent's scale: a node's own scale works about its pivot and does not move it.
        n.origin = p.origin + p.scale * local;
        finish(n);
    }
}

// The reverse of the layout: pixels to canvas units, then relative to the pivot, then without the
// scale. At factor 2 and scale 1, pixel 500 with the origin at 200 gives 250 - 200 = 50. When it
// returns false, `local` is left untouched.
bool UiSystem::screenPointToLocal(const UiRect& rect, Vec2 screenPoint, Vec2& local) {
    layout();
    // A scale of zero on either axis has no reverse and would divide by zero.
    if (!laidOut(rect) || rect.scale_.x == 0 || rect.scale_.y == 0) return false;
    local = (screenPoint / rect.scaleFactor_ - rect.origin_) / rect.scale_;
    return true;
}

// ---- hits and drawing ---------------------------------------------------------------------

SceneObject* UiSystem::raycast(Vec2 point) {
    layout();
    refreshFlags();
    // Runs against the drawing order, trees and nodes alike, so the first match is the one on top.
    for (auto t = trees_.rbegin(); t != trees_.rend(); ++t) {
        if (!t->visible) continue;
        for (auto n = t->nodes.rbegin(); n != t->nodes.rend(); ++n) {
            const UiGraphic* g = n->graphic;
            // Alpha plays no part, so a fully clear graphic can still take the hit.
            if (g && n->active && n->blocks && g->raycastTarget && g->enabled() && n->screen.contains(point.x, point.y))
                return n->object;
        }
    }
    return nullptr;
}

// A button's state shows on its graphic and on the graphics below it (its label, its icon).
Color UiSystem::stateTint(const Tree& t, const Node& n, Color c) const {
    // The nearest button as of the tree's building (buttons coming or going rebuild it); only a
    // button that is disabled or being destroyed is looked for again, as getComponent skips it.
    const UiButton* button = n.buttonNode >= 0 ? t.nodes[static_cast<size_t>(n.buttonNode)].button : nullptr;
    if (button && !button->isLive()) {
        button = nullptr;
        // The index comes from the node's address, so `n` must be an element of t.nodes and not a
        // copy.
        for (int i = static_cast<int>(&n - t.nodes.data()); i >= 0 && !button;
             i = t.nodes[static_cast<size_t>(i)].parent)
            button = t.nodes[static_cast<size_t>(i)].object->getComponent<UiButton>();
    }
    // Hovered: lighter, or darker where lighter would not show (a white button).
    auto hoverTint = [](Color& col) {
        // White goes from 1 to 0.8, while a channel of 0.5 in a darker colour goes to 0.625.
        if (std::max({col.r, col.g, col.b}) > 0.92f) {
            col.r *= 0.8f, col.g *= 0.8f, col.b *= 0.8f;
        } else {
            col.r += (1 - col.r) * 0.25f, col.g += (1 - col.g) * 0.25f, col.b += (1 - col.b) * 0.25f;
        }
    };
    const SceneObject* hovered = hovered_.get();
    if (!button || !button->enabled()) {
        // A slider under the mouse lights its own track.
        if (hovered && hovered == n.object && n.object->getComponent<UiSlider>()) hoverTint(c);
        return c;
    }
    auto scale = [&c](float k) {
        c.r = std::min(1.0f, c.r * k), c.g = std::min(1.0f, c.g * k), c.b = std::min(1.0f, c.b * k);
    };
    // Locked comes before pressed and pressed before hovered, so a button locked while held down
    // or under the mouse still looks locked.
    if (!button->canInteract()) {
        scale(0.55f);
        c.a *= 0.6f;
    } else if (button->isPressed()) {
        scale(0.72f);
    } else if (hovered && hovered == &button->object()) {
        hoverTint(c);
    }
    return c;
}

// Writes the ring from slot `used` on and returns the new number of used items. It follows the
// tree's own graphics, so it lies above them but below canvases drawn later.
size_t UiSystem::drawFocusRing(const Tree& t, size_t used) {
    const SceneObject* focus = focus_.get();
    if (!focus) return used;
    for (const Node& n : t.nodes) {
        if (n.object != focus) continue;
        if (!n.active || n.alpha <= 0 || n.screen.width <= 0 || n.screen.height <= 0) return used;
        // Four bars just outside the rect, so the control itself stays as it is drawn.
        const float k = std::max(2.0f, std::round(3 * t.scaleFactor));
        const Rect& r = n.screen;
        // Bottom, top, left, right. The first two cover the corners and the side bars stop short
        // of them, so translucent bars do not overlap.
        const Rect bars[4] = {{r.x - k, r.y - k, r.width + 2 * k, k},
                              {r.x - k, r.y + r.height, r.width + 2 * k, k},
                              {r.x - k, r.y, k, r.height},
                              {r.x + r.width, r.y, k, r.height}};
        for (const Rect& b : bars) {
            if (used == drawItems_.size()) drawItems_.emplace_back();
            UiDrawItem& item = drawItems_[used++];
            item = UiDrawItem{};
            item.kind = UiDrawItem::Kind::Image;
            item.rect = b;
            item.color = kFocusColor;
            item.color.a *= n.alpha;
        }
        return used;
    }
    return used;
}

// Builds the items from back to front. The returned list is reused, so it holds good until the
// next call.
const std::vector<UiDrawItem>& UiSystem::drawList() {
    layout();
    refreshFlags();
    // Last frame's items are written over, so their texts and texture names keep their memory.
    size_t used = 0;
    for (const Tree& t : trees_) {
        if (!t.visible) continue;
        for (const Node& n : t.nodes) {
            const UiGraphic* g = n.graphic;
            if (!g || !n.active || !g->enabled()) continue;
            // kind() tells which subclass this is, and the casts here and below depend on it.
            const UiText* text = g->kind() == UiGraphic::Kind::Text ? static_cast<const UiText*>(g) : nullptr;
            if (text && text->text.empty()) continue;
            if (used == drawItems_.size()) drawItems_.emplace_back();
            UiDrawItem& item = drawItems_[used++];
            item.rect = n.screen;
            item.color = stateTint(t, n, g->color);
            // Applied after the tint, so a locked button inside a faded group is dimmed by both.
            item.color.a *= n.alpha;
            if (!text) {
                const auto& image = static_cast<const UiImage&>(*g);
                item.kind = UiDrawItem::Kind::Image;
                item.texture = image.texture;
                item.fillAmount = image.fillAmount();
                item.fillMethod = image.fillMethod;
                item.text.clear();
                item.fontSize = 0;
                item.alignment = 0;
            } else {
                item.kind = UiDrawItem::Kind::Text;
                item.texture.clear();
                item.fillAmount = 1;
                item.fillMethod = 0;
                item.text = text->text;
                // Font sizes are in canvas units and grow with the canvas, not with the
                // Transform's own scale.
                item.fontSize = static_cast<float>(text->fontSize) * t.scaleFactor;
                item.alignment = text->alignment;
            }
        }
        used = drawFocusRing(t, used);
    }
    // Cuts off items left from a longer list last time.
    drawItems_.resize(used);
    return drawItems_;
}

// Lists what is active on the visible canvases: graphics, buttons and sliders, each with the index
// of its nearest listed ancestor.
Json UiSystem::reportJson() {
    layout();
    refreshFlags();
    const float screenHeight = static_cast<float>(runtime_.screenHeight());
    Json out = Json::array();
    std::vector<int> listed;  // by node: its entry in `out`, -1 when it has none
    for (const Tree& t : trees_) {
        if (!t.visible) continue;
        listed.assign(t.nodes.size(), -1);
        for (size_t i = 0; i < t.nodes.size(); ++i) {
            const Node& n = t.nodes[i];
            if (!n.active) continue;
            const UiGraphic* g = n.graphic && n.graphic->enabled() ? n.graphic : nullptr;
            const UiButton* button = n.object->getComponent<UiButton>();
            const UiSlider* slider = n.object->getComponent<UiSlider>();
            if (button && !button->isActiveAndEnabled()) button = nullptr;
            if (slider && !slider->isActiveAndEnabled()) slider = nullptr;
            if (!g && !button && !slider) continue;
            const Rect& r = n.screen;
            // Turned to a top-left origin: on a screen 720 high, a rect at y 100 with height 50 is
            // reported at 570.
            Json e = {{"name", n.object->name}, {"rect", {r.x, screenHeight - r.y - r.height, r.width, r.height}}};
            if (g && g->kind() == UiGraphic::Kind::Text) e["text"] = static_cast<const UiText&>(*g).text;
            if (button || slider) e["interactable"] = button ? button->canInteract() : slider->canInteract();
            // Faded out (a hidden toast, controls not shown yet, a clear touch area): on the list, but
            // not to be seen.
            const float alpha = n.alpha * (g ? g->color.a : 1.0f);
            if (alpha < 1) e["alpha"] = alpha;
            if (n.object == focus_.get()) e["focused"] = true;
            int parent = -1;
            // Ancestors that are not listed are skipped. Parents are visited first, so their
            // entries are known by now.
            for (int p = n.parent; p >= 0 && parent < 0; p = t.nodes[static_cast<size_t>(p)].parent)
                parent = listed[static_cast<size_t>(p)];
            e["parent"] = parent;
            listed[i] = static_cast<int>(out.size());
            out.push_back(std::move(e));
        }
    }
    return out;
}

// ---- pointers -----------------------------------------------------------------------------

Component* UiSystem::handlerFor(SceneObject* hit) const {
    // Starts at the hit object itself, so a press on a button's label reaches the button. On one
    // object the first enabled handler in component order wins, and a null hit gives null.
    for (SceneObject* o = hit; o; o = o->transform().parent())
        for (const auto& c : o->components())
            if (c->handlesPointer() && c->isActiveAndEnabled()) return c.get();
    return nullptr;
}

UiSystem::Press* UiSystem::findPress(int pointerId) {
    for (Press& p : presses_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

void UiSystem::pointerDown(int pointerId, Vec2 position) {
    // Down again without a seen release: let go first.
    if (findPress(pointerId)) pointerUp(pointerId, position);
    SceneObject* hit = raycast(position);
    Component* handler = handlerFor(hit);
    // Without a handler no press is recorded, so this pointer's later moves and release are
    // ignored.
    if (!handler) return;
    // Recorded before the handler runs and through Refs, since the handler may destroy objects.
    presses_.push_back(Press{pointerId, Ref<Component>(handler), Ref<SceneObject>(hit), position});
    handler->onPointerDown(PointerEvent{position, Vec2(0, 0), pointerId, hit, hit});
}

void UiSystem::pointerDrag(int pointerId, Vec2 position) {
    Press* p = findPress(pointerId);
    if (!p || p->last == position) return;
    const Vec2 delta = position - p->last;
    // Moved on even when the handler is gone or disabled, so a later delta covers just the latest
    // step.
    p->last = position;
    Component* handler = p->handler.get();
    SceneObject* pressTarget = p->pressTarget.get();
    if (!handler || !handler->isActiveAndEnabled()) return;
    SceneObject* over = raycast(position);
    handler->onPointerDrag(PointerEvent{position, delta, pointerId, pressTarget, over});
}

void UiSystem::pointerUp(int pointerId, Vec2 position) {
    Press* p = findPress(pointerId);
    if (!p) return;
    // Copied because erasing makes `p` invalid. The press is gone before the handler runs, so a
    // nested call for the same pointer does not find it.
    const Press press = *p;
    std::erase_if(presses_, [pointerId](const Press& q) { return q.pointerId == pointerId; });
    Component* handler = press.handler.get();
    if (!handler || !handler->isActiveAndEnabled()) return;
    SceneObject* over = raycast(position);
    handler->onPointerUp(PointerEvent{position, position - press.last, pointerId, press.pressTarget.get(), over});
}

// Only queues the click; routePointers() carries it out as a press in one call and a release in a
// later one.
void UiSystem::click(SceneObject& target) { clickQueue_.push_back(Ref<SceneObject>(&target)); }

// Lifts the previous press, then starts the next. With two targets queued, the first call presses
// the first, the second releases it and presses the second, and the third releases that.
void UiSystem::scriptedClicks() {
    if (scriptedDown_) {
        scriptedDown_ = false;
        pointerUp(kScriptedPointer, scriptedPosition_);
    }
    while (!clickQueue_.empty()) {
        SceneObject* target = clickQueue_.front().get();
        clickQueue_.pop_front();
        if (!target) continue;  // destroyed before its turn
        const UiRect* rect = target->getComponent<UiRect>();
        // screenRect() runs the layout, which the laidOut() test below needs.
        const Rect r = rect ? rect->screenRect() : Rect{};
        if (!rect || !laidOut(*rect)) {
            runtime_.log().error("ui click: " + target->path() + " is not a UI object under a canvas");
            continue;
        }
        // Aims at the centre and goes through the normal hit test, so a graphic covering the
        // target takes the press, as with a real pointer.
        scriptedPosition_ = Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        scriptedDown_ = true;
        pointerDown(kScriptedPointer, scriptedPosition_);
        break;  // one press at a time; the next click goes down when this one lifts
    }
}

void UiSystem::routePointers() {
    // Also keeps the Transforms of UI objects current for the rest of the frame.
    layout();

    Input& in = runtime_.system<engine::Input>();
    const Vec2 mouse = in.mousePosition();
    if (in.getMouseButtonDown(0))
        pointerDown(kMousePointer, mouse);
    else if (in.getMouseButton(0))
        pointerDrag(kMousePointer, mouse);
    // Not part of the chain above, so a button pressed and released within one frame still gets
    // both events.
    if (in.getMouseButtonUp(0)) pointerUp(kMousePointer, mouse);

    if (in.touchCount() > 0) {
        // Copied: a handler may load a scene, which resets the input. The copy keeps its memory.
        touches_ = in.touches();
        for (const Touch& t : touches_) {
            switch (t.phase) {
            // Finger ids serve as pointer ids, so several fingers can each hold their own control.
            case Touch::Phase::Began: pointerDown(t.fingerId, t.position); break;
            case Touch::Phase::Moved: pointerDrag(t.fingerId, t.position); break;
            case Touch::Phase::Ended: pointerUp(t.fingerId, t.position); break;
            case Touch::Phase::Stationary: break;
            }
        }
    }

    if (scriptedDown_ || !clickQueue_.empty()) scriptedClicks();
    // Comes last, after the handlers had their chance to change the UI.
    updateHover();
}

// Null clears the focus.
void UiSystem::setFocus(SceneObject* object) { focus_ = Ref<SceneObject>(object); }
SceneObject* UiSystem::focus() const { return focus_.get(); }
SceneObject* UiSystem::hovered() const { return hovered_.get(); }

void UiSystem::updateHover() {
    Input& in = runtime_.system<engine::Input>();
    const Vec2 mouse = in.mousePosition();
    // Looked for again only when the mouse moved or clicked: what it was over may have changed.
    const bool clicked = in.getMouseButtonDown(0) || in.getMouseButtonUp(0);
    if (mouse == hoverSeenAt_ && !clicked) return;
    hoverSeenAt_ = mouse;
    SceneObject* found = nullptr;
    // The nearest button or slider settles the matter: if it is locked, nothing is hovered, and
    // the walk does not go on to a control further up.
    for (SceneObject* o = raycast(mouse); o && !found; o = o->transform().parent()) {
        if (const UiButton* b = o->getComponent<UiButton>(); b && b->isActiveAndEnabled())
            found = b->canInteract() ? o : nullptr;
        else if (const UiSlider* s = o->getComponent<UiSlider>(); s && s->isActiveAndEnabled())
            found = s->canInteract() ? o : nullptr;
        if (o->getComponent<UiButton>() || o->getComponent<UiSlider>()) break;
    }
    hovered_ = Ref<SceneObject>(found);
}

// Lays out early, so physics and what follows find current Transforms.
void UiSystem::beforePhysics(Runtime&) { layout(); }

// Pointers are routed after the updates, against the UI as those left it.
void UiSystem::afterUpdates(Runtime&) { routePointers(); }

}  // namespace engine
