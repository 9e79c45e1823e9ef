/*
 * Draws a load ticket from the process-wide manager, which reserves it at once.
 */
#include "assets/LoaderUtility.h"

#include "assets/OrderableLoaderManager.h"

namespace avs {

int LoaderUtility::GetOrderNo() { return OrderableLoaderManager::Instance().GetNo(); }

}  // namespace avs
