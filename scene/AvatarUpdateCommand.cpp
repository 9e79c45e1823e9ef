/*
 * Hands loader tickets back to the shared OrderableLoaderManager. Only the LoadAvatar form holds a
 * model ticket in addition to those of its parts.
 */
#include "scene/AvatarUpdateCommand.h"

#include "assets/OrderableLoaderManager.h"

namespace avs {

void AvatarUpdateCommand::ReleaseTickets() const {
  if (type == Type::LoadAvatar) OrderableLoaderManager::Instance().Release(order);
  ReleasePartTickets();
}

void AvatarUpdateCommand::ReleasePartTickets() const {
  if (!parts) return;
  for (const auto& p : *parts) OrderableLoaderManager::Instance().Release(p.order);
}

}  // namespace avs
