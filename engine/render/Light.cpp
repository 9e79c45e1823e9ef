/*
 * The constructor adds the light to RenderList<Light> and the destructor removes it, whether or
 * not it is enabled; StaticType describes its fields, with lightType published as "type".
 */
#include "engine/render/Light.h"

#include "engine/render/RenderLists.h"

namespace engine {

const TypeInfo& Light::StaticType() {
  static const TypeInfo t = TypeBuilder<Light>("Light")
                                .Base<Behaviour>()
                                .Field("type", &Light::lightType)
                                .Field("color", &Light::color)
                                .Field("intensity", &Light::intensity)
                                .Build();
  return t;
}

Light::Light() { RenderList<Light>::Add(this); }
Light::~Light() { RenderList<Light>::Remove(this); }

}  // namespace engine
