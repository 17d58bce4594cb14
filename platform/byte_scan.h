// Finding control bytes in text quickly: most text holds none at all, which
// is checked sixteen bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace folimatic {

#if defined(__SSE2__)
// Of text[0, size), 16 or more bytes, the index of the first byte whose bit
// is set in what `mask` makes of each 16 bytes, or size.
template <typename Mask>
[[gnu::always_inline]] inline std::size_t FirstByteBy16(const char* text, std::size_t size, Mask mask) {
  const auto bitsAt = [mask](const char* at) {
    return _mm_movemask_epi8(mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
  };
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    if (const int bits = bitsAt(text + i); bits != 0) return i + static_cast<std::size_t>(__builtin_ctz(bits));
  }
  if (i == size) return size;
  // the last sixteen bytes, overlapping those already looked at
  const int bits = bitsAt(text + size - 16);
  return bits == 0 ? size : size - 16 + static_cast<std::size_t>(__builtin_ctz(bits));
}
#endif

// The index of the first byte below 32 in text[0, size), or size.
inline std::size_t FirstControlByte(const char* text, std::size_t size) {
#if defined(__SSE2__)
  if (size >= 16) {
    // a byte is below 32 exactly when max(byte, 31) == 31
    return FirstByteBy16(text, size, [top = _mm_set1_epi8(31)](__m128i bytes) {
      return _mm_cmpeq_epi8(_mm_max_epu8(bytes, top), top);
    });
  }
#endif
  std::size_t i = 0;
  while (i < size && static_cast<unsigned char>(text[i]) >= 32) ++i;
  return i;
}

// The index of the first byte of text[0, size) that is below 32 or from
// 128 up (of a character of more bytes, in UTF-8), or size.
inline std::size_t FirstNonAsciiByte(const char* text, std::size_t size) {
#if defined(__SSE2__)
  if (size >= 16) {
    // (as signed bytes, both are below 32)
    return FirstByteBy16(text, size, [limit = _mm_set1_epi8(32)](__m128i bytes) { return _mm_cmplt_epi8(bytes, limit); });
  }
#endif
  std::size_t i = 0;
  while (i < size && static_cast<unsigned char>(text[i]) >= 32 && static_cast<unsigned char>(text[i]) < 128) ++i;
  return i;
}

// How many of text[0, size) are `byte`.
inline std::size_t CountOfByte(const char* text, std::size_t size, char byte) {
#if defined(__SSE2__)
  if (size >= 16) {
    // each byte found is a 1 in its lane, the lanes summed at once (with
    // no popcount instruction to count on)
    const __m128i wanted = _mm_set1_epi8(byte);
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    const auto add = [&](const char* at, __m128i mask) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i found = _mm_and_si128(_mm_cmpeq_epi8(bytes, wanted), mask);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_sub_epi8(zero, found), zero));
    };
    const __m128i all = _mm_set1_epi8(-1);
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) add(text + i, all);
    if (i < size) {
      // the last bytes, in the sixteen that end the text: only the lanes
      // of those not yet counted
      static constexpr char kLast[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
      add(text + size - 16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLast + (size - i))));
    }
    return static_cast<std::size_t>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += text[i] == byte ? 1 : 0;
  return count;
}

// Makes each form feed (12) of at[0, size) a blank; how many there were.
inline int FormFeedsToBlanks(char* at, std::size_t size) {
  int count = 0;
  char* const end = at + size;
  while ((at = static_cast<char*>(std::memchr(at, 12, static_cast<std::size_t>(end - at)))) != nullptr) {
    *at++ = ' ';
    ++count;
  }
  return count;
}

// One bit for each of the 64 bytes from `at` (bit i for at[i]): set when the
// byte is below 32.
inline std::uint64_t ControlBits64(const char* at) {
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(31);
  const auto low = [&top, at](int part) -> std::uint64_t {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, top), top)));
  };
  return low(0) | (low(1) << 16) | (low(2) << 32) | (low(3) << 48);
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    if (static_cast<unsigned char>(at[i]) < 32) bits |= std::uint64_t{1} << i;
  }
  return bits;
#endif
}

// One bit for each of the 64 bytes from `at`: set where the byte is `byte`.
inline std::uint64_t ByteBits64(const char* at, char byte) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  const auto equal = [&wanted, at](int part) -> std::uint64_t {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
  };
  return equal(0) | (equal(1) << 16) | (equal(2) << 32) | (equal(3) << 48);
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    if (at[i] == byte) bits |= std::uint64_t{1} << i;
  }
  return bits;
#endif
}

}  // namespace folimatic
