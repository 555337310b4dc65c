/*
 * Three handlers, registered by name, each ask the runtime to load one fixed scene; they keep no
 * state and check nothing before the change.
 */
#include "Scripts/ModeSelection.h"

#include "engine/core/Runtime.h"

void ModeSelection::reflect(engine::TypeBuilder<ModeSelection>& t) {
    t.method("levelselection", &ModeSelection::levelselection)
        .method("SceneLoad", &ModeSelection::SceneLoad)
        .method("Back_btn", &ModeSelection::Back_btn);
}

void ModeSelection::levelselection() { runtime().loadScene("LevelSelection"); }
void ModeSelection::SceneLoad() { runtime().loadScene("GamePlay"); }
void ModeSelection::Back_btn() { runtime().loadScene("MainMenu"); }
