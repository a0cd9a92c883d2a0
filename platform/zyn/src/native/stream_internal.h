// Helpers shared by the stream sources.
#pragma once

#include "zyn/stream.h"

#include <cstdint>
#include <string>

namespace zyn::detail {

constexpr VERSION kCurrentMathVersion = 0x12000010;
constexpr unsigned char imageMagic[4] = {'Z', 'Y', 'N', 0x1A};
constexpr std::size_t kFixedHeaderSize = 32;

std::uint32_t Crc32(const unsigned char* data, std::size_t size);

// Record tags of the body.
enum : unsigned char {
    tagClass = 'C',
    tagObject = 'O',
    tagReference = 'R',
    tagNull = 'N',
    tagEnd = 'E',
};

// Registration helpers for the kernel's own stream classes.
template <class T>
struct TapeOps {
    static TapeBase* Build() { return new T(tapeInit); }
    static T* Cast(const TapeBase* b) { return const_cast<T*>(dynamic_cast<const T*>(b)); }
};

} // namespace zyn::detail

#define ZYN_REGISTER_STREAM_CLASS(T)                                                                               \
    static TapeClass zynTapeClass_##T("class " #T, Math::MathID(), &zyn::detail::TapeOps<T>::Build,                \
                                      &zyn::detail::TapeOps<T>::Cast, &T::Read, &T::Write)
