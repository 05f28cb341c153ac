#pragma once
// The one place that picks the coroutine header: the web toolchain's library
// only has the experimental one.
#if __has_include(<coroutine>) && !defined(CLEARLOT_EXPERIMENTAL_COROUTINES)
#include <coroutine>
namespace clearlot::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace clearlot::co
#else
#include <experimental/coroutine>
namespace clearlot::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace clearlot::co
#endif
