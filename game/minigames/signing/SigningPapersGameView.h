// SigningPapersGameView: the signing level. A short stack of papers, each printed with a proposal
// text; the player signs each by drawing on it, and a pen follows the finger. When a drag on the
// paper ends, that paper counts as signed: the dots advance, the paper animates out and a fresh,
// blank one with the next text animates in. After the last paper the win animation plays and the
// level is won. It cannot be lost, and how much was drawn does not matter.
//
// The texts are drawn at LevelLoaded: Engine::GlobalRandom is reseeded with the level's
// variation, one key is drawn per entry of `proposals` in array order, the entries are stably
// sorted by key and the first `numProposals` taken, so a stage always shows the same papers in the
// same order.
//
// Drawing is never blocked, also during a switch (strokes land on the outgoing paper and are
// wiped with it, or on the incoming one); ended drags are ignored while a paper is being switched,
// before the level has loaded and after the win, so the level is reported won exactly once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/PointerEvents.h"
#include "engine/reflect/Fields.h"
#include "engine/routines/Routine.h"
#include "game/core/BusSubscriber.h"
#include "game/minigames/paper/PaperView.h"
#include "game/progression/screens/ProgressView.h"
#include "game/timing/EngineTasks.h"

class LevelLoaded;

class SigningPapersGameView : public BusSubscriber {
  public:
    static constexpr int paperInHash = Engine::Animator::StringToHash("in");
    static constexpr int paperOutHash = Engine::Animator::StringToHash("out");
    static constexpr int winHash = Engine::Animator::StringToHash("win");

    // Animates the paper stack and the win; optional (without it papers switch in place).
    Engine::Ref<Engine::Animator> animator;
    // The pen that follows the finger; optional.
    Engine::Ref<Engine::GameObject> penObject;
    // The paper being signed; required.
    Engine::Ref<PaperView> paperView;
    // One dot per paper; required.
    Engine::Ref<ProgressView> progressView;
    // Seconds between the end of a signature and the paper leaving.
    float delayAfterRelease = 1;
    // Seconds waited after the "out" trigger.
    float animationInDuration = 1;
    // Seconds waited after the "in" trigger.
    float animationOutDuration = 1;
    // Papers in the level; at least 1.
    std::int32_t numProposals = 3;
    // The pool of proposal texts; at least one.
    std::vector<std::string> proposals;

    static void Describe(Engine::Fields<SigningPapersGameView>& f);

    // Papers signed so far; the index of the paper on screen.
    std::int32_t TextIndex() const { return textIndex; }
    // The chosen texts, in the order of the papers; empty before LevelLoaded.
    const std::vector<std::string>& Texts() const { return texts; }
    bool IsSwitching() const { return switchTask.IsRunning(); }
    bool IsWon() const { return won_; }
    Engine::Vector3 PenDefaultPosition() const { return penDefaultPosition; }

    void InitPaperView();
    void InitTexts(const LevelLoaded& message);
    void Draw(Engine::PointerEventData& eventData);
    void UpdatePenPosition(Engine::Vector2 screenPosition);
    void CheckForFinished(Engine::PointerEventData& eventData);
    void FinishPaper();

    // Settings that cannot work are a content error naming the field, raised as the level loads.
    void Awake() override;

  private:
    Engine::Routine SwitchPaper();
    void PlaceObject(Engine::GameObject& object, Engine::Vector3 worldPosition);
    void Trigger(int id);

    Engine::Vector3 penDefaultPosition{0};
    std::int32_t textIndex = 0;
    std::vector<std::string> texts;
    bool won_ = false;
    Orv::Tasks::Task<> switchTask{this, [this] { return SwitchPaper(); }, Orv::Tasks::Task<>::Ignore};
};
