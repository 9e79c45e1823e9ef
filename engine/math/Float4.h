#pragma once
#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace engine {

// Four floats worked on together, one per lane, the way a 128-bit vector register holds them (SSE
// on x86, NEON on ARM). GCC's and Clang's generic vectors: + - * / work lane by lane (a float
// operand stands for four copies of itself), v[i] reads or writes one lane, and a comparison gives
// a Mask4 that is all ones in the lanes where it holds and zero elsewhere. Each lane's result is
// the same float, rounded the same way, as the scalar operation on that lane.
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int __attribute__((vector_size(16)));

inline Float4 Splat(float s) { return Float4{s, s, s, s}; }

// Per lane: `a` where `mask` is set, else `b`.
inline Float4 Select(Mask4 mask, Float4 a, Float4 b) { return (Float4)(((Mask4)a & mask) | ((Mask4)b & ~mask)); }

inline Float4 Abs(Float4 v) { return (Float4)((Mask4)v & 0x7fffffff); }

// Set in the lanes holding neither an infinity nor a NaN.
inline Mask4 IsFinite(Float4 v) { return ((Mask4)v & 0x7fffffff) < 0x7f800000; }

// True when any lane of `mask` is set.
inline bool Any(Mask4 mask) {
#if defined(__SSE__)
  return _mm_movemask_ps((__m128)mask) != 0;
#elif defined(__ARM_NEON) && defined(__aarch64__)
  return vmaxvq_u32((uint32x4_t)mask) != 0;
#else
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// The correctly rounded square root of every lane.
inline Float4 Sqrt(Float4 v) {
#if defined(__SSE__)
  return (Float4)_mm_sqrt_ps((__m128)v);
#elif defined(__ARM_NEON) && defined(__aarch64__)
  return (Float4)vsqrtq_f32((float32x4_t)v);
#else
  return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

}  // namespace engine
