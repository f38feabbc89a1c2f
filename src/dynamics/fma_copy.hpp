#pragma once

// Where the compiler may build a copy of a run for processors with FMA
// beside the portable one (GCC and Clang on x86 without -march flags, the
// build's HELIOLOOP_HAS_FMA_CLONE), HELIOLOOP_FMA_COPY is defined and
// has_fma() tells at run time whether the processor can take it. The copy
// inlines the power with hardware fused multiply-adds for its error terms:
// the same bits as Dekker's products, sooner.

#if defined(HELIOLOOP_HAS_FMA_CLONE) && !defined(FP_FAST_FMA) && !defined(__FMA__)
#define HELIOLOOP_FMA_COPY 1

namespace helioloop::detail {

inline bool has_fma() {
  static const bool fma = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
  }();
  return fma;
}

}  // namespace helioloop::detail
#endif
