#pragma once
// Inputs and a one-line encoder for the LZMA tests.
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/IO/MemStream.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <string>

namespace lzmatest {

inline std::string Bytes(const pz::BinMem& m, long from = 0)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()) + from, static_cast<size_t>(m.GetSize() - from));
}

// Text-like and compressible, with long repeats that cross any piece boundary.
inline std::string Compressible(size_t n, unsigned seed = 1)
{
    static const char* const words[] = {"road ", "tile ", "route ", "map ", "layer ", "node ", "edge "};
    std::string s;
    uint32_t x = seed;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 7];
    }
    s.resize(n);
    return s;
}

// Noise that LZMA cannot shrink.
inline std::string Incompressible(size_t n, uint64_t seed = 0x9E3779B97F4A7C15ull)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        s[i] = static_cast<char>(seed >> 24);
    }
    return s;
}

// The uncompressed size in bytes 5..12 of a stream's header.
inline uint64_t DeclaredSize(const std::string& stream)
{
    uint64_t v = 0;
    for (int i = 12; i >= 5; --i)
        v = (v << 8) | static_cast<unsigned char>(stream.at(static_cast<size_t>(i)));
    return v;
}

// A whole LZMA stream of data.
inline std::string Encode(const std::string& data, pz::lzma_util::TCompressionLevel level = pz::lzma_util::eLevel5)
{
    pz::BinMem in(const_cast<char*>(data.data()), static_cast<unsigned long>(data.size()), false);
    pz::BinMem out;
    EXPECT_TRUE(pz::lzma_util::EncodeStream(in, out, level, true));
    return Bytes(out);
}

} // namespace lzmatest
