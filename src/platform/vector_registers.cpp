// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/vector_registers.hpp"

#if defined(__x86_64__)
#include <cpuid.h>

#include <cstdint>
#endif

namespace divuroz {

#if defined(__x86_64__)

namespace {

// The widest vector registers that the processor has and the system saves
// for this process. The x86-64 baseline has the 128-bit xmm registers only;
// the wider ones are there when CPUID says so and XCR0 shows the system has
// turned their state on (an instruction on state that is off would fault).
enum class VectorState : std::uint8_t { Unknown, Sse2, Avx, Avx512 };

VectorState vectorState = VectorState::Unknown;

VectorState probeVectorState() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;  // CPUID.1:ECX
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & (osxsave | avx)) != (osxsave | avx)) {
        return VectorState::Sse2;
    }
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned sseAndAvxState = 0x06, avx512State = 0xE0;  // XCR0: xmm, ymm; opmask, zmm
    if ((low & sseAndAvxState) != sseAndAvxState) return VectorState::Sse2;
    constexpr unsigned avx512f = 1u << 16;  // CPUID.(7,0):EBX
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & avx512f) != 0 &&
        (low & avx512State) == avx512State) {
        return VectorState::Avx512;
    }
    return VectorState::Avx;
}

}  // namespace

// Kept out of line: a call is where the compiler expects these registers to
// change, and an inlined copy could leave it keeping a value in one across.
[[gnu::noinline]] void clearVectorRegisters() {
    // The tool runs on one thread, so a plain variable caches the probe.
    if (vectorState == VectorState::Unknown) vectorState = probeVectorState();
    switch (vectorState) {
        case VectorState::Avx512:
            // vzeroall leaves zmm16-31 alone: EVEX writes of them clear them
            // whole.
            __asm__ volatile("vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                             "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                             "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                             "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                             "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                             "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                             "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                             "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::);
            [[fallthrough]];
        case VectorState::Avx:
            // Clears ymm0-15 whole (zmm0-15 whole where there are zmm).
            __asm__ volatile("vzeroall" ::
                                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                                   "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
            break;
        default:
            __asm__ volatile(
                "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
                "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
                "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15" ::
                    : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                      "xmm12", "xmm13", "xmm14", "xmm15");
            break;
    }
}

#elif defined(__aarch64__)

// Kept out of line: a call is where the compiler expects these registers to
// change, and an inlined copy could leave it keeping a value in one across.
// The lower halves of v8-v15 (d8-d15) belong to the caller, which may still
// use them: they are left as they are, and so are not named as clobbered,
// which would make the compiler save them to the stack and back.
[[gnu::noinline]] void clearVectorRegisters() {
    __asm__ volatile("movi v0.16b, #0\n\tmovi v1.16b, #0\n\tmovi v2.16b, #0\n\tmovi v3.16b, #0\n\t"
                     "movi v4.16b, #0\n\tmovi v5.16b, #0\n\tmovi v6.16b, #0\n\tmovi v7.16b, #0\n\t"
                     "mov v8.d[1], xzr\n\tmov v9.d[1], xzr\n\tmov v10.d[1], xzr\n\tmov v11.d[1], xzr\n\t"
                     "mov v12.d[1], xzr\n\tmov v13.d[1], xzr\n\tmov v14.d[1], xzr\n\tmov v15.d[1], xzr\n\t"
                     "movi v16.16b, #0\n\tmovi v17.16b, #0\n\tmovi v18.16b, #0\n\tmovi v19.16b, #0\n\t"
                     "movi v20.16b, #0\n\tmovi v21.16b, #0\n\tmovi v22.16b, #0\n\tmovi v23.16b, #0\n\t"
                     "movi v24.16b, #0\n\tmovi v25.16b, #0\n\tmovi v26.16b, #0\n\tmovi v27.16b, #0\n\t"
                     "movi v28.16b, #0\n\tmovi v29.16b, #0\n\tmovi v30.16b, #0\n\tmovi v31.16b, #0" ::
                         : "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21",
                           "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31");
}

#else

// No other machine is shipped for (debian/control); on one, nothing is
// cleared, and a configure says so (CMakeLists.txt).
void clearVectorRegisters() {}

#endif

}  // namespace divuroz
