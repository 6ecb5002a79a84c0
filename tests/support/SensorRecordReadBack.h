#pragma once
// Reading sensor records back in tests: a record's bytes, or a base block of its kind followed by
// a given kind block, decoded into a target record of class T through one decoder pair.
#include "support/SensorRecordBytes.h"
#include "support/SensorRecordDecoders.h"

#include <string>

namespace qortest {

template <class T> void DecodeInto(T& target, const std::string& bytes)
{
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    RecordDecoders<T> decoders;
    target.Deserialize(in, decoders.base, decoders.kind);
}

// source's own bytes into target.
template <class T> void ReadBackInto(T& source, T& target)
{
    DecodeInto(target, Serialized(source));
}

// The base block of an empty T, then kindBlock framed as a block.
template <class T> std::string WithKindBlock(const std::string& kindBlock)
{
    T empty;
    std::string base = Serialized(empty);
    base.resize(base.size() - KindBlockOf(empty).size() - 8);
    return base + Block(kindBlock);
}

} // namespace qortest
