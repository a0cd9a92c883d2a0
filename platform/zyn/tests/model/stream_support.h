// Helpers for building stream images by hand and saving models to memory.
#pragma once

#include "zyn/model.h"
#include "zyn/stream.h"

#include <cstdint>
#include <string>
#include <vector>

// Little-endian byte builder for crafted stream bodies.
struct Bytes {
    std::vector<char> b;
    Bytes& u8(unsigned v)
    {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f64(double d)
    {
        std::uint64_t u;
        static_assert(sizeof u == sizeof d);
        __builtin_memcpy(&u, &d, 8);
        return u32(static_cast<std::uint32_t>(u)).u32(static_cast<std::uint32_t>(u >> 32));
    }
    Bytes& name(const std::string& s)
    {
        u16(static_cast<unsigned>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const Bytes& o)
    {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};

std::uint32_t TestCrc32(const std::vector<char>& data, std::size_t from);

// A complete image around a body.
std::vector<char> MakeImage(const Bytes& body, std::uint32_t version = 0x12000010);

// Writes the model record into a memory image.
std::vector<char> SaveToMemory(const MbModel& model);

// Reads a native image into the model.
MbeConvResType LoadFromMemory(const std::vector<char>& image, MbModel& model);
