/*
 * Plays one-shot clips in answer to button clicks and level results. Awake first applies the saved
 * mute choice, then connects three listeners that all end in PlayClip, where an unset clip is
 * simply silent.
 */
#include "game/shell/SoundBoard.h"

#include "engine/audio/AudioOutput.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "game/progression/LevelMessages.h"
#include "game/shell/SoundSettings.h"

void SoundBoard::Describe(Engine::Fields<SoundBoard>& f) {
    f("buttonSound", &SoundBoard::buttonSound)("wonSound", &SoundBoard::wonSound)("lostSound",
                                                                                  &SoundBoard::lostSound);
    f("volume", &SoundBoard::volume);
}

void SoundBoard::Awake() {
    Engine::AudioOutput::Current().SetMuted(SoundSettings::Load().muted);
    clickToken_ = Engine::UI::Button::AnyClick().Add(this, [this] { PlayClip(buttonSound); });
    Subscribe<LevelComplete>([this](LevelComplete&) { PlayClip(wonSound); });
    Subscribe<LevelFailed>([this](LevelFailed&) { PlayClip(lostSound); });
}

void SoundBoard::OnDestroy() {
    // The click event is shared by all buttons and its listener captures this, so it must not
    // outlive the component. The base call stays necessary because this override replaces it.
    Engine::UI::Button::AnyClick().Remove(clickToken_);
    BusSubscriber::OnDestroy();
}

void SoundBoard::PlayClip(const std::shared_ptr<Engine::AudioClip>& clip) const {
    if (clip) Engine::AudioOutput::Current().PlayOneShot(*clip, volume);
}
