#include "engine/ui/UiSystem.h"

namespace engine {

UiSystem::UiSystem(Runtime& runtime) : runtime_(runtime) {}
UiSystem::~UiSystem() = default;
void UiSystem::routePointers() { (void)runtime_; }

} // namespace engine
