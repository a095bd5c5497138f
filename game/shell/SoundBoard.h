// SoundBoard: the sounds every scene shares, in the core scene: the click of any button, the
// jingle of a won level and the dull cue of a lost one. At creation it applies the player's
// remembered sound choice (SoundSettings) to the sound output, so a muted game starts muted.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Event.h"
#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"

class SoundBoard : public BusSubscriber {
  public:
    std::shared_ptr<Engine::AudioClip> buttonSound;
    std::shared_ptr<Engine::AudioClip> wonSound;
    std::shared_ptr<Engine::AudioClip> lostSound;
    float volume = 1;  // 0 to 1

    static void Describe(Engine::Fields<SoundBoard>& f);

    void Awake() override;
    void OnDestroy() override;

  private:
    void PlayClip(const std::shared_ptr<Engine::AudioClip>& clip) const;
    Engine::EventToken clickToken_{};
};
