/*
 * Keeps a material's shader name and its values by property name, in one list per value type.
 * Loading checks the shader name against a fixed list, while the setters and getters take any
 * property name. Cloning gives a renderer values of its own, to change without touching the shared
 * material.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {
using Content::AssetFile;

void Material::Describe(Fields<Material>& f) {
    f("shader", &Material::shader);
    f("colors", &Material::colors);
    f("floats", &Material::floats);
    f("ints", &Material::ints);
    f("textures", &Material::textures);
    f("transparent", &Material::transparent);
}

const std::vector<std::string>& Material::ShaderNames() {
    static const std::vector<std::string> names = {"Lit", "Unlit", "Bar", "Grid"};
    return names;
}

void Material::OnLoaded() {
    auto& names = ShaderNames();
    if (std::find(names.begin(), names.end(), shader) == names.end()) {
        std::string list;
        for (auto& n : names) list += (list.empty() ? "" : ", ") + n;
        // For shader "Foo" the message ends in "expected one of Lit, Unlit, Bar, Grid".
        throw ContentError(AssetFile(assetPath), "", "shader",
                           "unknown shader \"" + shader + "\", expected one of " + list);
    }
}

void Material::SetColor(const std::string& name, const Color& value) {
    colors.Set(name, value);
}
Color Material::GetColor(const std::string& name) const {
    // Reading a missing name does not add it.
    const Color* c = colors.Find(name);
    return c ? *c : Color{};
}
void Material::SetFloat(const std::string& name, float value) {
    floats.Set(name, value);
}
float Material::GetFloat(const std::string& name) const {
    const float* v = floats.Find(name);
    return v ? *v : 0.0f;
}
void Material::SetInt(const std::string& name, int value) {
    ints.Set(name, value);
}
int Material::GetInt(const std::string& name) const {
    const int* v = ints.Find(name);
    return v ? *v : 0;
}
void Material::SetTexture(const std::string& name, std::shared_ptr<Texture2D> texture) {
    textures.Set(name, std::move(texture));
}
std::shared_ptr<Texture2D> Material::GetTexture(const std::string& name) const {
    auto* t = textures.Find(name);
    return t ? *t : nullptr;
}
bool Material::HasProperty(const std::string& name) const {
    // The four lists are separate, so one name can be in several; a hit in any of them counts.
    return colors.Find(name) || floats.Find(name) || ints.Find(name) || textures.Find(name);
}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(shader);
    m->colors = colors;
    m->floats = floats;
    m->ints = ints;
    // Copies the pointers, so both materials refer to the same Texture2D objects; the lists above
    // hold plain values and become independent.
    m->textures = textures;
    m->transparent = transparent;
    // Cloning a clone adds the suffix again; without a path the name becomes "Material
    // (Instance)".
    m->assetPath = (assetPath.empty() ? std::string("Material") : assetPath) + " (Instance)";
    return m;
}

}  // namespace Engine
