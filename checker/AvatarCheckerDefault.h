#pragma once
#include <filesystem>
#include <string>

#include "checker/CheckerCommand.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The checker's remembered default avatar: a copy of the default loader that every command the
// tool runs updates (parts, colours, scale, gender, emotion, play mode and switches), kept as JSON
// in a file of its own so that the next start dresses the avatar as it was left. The file is
// written atomically after each change; a missing or unreadable file starts from the default.
class AvatarCheckerDefault {
 public:
  struct AvatarPrefab {
    ENGINE_RECORD(AvatarPrefab)
    std::string bundle;
    std::string prefab;
    std::string ToString() const { return bundle + "," + prefab + ".prefab"; }
  };
  // One worn part; an empty bundle wears nothing ("Ignore,Me", which the parts list skips).
  struct ClotheAsset {
    ENGINE_RECORD(ClotheAsset)
    std::string header;
    std::string bundle;
    std::string prefab;  // without ".prefab"
    std::string option;  // an accessory's attach point
    std::string ToString() const;
  };
  struct MethodPair {
    ENGINE_RECORD(MethodPair)
    std::string method;
    std::string args;
    std::string ToString() const { return method + ":" + args; }
  };
  struct Loader {
    ENGINE_RECORD(Loader)
    AvatarPrefab avatar;
    bool isVrm = false;
    ClotheAsset head, nose, facepaint, eye, brow, mouth, tops, bottoms, socks, shoes, hair, set, glasses, cap, scarf,
        pet;
    MethodPair hairColor, skinColor, boneScale, bustScale, gender, persona, emotion, play, gaze, avatarActive,
        trackerActive;
    // An avatar description of the load form.
    std::string ToString() const;
  };

  // The tool's default avatar: the sample female model with its first parts and standard settings.
  static Loader BuiltInLoader();

  Loader defaultLoader = BuiltInLoader();
  Loader cacheLoader = defaultLoader;
  // Where the remembered avatar is kept; empty keeps it in memory only.
  std::filesystem::path path;

  // Reads the remembered avatar from `path` over a copy of the default; a missing file is no error,
  // an unreadable or malformed one is logged and the default stays.
  void Start();
  // Takes note of one command the tool is about to run; stores the result when it changed anything.
  void Parse(ActionType type, const CommandUnit& unit);
  // The load command of the remembered avatar.
  CommandUnit Avatar() const { return {"LoadAvatarModel", cacheLoader.ToString()}; }

 private:
  void Store() const;
};

}  // namespace avs
