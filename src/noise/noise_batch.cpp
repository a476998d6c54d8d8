// A row of fractal-noise samples sharing one y, evaluated together: the y
// half of every octave is worked out once for the row, and the x half two
// (SSE2, or its WebAssembly SIMD translation in the browser) or four (AVX2,
// when the CPU has it) samples at a time. Each lane
// does the plain octave's arithmetic in the plain order, with no fused
// multiply-add, so every value is that of fractalNoise bit for bit; lanes
// whose lattice index leaves the fast rounding range take the plain octave.
#include <atomic>
#include <cmath>
#include <initializer_list>

#include "noise/noise.h"
#include "noise/octave.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUORVANE_NOISE_SSE2 1
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h> // the AVX2 functions enable it by their own target
#define QUORVANE_NOISE_AVX2 1
#endif
#endif

using namespace noise_detail;

namespace {
constexpr int maxTables = 4; // tables read together in one row

// One octave's y half, shared by the row; the lookups per table.
struct RowY {
  double y = 0; // the coordinate divided by the octave's size
  double fade = 0;
  int32_t p0[maxTables] = {}, p1[maxTables] = {}; // permutation[y0], permutation[y1]
};

struct Row {
  const NoiseTable* const* tables;
  int tableCount;
  const OctavePlan& plan;
  const RowY* ys; // per octave
};

RowY rowY(const Row& row, int k, double y) {
  RowY r;
  r.y = octaveCoordinate(row.plan, k, y);
  int32_t iy = nearestInt(r.y - 0.5);
  uint32_t y0, y1;
  wrapCorners(iy, row.plan.wrapY[k], y0, y1);
  r.fade = fade(r.y - iy);
  for (int t = 0; t < row.tableCount; ++t) {
    r.p0[t] = row.tables[t]->permutation[y0];
    r.p1[t] = row.tables[t]->permutation[y1];
  }
  return r;
}

// Octave k of one sample and table, plainly: the lanes that leave the fast range.
double plainOctave(const Row& row, int t, int k, double x) {
  return octave(octaveCoordinate(row.plan, k, x), row.ys[k].y, row.plan.wrapX[k],
                row.plan.wrapY[k], *row.tables[t]);
}

// Sums go to sums[t * rowChunk + i].
constexpr size_t rowChunk = 256;

void plainRow(const Row& row, const double* xs, size_t count, double* sums) {
  for (int t = 0; t < row.tableCount; ++t)
    for (size_t i = 0; i < count; ++i) {
      double sum = 0;
      for (int k = 0; k < row.plan.count; ++k)
        sum = sum + row.plan.size[k] * plainOctave(row, t, k, xs[i]);
      sums[size_t(t) * rowChunk + i] = sum;
    }
}

using RowFunction = void (*)(const Row&, const double*, size_t, double*);

#if QUORVANE_NOISE_SSE2
// Two lanes: x coordinates, corner indices and the remainders' arithmetic in
// doubles (exact for these whole numbers), the corner values loaded one by one.
// The translation turns the two conversions into calls of lrint per lane;
// the native instructions give the same integers for the lanes converted here.
inline __m128i sse2Nearest(__m128d v) { // halves to even
#if defined(__wasm_simd128__)
  return (__m128i)wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_nearest((v128_t)v));
#else
  return _mm_cvtpd_epi32(v);
#endif
}

inline __m128i sse2Truncate(__m128d v) {
#if defined(__wasm_simd128__)
  return (__m128i)wasm_i32x4_trunc_sat_f64x2_zero((v128_t)v);
#else
  return _mm_cvttpd_epi32(v);
#endif
}

inline __m128d sse2Select(__m128d mask, __m128d a, __m128d b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// The remainders of i and i + 1 by the wrap, as wrapCorners, without their low byte.
inline void sse2Remainders(__m128d i, const OctaveWrap& wrap, __m128d& r0, __m128d& r1) {
  const __m128d w = _mm_set1_pd(wrap.size), zero = _mm_setzero_pd();
  __m128d q = _mm_cvtepi32_pd(sse2Truncate(_mm_mul_pd(i, _mm_set1_pd(wrap.reciprocal))));
  __m128d r = _mm_sub_pd(i, _mm_mul_pd(q, w));
  __m128d negative = _mm_cmplt_pd(i, zero);
  __m128d up = sse2Select(negative, _mm_cmple_pd(r, _mm_sub_pd(zero, w)), _mm_cmplt_pd(r, zero));
  __m128d down = sse2Select(negative, _mm_cmpgt_pd(r, zero), _mm_cmpge_pd(r, w));
  r = _mm_sub_pd(_mm_add_pd(r, _mm_and_pd(up, w)), _mm_and_pd(down, w));
  __m128d next = _mm_add_pd(r, _mm_set1_pd(1));
  next = _mm_andnot_pd(_mm_cmpeq_pd(next, w), next);
  r1 = sse2Select(_mm_and_pd(negative, _mm_cmpeq_pd(r, zero)), _mm_set1_pd(1.0 - wrap.size), next);
  r0 = r;
}

inline __m128d sse2Fade(__m128d f) {
  __m128d cube = _mm_mul_pd(_mm_mul_pd(f, f), f);
  __m128d poly = _mm_sub_pd(_mm_mul_pd(f, _mm_set1_pd(6)), _mm_set1_pd(15));
  return _mm_mul_pd(cube, _mm_add_pd(_mm_mul_pd(f, poly), _mm_set1_pd(10)));
}

inline __m128d sse2Corners(const double* c, __m128i index) {
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
  return _mm_set_pd(c[at[1]], c[at[0]]);
}

inline __m128d sse2Value(const Row& row, int t, const RowY& ry, __m128i x0, __m128i x1,
                         __m128d sx) {
  const __m128i p0 = _mm_set1_epi32(ry.p0[t]), p1 = _mm_set1_epi32(ry.p1[t]);
  const double* c = row.tables[t]->cornerValues;
  __m128d c00 = sse2Corners(c, _mm_add_epi32(x0, p0)), c01 = sse2Corners(c, _mm_add_epi32(x0, p1));
  __m128d c10 = sse2Corners(c, _mm_add_epi32(x1, p0)), c11 = sse2Corners(c, _mm_add_epi32(x1, p1));
  const __m128d sy = _mm_set1_pd(ry.fade);
  __m128d left = _mm_add_pd(c00, _mm_mul_pd(_mm_sub_pd(c01, c00), sy));
  __m128d right = _mm_add_pd(c10, _mm_mul_pd(_mm_sub_pd(c11, c10), sy));
  return _mm_add_pd(left, _mm_mul_pd(_mm_sub_pd(right, left), sx));
}

// sum[t] + s * octave k of table t for the two samples at xs.
void sse2Octave(const Row& row, int k, const double* xs, __m128d* sum) {
  const OctavePlan& plan = row.plan;
  const __m128d size = _mm_set1_pd(plan.size[k]);
  __m128d x = _mm_loadu_pd(xs);
  x = plan.byInverse ? _mm_mul_pd(x, _mm_set1_pd(plan.inverse[k])) : _mm_div_pd(x, size);
  const __m128d v = _mm_sub_pd(x, _mm_set1_pd(0.5));
  const __m128d fast = _mm_and_pd(_mm_cmpgt_pd(v, _mm_set1_pd(-2147483648.0)),
                                  _mm_cmplt_pd(v, _mm_set1_pd(2147483647.0)));
  if (_mm_movemask_pd(fast) != 3) {
    for (int t = 0; t < row.tableCount; ++t) {
      __m128d octaves = _mm_set_pd(plainOctave(row, t, k, xs[1]), plainOctave(row, t, k, xs[0]));
      sum[t] = _mm_add_pd(sum[t], _mm_mul_pd(size, octaves));
    }
    return;
  }
  const __m128i ix = sse2Nearest(v);
  const __m128d ixd = _mm_cvtepi32_pd(ix);
  const __m128d sx = sse2Fade(_mm_sub_pd(x, ixd));
  __m128i x0, x1;
  if (plan.wrapX[k].masked) {
    x0 = ix;
    x1 = _mm_add_epi32(ix, _mm_set1_epi32(1));
  } else {
    __m128d r0, r1;
    sse2Remainders(ixd, plan.wrapX[k], r0, r1);
    x0 = sse2Truncate(r0);
    x1 = sse2Truncate(r1);
  }
  const __m128i low = _mm_set1_epi32(255);
  x0 = _mm_and_si128(x0, low);
  x1 = _mm_and_si128(x1, low);
  for (int t = 0; t < row.tableCount; ++t)
    sum[t] = _mm_add_pd(sum[t], _mm_mul_pd(size, sse2Value(row, t, row.ys[k], x0, x1, sx)));
}

void sse2Row(const Row& row, const double* xs, size_t count, double* sums) {
  size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    __m128d sum[maxTables];
    for (__m128d& s : sum) s = _mm_setzero_pd();
    for (int k = 0; k < row.plan.count; ++k) sse2Octave(row, k, xs + i, sum);
    for (int t = 0; t < row.tableCount; ++t) _mm_storeu_pd(sums + size_t(t) * rowChunk + i, sum[t]);
  }
  if (i < count) {
    double tail[maxTables * rowChunk];
    plainRow(row, xs + i, count - i, tail);
    for (int t = 0; t < row.tableCount; ++t)
      for (size_t j = i; j < count; ++j) sums[size_t(t) * rowChunk + j] = tail[size_t(t) * rowChunk + j - i];
  }
}
#endif

#if QUORVANE_NOISE_AVX2
// Four lanes, the same steps as two, the corner values gathered.
#define QUORVANE_AVX2 __attribute__((target("avx2")))

QUORVANE_AVX2 inline __m256d avx2Select(__m256d mask, __m256d a, __m256d b) {
  return _mm256_blendv_pd(b, a, mask);
}

QUORVANE_AVX2 inline void avx2Remainders(__m256d i, const OctaveWrap& wrap, __m256d& r0,
                                         __m256d& r1) {
  const __m256d w = _mm256_set1_pd(wrap.size), zero = _mm256_setzero_pd();
  __m256d q = _mm256_round_pd(_mm256_mul_pd(i, _mm256_set1_pd(wrap.reciprocal)),
                              _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  __m256d r = _mm256_sub_pd(i, _mm256_mul_pd(q, w));
  __m256d negative = _mm256_cmp_pd(i, zero, _CMP_LT_OQ);
  __m256d up = avx2Select(negative, _mm256_cmp_pd(r, _mm256_sub_pd(zero, w), _CMP_LE_OQ),
                          _mm256_cmp_pd(r, zero, _CMP_LT_OQ));
  __m256d down = avx2Select(negative, _mm256_cmp_pd(r, zero, _CMP_GT_OQ),
                            _mm256_cmp_pd(r, w, _CMP_GE_OQ));
  r = _mm256_sub_pd(_mm256_add_pd(r, _mm256_and_pd(up, w)), _mm256_and_pd(down, w));
  __m256d next = _mm256_add_pd(r, _mm256_set1_pd(1));
  next = _mm256_andnot_pd(_mm256_cmp_pd(next, w, _CMP_EQ_OQ), next);
  __m256d wrapsBack = _mm256_and_pd(negative, _mm256_cmp_pd(r, zero, _CMP_EQ_OQ));
  r1 = avx2Select(wrapsBack, _mm256_set1_pd(1.0 - wrap.size), next);
  r0 = r;
}

QUORVANE_AVX2 inline __m256d avx2Fade(__m256d f) {
  __m256d cube = _mm256_mul_pd(_mm256_mul_pd(f, f), f);
  __m256d poly = _mm256_sub_pd(_mm256_mul_pd(f, _mm256_set1_pd(6)), _mm256_set1_pd(15));
  return _mm256_mul_pd(cube, _mm256_add_pd(_mm256_mul_pd(f, poly), _mm256_set1_pd(10)));
}

// Four loads: on the CPUs measured they beat the gather instruction, which
// the corner lookups would otherwise spend most of their time in.
QUORVANE_AVX2 inline __m256d avx2Gather(const double* c, __m128i index) {
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
  const __m128d low = _mm_loadh_pd(_mm_load_sd(c + at[0]), c + at[1]);
  const __m128d high = _mm_loadh_pd(_mm_load_sd(c + at[2]), c + at[3]);
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

QUORVANE_AVX2 inline __m256d avx2Value(const Row& row, int t, const RowY& ry, __m128i x0,
                                       __m128i x1, __m256d sx) {
  const __m128i p0 = _mm_set1_epi32(ry.p0[t]), p1 = _mm_set1_epi32(ry.p1[t]);
  const double* c = row.tables[t]->cornerValues;
  __m256d c00 = avx2Gather(c, _mm_add_epi32(x0, p0));
  __m256d c01 = avx2Gather(c, _mm_add_epi32(x0, p1));
  __m256d c10 = avx2Gather(c, _mm_add_epi32(x1, p0));
  __m256d c11 = avx2Gather(c, _mm_add_epi32(x1, p1));
  const __m256d sy = _mm256_set1_pd(ry.fade);
  __m256d left = _mm256_add_pd(c00, _mm256_mul_pd(_mm256_sub_pd(c01, c00), sy));
  __m256d right = _mm256_add_pd(c10, _mm256_mul_pd(_mm256_sub_pd(c11, c10), sy));
  return _mm256_add_pd(left, _mm256_mul_pd(_mm256_sub_pd(right, left), sx));
}

QUORVANE_AVX2 void avx2PlainOctaves(const Row& row, int k, const double* xs, __m256d* sum) {
  for (int t = 0; t < row.tableCount; ++t) {
    __m256d octaves = _mm256_set_pd(plainOctave(row, t, k, xs[3]), plainOctave(row, t, k, xs[2]),
                                    plainOctave(row, t, k, xs[1]), plainOctave(row, t, k, xs[0]));
    sum[t] = _mm256_add_pd(sum[t], _mm256_mul_pd(_mm256_set1_pd(row.plan.size[k]), octaves));
  }
}

// `tables` is row.tableCount, fixed per instance so that the sums stay in registers.
template <int tables>
QUORVANE_AVX2 inline void avx2Octave(const Row& row, int k, const double* xs, __m256d* sum) {
  const OctavePlan& plan = row.plan;
  const __m256d size = _mm256_set1_pd(plan.size[k]);
  __m256d x = _mm256_loadu_pd(xs);
  x = plan.byInverse ? _mm256_mul_pd(x, _mm256_set1_pd(plan.inverse[k])) : _mm256_div_pd(x, size);
  const __m256d v = _mm256_sub_pd(x, _mm256_set1_pd(0.5));
  const __m256d fast = _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(-2147483648.0), _CMP_GT_OQ),
                                     _mm256_cmp_pd(v, _mm256_set1_pd(2147483647.0), _CMP_LT_OQ));
  if (_mm256_movemask_pd(fast) != 15) return avx2PlainOctaves(row, k, xs, sum);
  const __m128i ix = _mm256_cvtpd_epi32(v);
  const __m256d ixd = _mm256_cvtepi32_pd(ix);
  const __m256d sx = avx2Fade(_mm256_sub_pd(x, ixd));
  __m128i x0, x1;
  if (plan.wrapX[k].masked) {
    x0 = ix;
    x1 = _mm_add_epi32(ix, _mm_set1_epi32(1));
  } else {
    __m256d r0, r1;
    avx2Remainders(ixd, plan.wrapX[k], r0, r1);
    x0 = _mm256_cvttpd_epi32(r0);
    x1 = _mm256_cvttpd_epi32(r1);
  }
  const __m128i low = _mm_set1_epi32(255);
  x0 = _mm_and_si128(x0, low);
  x1 = _mm_and_si128(x1, low);
  for (int t = 0; t < tables; ++t)
    sum[t] = _mm256_add_pd(sum[t], _mm256_mul_pd(size, avx2Value(row, t, row.ys[k], x0, x1, sx)));
}

template <int tables>
QUORVANE_AVX2 size_t avx2Groups(const Row& row, const double* xs, size_t count, double* sums) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m256d sum[tables];
    for (__m256d& s : sum) s = _mm256_setzero_pd();
    for (int k = 0; k < row.plan.count; ++k) avx2Octave<tables>(row, k, xs + i, sum);
    for (int t = 0; t < tables; ++t) _mm256_storeu_pd(sums + size_t(t) * rowChunk + i, sum[t]);
  }
  return i;
}

QUORVANE_AVX2 void avx2Row(const Row& row, const double* xs, size_t count, double* sums) {
  size_t i = row.tableCount == 1   ? avx2Groups<1>(row, xs, count, sums)
             : row.tableCount == 2 ? avx2Groups<2>(row, xs, count, sums)
             : row.tableCount == 3 ? avx2Groups<3>(row, xs, count, sums)
                                   : avx2Groups<4>(row, xs, count, sums);
  if (i < count) {
    double tail[maxTables * rowChunk];
    plainRow(row, xs + i, count - i, tail);
    for (int t = 0; t < row.tableCount; ++t)
      for (size_t j = i; j < count; ++j) sums[size_t(t) * rowChunk + j] = tail[size_t(t) * rowChunk + j - i];
  }
}

bool cpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

RowFunction rowFunction(NoiseBatchPath path) {
  switch (path) {
    case NoiseBatchPath::Plain: return plainRow;
#if QUORVANE_NOISE_SSE2
    case NoiseBatchPath::Sse2: return sse2Row;
#endif
#if QUORVANE_NOISE_AVX2
    case NoiseBatchPath::Avx2: return cpuHasAvx2() ? avx2Row : nullptr;
#endif
    case NoiseBatchPath::Best:
      for (NoiseBatchPath widest : {NoiseBatchPath::Avx2, NoiseBatchPath::Sse2})
        if (RowFunction f = rowFunction(widest)) return f;
      return plainRow;
    default: return nullptr;
  }
}

// Read by any building thread; changed only by the tests' choice.
std::atomic<RowFunction> chosenRow{rowFunction(NoiseBatchPath::Best)};

} // namespace

bool useNoiseBatchPath(NoiseBatchPath path) {
  RowFunction f = rowFunction(path);
  if (!f) return false;
  chosenRow.store(f, std::memory_order_relaxed);
  return true;
}

NoiseBatchPath noiseBatchPath() {
  RowFunction f = chosenRow.load(std::memory_order_relaxed);
#if !QUORVANE_NOISE_SSE2
  (void)f; // only the plain row is built
#endif
#if QUORVANE_NOISE_AVX2
  if (f == avx2Row) return NoiseBatchPath::Avx2;
#endif
#if QUORVANE_NOISE_SSE2
  if (f == sse2Row) return NoiseBatchPath::Sse2;
#endif
  return NoiseBatchPath::Plain;
}

void fractalNoiseRow(const NoiseTable& table, const double* xs, double y, size_t count,
                     double wrapWidth, double wrapHeight, double scale, uint8_t* out) {
  const NoiseTable* tables[1] = {&table};
  uint8_t* outs[1] = {out};
  fractalNoiseRows(tables, 1, xs, y, count, wrapWidth, wrapHeight, scale, outs);
}

void fractalNoiseRows(const NoiseTable* const* tables, int tableCount, const double* xs, double y,
                      size_t count, double wrapWidth, double wrapHeight, double scale,
                      uint8_t* const* out) {
  if (tableCount <= 0) return;
  if (tableCount > maxTables) { // in turns of as many as a row takes
    fractalNoiseRows(tables, maxTables, xs, y, count, wrapWidth, wrapHeight, scale, out);
    fractalNoiseRows(tables + maxTables, tableCount - maxTables, xs, y, count, wrapWidth,
                     wrapHeight, scale, out + maxTables);
    return;
  }
  if (!(scale >= 1) || std::isinf(scale)) { // no octave, as fractalNoise
    for (int t = 0; t < tableCount; ++t)
      for (size_t i = 0; i < count; ++i) out[t][i] = 127;
    return;
  }
  OctavePlan plan;
  makeOctavePlan(plan, scale, wrapWidth, wrapHeight);
  if (plan.count < 0) {
    for (int t = 0; t < tableCount; ++t)
      for (size_t i = 0; i < count; ++i)
        out[t][i] = finishSum(unplannedSum(*tables[t], xs[i], y, wrapWidth, wrapHeight, scale), scale);
    return;
  }
  RowY ys[maxPlannedOctaves];
  const Row row{tables, tableCount, plan, ys};
  for (int k = 0; k < plan.count; ++k) ys[k] = rowY(row, k, y);
  const RowFunction f = chosenRow.load(std::memory_order_relaxed);
  double sums[maxTables * rowChunk];
  for (size_t first = 0; first < count; first += rowChunk) {
    const size_t n = count - first < rowChunk ? count - first : rowChunk;
    f(row, xs + first, n, sums);
    for (int t = 0; t < tableCount; ++t)
      for (size_t i = 0; i < n; ++i) out[t][first + i] = finishSum(sums[size_t(t) * rowChunk + i], scale);
  }
}
