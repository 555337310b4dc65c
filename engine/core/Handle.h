#pragma once
// Weak references between scene objects and components. Every object and component owns a
// life token; a Ref reads as empty as soon as its target has been destroyed, so a component
// never follows a dangling pointer ("a destroyed component counts as absent").
#include <memory>

namespace engine {

struct LifeToken {};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target, std::weak_ptr<LifeToken> token) : ptr_(target), token_(std::move(token)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : ptr_(other.rawUnchecked()), token_(other.token()) {}

    // Refs to anything with a lifeToken() (scene objects and components).
    template <class U>
    requires requires(U* u) {
        u->lifeToken();
    } && std::is_convertible_v<U*, T*> Ref(U* target)
        : ptr_(target), token_(target ? target->lifeToken() : std::weak_ptr<LifeToken>{}) {}

    T* get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    void reset() {
        ptr_ = nullptr;
        token_.reset();
    }
    T* rawUnchecked() const { return ptr_; }
    const std::weak_ptr<LifeToken>& token() const { return token_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<LifeToken> token_;
};

}  // namespace engine
