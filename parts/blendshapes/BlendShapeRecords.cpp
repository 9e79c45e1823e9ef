// Reflection of the blend-shape records.
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/blendshapes/BlendShapeBag.h"
#include "parts/blendshapes/BlendShapeMixture.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

// The description is built on the first call and the same object is returned from then on; C++
// runs the initialisation of a function-local static once, even when threads make the first call
// together. The field names are plain strings beside the member pointers, so renaming a member in
// C++ does not change the name it is described under.
const TypeInfo& BlendShapeAddress::StaticType() {
  static const TypeInfo t = TypeBuilder<BlendShapeAddress>("BlendShapeAddress")
                                .Field("target", &BlendShapeAddress::target)
                                .Field("skin", &BlendShapeAddress::skin)
                                .Field("key", &BlendShapeAddress::key)
                                .Field("speed", &BlendShapeAddress::speed)
                                .Build();
  return t;
}

const TypeInfo& BlendShapeAddressBook::StaticType() {
  static const TypeInfo t = TypeBuilder<BlendShapeAddressBook>("BlendShapeAddressBook")
                                .Field("addresses", &BlendShapeAddressBook::addresses)
                                .Build();
  return t;
}

// `empty()` is worked out from `key`, so it has no field of its own. A tuple whose index is never
// filled in keeps the member default of -1, which reads as a mesh without that shape.
const TypeInfo& BlendShapeTuple::StaticType() {
  static const TypeInfo t = TypeBuilder<BlendShapeTuple>("BlendShapeTuple")
                                .Field("key", &BlendShapeTuple::key)
                                .Field("index", &BlendShapeTuple::index)
                                .Field("blendShapeName", &BlendShapeTuple::blendShapeName)
                                .Build();
  return t;
}

const TypeInfo& BlendShapeBag::StaticType() {
  static const TypeInfo t = TypeBuilder<BlendShapeBag>("BlendShapeBag")
                                .Field("skin", &BlendShapeBag::skin)
                                .Field("tuples", &BlendShapeBag::tuples)
                                .Build();
  return t;
}

// `target` is a text label, not a reference to an address object, so a pair can be described
// without the address it is meant for.
const TypeInfo& BlendShapeTargetValuePair::StaticType() {
  static const TypeInfo t = TypeBuilder<BlendShapeTargetValuePair>("BlendShapeTargetValuePair")
                                .Field("target", &BlendShapeTargetValuePair::target)
                                .Field("value", &BlendShapeTargetValuePair::value)
                                .Build();
  return t;
}

// A member added to the record stays out of this description until it gets its own Field line.
const TypeInfo& BlendShapeMixture::StaticType() {
  static const TypeInfo t = TypeBuilder<BlendShapeMixture>("BlendShapeMixture")
                                .Field("name", &BlendShapeMixture::name)
                                .Field("mix", &BlendShapeMixture::mix)
                                .Build();
  return t;
}

}  // namespace avs
