#pragma once
#include <memory>

#include "platform/Ads.h"

namespace clearlot {
class MyAdsManager;

// The secondary network's listener for `manager`: forwards each notification
// while the manager lives, and drops it once the manager is gone.
std::shared_ptr<ISecondaryAdListener> MakeSecondaryBridge(MyAdsManager* manager);

}  // namespace clearlot
