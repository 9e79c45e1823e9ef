/*
 * Turns description text into a command and applies it in a separate, later step. Build has to run
 * first: parsing looks each segment's name up in the table it fills, and a name that is not there
 * marks a parts segment. Parsing draws loader tickets as it goes, so a refused description returns
 * them before the error is reported. Execution runs the setters, then passes the command to the
 * parts handler.
 */
#include "scene/AvatarUpdateController.h"

#include <algorithm>

#include "assets/HeadAssetUtility.h"
#include "assets/LoaderUtility.h"
#include "assets/OrderableLoaderManager.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"

namespace avs {

// Replaces the whole table on each call. emplace keeps the first entry, so of two names that
// differ only in case the later one is ignored.
void AvatarUpdateController::Build(const std::vector<std::pair<std::string, Setter>>& map, UpdatePartsHandler update) {
  map_.clear();
  for (const auto& [name, setter] : map) map_.emplace(engine::text::ToLower(name), setter);
  update_ = std::move(update);
}

bool AvatarUpdateController::IsSetter(std::string_view name) const {
  return map_.find(engine::text::ToLower(name)) != map_.end();
}

engine::Result<AvatarUpdateCommand> AvatarUpdateController::ParseCommand(std::string_view command,
                                                                         AvatarUpdateCommand::Type type,
                                                                         int slot) const {
  using engine::text::Split;
  AvatarUpdateCommand c;
  c.type = type;
  c.slot = slot;
  // Drawn before any part's ticket, so the model takes its number ahead of its parts.
  if (type == AvatarUpdateCommand::Type::LoadAvatar) c.order = LoaderUtility::GetOrderNo();
  std::vector<std::string> segments = Split(command, ';');
  size_t first = 0;
  if (type != AvatarUpdateCommand::Type::UpdateParts) {
    // The first segment names the model: "body,main;size:2" gives path "body" and name "main", and
    // the loop starts at "size:2".
    const auto model = Split(segments[0], ',');
    c.assetPath = model[0];
    c.assetName = model.size() > 1 ? model[1] : std::string();
    first = 1;
  }
  for (size_t s = first; s < segments.size(); ++s) {
    const auto pieces = Split(segments[s], ':');
    const std::string name = engine::text::ToLower(pieces[0]);
    if (map_.count(name)) {
      // The last piece is the argument: "size:2" gives "2", and a name without a colon gets its
      // own text.
      c.units.push_back({name, pieces.back()});
      continue;
    }
    // A parts segment: it replaces the list built so far, whose tickets will never be used.
    c.ReleasePartTickets();
    // Cleared so that a failure below cannot release the same tickets twice.
    c.parts.reset();
    // Bounded before any element takes a loader ticket: each element is a load and an application.
    const size_t most = size_t(std::max(0, engine::Settings::Current().maxPartElements));
    // Two commas mean three fields, the least that the loop below accepts as an element.
    const size_t elements = size_t(std::count_if(pieces.begin(), pieces.end(), [](const std::string& piece) {
      return std::count(piece.begin(), piece.end(), ',') >= 2;
    }));
    if (elements > most) {
      c.ReleaseTickets();
      const std::string why =
          "the description has " + std::to_string(elements) + " part elements, more than " + std::to_string(most);
      engine::Debug::LogError("AvatarUpdateController: " + why);
      return engine::Fail(why);
    }
    std::vector<AvatarUpdateCommand::Parts> parts;
    for (const auto& piece : pieces) {
      const auto fields = Split(piece, ',');
      if (fields.size() < 3) continue;  // host tags such as "sign#..." travel back in args only
      auto converted = HeadAssetUtility::CommandConvert(fields);
      if (!converted) {
        // These tickets are still in the local list, out of reach of ReleaseTickets, which then
        // returns the model's.
        for (const auto& p : parts) OrderableLoaderManager::Instance().Release(p.order);
        c.parts.reset();
        c.ReleaseTickets();
        engine::Debug::LogError("AvatarUpdateController: " + converted.error());
        return engine::Fail(converted.error());
      }
      AvatarUpdateCommand::Parts part;
      part.header = (*converted)[0];
      part.bundle = (*converted)[1];
      part.prefab = (*converted)[2];
      part.option.assign(converted->begin() + 3, converted->end());
      // Drawn after the conversion succeeded, so a refused element holds no ticket.
      part.order = LoaderUtility::GetOrderNo();
      parts.push_back(std::move(part));
    }
    // Set even when no element was found: an empty list still reaches the parts handler, an absent
    // one does not.
    c.parts = std::move(parts);
  }
  return c;
}

void AvatarUpdateController::ExecuteCommand(const AvatarUpdateCommand& c, OnComplete onComplete, OnError onError) const {
  for (const auto& unit : c.units) {
    auto it = map_.find(unit.method);
    if (it == map_.end()) continue;
    // Setters that ran before the failing one keep their effect; later ones and the parts are
    // skipped.
    if (const engine::Result<void> done = it->second(unit.args); !done) {
      c.ReleasePartTickets();
      engine::Debug::LogError("AvatarUpdateController: setter " + unit.method + " failed: " + done.error());
      onError(done.error().empty() ? unit.method + " failed" : done.error());
      return;
    }
  }
  if (c.parts) update_(c, std::move(onComplete), std::move(onError));
  else onComplete();
}

}  // namespace avs
