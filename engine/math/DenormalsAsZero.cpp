/*
 * Switches the thread's SSE control register for the object's lifetime.
 */
#include "engine/math/DenormalsAsZero.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace engine {

#if defined(__SSE__) || defined(_M_X64)
namespace {
constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;
}
// The bits are added to the saved word, so rounding and exception settings stay as they were.
DenormalsAsZero::DenormalsAsZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
DenormalsAsZero::~DenormalsAsZero() { _mm_setcsr(saved_); }
#else
DenormalsAsZero::DenormalsAsZero() = default;
DenormalsAsZero::~DenormalsAsZero() = default;
#endif

}  // namespace engine
