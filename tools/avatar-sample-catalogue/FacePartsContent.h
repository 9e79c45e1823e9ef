#pragma once
#include "tools/avatar-sample-catalogue/CatalogueContent.h"
#include "tools/avatar-sample-catalogue/PartModel.h"

namespace avs {

// Head and face parts: heads (with the face-shape blend shapes), eyes ("Eye.Left", "Eye.Right",
// "Eye.Happy", "Eye.Sad"), mouths ("Mouth.a" ... "Mouth.o", "Mouth.Happy", "Mouth.Sad" and the face
// shapes), noses, brows and face paint, each in its renderer object ("mesh_face",
// "mesh_BlendShapeEye", "mesh_mouth", "mesh_nose", "mesh_brow", "mesh_facepaint").
// The Add... functions also give the avatar models their default face.
class FacePartsContent {
 public:
  static void Add(CatalogueContent& content);

  static void AddHead(PartModel& model, int number, int variation);
  static void AddEyes(PartModel& model, int number, int variation);
  static void AddMouth(PartModel& model, int number);
  static void AddNose(PartModel& model, int number, int variation);
  static void AddBrows(PartModel& model, int number, int variation);
  static void AddFacePaint(PartModel& model, int number, int variation);

  // The face shapes of the head and mouth meshes, in the order the head part's mixture lists them.
  static const char* const kFaceShapes[7];
};

}  // namespace avs
