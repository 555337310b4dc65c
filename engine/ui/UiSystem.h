#pragma once
// The retained UI: lays out the canvases for the current screen size, routes pointer events to
// components and hands the renderer a draw list.
//
// Pointers: the mouse is pointer -1 (its primary button), touches use their finger id, scripted
// clicks pointer 100. A press goes to the topmost graphic under it that takes hits (highest
// canvas sortOrder first, then later in depth-first hierarchy order) and from there to the first
// enabled component that handles pointers on that object or its nearest ancestor. That component
// also gets the pointer's drags (frames in which it moved) and its release.
//
// Layout is lazy: every query (pointer routing, a rect's screenRect, the draw list) first lays out
// again what changed since the last layout, so nothing goes stale and an idle screen costs next
// to nothing. Every object of a tree has its own Transform watch, into which its rect's placement
// fields count too; a changed node is laid out again with its subtree. The screen size, a
// canvas's scaling or order, UI components coming or going and UI objects moving in from outside
// the trees (they count into a loose watch) lay out everything. The tree under each canvas is
// cached and rebuilt only when UI components come or go or the hierarchy under a canvas changes.
// What is drawn and hit (active flags, canvas group alpha and blocking) is read afresh by the
// queries that need it, so showing or hiding things costs no layout. (A Transform has one watch:
// a UI object must not also be a static collider, whose watch the physics world keeps.)
#include "engine/core/Handle.h"
#include "engine/core/Json.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Types.h"
#include "engine/ui/UiDrawItem.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Runtime;
class SceneObject;
class Component;
class Canvas;
class CanvasGroup;
class UiGraphic;
class UiRect;
class UiButton;
struct Touch;

class UiSystem : public System {
public:
    // A scene that just came in is laid out before its components start, so the screen
    // positions they read in their first start and update are the real ones.
    void beforePhysics(Runtime& rt) override;
    // Pointer events are routed after the updates.
    void afterUpdates(Runtime& rt) override;
    static constexpr int kMousePointer = -1;
    static constexpr int kScriptedPointer = 100;

    explicit UiSystem(Runtime& runtime);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // Step 4 of the frame: pointer down / drag / up from this frame's input.
    void routePointers();
    // A scripted click for headless runs: pointer 100 goes down at the centre of the target's
    // screen rect in this frame's pointer step (the next one if that has passed) and up in the
    // following frame, hitting through the same routing as a real pointer.
    void click(SceneObject& target);

    // The point in the rect's local coordinates: canvas units, origin at its pivot. False when
    // the rect is not under a canvas.
    bool screenPointToLocal(const UiRect& rect, Vec2 screenPoint, Vec2& local);
    // The object of the topmost graphic under a screen point that takes hits, or null.
    SceneObject* raycast(Vec2 screenPoint);
    // Everything visible, in draw order (back to front); good until the next call.
    const std::vector<UiDrawItem>& drawList();
    // Every active element (a graphic, button or slider), in draw order, for reports: an array
    // of {"name", "rect": [x, y, w, h] in pixels from the top left, "text" (texts),
    // "interactable" (buttons and sliders: whether a press would act), "alpha" (its colour's times its groups', when below
    // 1), "focused" (the focus), "parent" (the entry of the nearest listed ancestor, or -1)}.
    Json reportJson();

    // The control that keyboard and gamepad act on, drawn inside a ring of kFocusColor (null:
    // none). It is only drawn while it is on screen.
    void setFocus(SceneObject* object);
    SceneObject* focus() const;
    // The button or slider under the mouse that would take a press, drawn lighter (darker when it
    // is light already); found again whenever the mouse moves or a button of it changes.
    SceneObject* hovered() const;
    static constexpr Color kFocusColor{1.0f, 0.84f, 0.2f, 1.0f};

    // Lays out every canvas now.
    void layout();
    // The rect was reached by the latest layout (it is under a canvas).
    bool laidOut(const UiRect& rect) const;

    // Kept up to date by the UI components.
    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);
    void structureChanged() { ++epoch_; }
    // Counts the changes of UI objects outside the trees (one may join a tree).
    TransformWatch& looseWatch() { return *loose_; }
    // Moves of the object's Transform (and of its subtree) count into the loose watch until the
    // object is found in a tree.
    void track(SceneObject& object);

private:
    struct Node {
        SceneObject* object = nullptr;
        Ref<SceneObject> handle;  // tells whether the object is still there once the tree is old
        UiRect* rect = nullptr;
        UiGraphic* graphic = nullptr;
        CanvasGroup* group = nullptr;
        UiButton* button = nullptr;
        int buttonNode = -1;  // the nearest node (this one or above) with a button
        int parent = -1;
        uint32_t childIndex = 0;  // position among the parent's children
        uint32_t childCount = 0;
        uint32_t end = 0;  // one past the last node of this node's subtree
        // Layout results.
        Vec2 size{0, 0};  // canvas units
        Vec2 pivot{0.5f, 0.5f};
        Vec2 origin{0, 0};  // the pivot, canvas units from the canvas's lower left corner
        Vec2 scale{1, 1};
        Rect screen;  // pixels
        float alpha = 1;
        bool active = true;
        bool blocks = true;
    };
    struct Tree {
        Canvas* canvas = nullptr;
        size_t seq = 0;  // registration order, breaks sortOrder ties
        bool visible = true;
        float scaleFactor = 1;
        std::vector<Node> nodes;  // depth first, the canvas object first
        // The canvas's scaling and order as of the latest layout.
        Vec2 reference{0, 0};
        float match = 0;
        bool expand = false;
        int sortOrder = 0;
        // One watch per node (its Transform and its rect count into it), and the counts as of the
        // latest layout.
        std::shared_ptr<TransformWatch[]> watches;
        std::vector<uint64_t> seen;
        // Every node's changes counted together, and that count as of the latest layout.
        std::unique_ptr<uint64_t> total = std::make_unique<uint64_t>(0);
        uint64_t seenTotal = 0;
        // The nodes whose watch noted a change (TransformWatch::changedNodes), in the order of
        // their first change: those whose count may differ from the latest layout's.
        std::unique_ptr<std::vector<uint32_t>> changed = std::make_unique<std::vector<uint32_t>>();
    };
    struct Press {
        int pointerId = 0;
        Ref<Component> handler;
        Ref<SceneObject> pressTarget;
        Vec2 last{0, 0};
    };

    void rebuild();
    void addNode(Tree& tree, SceneObject& object, int parent, uint32_t childIndex);
    bool nodeIntact(const Tree& t, size_t i) const;
    bool structureIntact() const;
    bool layoutStale(int width, int height) const;
    // Calls fn(node index) for the nodes whose watch moved, in order, until it returns false.
    template <class F>
    void eachChanged(const Tree& t, F&& fn) const;
    // After a layout: the noted nodes that are as laid out leave the list.
    static void forgetSettled(Tree& t);
    // Lays out nodes [from, to) of the tree, whose parents are laid out already.
    void layoutTree(Tree& tree, int width, int height, size_t from, size_t to);
    // What is shown and hit: canvas visibility, active flags, group alpha and blocking.
    void refreshFlags();
    Component* handlerFor(SceneObject* hit) const;
    Color stateTint(const Tree& t, const Node& n, Color c) const;
    // Appends the ring around the focused node of `t`, if it is there and shown.
    size_t drawFocusRing(const Tree& t, size_t used);
    void updateHover();
    Press* findPress(int pointerId);
    void pointerDown(int pointerId, Vec2 position);
    void pointerDrag(int pointerId, Vec2 position);
    void pointerUp(int pointerId, Vec2 position);
    void scriptedClicks();

    Runtime& runtime_;
    std::vector<Canvas*> canvases_;  // registration order
    std::vector<Tree> trees_;        // draw order after each layout
    uint64_t epoch_ = 1;
    uint64_t builtEpoch_ = 0;
    uint64_t pass_ = 0;
    std::shared_ptr<TransformWatch> loose_ = std::make_shared<TransformWatch>();
    uint64_t looseSeen_ = 0;  // loose_->changes after the latest layout
    int laidWidth_ = 0, laidHeight_ = 0;
    std::vector<std::pair<uint32_t, uint32_t>> changed_;  // (tree, node) roots of changed subtrees
    std::vector<UiDrawItem> drawItems_;
    std::vector<Touch> touches_;  // this frame's touches, as routed
    std::vector<Press> presses_;
    std::deque<Ref<SceneObject>> clickQueue_;
    Ref<SceneObject> focus_;
    Ref<SceneObject> hovered_;
    Vec2 hoverSeenAt_{-1, -1};
    bool scriptedDown_ = false;
    Vec2 scriptedPosition_{0, 0};
};

}  // namespace engine
