/*
 * Polls Escape on each update and loads the menu scene when pressed.
 */
#include "kestrelrig/Scripts/toMainMenu.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

void toMainMenu::onUpdate() {
    if (runtime().system<engine::Input>().getKeyDown("Escape")) runtime().loadScene("tolvar_MainMenu");
}
