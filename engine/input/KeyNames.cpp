/*
 * Decides whether a string can name a key. A single visible character passes by its UTF-8 shape
 * alone; anything longer must equal an entry of the fixed table, ignoring ASCII case. Nothing here
 * changes state, so calls may come in any order.
 */
#include "engine/input/KeyNames.h"

#include "engine/input/KeyName.h"

#include <algorithm>
#include <string>

namespace engine {

namespace {

// The names longer than one character, sorted.
constexpr std::string_view kNames[] = {
    "AC Back", "AC Bookmarks", "AC Forward", "AC Home", "AC Refresh", "AC Search", "AC Stop", "Again", "AltErase",
    "App1", "App2", "Application", "AudioFastForward", "AudioMute", "AudioNext", "AudioPlay", "AudioPrev",
    "AudioRewind", "AudioStop", "Backspace", "BrightnessDown", "BrightnessUp", "Calculator", "Call", "Cancel",
    "CapsLock", "Clear", "Clear / Again", "Computer", "Copy", "CrSel", "CurrencySubUnit", "CurrencyUnit", "Cut",
    "DecimalSeparator", "Delete", "DisplaySwitch", "Down", "Eject", "End", "EndCall", "Escape", "ExSel", "Execute",
    "F1", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F2", "F20", "F21", "F22", "F23",
    "F24", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "Find", "Help", "Home", "Insert", "KBDIllumDown",
    "KBDIllumToggle", "KBDIllumUp", "Keypad !", "Keypad #", "Keypad %", "Keypad &", "Keypad &&", "Keypad (",
    "Keypad )", "Keypad *", "Keypad +", "Keypad +/-", "Keypad ,", "Keypad -", "Keypad .", "Keypad /", "Keypad 0",
    "Keypad 00", "Keypad 000", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5", "Keypad 6", "Keypad 7",
    "Keypad 8", "Keypad 9", "Keypad :", "Keypad <", "Keypad =", "Keypad = (AS400)", "Keypad >", "Keypad @",
    "Keypad A", "Keypad B", "Keypad Backspace", "Keypad Binary", "Keypad C", "Keypad Clear", "Keypad ClearEntry",
    "Keypad D", "Keypad Decimal", "Keypad E", "Keypad Enter", "Keypad F", "Keypad Hexadecimal", "Keypad MemAdd",
    "Keypad MemClear", "Keypad MemDivide", "Keypad MemMultiply", "Keypad MemRecall", "Keypad MemStore",
    "Keypad MemSubtract", "Keypad Octal", "Keypad Space", "Keypad Tab", "Keypad XOR", "Keypad ^", "Keypad {",
    "Keypad |", "Keypad ||", "Keypad }", "Left", "Left Alt", "Left Ctrl", "Left GUI", "Left Shift", "Mail",
    "MediaSelect", "Menu", "ModeSwitch", "Mute", "Numlock", "Oper", "Out", "PageDown", "PageUp", "Paste", "Pause",
    "Power", "PrintScreen", "Prior", "Return", "Right", "Right Alt", "Right Ctrl", "Right GUI", "Right Shift",
    "ScrollLock", "Select", "Separator", "Sleep", "SoftLeft", "SoftRight", "Space", "Stop", "SysReq", "Tab",
    "ThousandsSeparator", "Undo", "Up", "VolumeDown", "VolumeUp", "WWW",
};

// One UTF-8 encoded character (any byte sequence of one lead byte and its continuation bytes).
bool oneCharacter(std::string_view s) {
    // Must precede s[0], which an empty view does not have.
    if (s.empty()) return false;
    const auto lead = static_cast<unsigned char>(s[0]);
    // The lead byte's top bits give the length: 0xC3 & 0xE0 is 0xC0, so "é" (C3 A9) needs 2 bytes.
    // A stray continuation byte gives 0, which never equals the size of a non-empty string.
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length != s.size()) return false;
    // Leaves out control characters, the space and DEL; the space bar goes by "Space" in the
    // table.
    if (length == 1) return lead > 0x20 && lead < 0x7F;
    // Each byte after the lead must have the form 10xxxxxx. Whether the character is assigned is
    // not looked at.
    return std::all_of(s.begin() + 1, s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
}

} // namespace

bool isKeyName(std::string_view name) {
    if (oneCharacter(name)) return true;
    // Lowered once, outside the scan. Lowering keeps the length, so comparing sizes first is valid
    // and spares building a string for entries that cannot match. "right shift" finds "Right
    // Shift" this way.
    const std::string wanted = lowerKeyName(name);
    // A linear scan, so the result does not depend on the table's order.
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](std::string_view n) { return n.size() == wanted.size() && lowerKeyName(n) == wanted; });
}

} // namespace engine
