// Content: scenes, templates and data assets read from JSON files under the content roots.
//
// Scene file (content/scenes/Name.json):
//   { "objects": [ OBJECT, ... ] }
// OBJECT:
//   { "name": "Canvas", "tag": "Untagged", "active": true,
//     "transform": { "position": [x,y,z], "rotation": [ex,ey,ez], "scale": [x,y,z] },
//     or "rect": { "anchorMin": [x,y], "anchorMax": [x,y], "pivot": [x,y],
//                  "position": [x,y], "size": [w,h], "rotation": [ex,ey,ez], "scale": [x,y,z] },
//     (the keys of Transform's and RectTransform's fields: "position" is also "localPosition" or,
//     in a rect, "anchoredPosition"; "size" is "sizeDelta", "rotation" "localEulerAngles")
//     "components": [ { "type": "Image", "enabled": true, <field>: <value>, ... } ],
//     "children": [ OBJECT, ... ] }
// Template file (content/templates/name.json): { "object": OBJECT }
// Template instance, in place of an OBJECT: a copy of the template's tree, named and placed by the
// instance, with single fields changed by "set":
//   { "template": "templates/cubicle", "name": "Cubicle 2", "transform": {...},
//     "set": [ { "path": "Worker/Body", "component": "MeshRenderer", "field": "material",
//                "value": {"asset": "materials/shirt_green"} } ] }
// Data asset file (content/<path>.json):       { "type": "Currency", <field>: <value>, ... }
// Comments are allowed. References inside a document use object paths ("Canvas/Panel/Button").
// Loading validates everything and stops at the first error with a ContentError that names the
// file, the object path and the field.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/reflect/Asset.h"
#include "engine/reflect/Fields.h"

namespace Engine {

class Runtime;
class Scene;
class GameObject;

namespace Content {

// Folders searched for content paths, in order. The default is the game's content folder.
void SetRoots(std::vector<std::string> roots);
void AddRoot(const std::string& root);
const std::vector<std::string>& Roots();
// Full file path of a content path ("scenes/Core.json"), or empty when no root has it.
std::string Resolve(const std::string& contentPath);

// The file a data asset is read from, for error messages; its content path when it has no file.
std::string AssetFile(const std::string& assetPath);

// Parses a JSON file with comments; errors name the file and the position.
Json ReadJsonFile(const std::string& filePath);

// Makes the runtime load scenes from content: by name ("Core": scenes/Core.json, found in any
// folder under scenes/) or by content path ("scenes/Core.json").
void Install(Runtime& runtime);
// Builds the objects of a scene file into `scene`, dormant (no hook runs); throws ContentError.
void LoadSceneFile(Scene& scene, const std::string& filePath);

// Reads scenes ahead of their loads, each on a thread of its own: the first half of LoadSceneFile
// (the scene's JSON and that of its templates and data assets parsed, its files decoded), so that
// a runner can have it done while the window and the GPU context open. The first load of one of
// these scenes while this object lives takes what was read, waiting for it if need be; whatever
// failed to read is read again by the load, which reports the error as it always does. Scenes
// by name or content path, as Install's loader takes them; one that does not resolve is left to
// its load. The file loaders must be registered before, and the content roots stay as they are
// while it lives. Destroying it waits for the threads.
class ReadAhead {
  public:
    explicit ReadAhead(const std::vector<std::string>& scenes);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    struct Job;

  private:
    std::vector<std::unique_ptr<Job>> jobs_;
};
// Loads a template into the runtime's template scene once per path; returns its root.
GameObject* LoadTemplate(const std::string& contentPath);
// Loads a data asset (cached per runtime) and checks its type.
std::shared_ptr<Asset> LoadAsset(const std::string& contentPath);
template <class T>
std::shared_ptr<T> Load(const std::string& contentPath) {
    auto asset = std::dynamic_pointer_cast<T>(LoadAsset(contentPath));
    return asset;
}
// Custom loaders for non-JSON assets by file extension (".png", ".wav").
using AssetFileLoader = std::function<std::shared_ptr<Asset>(const std::string& filePath)>;
void RegisterFileLoader(const std::string& extension, AssetFileLoader loader);
// A loader in two halves, so that a scene load can decode its files side by side: `decode` reads
// and decodes the file on any thread, touching no engine object (it may throw; the load then
// decodes again on its own thread and reports the error there); `make` turns what it gave into
// the asset, on the loading thread. Before it builds a scene, LoadSceneFile looks through the
// scene, its templates and its data assets for the files they refer to and decodes those on
// worker threads; it also parses their JSON files once.
using AssetFileDecoder = std::function<std::shared_ptr<void>(const std::string& filePath)>;
using AssetFileMaker =
    std::function<std::shared_ptr<Asset>(const std::string& filePath, std::shared_ptr<void> decoded)>;
void RegisterFileLoader(const std::string& extension, AssetFileDecoder decode, AssetFileMaker make);

// Reads one object tree from JSON under `parent` (or at the scene root) without waking it.
GameObject* BuildObject(Scene& scene, GameObject* parent, const Json& object, ReadContext& ctx);

}  // namespace Content
}  // namespace Engine
