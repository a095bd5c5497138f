// A backend that runs frames with no window and draws nothing.
#pragma once

#include "engine/backend/Backend.h"

namespace Engine {

class HeadlessBackend final : public Backend {
  public:
    bool PollEvents() override;
    void Present() override;
    bool CaptureFrame(Image& out) override;
    bool Renders() const override { return false; }
};

}  // namespace Engine
