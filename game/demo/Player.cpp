#include "game/demo/Player.h"

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/gui/GUI.h"
#include "engine/input/Cursor.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "game/demo/UseArea.h"

using namespace Engine;

void Player::Describe(Fields<Player>& f) {
    f("MoveSpeed", &Player::MoveSpeed);
    f("JumpSpeed", &Player::JumpSpeed);
    f("FallSpeed", &Player::FallSpeed);
    f("Sensitivity", &Player::Sensitivity);
    f("Smooth", &Player::Smooth);
    f("Crosshair", &Player::Crosshair);
    f("UseAreas", &Player::UseAreas);
}

float Player::Avg(std::array<float, kSamples>& AvgValues, float New) const {
    if (!Smooth) return New;
    float sum = New;
    for (int i = kSamples - 1; i > 0; --i) {
        AvgValues[i] = AvgValues[i - 1];
        sum += AvgValues[i];
    }
    AvgValues[0] = New;
    return sum * 0.03125f;
}

Rect Player::CrosshairRect() const {
    return Rect{float(Screen::width() / 2 - CrosshairSize), float(Screen::height() / 2 - CrosshairSize),
                float(2 * CrosshairSize), float(2 * CrosshairSize)};
}

void Player::Start() {
    CrosshairSize = Screen::height() / 30;
    Cursor::SetLockState(CursorLockMode::Locked);
}

void Player::Update() {
    auto* controller = gameObject()->GetComponent<CharacterController>();
    const float dt = Time::deltaTime();
    // 1-3: walk on the ground (the engine's forward is -Z), keep the velocity in the air, fall.
    if (controller && controller->isGrounded()) {
        MoveDirection = transform()->TransformDirection(
                            Vector3(Input::GetAxis("Horizontal"), 0, -Input::GetAxis("Vertical"))) *
                        MoveSpeed;
        if (Input::GetButton("Jump")) MoveDirection.y = JumpSpeed;
    }
    MoveDirection.y -= FallSpeed * dt;
    if (controller) controller->Move(MoveDirection * dt);

    // 4-5: look. Yaw grows to the right and pitch downwards, as a player thinks of them; the
    // engine's frame turns the other way round about both axes, hence the signs.
    Yaw += Sensitivity * Avg(YawAvg, Input::GetAxis("Mouse X"));
    Pitch -= Sensitivity * Avg(PitchAvg, Input::GetAxis("Mouse Y"));
    if (Camera* camera = Camera::main())
        camera->transform()->SetRotation(EulerDegrees(Vector3(-Pitch, -Yaw, 0)));
    transform()->SetRotation(EulerDegrees(Vector3(0, -Yaw, 0)));

    // 6: the use key acts once per press, on every zone in order.
    const bool use = Input::GetKey("e");
    if (use && !PrevUse)
        for (const auto& area : UseAreas)
            if (UseArea* a = area.get()) a->Use();
    PrevUse = use;

    // 7: slow motion while Q is held.
    const bool slow = Input::GetKey("q");
    if (slow && !PrevSlowMotion) {
        Time::SetTimeScale(0.25f);
        Time::SetFixedDeltaTime(Time::fixedDeltaTime() * 0.25f);
    } else if (!slow && PrevSlowMotion) {
        Time::SetTimeScale(1);
        Time::SetFixedDeltaTime(Time::fixedDeltaTime() * 4);
    }
    PrevSlowMotion = slow;
}

void Player::OnGUI() {
    if (Crosshair) GUI::DrawTexture(CrosshairRect(), *Crosshair);
}
