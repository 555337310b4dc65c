#pragma once
// Routines: C++20 coroutines that run over several frames. A component starts one with
// startRoutine(); it runs at once up to its first wait, then the runtime resumes it after the
// next frame's updates, at the end of a frame, or once a number of seconds of scaled time have
// passed. A routine belongs to the component that started it and ends with it.
//
//   Routine BikeAudio::playEngineWorkSound() { co_await seconds(1); ... }
#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, EndOfFrame, Seconds };

struct RoutineWait {
    WaitKind kind = WaitKind::NextFrame;
    double seconds = 0;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait{WaitKind::None, 0};
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    // Runs until the next wait or the end; returns the wait it stopped at.
    RoutineWait resume() {
        handle_.promise().wait = {WaitKind::None, 0};
        handle_.resume();
        return handle_.promise().wait;
    }
    std::exception_ptr error() const { return handle_ ? handle_.promise().error : nullptr; }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct RoutineAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};

inline RoutineAwaiter nextFrame() { return {{WaitKind::NextFrame, 0}}; }
inline RoutineAwaiter endOfFrame() { return {{WaitKind::EndOfFrame, 0}}; }
inline RoutineAwaiter seconds(double s) { return {{WaitKind::Seconds, s}}; }

}  // namespace engine
