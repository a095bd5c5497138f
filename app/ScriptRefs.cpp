// Script references: from "Type.field[2]" or "Path/To/Object" to an object of the loaded scenes,
// and from an object to the point on screen a tap on it should hit.
#include <charconv>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "app/ScriptPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/ScreenRects.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace {

using Engine::Json;

// One piece of a field reference between dots: "grid[2][0]" has the name grid and the indices 2
// and 0, applied from left to right.
struct Part {
    std::string name;
    std::vector<std::size_t> indices;
};

// "Type.field[2].inner" -> Type, then field[2], inner. False when it has no field part.
bool SplitFieldReference(const std::string& text, std::string& type, std::vector<Part>& parts) {
    // A slash marks an object path, so dots and brackets in object names are not taken for fields
    // there.
    if (text.find('/') != std::string::npos) return false;
    std::size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0) return false;
    type = text.substr(0, dot);
    std::size_t i = dot + 1;
    // The bound is inclusive so that a trailing dot is noticed: for "Type." i equals the size, one
    // more pass runs, and its empty name makes the reference invalid. After a normal last piece i
    // is one past the size and the loop ends.
    while (i <= text.size()) {
        std::size_t end = text.find('.', i);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(i, end - i);
        Part part;
        std::size_t bracket = piece.find('[');
        // Without a bracket the position is npos, and substr then takes the whole piece.
        part.name = piece.substr(0, bracket);
        while (bracket != std::string::npos) {
            std::size_t close = piece.find(']', bracket);
            if (close == std::string::npos) return false;
            std::size_t index = 0;
            const char* first = piece.data() + bracket + 1;
            const char* last = piece.data() + close;
            // This end belongs to the inner loop only. The outer one still marks where the piece
            // stops and is used to move i to the next piece.
            auto [end, error] = std::from_chars(first, last, index);
            if (error != std::errc() || end != last) return false;
            part.indices.push_back(index);
            bracket = piece.find('[', close);
        }
        if (part.name.empty()) return false;
        parts.push_back(std::move(part));
        i = end + 1;
    }
    return !parts.empty();
}

// Matches the exact type, so a component of a derived class is not found under its base's name.
// Active components are searched first, and inactive ones are considered only when there is no
// active match.
Engine::Component* FirstOfType(const Engine::TypeInfo& info) {
    Engine::Component* found = nullptr;
    for (bool includeInactive : {false, true}) {
        Engine::Runtime::Current().ForEachComponent(includeInactive, [&](Engine::Component* c) {
            if (std::type_index(typeid(*c)) == info.type) found = c;
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

bool IsObjectReference(const Json& j) {
    return j.is_object() && j.contains("ref") && j["ref"].is_string();
}

// The references a field holds, in the order its JSON form lists them.
void CollectReferences(const Json& j, std::vector<const Json*>& out) {
    // A reference is a leaf: its inner values are not searched. Null entries add nothing to the
    // list. ResolveField pairs this list with the copied pointers by position, so the order must
    // not change.
    if (IsObjectReference(j)) {
        out.push_back(&j);
    } else if (j.is_array() || j.is_object()) {
        for (const Json& item : j) CollectReferences(item, out);
    }
}

// A reference may point to a game object or to one of its components; either way the game object
// is what gets tapped. Null and other kinds of object give null.
Engine::GameObject* ObjectOf(Engine::Object* o) {
    if (auto* go = dynamic_cast<Engine::GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Engine::Component*>(o)) return c->gameObject();
    return nullptr;
}

// The first match in scene order wins, and hidden scenes are passed over.
Engine::GameObject* FindPath(const std::string& path) {
    for (auto& scene : Engine::Runtime::Current().Scenes())
        if (!scene->hidden)
            if (Engine::GameObject* o = scene->Find(path)) return o;
    return nullptr;
}

// Works in three stages: find a component of the type and the named field, walk the field's JSON
// form along the names and indices, then turn the JSON entry reached into the live object. Each
// early exit says in problem which stage failed.
Engine::GameObject* ResolveField(const std::string& text, const Engine::TypeInfo& info,
                                 const std::vector<Part>& parts, std::string& problem) {
    // The factory is also needed further down, to make the component that the field is copied
    // into.
    if (!info.createComponent) {
        problem = info.name + " is not a component type";
        return nullptr;
    }
    Engine::Component* owner = FirstOfType(info);
    if (!owner) {
        problem = "no " + info.name + " in the loaded scenes";
        return nullptr;
    }
    const Engine::FieldInfo* field = nullptr;
    for (auto& f : info.fields)
        if (f.name == parts[0].name) field = &f;
    if (!field) {
        problem = info.name + " has no field " + parts[0].name;
        return nullptr;
    }

    // The JSON form gives the shape (arrays, empty entries); copying the field with a remap that
    // only watches gives the very objects, which paths alone cannot tell apart among clones.
    Json value;
    field->write(owner, value);
    std::vector<Engine::Object*> objects;
    {
        // The copy goes into a temporary component that is destroyed at the end of this block. The
        // callback hands every pointer back unchanged and just records it, so what stays in
        // objects are the pointers the owner's field holds.
        std::unique_ptr<Engine::Component> scratch = info.createComponent();
        field->copy(scratch.get(), owner, [&](Engine::Object* o) {
            objects.push_back(o);
            return o;
        });
    }

    // node moves through value without copying. It has to keep pointing into that same document,
    // because the match further down compares addresses.
    const Json* node = &value;
    // Grows with each step taken, so an error names the place where the walk stopped: index 5 on a
    // list of three gives "View.items has no entry [5] (it has 3)".
    std::string where = info.name + "." + parts[0].name;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (p > 0) {
            where += "." + parts[p].name;
            // A reference is itself a JSON object with a "ref" key, so without the last test a
            // script could step inside it as if it were a nested field.
            if (!node->is_object() || !node->contains(parts[p].name) || IsObjectReference(*node)) {
                problem = where + " does not exist";
                return nullptr;
            }
            node = &(*node)[parts[p].name];
        }
        for (std::size_t index : parts[p].indices) {
            if (!node->is_array() || index >= node->size()) {
                problem = where + " has no entry [" + std::to_string(index) + "]" +
                          (node->is_array() ? " (it has " + std::to_string(node->size()) + ")" : "");
                return nullptr;
            }
            where += "[" + std::to_string(index) + "]";
            node = &(*node)[index];
        }
    }
    // An unset entry is told apart from a value of the wrong kind, which gets its own message
    // below.
    if (node->is_null()) {
        problem = text + " is empty";
        return nullptr;
    }
    if (!IsObjectReference(*node)) {
        problem = text + " is not a reference to an object";
        return nullptr;
    }
    std::vector<const Json*> refs;
    CollectReferences(value, refs);
    // Equal counts are taken to mean that both lists run in the same order, so the position of
    // node among the JSON references picks its pointer. With clones that share one path, this is
    // what selects the right one.
    if (refs.size() == objects.size())
        for (std::size_t i = 0; i < refs.size(); ++i)
            if (refs[i] == node) return ObjectOf(objects[i]);
    // A field type whose copy does not remap its references: the path is the best left.
    const std::string path = (*node)["ref"].get<std::string>();
    // The owner's own scene is tried before the others, so the same path in another scene does not
    // win over it.
    if (Engine::Scene* scene = owner->gameObject()->scene())
        if (Engine::GameObject* o = scene->Find(path)) return o;
    if (Engine::GameObject* o = FindPath(path)) return o;
    problem = text + " references \"" + path + "\", which is gone";
    return nullptr;
}

// Screen-space canvases fill the screen: the layout below the top rect transform follows from
// the screen size. Used when no module has registered a better answer.
std::optional<Engine::Rect> RectTransformLayout(const Engine::GameObject& object) {
    // Collects the object first and its ancestors after it, stopping at the first one without a
    // rect transform. The last entry is therefore the topmost of the unbroken run.
    std::vector<const Engine::RectTransform*> chain;
    for (const Engine::GameObject* o = &object; o; o = o->parent()) {
        auto* rt = dynamic_cast<const Engine::RectTransform*>(o->transform());
        if (!rt) break;
        chain.push_back(rt);
    }
    if (chain.empty()) return std::nullopt;
    Engine::Rect rect{0, 0, float(Engine::Screen::width()), float(Engine::Screen::height())};
    // Goes from the top down but skips the topmost entry, whose rectangle is taken to be the
    // screen. With three entries the loop visits 1 and then 0; with a single entry it does not
    // run, and the result is the whole screen.
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        // RectInParent is given only the parent's size, so the parent's corner is added to get
        // back to screen coordinates: an inner corner at (10, 20) in a parent at (100, 200)
        // becomes (110, 220).
        Engine::Rect inner = chain[i]->RectInParent({rect.width, rect.height});
        rect = {rect.x + inner.x, rect.y + inner.y, inner.width, inner.height};
    }
    return rect;
}

// The screen rectangle around a 3-D object's meshes (its own, else its children's) as the main
// camera sees them; parts behind the camera are left out.
std::optional<Engine::Rect> ProjectedRendererBounds(const Engine::GameObject& object) {
    Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return std::nullopt;
    std::vector<Engine::MeshRenderer*> renderers = object.GetComponents<Engine::MeshRenderer>();
    if (renderers.empty()) renderers = object.GetComponentsInChildren<Engine::MeshRenderer>();
    // Tells whether lo and hi hold a real point yet. The first visible corner replaces their
    // zeros; otherwise every rectangle would be stretched to the screen's origin.
    bool any = false;
    Engine::Vector2 lo{0, 0}, hi{0, 0};
    for (Engine::MeshRenderer* r : renderers) {
        std::shared_ptr<const Engine::Mesh> mesh = r->mesh();
        if (!mesh || mesh->vertices.empty()) continue;
        Engine::Vector3 min = mesh->vertices.front(), max = min;
        for (const Engine::Vector3& v : mesh->vertices) {
            min = glm::min(min, v);
            max = glm::max(max, v);
        }
        Engine::Matrix4 toWorld = r->transform()->LocalToWorldMatrix();
        // All eight corners of the mesh's local box are projected, since after rotation and
        // perspective any of them can be the outermost. The bits of corner choose the sides: 5 is
        // binary 101 and takes max x, min y and max z.
        for (int corner = 0; corner < 8; ++corner) {
            Engine::Vector3 local{corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y,
                                  corner & 4 ? max.z : min.z};
            Engine::Vector3 screen =
                camera->WorldToScreenPoint(Engine::Vector3(toWorld * Engine::Vector4(local, 1)));
            // A corner at or behind the camera has no usable screen position. The rectangle of an
            // object partly behind it covers just the remaining corners.
            if (screen.z <= 0) continue;
            Engine::Vector2 p{screen.x, screen.y};
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
    }
    if (!any) return std::nullopt;
    return Engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace

Engine::GameObject* ResolveReference(const std::string& reference, std::string& problem) {
    std::string type;
    std::vector<Part> parts;
    // A registered type settles the matter: if its field cannot be resolved, the text is not tried
    // as a path. When the type is unknown the path is tried, so an object named "Button.001" can
    // still be found although its name looks like a field reference.
    if (SplitFieldReference(reference, type, parts))
        if (const Engine::TypeInfo* info = Engine::TypeRegistry::Get().Find(type))
            return ResolveField(reference, *info, parts, problem);
    if (Engine::GameObject* o = FindPath(reference)) return o;
    problem = parts.empty() ? "no object at path \"" + reference + "\" in the loaded scenes"
                            : "no registered component type " + type + ", and no object at path \"" +
                                  reference + "\" in the loaded scenes";
    return nullptr;
}

std::optional<Engine::Vector2> WindowPointOf(const Engine::GameObject& object) {
    // Each source is asked only when the one before had no answer. The mesh bounds come last
    // because they need a main camera and go through every vertex.
    std::optional<Engine::Rect> rect = Engine::EventSystem::ScreenRectOf(object);
    if (!rect) rect = RectTransformLayout(object);
    if (!rect) rect = ProjectedRendererBounds(object);
    if (!rect) return std::nullopt;
    Engine::Vector2 centre = rect->Center();
    // The rectangles have y growing upwards from the bottom of the screen, while the queued input
    // counts down from the top. On a screen 1280 high, a centre at y 300 becomes 980; x stays as
    // it is.
    return Engine::Vector2{centre.x, float(Engine::Screen::height()) - centre.y};
}
