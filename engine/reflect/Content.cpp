#include "engine/reflect/Content.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/core/ComponentCloner.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/ParallelFor.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/reflect/TypeRegistry.h"

namespace fs = std::filesystem;

namespace Engine::Content {

namespace {

// The content shipped with the executable: `share/office-hours/content` beside the executable's
// folder or a few folders up (an installed tree has it at bin/../share; the build tree links it in
// at its top, above the app and test folders). Empty when there is none.
std::string ShippedContentDir() {
    constexpr int kLevelsUp = 4;
    std::string base = Files::BasePath();
    if (base.empty()) return {};
    std::error_code error;
    fs::path dir(base);
    for (int i = 0; i <= kLevelsUp && !dir.empty(); ++i, dir = dir.parent_path()) {
        fs::path candidate = dir / "share" / "office-hours" / "content";
        if (fs::is_directory(candidate, error)) return candidate.lexically_normal().string();
        if (dir == dir.parent_path()) break;
    }
    return {};
}

std::vector<std::string>& RootList() {
    static std::vector<std::string> roots = [] {
        std::vector<std::string> r;
        if (const char* env = std::getenv("OH_CONTENT_DIR"); env && *env) r.push_back(env);
        if (std::string shipped = ShippedContentDir(); !shipped.empty()) r.push_back(shipped);
        return r;
    }();
    return roots;
}

std::map<std::string, AssetFileLoader>& FileLoaders() {
    static std::map<std::string, AssetFileLoader> loaders;
    return loaders;
}

struct FileDecoder {
    AssetFileDecoder decode;
    AssetFileMaker make;
};
std::map<std::string, FileDecoder>& FileDecoders() {
    static std::map<std::string, FileDecoder> decoders;
    return decoders;
}

// What a scene load read ahead, by file: files decoded side by side, JSON files parsed once.
struct LoadAhead {
    std::map<std::string, std::shared_ptr<void>> decoded;
    std::map<std::string, Json> json;
};
LoadAhead*& CurrentLoadAhead() {
    static LoadAhead* current = nullptr;
    return current;
}

// Per-runtime caches: every reference to a path shares one asset or template.
struct Cache {
    std::map<std::string, std::shared_ptr<Asset>> assets;
    std::map<std::string, Ref<GameObject>> templates;
};

// Far deeper than any authored scene; deep enough nesting is a stack overflow waiting.
constexpr int kMaxObjectDepth = 128;

const std::vector<std::string> kObjectKeys = {"name",       "tag",      "active",   "transform", "rect",
                                              "components", "children", "template", "set"};

template <class T>
void ReadMember(const Json& obj, const char* key, T& out, ReadContext& ctx) {
    if (!obj.contains(key)) return;
    auto scope = ctx.EnterField(key);
    Codec<T>::Read(obj.at(key), out, ctx);
}

void CheckKeys(const Json& obj, const std::vector<std::string>& allowed, ReadContext& ctx, const char* what) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (auto& k : allowed) known = known || k == it.key();
        if (!known) {
            auto scope = ctx.EnterField(it.key());
            ctx.Fail(std::string("unknown ") + what + " key");
        }
    }
}

// "transform" and "rect" are read through the transforms' own field lists, like any component.
void ReadTransform(const Json& obj, GameObject& object, ReadContext& ctx) {
    Transform* t = object.transform();
    auto readPart = [&](const char* key, const TypeInfo& info) {
        if (!obj.contains(key)) return;
        auto scope = ctx.EnterField(key);
        const Json& part = obj.at(key);
        if (!part.is_object()) ctx.Fail(std::string("expected an object, found ") + JsonKind(part));
        // Unknown keys are errors here even where unknown fields are not.
        for (auto it = part.begin(); it != part.end(); ++it)
            if (!FindField(info.fields, it.key())) {
                auto field = ctx.EnterField(it.key());
                ctx.Fail(std::string("unknown ") + key + " key");
            }
        ReadFieldList(info.fields, t, part, ctx);
    };
    readPart("transform", *TypeRegistry::Get().Find<Transform>());
    if (obj.contains("rect")) {
        if (!dynamic_cast<RectTransform*>(t)) {
            auto scope = ctx.EnterField("rect");
            ctx.Fail("the object has a plain transform, not a rect");
        }
        readPart("rect", *TypeRegistry::Get().Find<RectTransform>());
    }
}

// A JSON file as the running scene load parsed it ahead (a copy when `keep`: a template is read
// once per instance), else parsed now.
Json ReadJsonAhead(const std::string& file, bool keep) {
    if (LoadAhead* ahead = CurrentLoadAhead())
        if (auto it = ahead->json.find(file); it != ahead->json.end()) {
            if (keep) return it->second;
            Json doc = std::move(it->second);
            ahead->json.erase(it);
            return doc;
        }
    return ReadJsonFile(file);
}

// Looks through a scene's JSON for the templates and assets it refers to, and theirs in turn:
// JSON files are parsed into `ahead`, files with a decoder are listed in `files`.
class AheadReader {
  public:
    AheadReader(LoadAhead& ahead, const std::map<std::string, std::shared_ptr<Asset>>& loaded)
        : ahead_(ahead), loaded_(loaded) {}

    // Iterative: a scene nested far too deep is the load's error to report, not a crash here.
    void Walk(const Json& root) {
        std::vector<const Json*> todo{&root};
        while (!todo.empty()) {
            const Json& node = *todo.back();
            todo.pop_back();
            if (!node.is_structured()) continue;
            if (node.is_object()) {
                if (auto it = node.find("asset"); it != node.end() && it->is_string())
                    AssetPath(it->get<std::string>());
                if (auto it = node.find("template"); it != node.end() && it->is_string())
                    JsonFile(Resolve(it->get<std::string>() + ".json"));
            }
            for (auto it = node.rbegin(); it != node.rend(); ++it) todo.push_back(&*it);
        }
    }

    std::vector<std::pair<std::string, const FileDecoder*>> files;

  private:
    void AssetPath(const std::string& path) {
        if (loaded_.count(path) || !seen_.insert(path).second) return;
        if (std::string file = Resolve(path + ".json"); !file.empty()) {
            JsonFile(file);
        } else if (std::string direct = Resolve(path); !direct.empty()) {
            auto it = FileDecoders().find(fs::path(direct).extension().string());
            if (it != FileDecoders().end()) files.emplace_back(direct, &it->second);
        }
    }
    void JsonFile(const std::string& file) {
        if (file.empty() || !seen_.insert(file).second) return;
        try {
            Json& doc = ahead_.json[file] = ReadJsonFile(file);
            Walk(doc);
        } catch (const ContentError&) {
            ahead_.json.erase(file);  // the load reads it again and reports what is wrong
        }
    }

    LoadAhead& ahead_;
    const std::map<std::string, std::shared_ptr<Asset>>& loaded_;
    std::set<std::string> seen_;
};

void InstallResolvers(ReadContext& ctx, std::vector<GameObject*>* documentRoots) {
    ctx.findObject = [documentRoots](const std::string& path) -> GameObject* {
        std::string head = path, rest;
        if (auto slash = path.find('/'); slash != std::string::npos) {
            head = path.substr(0, slash);
            rest = path.substr(slash + 1);
        }
        for (GameObject* root : *documentRoots) {
            if (root->name() != head) continue;
            if (rest.empty()) return root;
            if (GameObject* found = root->Find(rest)) return found;
        }
        return nullptr;
    };
    ctx.loadTemplate = [](const std::string& p) { return LoadTemplate(p); };
    ctx.loadAsset = [](const std::string& p) { return LoadAsset(p); };
}

}  // namespace

void SetRoots(std::vector<std::string> roots) {
    RootList() = std::move(roots);
}
void AddRoot(const std::string& root) {
    RootList().insert(RootList().begin(), root);
}
const std::vector<std::string>& Roots() {
    return RootList();
}

std::string Resolve(const std::string& contentPath) {
    if (contentPath.empty() || contentPath.find("..") != std::string::npos || contentPath[0] == '/')
        return {};
    for (auto& root : RootList()) {
        fs::path p = fs::path(root) / contentPath;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

std::string AssetFile(const std::string& assetPath) {
    std::string file = Resolve(assetPath + ".json");
    return file.empty() ? assetPath : file;
}

Json ReadJsonFile(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) throw ContentError(filePath, "", "", "cannot open the file");
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        return Json::parse(buffer.str(), nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        throw ContentError(filePath, "", "", std::string("malformed JSON: ") + e.what());
    }
}

namespace {

// An object written as {"template": "templates/cubicle", "name": ..., "transform": ..., "set": [...]}
// is a copy of the template's object tree, placed and named by the instance. References inside the
// template resolve within the copy; "set" entries then change single fields of the copy:
//   {"path": "Worker/Body", "component": "MeshRenderer", "field": "material", "value": {...}}
// ("path" is relative to the instance; "" or absent: the instance itself).
GameObject* BuildTemplateInstance(Scene& scene, GameObject* parent, const Json& obj, ReadContext& ctx) {
    std::string templatePath;
    ReadMember(obj, "template", templatePath, ctx);
    // Errors about the reference belong to the instance, not to whatever was read before it.
    std::string instanceName = templatePath.substr(templatePath.rfind('/') + 1);
    if (obj.contains("name") && obj["name"].is_string()) instanceName = obj["name"].get<std::string>();
    ctx.SetObjectPath(parent ? parent->Path() + "/" + instanceName : instanceName);
    if (std::find(ctx.templateChain.begin(), ctx.templateChain.end(), templatePath) !=
        ctx.templateChain.end()) {
        std::string chain;
        for (const std::string& t : ctx.templateChain) chain += t + " -> ";
        auto scope = ctx.EnterField("template");
        ctx.Fail("template cycle: " + chain + templatePath);
    }
    std::string file = Resolve(templatePath + ".json");
    if (file.empty()) {
        auto scope = ctx.EnterField("template");
        ctx.Fail("template \"" + templatePath + "\" not found in the content folders");
    }
    Json doc = ReadJsonAhead(file, true);
    ReadContext tctx(file, true);
    tctx.objectDepth = ctx.objectDepth;
    tctx.templateChain = ctx.templateChain;
    tctx.templateChain.push_back(templatePath);
    if (!doc.is_object() || !doc.contains("object") || !doc["object"].is_object())
        tctx.Fail("expected a template {\"object\": {...}}");
    const Json& tobj = doc["object"];
    if (tobj.contains("template")) tctx.Fail("a template cannot itself be a template instance");
    std::string rootName = tobj.value("name", std::string("GameObject"));
    GameObject* instance = nullptr;
    tctx.findObject = [&instance, rootName](const std::string& path) -> GameObject* {
        std::string head = path, rest;
        if (auto slash = path.find('/'); slash != std::string::npos) {
            head = path.substr(0, slash);
            rest = path.substr(slash + 1);
        }
        if (!instance || head != rootName) return nullptr;
        return rest.empty() ? instance : instance->Find(rest);
    };
    tctx.loadTemplate = ctx.loadTemplate;
    tctx.loadAsset = ctx.loadAsset;
    instance = BuildObject(scene, parent, tobj, tctx);
    tctx.SetObjectPath("");
    tctx.RunDeferred();

    // The instance's own keys win over the template's.
    std::string name = instance->name();
    ReadMember(obj, "name", name, ctx);
    instance->SetName(name);
    ctx.SetObjectPath(instance->Path());
    if (obj.contains("tag")) {
        std::string tag;
        ReadMember(obj, "tag", tag, ctx);
        instance->SetTag(tag);
    }
    if (obj.contains("active")) {
        bool active = true;
        ReadMember(obj, "active", active, ctx);
        instance->SetActive(active);
    }
    if (obj.contains("rect") && !dynamic_cast<RectTransform*>(instance->transform())) {
        auto scope = ctx.EnterField("rect");
        ctx.Fail("the template's object has a plain transform, not a rect");
    }
    ReadTransform(obj, *instance, ctx);
    if (obj.contains("components") || obj.contains("children")) {
        auto scope = ctx.EnterField(obj.contains("components") ? "components" : "children");
        ctx.Fail(
            "a template instance changes its copy with \"set\", it has no components or children of its own");
    }
    if (obj.contains("set")) {
        const Json& sets = obj.at("set");
        auto scope = ctx.EnterField("set");
        if (!sets.is_array()) ctx.Fail(std::string("expected an array, found ") + JsonKind(sets));
        for (std::size_t i = 0; i < sets.size(); ++i) {
            auto index = ctx.EnterIndex(i);
            const Json& entry = sets[i];
            if (!entry.is_object() || !entry.contains("component") || !entry.contains("field") ||
                !entry.contains("value"))
                ctx.Fail("expected {\"path\": ..., \"component\": ..., \"field\": ..., \"value\": ...}");
            CheckKeys(entry, {"path", "component", "field", "value"}, ctx, "set");
            std::string path = entry.value("path", std::string());
            GameObject* target = path.empty() ? instance : instance->Find(path);
            if (!target) ctx.Fail("no object \"" + path + "\" in the template's copy");
            std::string type = entry["component"].is_string() ? entry["component"].get<std::string>() : "";
            Component* component = FindComponentByTypeName(*target, type);
            if (!component) ctx.Fail("object \"" + target->Path() + "\" has no component \"" + type + "\"");
            const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(*component)));
            std::string fieldName = entry["field"].is_string() ? entry["field"].get<std::string>() : "";
            const FieldInfo* field = info ? FindField(info->fields, fieldName) : nullptr;
            if (!field) ctx.Fail(type + " has no field \"" + fieldName + "\"");
            auto fieldScope = ctx.EnterField(fieldName);
            field->readValue(component, entry["value"], ctx);
        }
    }
    return instance;
}

}  // namespace

GameObject* BuildObject(Scene& scene, GameObject* parent, const Json& obj, ReadContext& ctx) {
    if (obj.is_object() && obj.contains("template")) return BuildTemplateInstance(scene, parent, obj, ctx);
    if (!obj.is_object()) ctx.Fail(std::string("expected an object description, found ") + JsonKind(obj));
    std::string name = "GameObject";
    ReadMember(obj, "name", name, ctx);
    std::string path = parent ? parent->Path() + "/" + name : name;
    ctx.SetObjectPath(path);
    // Every level below is a call here and in the engine's walks over the tree: content may not
    // decide how deep those go.
    if (ctx.objectDepth >= kMaxObjectDepth)
        ctx.Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    CheckKeys(obj, kObjectKeys, ctx, "object");
    if (obj.contains("set")) {
        auto scope = ctx.EnterField("set");
        ctx.Fail("\"set\" belongs to template instances");
    }

    GameObject* object = GameObject::CreateDormant(name, scene, parent, obj.contains("rect"));
    if (obj.contains("rect") && obj.contains("transform")) {
        auto scope = ctx.EnterField("transform");
        ctx.Fail("an object has either \"transform\" or \"rect\", not both");
    }
    std::string tag = "Untagged";
    ReadMember(obj, "tag", tag, ctx);
    object->SetTag(tag);
    bool active = true;
    ReadMember(obj, "active", active, ctx);
    object->SetActive(active);
    ReadTransform(obj, *object, ctx);

    if (obj.contains("components")) {
        const Json& list = obj.at("components");
        if (!list.is_array()) {
            auto scope = ctx.EnterField("components");
            ctx.Fail(std::string("expected an array, found ") + JsonKind(list));
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& cj = list[i];
            auto scope = ctx.EnterField("components[" + std::to_string(i) + "]");
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                ctx.Fail("expected a component {\"type\": \"TypeName\", ...}");
            std::string type = cj["type"].get<std::string>();
            const TypeInfo* info = TypeRegistry::Get().Find(type);
            if (!info) ctx.Fail("unknown component type \"" + type + "\"");
            if (!info->createComponent) ctx.Fail("\"" + type + "\" is not a component type");
            if (info->partOfObject)
                ctx.Fail("every object has its " + type + "; it is written as \"transform\" or \"rect\"");
            auto typeScope = ctx.EnterField(type);
            auto component = info->createComponent();
            Json fields = cj;
            fields.erase("type");
            bool enabled = true;
            if (fields.contains("enabled")) {
                ReadMember(fields, "enabled", enabled, ctx);
                fields.erase("enabled");
            }
            ReadFieldList(info->fields, component.get(), fields, ctx);
            Component* attached = object->AttachComponent(std::move(component));
            attached->SetEnabled(enabled);
        }
    }
    if (obj.contains("children")) {
        const Json& children = obj.at("children");
        if (!children.is_array()) {
            auto scope = ctx.EnterField("children");
            ctx.Fail(std::string("expected an array, found ") + JsonKind(children));
        }
        ++ctx.objectDepth;
        for (const Json& child : children) BuildObject(scene, object, child, ctx);
        --ctx.objectDepth;
        ctx.SetObjectPath(path);
    }
    return object;
}

namespace {

// What a parsed scene needs, read into `ahead`: the JSON of its templates and data assets parsed,
// its files decoded side by side. Assets in `loaded` are left out (the load takes them from there).
void ReadSceneNeeds(const Json& doc, LoadAhead& ahead,
                    const std::map<std::string, std::shared_ptr<Asset>>& loaded) {
    AheadReader reader(ahead, loaded);
    reader.Walk(doc);
    std::vector<std::shared_ptr<void>> decoded(reader.files.size());
    ParallelFor(reader.files.size(), [&](std::size_t i) {
        try {
            decoded[i] = reader.files[i].second->decode(reader.files[i].first);
        } catch (...) {
            // Left for the load, which decodes it again and reports the error with its context.
        }
    });
    for (std::size_t i = 0; i < decoded.size(); ++i)
        if (decoded[i]) ahead.decoded[reader.files[i].first] = std::move(decoded[i]);
}

// Scenes by name ("Core": scenes/Core.json, or any folder under scenes/) or by content path; empty
// when there is no such scene.
std::string ScenePathFor(const std::string& nameOrPath) {
    if (!Resolve(nameOrPath).empty()) return nameOrPath;
    std::string wanted = nameOrPath + ".json";
    if (!Resolve("scenes/" + wanted).empty()) return "scenes/" + wanted;
    for (auto& root : RootList()) {
        fs::path scenes = fs::path(root) / "scenes";
        std::error_code ec;
        if (!fs::is_directory(scenes, ec)) continue;
        for (auto& entry : fs::recursive_directory_iterator(scenes, ec))
            if (entry.is_regular_file() && entry.path().filename() == wanted)
                return fs::relative(entry.path(), root).generic_string();
    }
    return {};
}

}  // namespace

// One scene being read ahead, on its own thread.
struct ReadAhead::Job {
    std::string file;
    std::thread thread;
    bool read = false;  // the scene's JSON parsed; what it needs is in `ahead`
    Json doc;
    LoadAhead ahead;
    bool taken = false;  // a load has it

    void Run() {
        try {
            doc = ReadJsonFile(file);
            // Nothing is loaded yet as far as this thread knows: the load skips what its runtime has.
            static const std::map<std::string, std::shared_ptr<Asset>> none;
            ReadSceneNeeds(doc, ahead, none);
            read = true;
        } catch (...) {
            // The load reads the scene itself and reports what is wrong.
            doc = Json();
            ahead = LoadAhead();
        }
    }
};

namespace {

std::mutex& ReadAheadLock() {
    static std::mutex lock;
    return lock;
}
std::vector<ReadAhead::Job*>& ReadAheadJobs() {
    static std::vector<ReadAhead::Job*> jobs;
    return jobs;
}

// The read-ahead of a scene file, finished, for its load; null when none was started for it.
ReadAhead::Job* TakeReadAhead(const std::string& file) {
    std::lock_guard<std::mutex> hold(ReadAheadLock());
    for (ReadAhead::Job* job : ReadAheadJobs())
        if (!job->taken && job->file == file) {
            if (job->thread.joinable()) job->thread.join();
            job->taken = true;
            return job;
        }
    return nullptr;
}

}  // namespace

ReadAhead::ReadAhead(const std::vector<std::string>& scenes) {
    for (const std::string& scene : scenes) {
        std::string path = ScenePathFor(scene);
        std::string file = path.empty() ? std::string() : Resolve(path);
        if (file.empty()) continue;  // its load reports that there is no such scene
        auto job = std::make_unique<Job>();
        job->file = file;
        try {
            job->thread = std::thread([j = job.get()] { j->Run(); });
        } catch (const std::system_error&) {
            continue;  // no thread to be had: the load reads it itself
        }
        jobs_.push_back(std::move(job));
    }
    std::lock_guard<std::mutex> hold(ReadAheadLock());
    for (auto& job : jobs_) ReadAheadJobs().push_back(job.get());
}

ReadAhead::~ReadAhead() {
    std::lock_guard<std::mutex> hold(ReadAheadLock());
    for (auto& job : jobs_) {
        if (job->thread.joinable()) job->thread.join();
        std::erase(ReadAheadJobs(), job.get());
    }
}

void LoadSceneFile(Scene& scene, const std::string& contentPath) {
    std::string file = Resolve(contentPath);
    if (file.empty()) throw ContentError(contentPath, "", "", "scene file not found in the content folders");
    Json doc;
    LoadAhead ahead;
    if (ReadAhead::Job* early = TakeReadAhead(file); early && early->read) {
        doc = std::move(early->doc);
        ahead = std::move(early->ahead);
    } else {
        doc = ReadJsonFile(file);
        // The files the scene needs are decoded side by side before any object is built.
        ReadSceneNeeds(doc, ahead, Runtime::Current().Service<Cache>().assets);
    }
    struct Scope {
        LoadAhead* previous = CurrentLoadAhead();
        explicit Scope(LoadAhead* now) { CurrentLoadAhead() = now; }
        ~Scope() { CurrentLoadAhead() = previous; }
    } scope(&ahead);
    ReadContext ctx(file, true);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        ctx.Fail("expected a scene {\"objects\": [...]}");
    CheckKeys(doc, {"objects"}, ctx, "scene");
    std::vector<GameObject*> roots;
    InstallResolvers(ctx, &roots);
    for (const Json& obj : doc["objects"]) roots.push_back(BuildObject(scene, nullptr, obj, ctx));
    ctx.SetObjectPath("");
    ctx.RunDeferred();
}

GameObject* LoadTemplate(const std::string& contentPath) {
    Runtime& rt = Runtime::Current();
    auto& cache = rt.Service<Cache>();
    if (auto it = cache.templates.find(contentPath); it != cache.templates.end() && IsAlive(it->second))
        return it->second.get();
    std::string file = Resolve(contentPath + ".json");
    if (file.empty())
        throw ContentNotFoundError(contentPath + ".json", "", "",
                                   "template \"" + contentPath + "\" not found in the content folders");
    Json doc = ReadJsonAhead(file, true);
    ReadContext ctx(file, true);
    ctx.templateChain.push_back(contentPath);
    if (!doc.is_object() || !doc.contains("object")) ctx.Fail("expected a template {\"object\": {...}}");
    CheckKeys(doc, {"object"}, ctx, "template");
    std::vector<GameObject*> roots;
    InstallResolvers(ctx, &roots);
    Scene& store = rt.TemplateScene();
    roots.push_back(BuildObject(store, nullptr, doc["object"], ctx));
    ctx.SetObjectPath("");
    ctx.RunDeferred();
    cache.templates[contentPath] = roots.front();
    return roots.front();
}

std::shared_ptr<Asset> LoadAsset(const std::string& contentPath) {
    Runtime& rt = Runtime::Current();
    auto& cache = rt.Service<Cache>();
    if (auto it = cache.assets.find(contentPath); it != cache.assets.end()) return it->second;

    std::shared_ptr<Asset> asset;
    if (std::string file = Resolve(contentPath + ".json"); !file.empty()) {
        Json doc = ReadJsonAhead(file, false);
        ReadContext ctx(file, true);
        if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string())
            ctx.Fail("expected a data asset {\"type\": \"TypeName\", ...}");
        std::string type = doc["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::Get().Find(type);
        if (!info) ctx.Fail("unknown asset type \"" + type + "\"");
        if (!info->createAsset) ctx.Fail("\"" + type + "\" is not a data asset type");
        asset = info->createAsset();
        Json fields = doc;
        fields.erase("type");
        std::vector<GameObject*> noRoots;
        InstallResolvers(ctx, &noRoots);
        auto scope = ctx.EnterField(type);
        // Assets may refer back to each other (an item names its category, the category lists its
        // items): a reference to an asset still being read gets that same object, filled in once its
        // own reading completes. A failed read leaves nothing behind in the cache.
        asset->assetPath = contentPath;
        cache.assets[contentPath] = asset;
        try {
            ReadFieldList(info->fields, asset.get(), fields, ctx);
            ctx.RunDeferred();
        } catch (...) {
            cache.assets.erase(contentPath);
            throw;
        }
    } else if (std::string direct = Resolve(contentPath); !direct.empty()) {
        std::string ext = fs::path(direct).extension().string();
        LoadAhead* ahead = CurrentLoadAhead();
        auto early = ahead ? ahead->decoded.find(direct) : decltype(ahead->decoded)::iterator();
        if (ahead && early != ahead->decoded.end()) {
            std::shared_ptr<void> decoded = std::move(early->second);
            ahead->decoded.erase(early);
            asset = FileDecoders().at(ext).make(direct, std::move(decoded));
        } else {
            auto it = FileLoaders().find(ext);
            if (it == FileLoaders().end())
                throw ContentError(direct, "", "", "no loader for \"" + ext + "\" files");
            asset = it->second(direct);
        }
        if (!asset) throw ContentError(direct, "", "", "the file could not be loaded");
    } else {
        throw ContentNotFoundError(contentPath, "", "",
                                   "asset \"" + contentPath + "\" not found in the content folders");
    }
    asset->assetPath = contentPath;
    try {
        asset->OnLoaded();
    } catch (...) {
        cache.assets.erase(contentPath);
        throw;
    }
    cache.assets[contentPath] = asset;
    return asset;
}

void RegisterFileLoader(const std::string& extension, AssetFileLoader loader) {
    FileLoaders()[extension] = std::move(loader);
    FileDecoders().erase(extension);
}

void RegisterFileLoader(const std::string& extension, AssetFileDecoder decode, AssetFileMaker make) {
    FileLoaders()[extension] = [decode, make](const std::string& file) { return make(file, decode(file)); };
    FileDecoders()[extension] = {std::move(decode), std::move(make)};
}

namespace {

// Scenes by name ("Core": scenes/Core.json, or any folder under scenes/) or by content path.
class ContentSceneLoader final : public SceneFileLoader {
  public:
    std::string ResolveScenePath(const std::string& nameOrPath) const override {
        return ScenePathFor(nameOrPath);
    }
    void LoadSceneFile(Scene& scene, const std::string& contentPath) const override {
        Content::LoadSceneFile(scene, contentPath);
    }
};

// Components cloned through the type registry: a new one of the registered type, its fields copied
// through its field list.
class RegistryCloner final : public ComponentCloner {
  public:
    std::unique_ptr<Component> CreateLike(const Component& original) const override {
        const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(original)));
        if (!info || !info->createComponent)
            throw MissingObjectError("cannot clone " + original.ToString() + ": its type is not registered");
        return info->createComponent();
    }
    void CopyFields(Component& copy, const Component& original, const ObjectRemap& remap) const override {
        const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(original)));
        if (info) CopyFieldList(info->fields, &copy, &original, remap);
    }
};

}  // namespace

void Install(Runtime& runtime) {
    static const ContentSceneLoader loader;
    static const RegistryCloner cloner;
    runtime.InstallContent(loader, cloner);
}

}  // namespace Engine::Content
