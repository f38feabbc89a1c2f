# Each double operation must round to double on its own. Where the target
# evaluates in a wider format (FLT_EVAL_METHOD not 0: 32-bit x86's x87,
# m68k), intermediates keep extra bits, and the bits then move with the
# optimisation level and the register allocation. On 32-bit x86 the SSE2
# unit rounds each operation to double: the programs then need an SSE2
# processor.
option(HELIOLOOP_X86_SSE2 "On 32-bit x86, compute with SSE2 in place of the x87 (needs an SSE2 processor)" ON)

include(CheckCXXSourceCompiles)
set(helioloop_float_eval_probe [=[
#include <cfloat>
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "wider evaluation than the type"
#endif
int main() { return 0; }
]=])

set(CMAKE_REQUIRED_QUIET ON)
set(CMAKE_REQUIRED_FLAGS "-ffp-contract=off")
if(NOT HELIOLOOP_HAS_FP_CONTRACT_OFF)
  set(CMAKE_REQUIRED_FLAGS "")
endif()
check_cxx_source_compiles("${helioloop_float_eval_probe}" HELIOLOOP_FLT_EVAL_0)
if(NOT HELIOLOOP_FLT_EVAL_0 AND HELIOLOOP_X86_SSE2)
  check_cxx_compiler_flag("-msse2 -mfpmath=sse" HELIOLOOP_HAS_SSE2_MATH)
  if(HELIOLOOP_HAS_SSE2_MATH)
    string(APPEND CMAKE_REQUIRED_FLAGS " -msse2 -mfpmath=sse")
    check_cxx_source_compiles("${helioloop_float_eval_probe}" HELIOLOOP_FLT_EVAL_0_WITH_SSE2)
    if(HELIOLOOP_FLT_EVAL_0_WITH_SSE2)
      add_compile_options(-msse2 -mfpmath=sse)
      message(STATUS "Double arithmetic on SSE2 (-msse2 -mfpmath=sse): the programs need an SSE2 processor")
    endif()
  endif()
endif()
if(NOT HELIOLOOP_FLT_EVAL_0 AND NOT HELIOLOOP_FLT_EVAL_0_WITH_SSE2)
  message(WARNING "This target evaluates double arithmetic in a wider format (FLT_EVAL_METHOD is not 0): "
                  "the runs' last bits will not be reproducible here, and will differ between optimisation "
                  "levels and from other platforms. The printed reports still are.")
endif()
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_QUIET)
