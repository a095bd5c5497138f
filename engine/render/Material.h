// Material: a shader name plus named colour, float, integer and texture properties.
//
// Built-in shaders and the properties they read:
//   "Lit"    flat colour lit by the scene's directional light:  _Color0
//   "Unlit"  colour times texture, no lighting:                 _Color0, _MainTex
//   "Bar"    a quad filled from one end up to _Level (0..1):    _Color0 (fill), _Color1 (background),
//            _Level, _Vertical (0 fills along x, 1 along y)
//   "Grid"   cells with lines, _Width x _Height of them:        _Color0 (cells), _Color1 (lines),
//            _Width, _Height, _LineWidth (fraction of a cell)
// Properties a shader does not read are kept (and copied) but have no effect.
//
// Data asset form: { "type": "Material", "shader": "Lit", "colors": {"_Color0": "#C89B6D"},
//                    "floats": {"_Level": 0.5}, "ints": {"_Width": 5},
//                    "textures": {"_MainTex": {"asset": "art/paper.png"}}, "transparent": false }
//
// Materials are shared between the renderers that reference them; Renderer::material() hands out
// a per-renderer copy so that one renderer can change without recolouring the others.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Texture2D.h"

namespace Engine {

// Named values kept in authored order; authored as a JSON object {name: value}.
template <class T>
struct NamedValues {
    std::vector<std::pair<std::string, T>> items;

    const T* Find(const std::string& name) const {
        for (auto& [n, v] : items)
            if (n == name) return &v;
        return nullptr;
    }
    void Set(const std::string& name, T value) {
        for (auto& [n, v] : items)
            if (n == name) {
                v = std::move(value);
                return;
            }
        items.emplace_back(name, std::move(value));
    }
};

template <class T>
struct Codec<NamedValues<T>> {
    static void Read(const Json& v, NamedValues<T>& out, ReadContext& ctx) {
        if (!v.is_object())
            ctx.Fail(std::string("expected an object {\"_Name\": value}, found ") + JsonKind(v));
        out.items.clear();
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto scope = ctx.EnterField(it.key());
            T value{};
            Codec<T>::Read(it.value(), value, ctx);
            out.items.emplace_back(it.key(), std::move(value));
        }
    }
    static void Write(const NamedValues<T>& value, Json& out) {
        out = Json::object();
        for (auto& [n, v] : value.items) Codec<T>::Write(v, out[n]);
    }
    static void Copy(NamedValues<T>& dst, const NamedValues<T>& src, const Remap&) { dst = src; }
};

class Material : public Asset {
  public:
    Material() = default;
    explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}

    std::string shader = "Lit";
    NamedValues<Color> colors;
    NamedValues<float> floats;
    NamedValues<int> ints;
    NamedValues<std::shared_ptr<Texture2D>> textures;
    // Blended, drawn after the opaque objects from back to front, without writing depth.
    bool transparent = false;

    static void Describe(Fields<Material>& f);
    // Checks the shader name; throws ContentError naming the asset.
    void OnLoaded() override;
    static const std::vector<std::string>& ShaderNames();

    // Missing properties read as white, 0, 0 and no texture.
    void SetColor(const std::string& name, const Color& value);
    Color GetColor(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInt(const std::string& name, int value);
    int GetInt(const std::string& name) const;
    void SetTexture(const std::string& name, std::shared_ptr<Texture2D> texture);
    std::shared_ptr<Texture2D> GetTexture(const std::string& name) const;
    bool HasProperty(const std::string& name) const;

    // "_Color0", the colour every built-in shader reads.
    Color color() const { return GetColor("_Color0"); }
    void SetColor(const Color& value) { SetColor("_Color0", value); }

    // An independent copy, named "<original> (Instance)".
    std::shared_ptr<Material> Clone() const;
};

}  // namespace Engine
