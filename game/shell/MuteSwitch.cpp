/*
 * Flips the game's mute state, which lives in the audio output and not in this component. Toggle
 * writes the new state there, ShowChoice reads it back to pick the icon, and the settings file
 * comes last. Start draws the icon once for the state already in force.
 */
#include "game/shell/MuteSwitch.h"

#include <exception>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/shell/SoundSettings.h"

void MuteSwitch::Describe(Engine::Fields<MuteSwitch>& f) {
    f("button", &MuteSwitch::button)("icon", &MuteSwitch::icon)("soundOn", &MuteSwitch::soundOn)(
        "soundOff", &MuteSwitch::soundOff);
}

void MuteSwitch::Start() {
    if (button) button->onClick.AddListener(this, [this] { Toggle(); });
    ShowChoice();
}

bool MuteSwitch::Muted() const {
    return Engine::AudioOutput::Current().muted();
}

void MuteSwitch::Toggle() {
    SoundSettings settings;
    settings.muted = !Muted();
    Engine::AudioOutput::Current().SetMuted(settings.muted);
    ShowChoice();
    try {
        // By now sound and icon have changed, so a failed write costs no more than the remembered
        // choice.
        settings.Save();
    } catch (const std::exception& e) {
        // The choice holds for this session; only remembering it failed.
        Engine::Log::Info("Settings: " + SoundSettings::Path() + " could not be written (" + e.what() + ")");
    }
}

void MuteSwitch::ShowChoice() {
    if (icon) icon->sprite = Muted() ? soundOff : soundOn;
}
