#pragma once
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace engine {

// The VRM 0.x glTF extension ("extensions.VRM" of the document) as plain records. Node, mesh and
// texture references are document indexes. The spatial values (spring-bone gravity directions and
// collider offsets) are held in the engine's frame; FromJson and ToJson convert them. Members this
// record does not model (firstPerson and any unknown key) are kept as raw JSON.
struct VrmExtension {
  using Json = nlohmann::json;

  struct Meta {
    std::string title, version, author, contactInformation, reference;
    int texture = -1;
    std::string allowedUserName = "OnlyAuthor", violentUssageName = "Disallow", sexualUssageName = "Disallow",
                commercialUssageName = "Disallow", otherPermissionUrl, licenseName = "Redistribution_Prohibited",
                otherLicenseUrl;
  };
  struct HumanBone {
    std::string bone;  // VRM 0.x humanoid bone name ("hips", "leftUpperArm", ...)
    int node = -1;
    bool useDefaultValues = true;
  };
  struct Humanoid {
    std::vector<HumanBone> humanBones;
    double armStretch = 0.05, legStretch = 0.05, upperArmTwist = 0.5, lowerArmTwist = 0.5, upperLegTwist = 0.5,
           lowerLegTwist = 0.5, feetSpacing = 0;
    bool hasTranslationDoF = false;
  };
  struct Bind {
    int mesh = -1;
    int index = -1;
    double weight = 100;
  };
  struct MaterialValue {
    std::string materialName, propertyName;
    std::vector<double> targetValue;
  };
  struct BlendShapeGroup {
    std::string name;
    std::string presetName = "unknown";  // "a", "i", "joy", "blink_l", ...
    std::vector<Bind> binds;
    std::vector<MaterialValue> materialValues;
    bool isBinary = false;
  };
  struct BoneGroup {
    std::string comment;
    double stiffiness = 1;  // spelled so by VRM 0.x
    double gravityPower = 0;
    glm::vec3 gravityDir{0, -1, 0};
    double dragForce = 0.4;
    int center = -1;
    double hitRadius = 0.02;
    std::vector<int> bones;
    std::vector<int> colliderGroups;
  };
  struct Collider {
    glm::vec3 offset{0};
    double radius = 0;
  };
  struct ColliderGroup {
    int node = -1;
    std::vector<Collider> colliders;
  };
  struct MaterialProperties {
    std::string name;
    std::string shader;  // "VRM/MToon", "VRM/UnlitTransparent", ...
    int renderQueue = 2000;
    std::map<std::string, double> floatProperties;
    std::map<std::string, glm::vec4> vectorProperties;
    std::map<std::string, int> textureProperties;
    std::map<std::string, bool> keywordMap;
    std::map<std::string, std::string> tagMap;
  };

  std::string exporterVersion;
  std::string specVersion = "0.0";
  Meta meta;
  Humanoid humanoid;
  Json firstPerson;
  std::vector<BlendShapeGroup> blendShapeGroups;
  std::vector<BoneGroup> boneGroups;
  std::vector<ColliderGroup> colliderGroups;
  std::vector<MaterialProperties> materialProperties;
  Json unknown = Json::object();

  // Lenient: values of the wrong JSON type keep their defaults.
  static VrmExtension FromJson(const Json& vrm);
  Json ToJson() const;
};

}  // namespace engine
