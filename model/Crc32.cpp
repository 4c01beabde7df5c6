#include "model/Crc32.h"

#include <zlib.h>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KESP_CRC32_FOLDING 1
#include <immintrin.h>
#endif

namespace {

#ifdef KESP_CRC32_FOLDING
// Carry-less multiplication folds 64 bytes a step, five times as fast as zlib's tables: the
// CRC register is carried forward across the data by multiplying with powers of x
// modulo P and reduced to 32 bits at the end (Barrett reduction). The constants are
// those powers for P = 0x104C11DB7, bit-reflected as the reflected CRC needs them.
constexpr long long foldBy4Low = 0x154442bd4;    // from x^(4*128+32) mod P
constexpr long long foldBy4High = 0x1c6e41596;   // from x^(4*128-32) mod P
constexpr long long foldBy1Low = 0x1751997d0;    // from x^(128+32) mod P
constexpr long long foldBy1High = 0x0ccaa009e;   // from x^(128-32) mod P
constexpr long long fold64To32 = 0x163cd6124;    // from x^64 mod P
constexpr long long polynomial = 0x1db710641;    // P, reflected
constexpr long long barrettFactor = 0x1f7011641; // x^64 / P, reflected

bool canFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

__attribute__((target("pclmul,sse4.1"))) __m128i load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// a.low * k.low ^ a.high * k.high ^ next: a carried 128 bits (or 512, lane by lane) forward.
__attribute__((target("pclmul,sse4.1"))) __m128i carry(__m128i a, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), next);
}

// Takes and returns the CRC register (the inverted CRC). size is at least 64 and a
// multiple of 16.
__attribute__((target("pclmul,sse4.1"))) quint32 fold(quint32 crcRegister, const unsigned char* data,
                                                      std::size_t size)
{
    __m128i lane0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(int(crcRegister)));
    __m128i lane1 = load(data + 16);
    __m128i lane2 = load(data + 32);
    __m128i lane3 = load(data + 48);
    data += 64;
    size -= 64;

    const __m128i by4 = _mm_set_epi64x(foldBy4High, foldBy4Low);
    for (; size >= 64; data += 64, size -= 64) {
        lane0 = carry(lane0, by4, load(data));
        lane1 = carry(lane1, by4, load(data + 16));
        lane2 = carry(lane2, by4, load(data + 32));
        lane3 = carry(lane3, by4, load(data + 48));
    }

    const __m128i by1 = _mm_set_epi64x(foldBy1High, foldBy1Low);
    __m128i folded = carry(lane0, by1, lane1);
    folded = carry(folded, by1, lane2);
    folded = carry(folded, by1, lane3);
    for (; size >= 16; data += 16, size -= 16)
        folded = carry(folded, by1, load(data));

    // 128 bits to 64 (appending the 32 zero bits a CRC implies), then to 32.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    folded = _mm_xor_si128(_mm_srli_si128(folded, 8), _mm_clmulepi64_si128(folded, by1, 0x10));
    folded = _mm_xor_si128(_mm_srli_si128(folded, 4),
                           _mm_clmulepi64_si128(_mm_and_si128(folded, low32), _mm_set_epi64x(0, fold64To32), 0x00));

    const __m128i barrett = _mm_set_epi64x(barrettFactor, polynomial);
    __m128i quotient = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(folded, low32), barrett, 0x10), low32);
    folded = _mm_xor_si128(folded, _mm_clmulepi64_si128(quotient, barrett, 0x00));
    return quint32(_mm_extract_epi32(folded, 1));
}
#endif

// Continues crc (zlib's convention: 0 to start) over size bytes.
quint32 extend(quint32 crc, const unsigned char* data, std::size_t size)
{
#ifdef KESP_CRC32_FOLDING
    if (size >= 64 && canFold()) {
        const std::size_t folded = size & ~std::size_t(15);
        crc = ~fold(~crc, data, folded);
        data += folded;
        size -= folded;
    }
#endif
    return quint32(crc32_z(crc, data, size));
}

} // namespace

quint32 Crc32::of(const char* data, std::size_t size)
{
    return extend(0, reinterpret_cast<const unsigned char*>(data), size);
}
