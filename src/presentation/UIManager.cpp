#include "presentation/UIManager.h"

namespace clearlot {

void UIManager::PlayOneSpaceLeftHint(const std::string& /*hintTxt*/, bool /*playInstantly*/) {
    // The hint popup comes with the screens work.
}

}  // namespace clearlot
