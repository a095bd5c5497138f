/*
 * Turns JSON into animation clips and back, completing and checking the clips on the way. A loaded
 * asset goes through OnLoaded and an inline clip through the shared_ptr codec; both call Finish
 * first, to fill in name and length, and then Validate, whose Problem becomes an error that names
 * the field. Each curve passes through the ClipCurve codec, which looks component and property up
 * in AnimationBindings and leaves the keys to AnimationCurve's codec. TimeAt then maps normalised
 * time to seconds using the finished length.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationBindings.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

namespace {

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string ReadString(const Json& v, ReadContext& ctx) {
    // Relies on Fail not returning, since the read below needs a string.
    if (!v.is_string()) ctx.Fail(std::string("expected a string, found ") + JsonKind(v));
    return v.get<std::string>();
}

}  // namespace

void AnimationClip::Finish() {
    if (name.empty() && !assetPath.empty()) {
        // For "anim/gun_fire" the name becomes "gun_fire"; a path without a slash is used whole.
        auto slash = assetPath.rfind('/');
        name = slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
    }
    // A negative length counts as missing too. Curves ending at 0.5 s and 1.2 s give 1.2; without
    // curves, or with no key after time 0, the length stays 0 and the clip is a single pose.
    if (length <= 0) {
        length = 0;
        for (auto& c : curves) length = std::max(length, c.curve.LastKeyTime());
    }
}

std::optional<AnimationClip::Problem> AnimationClip::Validate() const {
    // Finish replaces negative lengths but lets NaN and infinity through, so this test catches
    // those, as well as negative lengths in clips that skipped Finish.
    if (length < 0 || !std::isfinite(length))
        return Problem{"length", "expected a length of 0 or more seconds"};
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const ClipCurve& c = curves[i];
        std::string at = "curves[" + std::to_string(i) + "]";
        if (!AnimationBindings::Find(c.component, c.property))
            return Problem{at + ".property",
                           "\"" + c.component + "\" has no animatable property \"" + c.property + "\""};
        // Comparing with earlier curves only reports each clash at the later curve and names the
        // first one. The same property on a different path is no clash.
        for (std::size_t j = 0; j < i; ++j) {
            const ClipCurve& d = curves[j];
            if (d.path == c.path && d.component == c.component && d.property == c.property)
                return Problem{at, "a second curve for \"" + c.path + "\" " + c.component + "." + c.property +
                                       " (the first is curves[" + std::to_string(j) + "])"};
        }
    }
    return std::nullopt;
}

void AnimationClip::OnLoaded() {
    Finish();
    if (auto p = Validate()) {
        // The error names the resolved file where there is one and falls back to the asset path.
        std::string file = Content::Resolve(assetPath + ".json");
        throw ContentError(file.empty() ? assetPath : file, "", "AnimationClip." + p->field, p->problem);
    }
}

float AnimationClip::TimeAt(float normalizedTime) const {
    // Besides poses of zero length, this keeps NaN and infinity away from floor and clamp, which
    // would pass NaN on.
    if (length <= 0 || !std::isfinite(normalizedTime)) return 0;
    if (loop) {
        // Subtracting the floor also wraps negative times: with a length of 2, 2.25 gives 0.5 s
        // and -0.25 gives 1.5 s. Exactly 1 wraps to 0 here, while a clip that does not loop stays
        // at its end.
        float f = normalizedTime - std::floor(normalizedTime);
        return f * length;
    }
    return std::clamp(normalizedTime, 0.0f, 1.0f) * length;
}

// ------------------------------------------------------------------------------------------ codecs

void Codec<ClipCurve>::Read(const Json& v, ClipCurve& out, ReadContext& ctx) {
    if (!v.is_object())
        ctx.Fail(std::string("expected a curve {\"path\", \"component\", \"property\", \"keys\"}, found ") +
                 JsonKind(v));
    // Starting from a fresh curve clears whatever the target held and leaves an absent "path"
    // empty, which means the animated object itself.
    out = ClipCurve{};
    auto mode = AnimationCurve::TangentMode::Smooth;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        auto field = ctx.EnterField(key);
        if (key == "path") {
            out.path = ReadString(it.value(), ctx);
        } else if (key == "component") {
            out.component = ReadString(it.value(), ctx);
        } else if (key == "property") {
            out.property = ReadString(it.value(), ctx);
        } else if (key == "tangents") {
            std::string m = ReadString(it.value(), ctx);
            if (m == "smooth")
                mode = AnimationCurve::TangentMode::Smooth;
            else if (m == "linear")
                mode = AnimationCurve::TangentMode::Linear;
            else if (m == "flat")
                mode = AnimationCurve::TangentMode::Flat;
            else
                ctx.Fail("expected \"smooth\", \"linear\" or \"flat\", found \"" + m + "\"");
        } else if (key != "keys") {
            // "keys" is accepted here but read after the loop, because its missing tangents depend
            // on "tangents", which may come later in the object.
            ctx.Fail("unknown curve field (expected path, component, property, keys, tangents)");
        }
    }
    for (const char* required : {"component", "property", "keys"})
        if (!v.contains(required)) ctx.Fail(std::string("a clip curve needs \"") + required + "\"");
    {
        // The lookups wait until the loop is over, since a property can be judged only once its
        // component is known and the fields come in any order.
        auto field = ctx.EnterField("component");
        if (!AnimationBindings::HasComponent(out.component))
            ctx.Fail("\"" + out.component + "\" has no animatable properties (known: " +
                     JoinNames(AnimationBindings::ComponentNames()) + ")");
    }
    {
        auto field = ctx.EnterField("property");
        if (!AnimationBindings::Find(out.component, out.property))
            ctx.Fail("\"" + out.component + "\" has no animatable property \"" + out.property +
                     "\" (known: " + JoinNames(AnimationBindings::PropertyNames(out.component)) + ")");
    }
    auto field = ctx.EnterField("keys");
    const Json& keys = v.at("keys");
    // An object is a complete curve with its own "tangents"; the mode gathered above serves the
    // plain key list.
    if (keys.is_object())
        Codec<AnimationCurve>::Read(keys, out.curve, ctx);
    else
        Codec<AnimationCurve>::ReadKeys(keys, mode, out.curve, ctx);
}

void Codec<ClipCurve>::Write(const ClipCurve& c, Json& out) {
    // The curve codec wraps its list in {"keys": ...}, so the list is lifted out to sit beside the
    // path. Its tangents are all explicit, so no "tangents" mode has to be written.
    Json curve;
    Codec<AnimationCurve>::Write(c.curve, curve);
    out =
        Json{{"path", c.path}, {"component", c.component}, {"property", c.property}, {"keys", curve["keys"]}};
}

void Codec<std::shared_ptr<AnimationClip>>::Read(const Json& v, std::shared_ptr<AnimationClip>& out,
                                                 ReadContext& ctx) {
    // Null is a valid value and means no clip. Since the pointer is cleared first and set at the
    // very end, a failed read does not leave the old clip in place.
    out.reset();
    if (v.is_null()) return;
    if (!v.is_object())
        ctx.Fail(std::string("expected a clip {\"asset\": path} or an inline clip, found ") + JsonKind(v));
    if (v.contains("asset")) {
        if (v.size() != 1) ctx.Fail("expected an asset reference {\"asset\": path}");
        out = ReadAssetReference<AnimationClip>(v, ctx);
        return;
    }
    auto clip = std::make_shared<AnimationClip>();
    static const FieldList fields = FieldsOf<AnimationClip>();
    ReadFieldList(fields, clip.get(), v, ctx);
    // Same order as in OnLoaded: Validate has to see the completed length. The problem's field is
    // entered so that the error points inside the inline clip.
    clip->Finish();
    if (auto p = clip->Validate()) {
        auto field = ctx.EnterField(p->field);
        ctx.Fail(p->problem);
    }
    out = std::move(clip);
}

void Codec<std::shared_ptr<AnimationClip>>::Write(const std::shared_ptr<AnimationClip>& clip, Json& out) {
    // Mirrors the three forms Read accepts. A clip with an asset path is written as a reference
    // alone, so changes made to it in memory are not part of the output.
    if (!clip) {
        out = nullptr;
    } else if (!clip->assetPath.empty()) {
        out = Json{{"asset", clip->assetPath}};
    } else {
        static const FieldList fields = FieldsOf<AnimationClip>();
        out = Json::object();
        WriteFieldList(fields, clip.get(), out);
    }
}

}  // namespace Engine
