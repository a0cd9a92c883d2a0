/*
 * Implements a format value whose copies point at one counted record until one of them changes.
 * Copying, assigning and destroying only move the count, and getters read the shared record
 * directly. Setters compare first and call Detach before writing, so other holders never see the
 * change. The process-wide default is one more holder of such a record, behind a mutex, which is
 * why changing a format obtained from GetDefaultFormat leaves the default as it was.
 */
#include "viewer/lyr_renderingareaformat.h"

#include <atomic>
#include <mutex>

namespace LYR {

class RenderingAreaFormatPrivate
{
public:
    explicit RenderingAreaFormatPrivate(unsigned char options = 0) : m_options(options) {}
    // Copies the values but not m_ref, so the copy starts with a single reference of its own. A
    // field added to the class has to be added to this list too, or Detach would reset it to its
    // initial value.
    RenderingAreaFormatPrivate(const RenderingAreaFormatPrivate& o)
        : m_options(o.m_options), m_red(o.m_red), m_green(o.m_green), m_blue(o.m_blue), m_alpha(o.m_alpha),
          m_depth(o.m_depth), m_stencil(o.m_stencil), m_swapBehavior(o.m_swapBehavior), m_samples(o.m_samples),
          m_renderableType(o.m_renderableType), m_profile(o.m_profile), m_major(o.m_major), m_minor(o.m_minor),
          m_swapInterval(o.m_swapInterval)
    {
    }

    // Relaxed order is enough because the caller already reaches the record through a live
    // reference.
    void AddRef() { m_ref.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        // fetch_sub returns the count before the subtraction, so 1 means that this was the last
        // reference. The acquire-release order makes other threads' earlier use of the record
        // complete before the delete.
        if (m_ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // Starts at 1 for the creator, so a constructor that makes a new record does not call AddRef.
    std::atomic<int> m_ref{1};
    unsigned char m_options = 0;
    // The sizes and the sample count hold -1 until a setter stores a value, and the getters pass
    // that -1 on.
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;
    int m_alpha = -1;
    int m_depth = -1;
    int m_stencil = -1;
    RenderingAreaFormat::SwapBehavior m_swapBehavior = RenderingAreaFormat::SwapDefault;
    int m_samples = -1;
    RenderingAreaFormat::RenderableType m_renderableType = RenderingAreaFormat::RenderableDefault;
    RenderingAreaFormat::OpenGLContextProfile m_profile = RenderingAreaFormat::ProfileNone;
    int m_major = 2;
    int m_minor = 0;
    int m_swapInterval = 1;
};

namespace {

// The process-wide default record; lives until the process ends.
struct DefaultFormatHolder {
    RenderingAreaFormatPrivate* m_record = new RenderingAreaFormatPrivate();
};

DefaultFormatHolder& lyr_DefaultHolder()
{
    // Built at the first call and never deleted, so static objects destroyed at exit can still
    // reach it.
    static DefaultFormatHolder* holder = new DefaultFormatHolder();
    return *holder;
}

} // namespace

RenderingAreaFormat::RenderingAreaFormat() : d(new RenderingAreaFormatPrivate()) {}
RenderingAreaFormat::RenderingAreaFormat(unsigned char options) : d(new RenderingAreaFormatPrivate(options)) {}
// Adds a reference for the new format; the caller keeps its own.
RenderingAreaFormat::RenderingAreaFormat(RenderingAreaFormatPrivate* shared) : d(shared)
{
    d->AddRef();
}
RenderingAreaFormat::RenderingAreaFormat(const RenderingAreaFormat& other) : d(other.d)
{
    d->AddRef();
}
RenderingAreaFormat& RenderingAreaFormat::operator=(const RenderingAreaFormat& other)
{
    // Formats that already share a record, including a format assigned to itself, need no change
    // of count.
    if (d != other.d) {
        other.d->AddRef();
        d->Release();
        d = other.d;
    }
    return *this;
}
RenderingAreaFormat::~RenderingAreaFormat()
{
    d->Release();
}

void RenderingAreaFormat::Detach()
{
    // A count of 1 means that this format is the sole holder and may write in place. Otherwise it
    // moves to a private copy and gives up its share of the old record. A setter must call this
    // before it writes, or the change would show in every format sharing the record.
    if (d->m_ref.load(std::memory_order_acquire) != 1) {
        auto* copy = new RenderingAreaFormatPrivate(*d);
        d->Release();
        d = copy;
    }
}

int RenderingAreaFormat::GetRedBufferSize() const
{
    return d->m_red;
}
int RenderingAreaFormat::GetGreenBufferSize() const
{
    return d->m_green;
}
int RenderingAreaFormat::GetBlueBufferSize() const
{
    return d->m_blue;
}
int RenderingAreaFormat::GetAlphaBufferSize() const
{
    return d->m_alpha;
}
int RenderingAreaFormat::GetDepthBufferSize() const
{
    return d->m_depth;
}
int RenderingAreaFormat::GetStencilBufferSize() const
{
    return d->m_stencil;
}
int RenderingAreaFormat::GetSamples() const
{
    return d->m_samples;
}
int RenderingAreaFormat::GetSwapInterval() const
{
    return d->m_swapInterval;
}
int RenderingAreaFormat::GetMajorVersion() const
{
    return d->m_major;
}
int RenderingAreaFormat::GetMinorVersion() const
{
    return d->m_minor;
}
RenderingAreaFormat::SwapBehavior RenderingAreaFormat::GetSwapBehavior() const
{
    return d->m_swapBehavior;
}
RenderingAreaFormat::RenderableType RenderingAreaFormat::GetRenderableType() const
{
    return d->m_renderableType;
}
RenderingAreaFormat::OpenGLContextProfile RenderingAreaFormat::GetProfile() const
{
    return d->m_profile;
}
unsigned char RenderingAreaFormat::GetOptions() const
{
    return d->m_options;
}
std::pair<int, int> RenderingAreaFormat::GetVersion() const
{
    return {d->m_major, d->m_minor};
}
bool RenderingAreaFormat::IsAlpha() const
{
    // Both an unset size (-1) and an explicit 0 count as no alpha.
    return d->m_alpha > 0;
}
bool RenderingAreaFormat::IsEnabledStereo() const
{
    return (d->m_options & OptionStereo) != 0;
}
bool RenderingAreaFormat::CheckOption(FormatOption option) const
{
    return (d->m_options & option) != 0;
}

// One setter body: nothing when equal (no detach), else detach and store.
#define LYR_FORMAT_SETTER(NAME, TYPE, FIELD)                                                                       \
    void RenderingAreaFormat::NAME(TYPE value)                                                                     \
    {                                                                                                              \
        if (d->FIELD == value)                                                                                     \
            return;                                                                                                \
        Detach();                                                                                                  \
        d->FIELD = value;                                                                                          \
    }
// Each line expands to a complete setter. If two formats share a record with m_samples at -1,
// SetSamples(4) on one gives it a copy holding 4 while the other still reads -1; a second
// SetSamples(4) returns early.
LYR_FORMAT_SETTER(SetRedBufferSize, int, m_red)
LYR_FORMAT_SETTER(SetGreenBufferSize, int, m_green)
LYR_FORMAT_SETTER(SetBlueBufferSize, int, m_blue)
LYR_FORMAT_SETTER(SetAlphaBufferSize, int, m_alpha)
LYR_FORMAT_SETTER(SetDepthBufferSize, int, m_depth)
LYR_FORMAT_SETTER(SetStencilBufferSize, int, m_stencil)
LYR_FORMAT_SETTER(SetSamples, int, m_samples)
LYR_FORMAT_SETTER(SetSwapInterval, int, m_swapInterval)
LYR_FORMAT_SETTER(SetSwapBehavior, SwapBehavior, m_swapBehavior)
LYR_FORMAT_SETTER(SetRenderableType, RenderableType, m_renderableType)
LYR_FORMAT_SETTER(SetProfile, OpenGLContextProfile, m_profile)
LYR_FORMAT_SETTER(SetMajorVersion, int, m_major)
LYR_FORMAT_SETTER(SetMinorVersion, int, m_minor)
LYR_FORMAT_SETTER(SetOptions, unsigned char, m_options)
#undef LYR_FORMAT_SETTER

void RenderingAreaFormat::SetVersion(int major, int minor)
{
    // Both numbers are compared before a single detach. From 2.0, SetVersion(2, 1) still writes,
    // because only the major number matches.
    if (d->m_major == major && d->m_minor == minor)
        return;
    Detach();
    d->m_minor = minor;
    d->m_major = major;
}

void RenderingAreaFormat::SetOption(FormatOption option, bool on)
{
    if (CheckOption(option) == on)
        return;
    Detach();
    // With options at 0x5, turning off 0x4 gives 0x5 & ~0x4 = 0x1, and the other bits survive.
    d->m_options = static_cast<unsigned char>(on ? (d->m_options | option) : (d->m_options & ~option));
}

void RenderingAreaFormat::SetEnabledStereo(bool on)
{
    const auto options =
        static_cast<unsigned char>(on ? (d->m_options | OptionStereo) : (d->m_options & ~OptionStereo));
    // SetOptions does the comparison and the detach, so asking for the state already set changes
    // nothing. Options 0x6 with stereo turned on become 0x7.
    SetOptions(options);
}

namespace {
// Guards the holder's pointer; the reference counts are atomic by themselves.
std::mutex g_defaultFormatMutex;
}

RenderingAreaFormat RenderingAreaFormat::GetDefaultFormat()
{
    std::lock_guard<std::mutex> lock(g_defaultFormatMutex);
    // The returned format takes its reference while the lock is held, so SetDefaultFormat cannot
    // release the record between the read and the AddRef.
    return RenderingAreaFormat(lyr_DefaultHolder().m_record);
}

void RenderingAreaFormat::SetDefaultFormat(const RenderingAreaFormat& format)
{
    std::lock_guard<std::mutex> lock(g_defaultFormatMutex);
    DefaultFormatHolder& holder = lyr_DefaultHolder();
    if (holder.m_record == format.d)
        return;
    // The holder takes its own reference to the new record and then drops the old one. Formats
    // obtained earlier keep the old record alive and do not switch to the new default.
    format.d->AddRef();
    holder.m_record->Release();
    holder.m_record = format.d;
}

bool operator==(const RenderingAreaFormat& a, const RenderingAreaFormat& b)
{
    const RenderingAreaFormatPrivate& x = *a.d;
    const RenderingAreaFormatPrivate& y = *b.d;
    // A shared record settles the answer without comparing fields; separate records are equal when
    // the listed values match.
    return a.d == b.d ||
           (x.m_options == y.m_options && x.m_stencil == y.m_stencil && x.m_red == y.m_red &&
            x.m_green == y.m_green && x.m_blue == y.m_blue && x.m_alpha == y.m_alpha && x.m_depth == y.m_depth &&
            x.m_samples == y.m_samples && x.m_swapBehavior == y.m_swapBehavior && x.m_profile == y.m_profile &&
            x.m_major == y.m_major && x.m_minor == y.m_minor && x.m_swapInterval == y.m_swapInterval);
}

bool operator!=(const RenderingAreaFormat& a, const RenderingAreaFormat& b)
{
    return !(a == b);
}

} // namespace LYR
