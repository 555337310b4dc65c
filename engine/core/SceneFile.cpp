/*
 * Turns parsed scene or template JSON into a list of linked SceneObjects that are not yet live, so
 * no hook runs while they are built. Each build makes its own Builder, which walks the nodes depth
 * first, creating or cloning an object and then filling in its components, template changes and
 * children. Callbacks queued through later run once the whole tree exists, and validation follows
 * them. A shared path string tracks the place in the JSON, and a failure reported through the
 * builder throws a SceneError that starts with the file label and that path.
 */
#include "engine/core/SceneFile.h"

#include "engine/core/JsonRead.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

std::string shortDump(const Json& j) { return jsonSummary(j); }

// Holds the state of one build and acts as the LoadContext that field loaders receive. It owns the
// objects until run hands them over, so a throw part way destroys the partial tree along with the
// builder.
class Builder final : public LoadContext {
public:
    Builder(Runtime& rt, std::string label) : rt_(rt), label_(std::move(label)) {}

    std::vector<std::unique_ptr<SceneObject>> run(const Json& file) {
        if (!file.is_object()) fail("a JSON object with \"objects\"", file);
        auto it = file.find("objects");
        if (it == file.end() || !it->is_array()) {
            push("objects");
            fail("an array of objects", it == file.end() ? Json(nullptr) : *it);
        }
        push("objects");
        for (size_t i = 0; i < it->size(); ++i) {
            push(std::to_string(i));
            buildNode((*it)[i], nullptr);
            pop();
        }
        pop();
        // By now every node has been built, so a callback can look up objects that come later in
        // the file than the one that queued it.
        for (size_t i = 0; i < later_.size(); ++i) {  // may grow while running
            path_ = later_[i].first;
            // Moved out before the call: fn may queue more work, and the growing vector could
            // relocate the function object while it runs.
            auto fn = std::move(later_[i].second);
            fn();
        }
        // Comes after the deferred work so that validate sees the fields those callbacks filled
        // in.
        for (auto& [component, where] : toValidate_) {
            const std::string problem = component->validate();
            if (!problem.empty()) {
                path_ = where;
                failMessage(problem);
            }
        }
        // objects_ is a member, so the move has to be spelled out; a vector of unique_ptrs cannot
        // be copied.
        return std::move(objects_);
    }

    // Splits at the first slash: "Canvas/Joystick/Knob" looks for a root named Canvas and asks its
    // transform for "Joystick/Knob". When roots share a name, a failed child lookup goes on to the
    // next one, while a bare name returns the first. Null means nothing matched; reporting that is
    // left to the caller.
    SceneObject* resolvePath(std::string_view path) override {
        const size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        for (SceneObject* root : roots_)
            if (root->name == head) {
                if (slash == std::string_view::npos) return root;
                if (SceneObject* o = root->transform().find(path.substr(slash + 1))) return o;
            }
        return nullptr;
    }
    // Rethrows a template's own failure under this file's label and path, so the message shows
    // both where the template was asked for and what is wrong inside it.
    SceneObject* templateObject(std::string_view name) override {
        try {
            return &rt_.templateObject(name);
        } catch (const SceneError& e) {
            failMessage(std::string("template ") + std::string(name) + " cannot be used: " + e.what());
        }
    }
    const std::filesystem::path& assetDir() const override { return rt_.settings().assetDir; }
    Runtime& runtime() override { return rt_; }
    // Keeps the current path with the callback, so an error raised when it finally runs still
    // names the place that queued it.
    void later(std::function<void()> fn) override { later_.emplace_back(path_, std::move(fn)); }
    [[noreturn]] void fail(const std::string& what, const Json& got) override {
        failMessage("expected " + what + ", got " + shortDump(got));
    }
    [[noreturn]] void failMessage(const std::string& message) override {
        throw SceneError(label_ + ": " + (path_.empty() ? "/" : path_) + ": " + message);
    }

private:
    void push(const std::string& seg) { path_ += "/" + seg; }
    void pop() { path_.erase(path_.rfind('/')); }

    // An absent key returns def. The key is pushed before the type check so that a mismatch names
    // it; a throw skips the pop, as it ends the build.
    template <class T>
    T value(const Json& node, const char* key, T def, const char* what) {
        auto it = node.find(key);
        if (it == node.end()) return def;
        push(key);
        T out = def;
        if constexpr (std::is_same_v<T, bool>) {
            if (!it->is_boolean()) fail(what, *it);
            out = it->get<bool>();
        } else if constexpr (std::is_same_v<T, int>) {
            const std::optional<int> n = jsonInt(*it);
            if (!n) fail(what, *it);
            out = *n;
        } else {
            if (!it->is_string()) fail(what, *it);
            out = it->get<std::string>();
        }
        pop();
        return out;
    }

    Vec3 vec3(const Json& node, const char* key, Vec3 def) {
        auto it = node.find(key);
        if (it == node.end()) return def;
        push(key);
        Vec3 v;
        // Writes three floats starting at v.x, so Vec3 must keep x, y and z next to each other in
        // that order.
        detail::loadFloats(*it, &v.x, 3, *this, "[x, y, z]");
        pop();
        return v;
    }

    void buildNode(const Json& node, SceneObject* parent) {
        if (!node.is_object()) fail("an object node {\"name\": ...}", node);
        static const char* known[] = {"name",     "tag",   "layer",      "active",   "keepAcrossScenes", "position",
                                      "rotation", "scale", "components", "children", "template",         "set"};
        // Turns a typo such as "postion" into an error instead of a silently ignored setting. A
        // new node key has to be added to the list above as well as read below.
        for (auto it = node.begin(); it != node.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) failMessage("unknown key \"" + it.key() + "\" in an object node");
        }

        SceneObject* o = nullptr;
        if (node.contains("template")) {
            const std::string tname = value<std::string>(node, "template", "", "a template name");
            push("template");
            SceneObject* original = templateObject(tname);
            pop();
            CloneMap map;
            // cloneTree links the copy under parent and puts its root first, so front() is this
            // node's object. The raw pointer stays valid when the unique_ptrs move into objects_.
            auto copy = rt_.cloneTree(*original, parent, map);
            o = copy.front().get();
            for (auto& c : copy) objects_.push_back(std::move(c));
        } else {
            if (!node.contains("name")) fail("a \"name\"", node);
            auto obj = std::make_unique<SceneObject>(rt_, "");
            o = obj.get();
            objects_.push_back(std::move(obj));
            if (parent) o->transform().setParent(parent, false);
        }
        if (!parent) roots_.push_back(o);

        // The object's current values serve as defaults, so a template copy keeps whatever the
        // node leaves out. Without a "name", the copy carries the template's name, which
        // Runtime::templateObject gives to the root.
        o->name = value<std::string>(node, "name", o->name, "a string");
        o->tag = value<std::string>(node, "tag", o->tag, "a string");
        o->layer = value<int>(node, "layer", o->layer, "a whole number");
        o->keepAcrossScenes = value<bool>(node, "keepAcrossScenes", o->keepAcrossScenes, "true or false");
        if (node.contains("active")) o->setActive(value<bool>(node, "active", true, "true or false"));
        Transform& t = o->transform();
        t.setLocalPosition(vec3(node, "position", t.localPosition()));
        // Set only when present: falling back to {0, 0, 0} would wipe the rotation of a template
        // copy.
        if (node.contains("rotation")) t.setLocalEulerAngles(vec3(node, "rotation", {0, 0, 0}));
        t.setLocalScale(vec3(node, "scale", t.localScale()));

        if (auto it = node.find("components"); it != node.end()) {
            push("components");
            if (!it->is_array()) fail("an array of components", *it);
            for (size_t i = 0; i < it->size(); ++i) {
                push(std::to_string(i));
                buildComponent((*it)[i], *o);
                pop();
            }
            pop();
        }
        // Runs before "children", so its paths can reach the template's own children but not the
        // ones this node adds below.
        if (auto it = node.find("set"); it != node.end()) {
            push("set");
            applySets(*it, *o);
            pop();
        }
        if (auto it = node.find("children"); it != node.end()) {
            push("children");
            if (!it->is_array()) fail("an array of object nodes", *it);
            for (size_t i = 0; i < it->size(); ++i) {
                push(std::to_string(i));
                buildNode((*it)[i], o);
                pop();
            }
            pop();
        }
    }

    const TypeInfo& typeOf(const Json& typeJson) {
        if (!typeJson.is_string()) fail("a component type name", typeJson);
        const std::string name = typeJson.get<std::string>();
        const TypeInfo* info = rt_.registry().find(name);
        if (!info) failMessage("unknown component type \"" + name + "\"");
        return *info;
    }

    // Fields that are not listed keep the value they already have, from the factory or from the
    // template.
    void setFields(const TypeInfo& info, Component& c, const Json& fields) {
        if (!fields.is_object()) fail("an object of field values", fields);
        for (auto f = fields.begin(); f != fields.end(); ++f) {
            push(f.key());
            const FieldInfo* fi = info.field(f.key());
            if (!fi) failMessage("component " + info.name + " has no field \"" + f.key() + "\"");
            if (!fi->load) failMessage("field \"" + f.key() + "\" of " + info.name + " is read-only");
            fi->load(c, f.value(), *this);
            pop();
        }
    }

    void buildComponent(const Json& cj, SceneObject& o) {
        if (!cj.is_object() || !cj.contains("type")) fail("a component {\"type\": ..., \"fields\": {...}}", cj);
        for (auto it = cj.begin(); it != cj.end(); ++it)
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                failMessage("unknown key \"" + it.key() + "\" in a component");
        push("type");
        const TypeInfo& info = typeOf(cj["type"]);
        pop();
        std::unique_ptr<Component> c = info.factory();
        // The object is not live yet, so this neither registers the component nor calls onCreate.
        Component& ref = o.addComponent(std::move(c));
        if (cj.contains("enabled")) {
            push("enabled");
            if (!cj["enabled"].is_boolean()) fail("true or false", cj["enabled"]);
            ref.setEnabled(cj["enabled"].get<bool>());
            pop();
        }
        if (cj.contains("fields")) {
            push("fields");
            setFields(info, ref, cj["fields"]);
            pop();
        }
        // Queued rather than validated now, since fields may still wait on later callbacks. The
        // pointer stays good because the object holds its components by unique_ptr.
        toValidate_.emplace_back(&ref, path_);
    }

    void applySets(const Json& sets, SceneObject& root) {
        if (!sets.is_object()) fail("an object {\"child/path\": {\"Type\": {fields}}}", sets);
        for (auto s = sets.begin(); s != sets.end(); ++s) {
            push(s.key());
            SceneObject* target = s.key().empty() ? &root : root.transform().find(s.key());
            if (!target) failMessage("no child \"" + s.key() + "\" in this template copy");
            if (!s.value().is_object()) fail("an object {\"Type\": {fields}}", s.value());
            for (auto t = s.value().begin(); t != s.value().end(); ++t) {
                push(t.key());
                // Picks the first component with that type name, so if "components" added another
                // of the same type, the template's own one is changed.
                Component* c = target->getComponent(t.key());
                if (!c) failMessage("object \"" + target->name + "\" has no " + t.key() + " component");
                setFields(typeOf(Json(t.key())), *c, t.value());
                // Copied components are validated in this build only when they are named here.
                toValidate_.emplace_back(c, path_);
                pop();
            }
            pop();
        }
    }

    Runtime& rt_;
    std::string label_;
    std::string path_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<std::pair<std::string, std::function<void()>>> later_;
    std::vector<std::pair<Component*, std::string>> toValidate_;
};

}  // namespace

// SceneLoader and the cache catch only SceneError, so a parse error has to be converted or it
// would escape them.
Json SceneFile::read(const std::filesystem::path& file) {
    try {
        return readJsonFile(file);
    } catch (const JsonReadError& e) {
        throw SceneError(e.what());
    }
}

std::vector<std::unique_ptr<SceneObject>> SceneFile::build(Runtime& runtime, const Json& file,
                                                           const std::string& label) {
    Builder b(runtime, label);
    return b.run(file);
}

}  // namespace engine
