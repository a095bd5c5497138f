// Every described field of every type the game registers survives load -> clone -> save.
//
// A field that the loader reads but the clone or the serializer drops is lost silently, on every
// template copy and every save. So for each registered type this test finds, per field, a value that
// differs from the default (generated from the field's own written form: numbers moved, flags
// flipped, strings changed, empty lists given an element, references pointed at objects of the test
// tree or at assets of the real content), loads an object tree holding one of each component with
// those values, clones it, writes original and clone through the serializer and compares. Data
// assets are read, copied through their field list and written the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/TypeRegistry.h"
#include "tests/ModuleSetup.h"

using namespace Engine;
namespace fs = std::filesystem;

[[maybe_unused]] const bool modules = RegisterBeforeTests([] { RegisterGameModules(); });

namespace {

const char* kFile = "(round-trip fixture)";
const std::string kRoot = "Fixture";
const std::string kCopies = "Copies";

// Fields that cannot keep a value of their own through this test, with the reason. Empty: every
// field can.
const std::map<std::string, std::string> kExcluded = {};

std::string Key(const TypeInfo& type, const FieldInfo& field) {
    return type.name + "." + field.name;
}

// One object per component type under the fixture's root, named after the type; the transforms are
// the root's own "transform" and a child "RectTransform" with a rect.
std::string ObjectPath(const TypeInfo& type) {
    return type.name == "Transform" ? kRoot : kRoot + "/" + type.name;
}

bool NearlyEqual(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        return std::abs(x - y) <= 1e-4 * std::max({1.0, std::abs(x), std::abs(y)});
    }
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!NearlyEqual(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !NearlyEqual(it.value(), b[it.key()])) return false;
        return true;
    }
    return a == b;
}

// The places of a written value that a candidate can replace: scalars, null, empty lists and
// references; objects and non-empty lists are walked into.
void Leaves(const Json& value, const Json::json_pointer& at, std::vector<Json::json_pointer>& out) {
    bool reference = value.is_object() && (value.empty() || value.contains("ref") ||
                                           value.contains("asset") || value.contains("template"));
    if (value.is_object() && !reference) {
        for (auto it = value.begin(); it != value.end(); ++it) Leaves(it.value(), at / it.key(), out);
    } else if (value.is_array() && !value.empty()) {
        for (std::size_t i = 0; i < value.size(); ++i) Leaves(value[i], at / i, out);
    } else {
        out.push_back(at);
    }
}

class RoundTrip : public ::testing::Test {
  protected:
    RoundTrip() {
        Content::SetRoots({std::string(OH_SOURCE_DIR) + "/content"});
        Content::Install(rt);
        for (auto& [name, type] : TypeRegistry::Get().All()) {
            if (type.createComponent) components.push_back(&type);
            if (type.createAsset) assets.push_back(&type);
        }
        FindAssetFiles();
    }

    // A tree of one object per component type, every field at its default.
    Json FixtureDocument(const std::map<const TypeInfo*, Json>& values) const {
        Json root = {{"name", kRoot}, {"active", false}, {"children", Json::array()}};
        for (const TypeInfo* type : components) {
            Json fields = values.count(type) ? values.at(type) : Json::object();
            if (type->name == "Transform") {
                root["transform"] = fields;
                continue;
            }
            Json object = {{"name", type->name}};
            if (type->name == "RectTransform") {
                object["rect"] = fields;
            } else {
                fields["type"] = type->name;
                object["components"] = Json::array({fields});
            }
            root["children"].push_back(object);
        }
        return root;
    }

    GameObject* Build(Scene& scene, GameObject* parent, const Json& document) {
        ReadContext ctx(kFile, true);
        GameObject* root = nullptr;
        InstallResolvers(ctx, &root);
        root = Content::BuildObject(scene, parent, document, ctx);
        ctx.SetObjectPath("");
        ctx.RunDeferred();
        return root;
    }

    void InstallResolvers(ReadContext& ctx, GameObject** root) {
        ctx.findObject = [root](const std::string& path) -> GameObject* {
            if (!*root) return nullptr;
            if (path == kRoot) return *root;
            if (path.rfind(kRoot + "/", 0) != 0) return nullptr;
            return (*root)->Find(path.substr(kRoot.size() + 1));
        };
        ctx.loadTemplate = [](const std::string& p) { return Content::LoadTemplate(p); };
        ctx.loadAsset = [](const std::string& p) { return Content::LoadAsset(p); };
    }

    // Reads `value` into a fresh object of `type` and writes it back; nothing when it does not read.
    std::optional<Json> TryRead(const TypeInfo& type, const FieldInfo& field, const Json& value) {
        std::unique_ptr<Component> component;
        std::shared_ptr<Asset> asset;
        void* owner = nullptr;
        if (type.createComponent) {
            component = type.createComponent();
            owner = component.get();
        } else {
            asset = type.createAsset();
            owner = asset.get();
        }
        try {
            ReadContext ctx(kFile, true);
            GameObject* root = probe;
            InstallResolvers(ctx, &root);
            field.read(owner, value, ctx);
            ctx.RunDeferred();
            Json out;
            field.write(owner, out);
            return out;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // What may stand where a written value has `leaf`.
    std::vector<Json> Candidates(const Json& leaf) const {
        std::vector<Json> out;
        auto references = [&] {
            for (const TypeInfo* type : components) out.push_back({{"ref", ObjectPath(*type)}});
            for (auto& path : representativeAssets) out.push_back({{"asset", path}});
            for (auto& path : otherAssets) out.push_back({{"asset", path}});
        };
        switch (leaf.type()) {
            case Json::value_t::boolean:
                out.push_back(!leaf.get<bool>());
                break;
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
                out.push_back(leaf.get<long long>() + 1);
                out.push_back(leaf.get<long long>() - 1);
                break;
            case Json::value_t::number_float:
                out.push_back(leaf.get<double>() + 0.5);
                out.push_back(leaf.get<double>() - 0.5);
                break;
            case Json::value_t::string:
                out.push_back(leaf.get<std::string>() + "x");
                out.push_back("x");
                break;
            case Json::value_t::array:  // empty: give it one element of any kind
                for (const Json& element : Elements()) out.push_back(Json::array({element}));
                break;
            case Json::value_t::object:
                if (leaf.empty()) {  // a map by name: give it one member
                    for (const Json& element : Elements()) out.push_back(Json{{"_Name", element}});
                    break;
                }
                references();
                break;
            default:  // null
                references();
                break;
        }
        return out;
    }

    // Values of any kind, for a list or map that is empty by default.
    std::vector<Json> Elements() const {
        std::vector<Json> out = {Json(1),
                                 Json(1.5),
                                 Json(true),
                                 Json("x"),
                                 Json::array({1, 2}),
                                 Json::array({1, 2, 3}),
                                 Json::array({1, 2, 3, 4}),
                                 Json::object()};
        // Records whose members are all required, which no member-by-member guess produces.
        out.push_back(
            {{"component", "Transform"}, {"property", "localPosition.x"}, {"keys", {{0, 0}, {1, 1}}}});
        out.push_back({{"name", "p"}, {"type", "Float"}, {"default", 0.5}});
        for (const Json& reference : Candidates(Json(nullptr))) out.push_back(reference);
        return out;
    }

    // A value of `field` that differs from its default in every place that can differ; nothing
    // when no place can.
    std::optional<Json> NonDefaultValue(const TypeInfo& type, const FieldInfo& field) {
        auto written = TryRead(type, field, DefaultOf(type, field));
        if (!written) return std::nullopt;
        const Json original = *written;
        Json best = original;
        std::set<std::string> tried;
        // A list given an element has new places, changed in the next round.
        for (int round = 0; round < 4; ++round) {
            std::vector<Json::json_pointer> leaves;
            Leaves(best, Json::json_pointer(), leaves);
            bool any = false;
            for (auto& at : leaves) {
                if (!tried.insert(at.to_string()).second) continue;
                any = true;
                for (const Json& candidate : Candidates(best[at])) {
                    Json attempt = best;
                    attempt[at] = candidate;
                    auto result = TryRead(type, field, attempt);
                    // What is written must read back as itself, or a save would not load.
                    if (result && !NearlyEqual(*result, best)) {
                        auto again = TryRead(type, field, *result);
                        if (!again || !NearlyEqual(*again, *result)) {
                            unreadable.emplace(Key(type, field),
                                               "writes " + result->dump() +
                                                   (again ? ", which reads back as " + again->dump()
                                                          : ", which does not read"));
                            continue;
                        }
                        best = *result;
                        break;
                    }
                }
            }
            if (!any) break;
        }
        if (NearlyEqual(best, original)) return std::nullopt;
        return best;
    }

    Json DefaultOf(const TypeInfo& type, const FieldInfo& field) const {
        Json out;
        if (type.createComponent) {
            auto c = type.createComponent();
            field.write(c.get(), out);
        } else {
            auto a = type.createAsset();
            field.write(a.get(), out);
        }
        return out;
    }

    // One data asset of each type (and one picture and one sound) first, then the rest, so that
    // an asset field finds its type fast.
    void FindAssetFiles() {
        std::set<std::string> typesSeen;
        std::string root = std::string(OH_SOURCE_DIR) + "/content";
        std::vector<fs::path> files;
        for (auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (auto& file : files) {
            std::string path = fs::relative(file, root).generic_string();
            std::string ext = file.extension().string();
            std::string kind;
            if (ext == ".json") {
                Json doc;
                try {
                    doc = Content::ReadJsonFile(file.string());
                } catch (const ContentError&) {
                    continue;
                }
                path = path.substr(0, path.size() - ext.size());
                if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) continue;
                kind = doc["type"].get<std::string>();
            } else if (ext == ".png" || ext == ".wav") {
                kind = ext;
            } else {
                continue;
            }
            (typesSeen.insert(kind).second ? representativeAssets : otherAssets).push_back(path);
        }
    }

    Runtime rt;
    std::vector<const TypeInfo*> components, assets;
    std::vector<std::string> representativeAssets, otherAssets;
    GameObject* probe = nullptr;
    std::map<std::string, std::string> unreadable;  // field: the first value that failed
};

// Rewrites the clone's references for comparison: inside the copy they read as the original's
// paths; a reference still pointing into the original is marked as such.
void NormaliseCloneRefs(Json& value) {
    if (value.is_object()) {
        if (value.contains("ref") && value["ref"].is_string()) {
            std::string path = value["ref"].get<std::string>();
            if (path.rfind(kCopies + "/", 0) == 0)
                value["ref"] = path.substr(kCopies.size() + 1);
            else
                value["ref"] = "(outside the copy) " + path;
        }
        for (auto it = value.begin(); it != value.end(); ++it) NormaliseCloneRefs(it.value());
    } else if (value.is_array()) {
        for (auto& element : value) NormaliseCloneRefs(element);
    }
}

Json Save(const TypeInfo& type, const void* owner) {
    Json out = Json::object();
    WriteFieldList(type.fields, owner, out);
    return out;
}

std::string List(const std::vector<std::string>& lines) {
    std::string text;
    for (auto& line : lines) text += "\n  " + line;
    return text;
}

}  // namespace

TEST_F(RoundTrip, EveryDescribedFieldOfEveryRegisteredTypeSurvivesLoadCloneSave) {
    ASSERT_GT(components.size(), 40u) << "the game's modules are registered";
    Scene& probeScene = rt.CreateScene("Probe");
    probe = Build(probeScene, nullptr, FixtureDocument({}));

    std::vector<std::string> noValue, lost;
    std::map<const TypeInfo*, Json> values;
    std::size_t fieldCount = 0;
    for (const TypeInfo* type : components) {
        values[type] = Json::object();
        for (const FieldInfo& field : type->fields) {
            ++fieldCount;
            if (kExcluded.count(Key(*type, field))) continue;
            if (auto value = NonDefaultValue(*type, field))
                values[type][field.name] = *value;
            else
                noValue.push_back(Key(*type, field));
        }
    }

    // Load the tree with every value, clone it, save both.
    Scene& scene = rt.CreateScene("Original");
    GameObject* original = Build(scene, nullptr, FixtureDocument(values));
    GameObject* copies = GameObject::Create(kCopies, &scene);
    GameObject* clone = Instantiate(*original, copies);
    ASSERT_NE(clone, nullptr);
    for (const TypeInfo* type : components) {
        std::string relative = ObjectPath(*type).substr(kRoot.size());
        if (!relative.empty()) relative = relative.substr(1);
        GameObject* a = relative.empty() ? original : original->Find(relative);
        GameObject* b = relative.empty() ? clone : clone->Find(relative);
        ASSERT_TRUE(a && b) << type->name;
        Component* ca = type->findComponent(*a);
        Component* cb = type->findComponent(*b);
        ASSERT_TRUE(ca && cb) << type->name;
        Json loaded = Save(*type, ca);
        Json cloned = Save(*type, cb);
        NormaliseCloneRefs(cloned);
        for (const FieldInfo& field : type->fields) {
            const Json& wanted =
                values[type].contains(field.name) ? values[type][field.name] : loaded[field.name];
            if (!NearlyEqual(loaded[field.name], wanted))
                lost.push_back(Key(*type, field) + ": loaded " + wanted.dump() + ", saved " +
                               loaded[field.name].dump());
            else if (!NearlyEqual(cloned[field.name], loaded[field.name]))
                lost.push_back(Key(*type, field) + ": original " + loaded[field.name].dump() + ", clone " +
                               cloned[field.name].dump());
        }
    }

    // Data assets: read, copied through their field list, written.
    for (const TypeInfo* type : assets) {
        Json document = Json::object();
        for (const FieldInfo& field : type->fields) {
            ++fieldCount;
            if (kExcluded.count(Key(*type, field))) continue;
            if (auto value = NonDefaultValue(*type, field))
                document[field.name] = *value;
            else
                noValue.push_back(Key(*type, field));
        }
        auto a = type->createAsset();
        auto b = type->createAsset();
        ReadContext ctx(kFile, true);
        GameObject* root = probe;
        InstallResolvers(ctx, &root);
        ReadFieldList(type->fields, a.get(), document, ctx);
        ctx.RunDeferred();
        CopyFieldList(type->fields, b.get(), a.get(), [](Object* o) { return o; });
        Json loaded = Save(*type, a.get());
        Json copied = Save(*type, b.get());
        for (const FieldInfo& field : type->fields) {
            if (document.contains(field.name) && !NearlyEqual(loaded[field.name], document[field.name]))
                lost.push_back(Key(*type, field) + ": loaded " + document[field.name].dump() + ", saved " +
                               loaded[field.name].dump());
            else if (!NearlyEqual(copied[field.name], loaded[field.name]))
                lost.push_back(Key(*type, field) + ": original " + loaded[field.name].dump() + ", copy " +
                               copied[field.name].dump());
        }
    }

    EXPECT_GT(fieldCount, 200u);
    EXPECT_TRUE(noValue.empty()) << "fields for which no value other than the default reads back:"
                                 << List(noValue);
    EXPECT_TRUE(lost.empty()) << "fields that do not survive load -> clone -> save:" << List(lost);
    std::vector<std::string> unreadableLines;
    for (auto& [key, what] : unreadable) unreadableLines.push_back(key + ": " + what);
    EXPECT_TRUE(unreadable.empty()) << "fields whose saved form does not load:" << List(unreadableLines);
}
