// AnimationClip: keyframed curves that animate properties of an object and its descendants over a
// stretch of time. Played by an Animator's states and by the Animation component.
//
// Data asset (content/<path>.json):
//   { "type": "AnimationClip",
//     "name": "Fire",          optional; defaults to the last part of the asset path
//     "length": 1.0,           seconds; optional, defaults to the time of the latest key
//     "loop": false,           loop, or hold the last pose once the length has passed
//     "curves": [
//       { "path": "Arm/Hand",  object path below the animated object; "" or absent: the object itself
//         "component": "Transform", "property": "localPosition.y",
//         "keys": [[0, 0], [0.5, 1]],  any AnimationCurve form (see AnimationCurve.h)
//         "tangents": "linear" },      optional mode for tangents the keys leave out
//       ... ] }
// Animatable components and properties are those of AnimationBindings: the blendable described
// fields of registered component types under their keys (e.g. "Transform" localPosition.x/y/z,
// localEulerAngles.x/y/z, localScale.x/y/z; "Image" color.a), "enabled", and "GameObject" active.
// An unknown component or property, or two curves for the same property, is a content error.
//
// Wherever a clip is expected (a state's "clip", an Animation's "clips"), it may be a reference
// {"asset": "anim/gun_fire"} or the clip itself written inline, without "type".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/reflect/Asset.h"
#include "engine/reflect/Fields.h"

namespace Engine {

struct ClipCurve {
    std::string path;       // relative object path; empty: the animated object itself
    std::string component;  // "Transform", "Image", "GameObject", ...
    std::string property;   // "localPosition.y", "color.a", "active", ...
    AnimationCurve curve;
};

class AnimationClip;

template <>
struct Codec<ClipCurve> {
    static void Read(const Json& v, ClipCurve& out, ReadContext& ctx);
    static void Write(const ClipCurve& c, Json& out);
    static void Copy(ClipCurve& dst, const ClipCurve& src, const Remap&) { dst = src; }
};

// A clip reference, or an inline clip.
template <>
struct Codec<std::shared_ptr<AnimationClip>> {
    static void Read(const Json& v, std::shared_ptr<AnimationClip>& out, ReadContext& ctx);
    static void Write(const std::shared_ptr<AnimationClip>& clip, Json& out);
    static void Copy(std::shared_ptr<AnimationClip>& dst, const std::shared_ptr<AnimationClip>& src,
                     const Remap&) {
        dst = src;
    }
};

class AnimationClip : public Asset {
  public:
    std::string name;
    float length = 0;
    bool loop = false;
    std::vector<ClipCurve> curves;

    static void Describe(Fields<AnimationClip>& f) {
        f("name", &AnimationClip::name);
        f("length", &AnimationClip::length);
        f("loop", &AnimationClip::loop);
        f("curves", &AnimationClip::curves);
    }

    // Completes the name and length (see the format above) and checks the curves; throws a
    // ContentError naming the file and the field.
    void OnLoaded() override;

    // For clips made in code: fills in the name and the length as loading does.
    void Finish();
    struct Problem {
        std::string field;  // e.g. "curves[2]"
        std::string problem;
    };
    std::optional<Problem> Validate() const;

    // Clip time in seconds for a normalised time (1 = one length): wrapped when looping, else
    // clamped to [0, length].
    float TimeAt(float normalizedTime) const;
};

}  // namespace Engine
