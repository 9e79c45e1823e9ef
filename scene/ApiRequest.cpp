/*
 * Maps the keys of a request's JSON to the members of ApiRequest, which lets ApiHandler::Request
 * fill one from text.
 */
#include "scene/ApiRequest.h"

namespace avs {

const engine::TypeInfo& ApiRequest::StaticType() {
  // Built once, on the first call. The quoted names are what the host's JSON must use, so changing
  // one breaks its senders.
  static const engine::TypeInfo t = engine::TypeBuilder<ApiRequest>("ApiRequest")
                                        .Field("gameObject", &ApiRequest::gameObject)
                                        .Field("method", &ApiRequest::method)
                                        .Field("message", &ApiRequest::message)
                                        .Field("execOnYieldNull", &ApiRequest::execOnYieldNull)
                                        .Field("requireAvatar", &ApiRequest::requireAvatar)
                                        .Field("requireLazyAsset", &ApiRequest::requireLazyAsset)
                                        .Field("hash", &ApiRequest::hash)
                                        .Build();
  return t;
}

}  // namespace avs
