// The mouse cursor's lock. A locked cursor is hidden and held in the window, and the mouse only
// reports motion (the "Mouse X" / "Mouse Y" axes): the backend reads lockState() every frame and
// switches the platform's relative mouse mode to match. Escape releases the lock.
#pragma once

namespace Engine {

enum class CursorLockMode { None, Locked, Confined };

namespace Cursor {

// The lock of the current runtime; None when no runtime is running.
CursorLockMode lockState();
void SetLockState(CursorLockMode mode);

}  // namespace Cursor
}  // namespace Engine
