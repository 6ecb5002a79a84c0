#pragma once
// The codec tests' record parts: the scalars, and one field of each kind the struct decoder reads
// registered under fields 1 to 5 (the record of the codec tests and of the decoder's fuzz target).
#include <Platform/Serialization/StructDecoder.h>

namespace qortest {

// One value of every scalar type the codec writes, as the codec tests' records hold them.
struct CodecScalars {
    bool b = false;
    unsigned char uc = 0;
    signed char sc = 0;
    short s = 0;
    unsigned short us = 0;
    int i = 0;
    unsigned int u = 0;
    long l = 0;
    unsigned long ul = 0;
    float f = 0;
    double d = 0;
};

struct CodecFields {
    int i = 0;
    unsigned int u = 0;
    long l = 0;
    unsigned long ul = 0;
    pz::BinMem blob;

    void Clear()
    {
        i = 0;
        u = 0;
        l = 0;
        ul = 0;
        blob.SetSize(0);
    }
    bool Map(pz::StructDecoder& d)
    {
        return d.add<int>(1, i) && d.add<unsigned int>(2, u) && d.add<long>(3, l) && d.add<pz::BinMem>(4, blob) &&
               d.add<unsigned long>(5, ul);
    }
};

} // namespace qortest
