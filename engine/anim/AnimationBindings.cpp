#include "engine/anim/AnimationBindings.h"

#include <algorithm>
#include <memory>

namespace Engine {

namespace {

// Bindings live behind stable pointers: bound clips keep `const Binding*` across frames, and a
// re-registration replaces the contents in place.
std::vector<std::unique_ptr<AnimationBindings::Binding>>& Registry() {
    static std::vector<std::unique_ptr<AnimationBindings::Binding>> bindings;
    return bindings;
}

int ChannelIndex(const AnimationBindings::Binding& b, std::string_view channel) {
    for (std::size_t i = 0; i < b.channels.size(); ++i)
        if (b.channels[i] == channel) return static_cast<int>(i);
    return -1;
}

std::optional<AnimationBindings::Match> MatchOne(const AnimationBindings::Binding& b,
                                                 std::string_view property) {
    if (!b.named) {
        if (b.channels.empty()) {
            if (property == b.property) return AnimationBindings::Match{&b, {}, 0};
            return std::nullopt;
        }
        if (property.size() <= b.property.size() + 1 || !property.starts_with(b.property) ||
            property[b.property.size()] != '.')
            return std::nullopt;
        int channel = ChannelIndex(b, property.substr(b.property.size() + 1));
        if (channel < 0) return std::nullopt;
        return AnimationBindings::Match{&b, {}, channel};
    }
    if (property.size() <= b.property.size() + 1 || !property.starts_with(b.property) ||
        property[b.property.size()] != '.')
        return std::nullopt;
    std::string_view rest = property.substr(b.property.size() + 1);
    if (b.channels.empty()) {
        if (rest.empty() || rest.find('.') != std::string_view::npos) return std::nullopt;
        return AnimationBindings::Match{&b, std::string(rest), 0};
    }
    auto dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || rest.find('.', dot + 1) != std::string_view::npos)
        return std::nullopt;
    int channel = ChannelIndex(b, rest.substr(dot + 1));
    if (channel < 0) return std::nullopt;
    return AnimationBindings::Match{&b, std::string(rest.substr(0, dot)), channel};
}

}  // namespace

void AnimationBindings::Register(Binding binding) {
    for (auto& existing : Registry()) {
        if (existing->component == binding.component && existing->property == binding.property &&
            existing->named == binding.named && existing->channels.empty() == binding.channels.empty()) {
            *existing = std::move(binding);
            return;
        }
    }
    Registry().push_back(std::make_unique<Binding>(std::move(binding)));
}

std::optional<AnimationBindings::Match> AnimationBindings::Find(std::string_view component,
                                                                std::string_view property) {
    // Plain properties before named families, so a family cannot shadow a fixed name.
    for (bool named : {false, true})
        for (auto& b : Registry())
            if (b->named == named && b->component == component)
                if (auto m = MatchOne(*b, property)) return m;
    return std::nullopt;
}

bool AnimationBindings::HasComponent(std::string_view component) {
    return std::any_of(Registry().begin(), Registry().end(),
                       [&](auto& b) { return b->component == component; });
}

std::vector<std::string> AnimationBindings::PropertyNames(std::string_view component) {
    std::vector<std::string> names;
    for (auto& b : Registry()) {
        if (b->component != component) continue;
        std::string base = b->named ? b->property + ".<name>" : b->property;
        if (b->channels.empty()) names.push_back(base);
        for (auto& c : b->channels) names.push_back(base + "." + c);
    }
    return names;
}

std::vector<std::string> AnimationBindings::ComponentNames() {
    std::vector<std::string> names;
    for (auto& b : Registry())
        if (std::find(names.begin(), names.end(), b->component) == names.end()) names.push_back(b->component);
    return names;
}

}  // namespace Engine
