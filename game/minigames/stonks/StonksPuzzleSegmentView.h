// StonksPuzzleSegmentView: one strip of the chart. Its image shows the strip's part of the
// picture, upright (vertical scale 1) or upside down (-1); a change of state turns it over by
// running the vertical scale from wherever it is to the new side over `flipDuration` seconds, so
// a second tap during a turn turns it back from half-way. Its button relays taps as OnClicked.
// When the level ends, on either outcome, the button goes: the strip stays but no longer reacts.
// Each turn-over starts with the turn sound.
#pragma once

#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Sprite.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"
#include "game/timing/EngineTasks.h"

class StonksPuzzleSegmentView : public View<> {
  public:
    // Shows the strip; its rect transform is what turns over (its pivot is the axis).
    Engine::Ref<Engine::UI::Image> image;
    Engine::Ref<Engine::UI::Button> button;
    // Seconds of one turn-over, scaled time; greater than 0.
    float flipDuration = 0.5f;
    // Plays as a turn-over starts; none is silent.
    Engine::Ref<Engine::AudioSource> turnSound;

    static void Describe(Engine::Fields<StonksPuzzleSegmentView>& f);

    // Raised when the strip's button is clicked.
    Engine::Event<> OnClicked;

    // Shows `sprite` and the state at once, without animation.
    void Init(std::shared_ptr<Engine::Sprite> sprite, bool flipped);
    // Turns the strip over when the state differs from the one shown (or being turned to).
    void SetSegment(bool flipped);
    // The image's vertical local scale; x and z stay.
    void SetYScale(float y);
    // The state shown or being turned to.
    bool Flipped() const { return flipped; }
    bool IsTurning() const { return flipTask.IsRunning(); }

    void Awake() override;
    void OnDestroy() override;

  private:
    Engine::Routine FlipTask();
    void RemoveButton();

    bool flipped = false;
    BusSubscriptions subscriptions_;
    Orv::Tasks::Task<> flipTask{this, [this] { return FlipTask(); }, Orv::Tasks::Task<>::Restart};
};
