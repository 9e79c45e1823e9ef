/*
 * Writes a result as the single text line the host reads; a type value outside the enum is written
 * as "Info".
 */
#include "scene/CbResult.h"

#include "engine/text/Text.h"

namespace avs {

std::string_view CbResult::TypeName(Type type) {
  switch (type) {
    case Type::Complete: return "Complete";
    case Type::Error: return "Error";
    case Type::Info: return "Info";
  }
  return "Info";
}

std::string CbResult::ToString() const {
  return engine::text::Format("{0};{1};{2};{3};{4}", {TypeName(type), name, method, args, msg});
}

}  // namespace avs
