// STUB: replaced by the tween service implementation.
#include "engine/Tween.h"
namespace clearlot {
struct TweenState {};
TweenService::TweenService(Engine& e) : engine_(e) {}
TweenService::~TweenService() = default;
void TweenService::Update(double, double) {}
std::size_t TweenService::ActiveCount() const { return 0; }
}  // namespace clearlot
