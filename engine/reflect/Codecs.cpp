/*
 * Walks lists of field descriptions to read, write and copy the members of an object whose type is
 * known here only as a void pointer. Reading is driven by the JSON keys, writing and copying by
 * the field list. Component lookup by name and the colour reader serve the codecs in the header.
 * Code that follows a ctx.Fail call relies on Fail not returning.
 */
#include "engine/reflect/Fields.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

const char* JsonKind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        default:
            return "something else";
    }
}

bool FieldInfo::HasKey(std::string_view key) const {
    if (name == key) return true;
    for (auto& alias : aliases)
        if (alias == key) return true;
    return false;
}

void FieldInfo::Expect(std::type_index type) const {
    if (type != valueType)
        throw std::logic_error("field \"" + name + "\" is a " + valueType.name() + ", not a " + type.name());
}

// The first match in list order wins, and the returned pointer points into `fields`, so it is
// valid only as long as that list.
const FieldInfo* FindField(const FieldList& fields, std::string_view key) {
    for (auto& f : fields)
        if (f.HasKey(key)) return &f;
    return nullptr;
}

// `value` must be a JSON object, since the iterator's key() exists only for objects. A field whose
// key is absent is not touched and keeps the value the owner already had, which is how defaults
// survive.
void ReadFieldList(const FieldList& fields, void* owner, const Json& value, ReadContext& ctx) {
    std::vector<std::pair<const FieldInfo*, std::string>> seen;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const FieldInfo* field = FindField(fields, it.key());
        if (!field) {
            // Outside strict mode an unknown key is skipped without a message.
            if (ctx.Strict()) {
                auto scope = ctx.EnterField(it.key());
                ctx.Fail("unknown field");
            }
            continue;
        }
        // A field under its name and an alias at once: which one was meant is anyone's guess.
        for (auto& [other, key] : seen)
            if (other == field) {
                auto scope = ctx.EnterField(it.key());
                ctx.Fail("the same field as \"" + key + "\", given twice");
            }
        // Keeps the key as written, so that a later clash can quote the spelling that came first.
        seen.emplace_back(field, it.key());
        auto scope = ctx.EnterField(it.key());
        field->readValue(owner, it.value(), ctx);
    }
}

void WriteFieldList(const FieldList& fields, const void* owner, Json& out) {
    for (auto& f : fields) {
        Json member;
        f.write(owner, member);
        // The main name is used even if the value was read under an alias.
        out[f.name] = std::move(member);
    }
}

void CopyFieldList(const FieldList& fields, void* dst, const void* src, const Remap& remap) {
    for (auto& f : fields) f.copy(dst, src, remap);
}

Component* FindComponentByTypeName(GameObject& object, const std::string& typeName) {
    const TypeInfo* info = TypeRegistry::Get().Find(typeName);
    for (auto& c : object.components()) {
        if (c->IsDestroyRequested()) continue;
        const Component& component = *c;
        // Compares the exact dynamic type, so a class derived from the named one does not match.
        // The TypeName test below finds components that were never registered.
        if (info && std::type_index(typeid(component)) == info->type) return c.get();
        if (c->TypeName() == typeName) return c.get();
    }
    return nullptr;
}

std::string RegisteredTypeName(const Component& component) {
    const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(component)));
    return info ? info->name : component.TypeName();
}

void Codec<Color>::Read(const Json& v, Color& out, ReadContext& ctx) {
    if (v.is_string()) {
        try {
            out = Color::FromHex(v.get<std::string>());
        } catch (const std::invalid_argument& e) {
            ctx.Fail(e.what());
        }
        return;
    }
    // The size check also keeps the loop below inside the four-element array. With three
    // components the alpha stays 1: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        ctx.Fail(std::string("expected a colour \"#RRGGBB\" or [r, g, b, a], found ") + JsonKind(v));
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) ctx.Fail("expected colour components as numbers");
        c[i] = v[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
}

}  // namespace Engine
