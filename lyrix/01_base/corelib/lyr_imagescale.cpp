#include "corelib/lyr_imagescale_p.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LYR_IMAGE_X86 1
#endif

// The sums are taken in double precision as the filter is described, and the fast kernels must
// give the very same bytes:
//  - the double kernels only ever multiply and add (never fused), in source order; a sum may
//    start with its first product, since weights and bytes are never negative and 0 + w * b is
//    w * b;
//  - where every weight of an output is a multiple of 1/256 (halving, doubling and other powers
//    of two, away from the borders) each product and partial sum is exact in double precision,
//    so the double result is exactly S / 256 with S = sum of (256 w) * b; the integer kernels
//    compute that S in 16 bits (the weights sum to at most 1, so S <= 255 * 256) and give
//    min(S >> 8, 255), which is what truncating and clamping the double gives.

namespace LYR {
namespace detail {

Contributions lyr_BuildContributions(std::size_t src, std::size_t dst, const BaseScaleFilter& filter)
{
    Contributions c;
    c.left.resize(dst);
    c.right.resize(dst);
    c.first.resize(dst);
    const double scale = static_cast<double>(dst) / static_cast<double>(src);
    const double width = scale < 1.0 ? filter.GetWidth() / scale : filter.GetWidth();
    const double fscale = std::min(scale, 1.0);
    c.weights.reserve(dst * (static_cast<std::size_t>(2 * width) + 2));
    for (std::size_t i = 0; i < dst; ++i) {
        const double center = (static_cast<double>(i) + 0.5) / scale;
        const auto lo = static_cast<long long>(center - width + 0.5);
        const auto hi = static_cast<long long>(center + width + 0.5);
        const std::size_t left = lo > 0 ? static_cast<std::size_t>(lo) : 0;
        std::size_t right = hi > 0 ? std::min(src, static_cast<std::size_t>(hi)) : 0;
        const std::size_t first = c.weights.size();
        double total = 0.0;
        for (std::size_t j = left; j < right; ++j) {
            const double w = filter.Filter((static_cast<double>(j) + 0.5 - center) * fscale) * fscale;
            c.weights.push_back(w);
            total += w;
        }
        if (total > 0.0 && total != 1.0) {
            for (std::size_t k = first; k < c.weights.size(); ++k)
                c.weights[k] /= total;
        }
        while (right > left && c.weights.back() == 0.0) {
            --right;
            c.weights.pop_back();
        }
        c.left[i] = left;
        c.right[i] = std::max(left, right);
        c.first[i] = first;
    }
    return c;
}

namespace {

inline unsigned char ToByte(double v) noexcept
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<unsigned char>(v);
}

// ---- portable kernels ---------------------------------------------------------------------

// One output pixel of the horizontal pass, N channels, from bytes.
template <unsigned N>
inline void PixelScalar(const unsigned char* row, unsigned char* out, std::size_t i, const Contributions& c)
{
    const double* w = c.weights.data() + c.first[i];
    const unsigned char* p = row + c.left[i] * N;
    const std::size_t count = c.right[i] - c.left[i];
    for (unsigned k = 0; k < N; ++k) {
        double acc = 0.0;
        for (std::size_t j = 0; j < count; ++j)
            acc += w[j] * p[j * N + k];
        out[i * N + k] = ToByte(acc);
    }
}

template <unsigned N>
void RowScalar(const unsigned char* row, unsigned char* out, std::size_t dstWidth, const Contributions& c)
{
    for (std::size_t i = 0; i < dstWidth; ++i)
        PixelScalar<N>(row, out, i, c);
}

// Values from `from` on of one output row of the vertical pass: rows[j] is the j-th
// contributing row, w[j] its weight.
void ColumnScalar(const unsigned char* const* rows, const double* w, std::size_t count, unsigned char* out,
                  std::size_t from, std::size_t rowBytes)
{
    for (std::size_t k = from; k < rowBytes; ++k) {
        double acc = w[0] * rows[0][k];
        for (std::size_t j = 1; j < count; ++j)
            acc += w[j] * rows[j][k];
        out[k] = ToByte(acc);
    }
}

// ---- integer plans ------------------------------------------------------------------------

constexpr double kIntScale = 256.0;
constexpr std::size_t kMaxIntTaps = 32;

// The weights of output i as multiples of 1/256, when they all are and sum to at most 1.
bool IntWeights(const Contributions& c, std::size_t i, std::uint16_t* out)
{
    const std::size_t count = c.right[i] - c.left[i];
    if (count == 0 || count > kMaxIntTaps)
        return false;
    unsigned total = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double scaled = c.weights[c.first[i] + j] * kIntScale;
        if (!(scaled >= 0.0) || scaled > kIntScale || scaled != static_cast<double>(static_cast<unsigned>(scaled)))
            return false;
        out[j] = static_cast<std::uint16_t>(scaled);
        total += out[j];
    }
    return total <= 256;
}

// Vertical pass: which output rows take the integer kernel, and their weights.
struct ColumnPlan {
    std::vector<unsigned char> isInt;
    std::vector<std::uint16_t> weights; // kMaxIntTaps per output row
};

ColumnPlan MakeColumnPlan(const Contributions& c)
{
    ColumnPlan plan;
    plan.isInt.resize(c.left.size());
    plan.weights.resize(c.left.size() * kMaxIntTaps);
    for (std::size_t i = 0; i < c.left.size(); ++i)
        plan.isInt[i] = IntWeights(c, i, plan.weights.data() + i * kMaxIntTaps);
    return plan;
}

// Horizontal pass of 4-byte pixels: neighbouring outputs with integer weights are made two at a
// time (their taps side by side, the shorter one padded with weight 0); the rest as doubles.
struct RowPlan {
    struct Pair {
        std::uint32_t out;   // the first of the two output pixels
        std::uint32_t taps;  // the longer of the two tap counts
        std::uint32_t first; // index of its first tap in `offsets` (two each) and `weights` (eight each)
    };
    bool useInt = false;
    std::vector<Pair> pairs;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint16_t> weights;
    std::vector<std::uint32_t> singles; // outputs made as doubles
};

RowPlan MakeRowPlan(const Contributions& c)
{
    RowPlan plan;
    const std::size_t n = c.left.size();
    // Byte offsets are 32-bit: rows beyond 4 GB take the double kernels.
    if (n == 0 || *std::max_element(c.right.begin(), c.right.end()) > UINT32_MAX / 4)
        return plan;
    std::uint16_t wa[kMaxIntTaps];
    std::uint16_t wb[kMaxIntTaps];
    std::size_t i = 0;
    while (i < n) {
        if (i + 1 < n && IntWeights(c, i, wa) && IntWeights(c, i + 1, wb)) {
            const std::size_t ca = c.right[i] - c.left[i];
            const std::size_t cb = c.right[i + 1] - c.left[i + 1];
            const std::size_t taps = std::max(ca, cb);
            plan.pairs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(taps),
                                  static_cast<std::uint32_t>(plan.offsets.size() / 2)});
            for (std::size_t t = 0; t < taps; ++t) {
                // A padding tap reads a pixel of the row (its own first) with weight 0.
                plan.offsets.push_back(static_cast<std::uint32_t>(4 * (c.left[i] + (t < ca ? t : 0))));
                plan.offsets.push_back(static_cast<std::uint32_t>(4 * (c.left[i + 1] + (t < cb ? t : 0))));
                const std::uint16_t a = t < ca ? wa[t] : 0;
                const std::uint16_t b = t < cb ? wb[t] : 0;
                plan.weights.insert(plan.weights.end(), {a, a, a, a, b, b, b, b});
            }
            i += 2;
        } else {
            plan.singles.push_back(static_cast<std::uint32_t>(i));
            ++i;
        }
    }
    plan.useInt = plan.pairs.size() * 2 >= n / 2;
    return plan;
}

// ---- vector kernels -----------------------------------------------------------------------

#if defined(LYR_IMAGE_X86)
#define LYR_AVX2 __attribute__((target("avx2")))

LYR_AVX2 void ToDoublesAvx2(const unsigned char* row, std::size_t count, double* out)
{
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        int bytes;
        std::memcpy(&bytes, row + k, 4);
        _mm256_storeu_pd(out + k, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes))));
    }
    for (; k < count; ++k)
        out[k] = row[k];
}

// Clamped to 0..255 and truncated toward zero, as ToByte does.
LYR_AVX2 inline __m128i TruncateAvx2(__m256d v) noexcept
{
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0)));
}

LYR_AVX2 inline __m256d Tap4Avx2(const double* w, const double* p, std::size_t j) noexcept
{
    return _mm256_mul_pd(_mm256_set1_pd(w[j]), _mm256_loadu_pd(p + 4 * j));
}

// One pixel of four channels from a row of doubles: the sum of its taps in order.
LYR_AVX2 inline void Pixel4Avx2(const double* row, unsigned char* out, std::size_t i,
                                const Contributions& c) noexcept
{
    const double* w = c.weights.data() + c.first[i];
    const double* p = row + c.left[i] * 4;
    const std::size_t count = c.right[i] - c.left[i];
    __m256d acc = _mm256_setzero_pd();
    for (std::size_t j = 0; j < count; ++j)
        acc = _mm256_add_pd(acc, Tap4Avx2(w, p, j));
    const __m128i ints = TruncateAvx2(acc);
    const __m128i words = _mm_packs_epi32(ints, ints);
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out + 4 * i, &packed, 4);
}

// A row of 4-byte pixels as doubles: each source value feeds several outputs, so it is converted
// once.
LYR_AVX2 void Row4DoubleAvx2(const unsigned char* row, std::size_t width, std::vector<double>& doubles,
                             unsigned char* out, std::size_t dstWidth, const Contributions& c)
{
    doubles.resize(width * 4);
    ToDoublesAvx2(row, width * 4, doubles.data());
    for (std::size_t i = 0; i < dstWidth; ++i)
        Pixel4Avx2(doubles.data(), out, i, c);
}

LYR_AVX2 void Row4IntAvx2(const unsigned char* row, unsigned char* out, const RowPlan& plan, const Contributions& c)
{
    for (const RowPlan::Pair& pair : plan.pairs) {
        const std::uint32_t* offsets = plan.offsets.data() + 2 * pair.first;
        const std::uint16_t* weights = plan.weights.data() + 8 * pair.first;
        __m128i acc = _mm_setzero_si128();
        for (std::uint32_t t = 0; t < pair.taps; ++t) {
            int a;
            int b;
            std::memcpy(&a, row + offsets[2 * t], 4);
            std::memcpy(&b, row + offsets[2 * t + 1], 4);
            const __m128i pixels = _mm_cvtepu8_epi16(_mm_insert_epi32(_mm_cvtsi32_si128(a), b, 1));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * t));
            acc = _mm_add_epi16(acc, _mm_mullo_epi16(pixels, w));
        }
        const __m128i q = _mm_srli_epi16(acc, 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * pair.out), _mm_packus_epi16(q, q));
    }
    for (std::uint32_t i : plan.singles)
        PixelScalar<4>(row, out, i, c);
}

LYR_AVX2 inline __m256d Load4Avx2(const unsigned char* p) noexcept
{
    int bytes;
    std::memcpy(&bytes, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

LYR_AVX2 void ColumnDoubleAvx2(const unsigned char* const* rows, const double* w, std::size_t count,
                               unsigned char* out, std::size_t rowBytes)
{
    std::size_t k = 0;
    for (; k + 8 <= rowBytes; k += 8) {
        const __m256d w0 = _mm256_set1_pd(w[0]);
        __m256d a = _mm256_mul_pd(w0, Load4Avx2(rows[0] + k));
        __m256d b = _mm256_mul_pd(w0, Load4Avx2(rows[0] + k + 4));
        for (std::size_t j = 1; j < count; ++j) {
            const __m256d wj = _mm256_set1_pd(w[j]);
            a = _mm256_add_pd(a, _mm256_mul_pd(wj, Load4Avx2(rows[j] + k)));
            b = _mm256_add_pd(b, _mm256_mul_pd(wj, Load4Avx2(rows[j] + k + 4)));
        }
        const __m128i words = _mm_packs_epi32(TruncateAvx2(a), TruncateAvx2(b));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(words, words));
    }
    ColumnScalar(rows, w, count, out, k, rowBytes);
}

LYR_AVX2 void ColumnIntAvx2(const unsigned char* const* rows, const std::uint16_t* w, std::size_t count,
                            unsigned char* out, std::size_t rowBytes)
{
    __m256i weights[kMaxIntTaps];
    for (std::size_t j = 0; j < count; ++j)
        weights[j] = _mm256_set1_epi16(static_cast<short>(w[j]));
    std::size_t k = 0;
    for (; k + 16 <= rowBytes; k += 16) {
        __m256i acc = _mm256_setzero_si256();
        for (std::size_t j = 0; j < count; ++j) {
            const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + k)));
            acc = _mm256_add_epi16(acc, _mm256_mullo_epi16(v, weights[j]));
        }
        const __m256i q = _mm256_srli_epi16(acc, 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1)));
    }
    for (; k < rowBytes; ++k) {
        unsigned sum = 0;
        for (std::size_t j = 0; j < count; ++j)
            sum += static_cast<unsigned>(w[j]) * rows[j][k];
        out[k] = static_cast<unsigned char>(std::min(sum >> 8, 255u));
    }
}

#undef LYR_AVX2
#endif

std::atomic<bool> g_portableOnly{false};

// Whether this processor runs the vector kernels (and they are not switched off).
bool UseVectors()
{
#if defined(LYR_IMAGE_X86)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !g_portableOnly.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// Worker threads shared by every scale, started at the first large one and kept for the life of
// the library: starting threads for each call would cost more than it saves.
class ScalePool
{
public:
    static ScalePool& Instance()
    {
        static ScalePool pool;
        return pool;
    }

    ~ScalePool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    ScalePool(const ScalePool&) = delete;
    ScalePool& operator=(const ScalePool&) = delete;

    // Runs part(p) for every p in [0, parts) on the workers and the calling thread, and returns
    // when all have run; the first exception a part threw is rethrown here.
    void Run(std::size_t parts, const std::function<void(std::size_t)>& part)
    {
        Job job{&part, parts};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Start();
            m_jobs.push_back(&job);
        }
        m_wake.notify_all();
        Work(job);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), &job), m_jobs.end());
            m_finished.wait(lock, [&] { return job.m_done.load() == job.m_parts && job.m_users == 0; });
        }
        if (job.m_failure)
            std::rethrow_exception(job.m_failure);
    }

private:
    struct Job {
        Job(const std::function<void(std::size_t)>* part, std::size_t parts) : m_part(part), m_parts(parts) {}
        const std::function<void(std::size_t)>* m_part;
        std::size_t m_parts;
        std::atomic<std::size_t> m_next{0};
        std::atomic<std::size_t> m_done{0};
        unsigned m_users = 0;         // workers holding the job (under m_mutex)
        std::exception_ptr m_failure; // under m_mutex
    };

    ScalePool() = default;

    // Under m_mutex: the workers, once.
    void Start()
    {
        if (m_started)
            return;
        m_started = true;
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::min(hardware, 8u) - 1;
        for (unsigned i = 0; i < workers; ++i) {
            try {
                m_threads.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break; // fewer helpers; the callers do the rest
            }
        }
    }

    // Takes parts of `job` until none is left. Nothing escapes: a failure is kept for the caller.
    void Work(Job& job)
    {
        for (std::size_t p = job.m_next++; p < job.m_parts; p = job.m_next++) {
            try {
                (*job.m_part)(p);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!job.m_failure)
                    job.m_failure = std::current_exception();
            }
            ++job.m_done;
        }
    }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                return;
            Job* job = m_jobs.front();
            ++job->m_users;
            lock.unlock();
            Work(*job);
            lock.lock();
            // Every part is taken: the job leaves the queue (its caller may still be waiting).
            if (!m_jobs.empty() && m_jobs.front() == job)
                m_jobs.pop_front();
            --job->m_users;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<Job*> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_started = false;
    bool m_stop = false;
};

// Runs work(first, last) over [0, count) rows, in parts taken by the shared workers when the
// work is large. Rows are independent and computed exactly as alone, so the split never changes
// a result.
// Parts are whole multiples of `granule` rows.
template <class Work>
void ForRows(std::size_t count, std::size_t bytes, std::size_t granule, const Work& work)
{
    constexpr std::size_t kBytesPerPart = std::size_t(1) << 18;
    const std::size_t parts = std::min({bytes / kBytesPerPart, count / granule, std::size_t(64)});
    if (parts < 2) {
        work(std::size_t(0), count);
        return;
    }
    const std::size_t step = ((count + parts - 1) / parts + granule - 1) / granule * granule;
    ScalePool::Instance().Run((count + step - 1) / step,
                              [&](std::size_t p) { work(p * step, std::min(count, (p + 1) * step)); });
}

// Output rows are made in strips: the source rows a strip needs are scaled horizontally into a
// small buffer that stays in cache, then summed vertically.
constexpr std::size_t kStripRows = 32;

// The horizontal pass of one table, with the kernels chosen once.
class RowScaler
{
public:
    RowScaler(const Contributions& c, unsigned n, bool vectors) : m_c(c), m_n(n), m_vectors(vectors && n == 4)
    {
        if (m_vectors)
            m_plan = MakeRowPlan(c);
    }

    // One source row of `width` pixels to `dstWidth` pixels; `doubles` is scratch space.
    void operator()(const unsigned char* row, std::size_t width, unsigned char* out, std::size_t dstWidth,
                    std::vector<double>& doubles) const
    {
#if defined(LYR_IMAGE_X86)
        if (m_vectors) {
            if (m_plan.useInt)
                Row4IntAvx2(row, out, m_plan, m_c);
            else
                Row4DoubleAvx2(row, width, doubles, out, dstWidth, m_c);
            return;
        }
#endif
        (void)width;
        (void)doubles;
        switch (m_n) {
        case 1:
            RowScalar<1>(row, out, dstWidth, m_c);
            break;
        case 3:
            RowScalar<3>(row, out, dstWidth, m_c);
            break;
        default:
            RowScalar<4>(row, out, dstWidth, m_c);
            break;
        }
    }

private:
    const Contributions& m_c;
    unsigned m_n;
    bool m_vectors;
    RowPlan m_plan;
};

// One output row of the vertical pass from its contributing rows.
void Column(const Contributions& c, const ColumnPlan& plan, bool vectors, std::size_t i,
            const unsigned char* const* rows, unsigned char* out, std::size_t rowBytes)
{
    const std::size_t count = c.right[i] - c.left[i];
    if (count == 0) {
        std::memset(out, 0, rowBytes);
        return;
    }
    const double* w = c.weights.data() + c.first[i];
#if defined(LYR_IMAGE_X86)
    if (vectors) {
        if (plan.isInt[i])
            ColumnIntAvx2(rows, plan.weights.data() + i * kMaxIntTaps, count, out, rowBytes);
        else
            ColumnDoubleAvx2(rows, w, count, out, rowBytes);
        return;
    }
#endif
    (void)plan;
    (void)vectors;
    ColumnScalar(rows, w, count, out, 0, rowBytes);
}

} // namespace

void lyr_ScaleWithPortableKernelsOnly(bool portable)
{
    g_portableOnly.store(portable, std::memory_order_relaxed);
}

void lyr_ScalePixels(const unsigned char* src, std::size_t w, std::size_t h, unsigned n, unsigned char* dst,
                     std::size_t sw, std::size_t sh, const BaseScaleFilter& filter)
{
    const std::size_t srcRowBytes = w * n;
    const std::size_t rowBytes = sw * n;
    if (sw == w && sh == h) {
        std::memcpy(dst, src, srcRowBytes * h);
        return;
    }
    const bool vectors = UseVectors();
    const Contributions hc = sw != w ? lyr_BuildContributions(w, sw, filter) : Contributions();
    const RowScaler scaleRow(hc, n, vectors && sw != w);
    if (sh == h) {
        ForRows(h, (srcRowBytes + rowBytes) * h, 8, [&](std::size_t first, std::size_t last) {
            std::vector<double> doubles;
            for (std::size_t y = first; y < last; ++y)
                scaleRow(src + y * srcRowBytes, w, dst + y * rowBytes, sw, doubles);
        });
        return;
    }
    const Contributions vc = lyr_BuildContributions(h, sh, filter);
    const ColumnPlan columnPlan = vectors ? MakeColumnPlan(vc) : ColumnPlan();
    ForRows(sh, rowBytes * sh * 2, kStripRows, [&](std::size_t first, std::size_t last) {
        std::vector<double> doubles;
        std::vector<unsigned char> strip;
        std::vector<const unsigned char*> taps;
        for (std::size_t s = first; s < last; s += kStripRows) {
            const std::size_t e = std::min(last, s + kStripRows);
            const auto begin = static_cast<std::ptrdiff_t>(s);
            const auto end = static_cast<std::ptrdiff_t>(e);
            const std::size_t top = *std::min_element(vc.left.begin() + begin, vc.left.begin() + end);
            const std::size_t bottom =
                std::max(top, *std::max_element(vc.right.begin() + begin, vc.right.begin() + end));
            // The source rows of this strip, scaled horizontally unless the width stays.
            const unsigned char* rows = src + top * srcRowBytes;
            if (sw != w) {
                strip.resize((bottom - top) * rowBytes);
                for (std::size_t y = top; y < bottom; ++y)
                    scaleRow(src + y * srcRowBytes, w, strip.data() + (y - top) * rowBytes, sw, doubles);
                rows = strip.data();
            }
            for (std::size_t i = s; i < e; ++i) {
                const std::size_t count = vc.right[i] - vc.left[i];
                taps.resize(std::max<std::size_t>(count, 1));
                for (std::size_t j = 0; j < count; ++j)
                    taps[j] = rows + (vc.left[i] - top + j) * rowBytes;
                Column(vc, columnPlan, vectors, i, taps.data(), dst + i * rowBytes, rowBytes);
            }
        }
    });
}

} // namespace detail
} // namespace LYR
