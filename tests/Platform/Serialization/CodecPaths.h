#pragma once
// A record with a field of every kind the struct decoder reads, packed runs of every element kind
// among them, and the decoding of one input along the decoder's two paths: over plain memory
// streams, where whole values are taken straight from the bytes, and over a stream of another
// type, which every value crosses byte by byte. Either path, whole or cut anywhere, must give the
// same objects and the same results: the codec tests and the decoder's differential fuzz target
// check it.
#include "CodecRecord.h"
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Strings/DString.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qortest {

// A memory stream of another type: the decoder cannot read its bytes in place.
class ByteWiseMem : public pz::BinMem {
public:
    ByteWiseMem(void* buffer, unsigned long size) : pz::BinMem(buffer, size, false) {}
};

struct CodecPathsRecord : CodecScalars {
    using Pairs = pz::vector<pz::pair<unsigned int, pz::StringA>>;

    double fromFloat = 0;
    float fromDouble = 0;
    long fromInt = 0;
    pz::StringA a;
    pz::StringW w;
    pz::BinMem blob;
    pz::vector<int> ints;
    pz::vector<unsigned int> uints;
    pz::deque<unsigned long> ulongs;
    pz::vector<long> longs;
    pz::vector<float> floats;
    pz::vector<double> doubles;
    pz::vector<float> floatsFromDoubles;
    pz::vector<unsigned short> ushortsFromUints;
    pz::vector<pz::StringA> texts;
    pz::vector<unsigned char> bytes;
    unsigned int fixed[5] = {};
    pz::Vec2<double> centre{0, 0};
    Pairs pairs;
    unsigned int records = 0;
    std::vector<std::string>* done = nullptr;

    pz::function<bool, pz::StructDecoder&, pz::Vec2<double>&> mapCentre = [](pz::StructDecoder& dec, pz::Vec2<double>& c) {
        return dec.add(1, pz::StructDecoder::PCastVal<int, double>(c.x)) && dec.add<double>(2, c.y);
    };
    pz::function<bool, pz::StructDecoder&, Pairs::iterator> mapPair = [](pz::StructDecoder& dec, Pairs::iterator it) {
        return dec.add<unsigned int>(1, it->first) && dec.add<pz::StringA>(20, it->second);
    };

    bool begin(bool& skip)
    {
        skip = false;
        Clear();
        return true;
    }
    void Clear()
    {
        static_cast<CodecScalars&>(*this) = CodecScalars();
        fromFloat = 0, fromDouble = 0, fromInt = 0;
        a = pz::StringA(), w = pz::StringW();
        blob.SetSize(0);
        ints.clear(), uints.clear(), ulongs.clear(), longs.clear(), floats.clear(), doubles.clear();
        floatsFromDoubles.clear(), ushortsFromUints.clear(), texts.clear(), bytes.clear(), pairs.clear();
        std::memset(fixed, 0, sizeof fixed);
        centre = pz::Vec2<double>(0, 0);
    }
    bool map(pz::StructDecoder& dec)
    {
        using pz::StructDecoder;
        // Every third record registers a few fields only, in another order: the fields left out
        // are passed over, and the next record's map no longer meets its fields where they were.
        if (records % 3 == 2)
            return dec.add<int>(6, i) && dec.add<pz::StringA>(17, a) && dec.add_array(30, ints);
        return dec.add<bool>(1, b) && dec.add<unsigned char>(2, uc) && dec.add<signed char>(3, sc) &&
               dec.add<short>(4, s) && dec.add<unsigned short>(5, us) && dec.add<int>(6, i) &&
               dec.add<unsigned int>(7, u) && dec.add<long>(8, l) && dec.add<unsigned long>(9, ul) &&
               dec.add<float>(10, f) && dec.add<double>(11, d) &&
               dec.add(12, StructDecoder::PCastVal<float, double>(fromFloat)) &&
               dec.add(13, StructDecoder::PCastVal<double, float>(fromDouble)) &&
               dec.add(14, StructDecoder::PCastVal<int, long>(fromInt)) && dec.add<pz::StringA>(17, a) &&
               dec.add<pz::StringW>(18, w) && dec.add<pz::BinMem>(19, blob) && dec.add_array(30, ints) &&
               dec.add_array(31, uints) && dec.add_array(32, ulongs) && dec.add_array(33, longs) &&
               dec.add_array(34, floats) && dec.add_array(35, doubles) &&
               dec.add_array(36, StructDecoder::PCastVal<double, pz::vector<float>>(floatsFromDoubles)) &&
               dec.add_array(37, StructDecoder::PCastVal<unsigned int, pz::vector<unsigned short>>(ushortsFromUints)) &&
               dec.add_array(38, texts) && dec.add_array(39, bytes) && dec.add_array(40, fixed, 5) &&
               dec.add_struct<pz::Vec2<double>>(41, centre, mapCentre) && dec.add_struct_array<Pairs>(42, pairs, mapPair);
    }
    bool end()
    {
        ++records;
        done->push_back(Text());
        return true;
    }

    // Everything the record holds, bit for bit.
    std::string Text() const
    {
        std::string t;
        auto num = [&t](const char* format, auto v) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, format, v);
            t += buffer;
        };
        auto bits = [&num](auto v) {
            unsigned long long raw = 0;
            std::memcpy(&raw, &v, sizeof v);
            num("%llx ", raw);
        };
        num("%d ", int(b));
        num("%u ", unsigned(uc));
        num("%d ", int(sc));
        num("%d ", int(s));
        num("%u ", unsigned(us));
        num("%d ", i);
        num("%u ", u);
        num("%ld ", l);
        num("%lu ", ul);
        bits(f);
        bits(d);
        bits(fromFloat);
        bits(fromDouble);
        num("%ld ", fromInt);
        t += std::string(a.GetString()) + "|";
        for (const char16_t* p = w.GetString(); p && *p; ++p)
            num("%x.", unsigned(*p));
        t += "|" + std::string(reinterpret_cast<const char*>(blob.GetBuffer()), size_t(blob.GetSize())) + "|";
        for (int v : ints)
            num("%d,", v);
        for (unsigned int v : uints)
            num("%u,", v);
        for (unsigned long v : ulongs)
            num("%lu,", v);
        for (long v : longs)
            num("%ld,", v);
        for (float v : floats)
            bits(v);
        for (double v : doubles)
            bits(v);
        for (float v : floatsFromDoubles)
            bits(v);
        for (unsigned short v : ushortsFromUints)
            num("%u,", unsigned(v));
        for (const pz::StringA& v : texts)
            t += std::string(v.GetString()) + ",";
        for (unsigned char v : bytes)
            num("%02x", unsigned(v));
        for (unsigned int v : fixed)
            num("%u,", v);
        bits(centre.x);
        bits(centre.y);
        for (const auto& p : pairs)
            t += std::to_string(p.first) + "=" + p.second.GetString() + ",";
        return t;
    }

};

// How one decoding went: the records in the order they ended, how it ended ("failed", "open"
// inside a struct, or "idle"), how many input bytes the decoder consumed and what the record's
// object held when it stopped (a failed or cut record as far as it got).
struct CodecPathsResult {
    std::vector<std::string> records;
    std::string end;
    size_t consumed = 0;
    std::string left;
};

// Decodes wire cut into pieces of the sizes in cuts (cycled; none: whole), each piece a stream of
// its own; byteWise takes every piece through ByteWiseMem.
inline CodecPathsResult DecodeAlongPath(const std::vector<unsigned char>& wire, const std::vector<size_t>& cuts,
                                        bool byteWise)
{
    CodecPathsResult result;
    result.end = "idle";
    CodecPathsRecord record;
    record.done = &result.records;
    pz::StructDecoder* dec = pz::StructDecoder::create(record);
    if (!dec) {
        result.end = "no decoder";
        return result;
    }
    size_t at = 0, k = 0;
    while (at < wire.size()) {
        size_t n = cuts.empty() ? wire.size() : cuts[k++ % cuts.size()];
        if (n == 0 || n > wire.size() - at)
            n = wire.size() - at;
        unsigned char* piece = const_cast<unsigned char*>(wire.data() + at);
        pz::BinMem plain(piece, static_cast<unsigned long>(n), false);
        ByteWiseMem slow(piece, static_cast<unsigned long>(n));
        pz::BinMem& in = byteWise ? static_cast<pz::BinMem&>(slow) : plain;
        pz::DecStat st = pz::eDone;
        // Record after record: the next may begin in the same piece.
        while (st == pz::eDone && in.Tell() < in.GetSize())
            st = dec->decode(in);
        result.consumed += static_cast<size_t>(in.Tell());
        at += n;
        if (st == pz::eFailed) {
            result.end = "failed";
            break;
        }
    }
    if (result.end != "failed" && dec->in_struct())
        result.end = "open";
    delete dec;
    result.left = record.Text();
    return result;
}

} // namespace qortest
