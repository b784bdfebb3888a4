// The two column codes. Both compute, for each column, the point {left + k, baseline - level / 10}
// (or the single-precision quotient for another divisor) from the big-endian word at
// sample + k * step, where level is the word shifted right by three.
#include "recording/FrameColumns.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "recording/RecordingFormat.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QTR_AVX2_COLUMNS 1
#include <immintrin.h>
#endif

namespace recording {

namespace {

// A level is scaled as the viewer always has: divided by LevelDivisor in single precision and
// truncated toward zero. With the divisor of 10 that both programs use, that is level div 10
// for every level 0..8191 (checked here at compile time), and the integer form spares each
// column a conversion and a float division that made every column wait for the one before.
// The same holds for the multiply-and-shift the eight-column code divides with.
constexpr bool DivisionByTenIsExact() {
  for (int32_t level = 0; level <= 8191; ++level) {
    if (static_cast<int32_t>(static_cast<float>(level) / 10.0F) != level / 10) return false;
    if (static_cast<int32_t>((static_cast<uint32_t>(level) * 52429U) >> 19) != level / 10) return false;
  }
  return true;
}
static_assert(DivisionByTenIsExact(), "level div 10 must equal the single-precision quotient and the multiply-and-shift");

// `step` is a std::size_t, or a compile-time constant where the words lie next to each other
// (ColumnStep 2), so that they are loaded as whole vectors rather than one by one. Each point is
// made in place: the frame's point storage is not initialised beforehand.
template <class Step>
void PortableColumns(const unsigned char* sample, Step step, int32_t count, Point* point, int32_t left, const ViewerState& state) {
  const int32_t baseline = state.PlotBaseline + state.LevelOffset;
  if (state.LevelDivisor == 10.0F) {
    for (int32_t k = 0; k < count; ++k, sample += step, ++point) {
      const auto level = static_cast<int32_t>(SampleWordAt(sample) >> 3);
      std::construct_at(point, Point{left + k, baseline - level / 10});
    }
    return;
  }
  for (int32_t k = 0; k < count; ++k, sample += step, ++point) {
    const auto level = static_cast<int32_t>(SampleWordAt(sample) >> 3);
    std::construct_at(point, Point{left + k, baseline - static_cast<int32_t>(static_cast<float>(level) / state.LevelDivisor)});
  }
}

#ifdef QTR_AVX2_COLUMNS

static_assert(sizeof(Point) == 8 && offsetof(Point, x) == 0 && offsetof(Point, y) == 4, "a point is {x, y}, 32 bits each");

// Eight columns a round, divisor 10. Their words are put into one vector in the order 0, 4, 1,
// 5, 2, 6, 3, 7, byte-swapped, and shifted and divided there as 16-bit numbers, then widened to
// 32 bits: the quotients of columns 0-3 land in the even places, those of 4-7 in the odd ones.
// Shifting each 64-bit pair left by 32 (columns 0-3) or masking its low half away (4-7) puts
// each quotient into the y half of its point, and one subtraction from {x, baseline} pairs makes
// four points in memory order; x and y are never shuffled together. At ColumnStep 2 the eight
// words are one load, ordered and byte-swapped by one shuffle; otherwise they are gathered one by
// one. The rest of the count goes through the portable code.
template <bool Contiguous>
__attribute__((target("avx2"))) void Avx2Columns(const unsigned char* sample, std::size_t step, int32_t count, Point* point, int32_t left,
                                                 const ViewerState& state) {
  const int32_t baseline = state.PlotBaseline + state.LevelOffset;
  const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m128i orderAndSwap = _mm_setr_epi8(1, 0, 9, 8, 3, 2, 11, 10, 5, 4, 13, 12, 7, 6, 15, 14);
  const __m128i tenth = _mm_set1_epi16(static_cast<int16_t>(52429));  // (level * 52429) >> 19 == level / 10
  const __m256i yHalves = _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
  const __m256i nextX = _mm256_setr_epi32(8, 0, 8, 0, 8, 0, 8, 0);
  __m256i first = _mm256_setr_epi32(left, baseline, left + 1, baseline, left + 2, baseline, left + 3, baseline);
  __m256i second = _mm256_setr_epi32(left + 4, baseline, left + 5, baseline, left + 6, baseline, left + 7, baseline);
  const auto raw = [](const unsigned char* at) {
    uint16_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return static_cast<int>(word);
  };
  int32_t k = 0;
  for (; k + 8 <= count; k += 8, sample += 8 * step, point += 8) {
    __m128i words;
    if constexpr (Contiguous) {
      words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sample)), orderAndSwap);
    } else {
      // Two halves of four, so that the inserts form two short chains rather than one long one.
      __m128i low = _mm_cvtsi32_si128(raw(sample));
      __m128i high = _mm_cvtsi32_si128(raw(sample + 2 * step));
      low = _mm_insert_epi16(low, raw(sample + 4 * step), 1);
      high = _mm_insert_epi16(high, raw(sample + 6 * step), 1);
      low = _mm_insert_epi16(low, raw(sample + 1 * step), 2);
      high = _mm_insert_epi16(high, raw(sample + 3 * step), 2);
      low = _mm_insert_epi16(low, raw(sample + 5 * step), 3);
      high = _mm_insert_epi16(high, raw(sample + 7 * step), 3);
      words = _mm_shuffle_epi8(_mm_unpacklo_epi64(low, high), swap);
    }
    const __m128i quotients = _mm_srli_epi16(_mm_mulhi_epu16(_mm_srli_epi16(words, 3), tenth), 3);
    const __m256i wide = _mm256_cvtepu16_epi32(quotients);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(point), _mm256_sub_epi32(first, _mm256_slli_epi64(wide, 32)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(point + 4), _mm256_sub_epi32(second, _mm256_and_si256(wide, yHalves)));
    first = _mm256_add_epi32(first, nextX);
    second = _mm256_add_epi32(second, nextX);
  }
  // The code after this one uses the older 128-bit instructions, which run slower while the
  // upper halves of the 256-bit registers hold values; the compiler does not always clear them
  // for a function compiled for AVX2 alone.
  _mm256_zeroupper();
  PortableColumns(sample, step, count - k, point, left + k, state);
}

#endif

}  // namespace

bool ColumnCodeAvailable(ColumnCode code) {
  if (code == ColumnCode::Portable) return true;
#ifdef QTR_AVX2_COLUMNS
  __builtin_cpu_init();  // the processor's features may be asked for before static initialisation
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

ColumnCode FastestColumnCode() {
  static const ColumnCode fastest = ColumnCodeAvailable(ColumnCode::Avx2) ? ColumnCode::Avx2 : ColumnCode::Portable;
  return fastest;
}

void ComputeColumns(ColumnCode code, const unsigned char* sample, std::size_t step, int32_t count, Point* point, int32_t left,
                    const ViewerState& state) {
#ifdef QTR_AVX2_COLUMNS
  if (code == ColumnCode::Avx2 && state.LevelDivisor == 10.0F) {
    if (step == 2)
      Avx2Columns<true>(sample, step, count, point, left, state);
    else
      Avx2Columns<false>(sample, step, count, point, left, state);
    return;
  }
#endif
  (void)code;
  if (step == 2)
    PortableColumns(sample, std::integral_constant<std::size_t, 2>(), count, point, left, state);
  else
    PortableColumns(sample, step, count, point, left, state);
}

}  // namespace recording
