/*
 * Loads a VRM model into a game object with an avatar, spring bones and a face, from a bare .vrm,
 * a packed .pvm or a JSON record that names a file. Load picks the source and fetches it;
 * ReadThenBuild runs the source's prepare step and ReadFile as a web client task, then calls
 * Build, which works on the scene, from the task's completion. Import does the same read and build
 * in one direct call. Fetch and task completions test the alive_ token before they touch the
 * runtime or the scene.
 */
#include "vrm/VrmPlimoRuntime.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>

#include "assets/AssetCryptoUtility.h"
#include "avatar/Avatar.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/TemplateReader.h"
#include "engine/core/Settings.h"
#include "engine/gltf/GlbReader.h"
#include "engine/gltf/VrmExtension.h"
#include "engine/gltf/VrmFirstPerson.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneCollider.h"
#include "vrm/PvmContainer.h"
#include "vrm/VrmPlimoBuilder.h"

namespace avs {
namespace {

bool IsAbsoluteUri(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(url.begin(), url.begin() + colon,
                     [](char c) { return std::isalnum(uint8_t(c)) || c == '+' || c == '-' || c == '.'; });
}

bool IsHttp(std::string_view url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// `path` against the folder of `base` (both absolute URIs, or `path` a relative reference).
std::string Resolve(const std::string& base, const std::string& path) {
  if (IsAbsoluteUri(path)) return path;
  std::string folder = base;
  if (const size_t q = folder.find_first_of("?#"); q != std::string::npos) folder.resize(q);
  folder.resize(folder.rfind('/') + 1);
  if (!path.empty() && path[0] == '/') {
    const size_t host = folder.find('/', folder.find("://") + 3);
    return folder.substr(0, host) + path;
  }
  return folder + path;
}

std::string Extension(const std::string& assetPath) {
  std::string path = assetPath;
  // Without this cut "a/b.vrm?v=1.2" would give ".2" instead of ".vrm".
  if (const size_t q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
  return std::filesystem::path(path).extension().string();
}

// The transforms at and below `t`: the joints a spring root there simulates.
size_t ChainSize(const engine::Transform& t, std::unordered_map<const engine::Transform*, size_t>& known) {
  // Sizes are kept across calls, so a subtree named by many spring groups is walked once. A node
  // with two leaf children counts 3.
  if (auto it = known.find(&t); it != known.end()) return it->second;
  size_t n = 1;
  for (const engine::Transform* child : t.children()) n += ChainSize(*child, known);
  known.emplace(&t, n);
  return n;
}

// The glTF node's path below the model root: the names of its ancestors and itself joined by "/".
// With one root node the root object is that node (its path is empty); with several, the reader
// makes a root object above them.
std::vector<std::string> NodePaths(const engine::GltfDocument& doc) {
  // Child lists become parent links, with -1 for a root; a node listed under two parents keeps the
  // later one.
  std::vector<int> parent(doc.nodes.size(), -1);
  for (size_t i = 0; i < doc.nodes.size(); ++i)
    for (int c : doc.nodes[i].children)
      if (c >= 0 && size_t(c) < parent.size()) parent[size_t(c)] = int(i);
  const int scene = doc.scene >= 0 ? doc.scene : 0;
  const bool oneRoot = size_t(scene) < doc.scenes.size() && doc.scenes[size_t(scene)].nodes.size() == 1;
  std::vector<std::string> paths(doc.nodes.size());
  for (size_t i = 0; i < doc.nodes.size(); ++i) {
    std::vector<std::string> names;
    size_t guard = 0;
    // Walks from the node up to its root. The guard ends the walk if the parent links form a
    // cycle, which would otherwise never stop.
    for (int n = int(i); n >= 0 && guard++ <= doc.nodes.size(); n = parent[size_t(n)])
      if (!(oneRoot && parent[size_t(n)] < 0)) names.push_back(doc.nodes[size_t(n)].name);
    std::string path;
    // The names were gathered from the node upwards, hence the reverse order. For Root, Hips,
    // Spine the last gets "Hips/Spine" when Root is the scene's one root, and "Root/Hips/Spine"
    // when there are several.
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
    paths[i] = path;
  }
  return paths;
}

}  // namespace

VrmPlimoRuntime::VrmPlimoRuntime(engine::Scene& scene, engine::WebClient& web) : scene_(scene), web_(web) {}

void VrmPlimoRuntime::FetchAsync(const std::string& url, bool allowFile, std::function<void(Bytes)> onComplete,
                                 IAssetLoader::OnError onError) {
  engine::WebRequest::Options options;
  options.allowFileUrls = allowFile;
  // A download that ends after the runtime (and its scene) went delivers nothing.
  std::weak_ptr<bool> alive = alive_;
  web_.Get(
      url,
      [alive, url, onComplete = std::move(onComplete), onError = std::move(onError)](engine::WebRequest& request) {
        if (alive.expired()) return;
        if (!request.succeeded()) return onError(request.error());
        engine::Debug::Log(engine::LogText::Quoted(url) + ": " + std::to_string(request.data().size()) + " > " +
                           std::to_string(request.elapsedSeconds()));
        onComplete(request.TakeData());
      },
      options);
}

void VrmPlimoRuntime::VrmToPvm(VrmPlimoData data, std::function<void(Bytes)> onComplete,
                               IAssetLoader::OnError onError) {
  const std::string url = std::move(data.vrm.path);
  // The source path is left out of the record that gets packed. The explicit clear is needed
  // because a moved-from string has an unspecified value.
  data.vrm.path.clear();
  IAssetLoader::OnError failed = onError;
  FetchAsync(
      url, true,
      [data = std::move(data), onComplete = std::move(onComplete), onError = std::move(onError)](const Bytes& vrm) {
        auto packed = PvmContainer::Pack(vrm, data, engine::Settings::Current().pvmPassword);
        if (!packed) return onError(packed.error());
        onComplete(std::move(*packed));
      },
      std::move(failed));
}

VrmPlimoRuntime::ReadLimits VrmPlimoRuntime::ReadLimits::FromSettings() {
  return {engine::TemplateReader::Limits(), engine::Settings::Current().maxImageBytes};
}

// Needs no scene, which lets ReadThenBuild run it on a worker. Failures are not reported here: a
// bad document stays as the error in read.document, and a file without the VRM extension returns
// before a source is set. Build turns both into a failed result.
VrmPlimoRuntime::FileRead VrmPlimoRuntime::ReadFile(std::span<const uint8_t> vrm, const VrmPlimoData::Gltf& options,
                                                    const std::string& name, const ReadLimits& limits) {
  FileRead read;
  read.document = engine::GlbReader::Read(vrm);
  if (!read.document) return read;
  const engine::GltfDocument& doc = *read.document;
  if (!doc.extensions.is_object() || !doc.extensions.contains("VRM")) return read;
  read.extension = engine::VrmExtension::FromJson(doc.extensions["VRM"]);
  read.maxTextureSize = options.maxTextureSize < 1 ? 4096 : options.maxTextureSize;
  read.source = engine::TemplateReader::Parse(vrm, name, limits.glb, read.maxTextureSize, limits.maxImageBytes);
  return read;
}

engine::Result<engine::GameObject*> VrmPlimoRuntime::Import(std::span<const uint8_t> vrm,
                                                            const VrmPlimoData::Gltf& options, const std::string& name,
                                                            engine::Scene& scene) {
  FileRead read = ReadFile(vrm, options, name, ReadLimits::FromSettings());
  return Build(read, name, scene);
}

// Adds the parts in the order they depend on each other: humanoid map, colliders, the spring bones
// that refer to them, avatar, face. Errors before Instantiate leave no instance behind, and the
// missing-bone check after it destroys the root before failing. The root is made inactive early
// on, and Build itself does not switch it back on.
engine::Result<engine::GameObject*> VrmPlimoRuntime::Build(FileRead& read, const std::string& name,
                                                           engine::Scene& scene) {
  if (!read.document) return engine::Fail(read.document.error());
  const engine::GltfDocument& doc = *read.document;
  if (!read.source) return engine::Fail(name + ": not a VRM model");
  const engine::VrmExtension& ext = read.extension;
  engine::TemplateReader::Options options;
  options.maxTextureSize = read.maxTextureSize;
  auto prefab = engine::TemplateReader::Build(*read.source, options);
  if (!prefab) return engine::Fail(prefab.error());
  const std::shared_ptr<engine::Prefab> loaded = std::move(*prefab);

  // The humanoid bones and the spring bones, found by their nodes' paths below the root.
  const std::vector<std::string> paths = NodePaths(doc);
  auto map = std::make_shared<engine::HumanoidBoneMap>();
  map->name = name + " humanoid";
  for (const auto& b : ext.humanoid.humanBones)
    if (b.node >= 0 && size_t(b.node) < paths.size()) map->bones.push_back({b.bone, paths[size_t(b.node)]});
  engine::GameObject& root = loaded->Instantiate(scene);
  root.SetActive(false);
  // Each node's transform, looked up once (a file may name one node many times).
  std::vector<std::optional<engine::Transform*>> found(paths.size());
  auto at = [&](int node) -> engine::Transform* {
    if (node < 0 || size_t(node) >= paths.size()) return nullptr;
    std::optional<engine::Transform*>& t = found[size_t(node)];
    // The optional tells a node not yet looked up from one looked up and absent (a null pointer),
    // so failed searches are not repeated either. An empty path means the root itself.
    if (!t) t = paths[size_t(node)].empty() ? &root.transform() : root.transform().Find(paths[size_t(node)]);
    return *t;
  };
  const auto bones = map->Resolve(root.transform());
  if (auto missing = engine::HumanoidBoneMap::MissingRequired(bones); !missing.empty()) {
    scene.Destroy(root);
    return engine::Fail(name + ": the humanoid lacks the bone " + missing.front());
  }
  root.AddComponent<engine::Animator>().avatar = map;

  // The spring bones within their bounds (kMaxSpringJoints, kMaxSpringTests), in the file's order.
  std::vector<engine::SpringBoneCollider*> groups;
  for (const auto& g : ext.colliderGroups) {
    // A group without a usable node, or past the bound, still takes a null entry: spring groups
    // refer to collider groups by index, and leaving one out would shift those after it.
    engine::Transform* t = groups.size() < kMaxColliderGroups ? at(g.node) : nullptr;
    if (!t) {
      groups.push_back(nullptr);
      continue;
    }
    auto& collider = t->gameObject().AddComponent<engine::SpringBoneCollider>();
    for (const auto& c : g.colliders) collider.colliders.push_back({c.offset, float(c.radius)});
    groups.push_back(&collider);
  }
  engine::GameObject& secondary = scene.CreateGameObject("secondary", &root.transform());
  std::unordered_map<const engine::Transform*, size_t> chains;
  size_t joints = 0;
  size_t tests = 0;
  size_t springs = 0;
  for (const auto& g : ext.boneGroups) {
    if (springs++ == kMaxSpringGroups) break;
    auto& spring = secondary.AddComponent<engine::SpringBone>();
    spring.stiffnessForce = float(g.stiffiness);
    spring.gravityPower = float(g.gravityPower);
    spring.gravityDir = g.gravityDir;
    spring.dragForce = float(g.dragForce);
    spring.hitRadius = float(g.hitRadius);
    size_t groupJoints = 0;
    for (int b : g.bones) {
      engine::Transform* t = at(b);
      if (!t) continue;
      const size_t chain = ChainSize(*t, chains);  // each listing simulates its chain once more
      // A chain that does not fit is passed over without ending the loop, so a shorter one can
      // still be taken: with 10 joints left, a chain of 12 is skipped and a later one of 4
      // accepted.
      if (joints + chain > kMaxSpringJoints) continue;
      joints += chain;
      groupJoints += chain;
      spring.rootBones.emplace_back(t);
    }
    for (int c : g.colliderGroups) {
      if (c < 0 || size_t(c) >= groups.size() || !groups[size_t(c)]) continue;
      // Estimates the joint-against-collider tests: 9 joints and 3 colliders cost 10 * 4 = 40. The
      // added ones give empty groups a cost too, so listing them over and over still runs into the
      // bound. The bones are handled first because groupJoints must be complete here.
      const size_t cost = (groupJoints + 1) * (groups[size_t(c)]->colliders.size() + 1);
      if (tests + cost > kMaxSpringTests) continue;
      tests += cost;
      spring.colliders.emplace_back(groups[size_t(c)]);
    }
  }

  Avatar& avatar = root.AddComponent<Avatar>();
  avatar.Reset();

  // The face: the blend-shape groups on the renderers of their meshes, and the look-at. Each
  // renderer first takes its own copies of its materials, which the face's material values and the
  // toon settings change.
  for (auto* r : root.GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
    for (auto& m : r->sharedMaterials)
      if (m) m = m->Clone();
  // Indexed by mesh. Nodes that share a mesh add their renderers to the same list, so a
  // blend-shape group on that mesh can reach them together.
  std::vector<std::vector<engine::SkinnedMeshRenderer*>> renderers(doc.meshes.size());
  for (size_t i = 0; i < doc.nodes.size(); ++i) {
    const int mesh = doc.nodes[i].mesh;
    engine::Transform* t = mesh >= 0 && size_t(mesh) < renderers.size() ? at(int(i)) : nullptr;
    if (auto* r = t ? t->gameObject().GetComponent<engine::SkinnedMeshRenderer>() : nullptr)
      renderers[size_t(mesh)].push_back(r);
  }
  VrmPlimoBuilder::Model model;
  model.proxy = VrmBlendShapeProxy(ext.blendShapeGroups, renderers);
  if (ext.firstPerson.is_object()) {
    model.firstPerson = engine::VrmFirstPerson::FromJson(ext.firstPerson);
    model.head = at(model.firstPerson->firstPersonBone);
    // Falls back to the humanoid head when the record's bone index is negative, out of range or
    // leads to no transform.
    if (!model.head) model.head = bones.Get("head");
  }
  model.leftEye = bones.Get("leftEye");
  model.rightEye = bones.Get("rightEye");
  model.hips = bones.Get("hips");
  VrmPlimoBuilder& face = root.AddComponent<VrmPlimoBuilder>();
  // The component is attached before this call because Build uses its game object and scene. It
  // also has to run before an animation moves the bones, since the look-at captures the eyes' rest
  // rotations here.
  face.Build(std::move(model));
  avatar.vrmFace = &face;
  avatar.frame.blendShapes = engine::Ref<IFrameStep>(&face);
  // The face owns the subscription, and the handler holds a Ref instead of a bare pointer, so a
  // status arriving after the face is destroyed finds null and does nothing.
  face.Own(avatar.OnUpdateStatus().Subscribe([f = engine::Ref<VrmPlimoBuilder>(&face)](const Avatar::Status& s) {
    if (VrmPlimoBuilder* b = f.get()) b->SetSettings(s.vrm);
  }));
  return &root;
}

void VrmPlimoRuntime::ReadThenBuild(Bytes fetched, Prepare prepare, std::string name, OnInstance onComplete,
                                    IAssetLoader::OnError onError) {
  struct Job {
    std::string error;
    std::optional<VrmPlimoData> record;
    FileRead read;
  };
  // The two callbacks share this job: the task fills it, and the completion reads it once the task
  // is done.
  auto job = std::make_shared<Job>();
  std::weak_ptr<bool> alive = alive_;
  engine::Scene* scene = &scene_;
  web_.RunTask(
      [job, fetched = std::move(fetched), prepare = std::move(prepare), name,
       limits = ReadLimits::FromSettings()]() mutable {
        auto prepared = prepare(std::move(fetched));
        if (!prepared) {
          job->error = prepared.error();
          return;
        }
        job->record = std::move(prepared->record);
        // The prepared bytes end with this task while job->read lives on, so nothing kept in it
        // may point into them. A bare .vrm brings no record and is read with default options.
        job->read = ReadFile(prepared->vrm, job->record ? job->record->gltf : VrmPlimoData::Gltf{}, name, limits);
      },
      [job, alive, scene, name, onComplete = std::move(onComplete), onError = std::move(onError)](engine::WebRequest&) {
        if (alive.expired()) return;
        if (!job->error.empty()) return onError(job->error);
        auto root = Build(job->read, name, *scene);
        if (!root) return onError(root.error());
        if (job->record) (*root)->GetComponent<Avatar>()->PreBuild(job->record->avatar);
        onComplete(**root);
      });
}

void VrmPlimoRuntime::Load(const std::string& assetPath, const std::string& assetName, OnInstance onComplete,
                           IAssetLoader::OnError onError) {
  const std::string kind = Extension(assetPath);
  std::string name = std::filesystem::path(assetPath).stem().string();
  if (name.empty()) name = "vrm";
  // Unpacking, decryption and the file's read run on a worker (a model's textures take tens of
  // milliseconds to decode); the model is built from a later Poll.
  auto readThenBuild = [this, name, onComplete, onError](Bytes fetched, Prepare prepare) {
    ReadThenBuild(std::move(fetched), std::move(prepare), name, onComplete, onError);
  };
  // The asset name can state the kind when the path does not: "get?id=7" has no extension, yet
  // with the name ".vrm" it is read as a bare model.
  if (kind == ".vrm" || assetName == ".vrm") {
    FetchAsync(
        assetPath, true,
        [readThenBuild](Bytes bytes) {
          readThenBuild(std::move(bytes), [](Bytes vrm) -> engine::Result<Prepared> {
            return Prepared{std::move(vrm), {}};
          });
        },
        onError);
    return;
  }
  if (kind == ".pvm" || assetName == ".pvm") {
    FetchAsync(
        assetPath, true,
        [readThenBuild](Bytes bytes) {
          readThenBuild(std::move(bytes),
                        [password = engine::Settings::Current().pvmPassword](Bytes pvm) -> engine::Result<Prepared> {
                          auto unpacked = PvmContainer::Unpack(pvm, password);
                          if (!unpacked) return engine::Fail(unpacked.error());
                          return Prepared{std::move(unpacked->vrm), std::move(unpacked->record)};
                        });
        },
        onError);
    return;
  }
  if (!IsAbsoluteUri(assetPath)) return onError("not an absolute URI: " + engine::LogText::Quoted(assetPath));
  // A record fetched over http(s) may only name http(s) files.
  const bool remote = IsHttp(assetPath);
  FetchAsync(
      assetPath + ".json", true,
      [this, assetPath, remote, readThenBuild, onError](Bytes bytes) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        auto read = engine::json::FromText<VrmPlimoData>(text);
        if (!read) return onError("vrm record: " + read.error());
        VrmPlimoData& record = *read;
        const std::string url = Resolve(assetPath, record.vrm.path);
        if (remote && !IsHttp(url))
          return onError("vrm record names a file outside http(s): " + engine::LogText::Quoted(url));
        engine::Debug::Log("vrm url: " + engine::LogText::Quoted(url));
        // The request gets the same rule: file URLs are allowed here when the record itself did
        // not come over http(s).
        FetchAsync(
            url, !remote,
            [readThenBuild, record](Bytes vrm) {
              readThenBuild(
                  std::move(vrm),
                  [record, password = engine::Settings::Current().pvmPassword](Bytes vrm) -> engine::Result<Prepared> {
                    // Decrypting inside the prepare step keeps its cost on the worker; a failure
                    // returned here reaches onError through job->error.
                    if (record.vrm.coder == VrmPlimoData::Coder::Encrypted) {
                      auto plain = AssetCryptoUtility::Decrypt(vrm, password);
                      if (!plain.ok()) return engine::Fail("vrm payload: " + plain.error());
                      vrm = std::move(plain->bytes);
                    }
                    return Prepared{std::move(vrm), record};
                  });
            },
            onError);
      },
      onError);
}

}  // namespace avs
