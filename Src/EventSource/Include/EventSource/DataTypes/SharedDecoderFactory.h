#pragma once
// The decoders of a recording reader: one base-part decoder and one decoder per record kind, each
// made on its first request and kept, so a recording costs one decoder per kind that occurs in it.
// Lazy creation is unlocked and a decoder holds the record it decodes: one reading thread only.
#include <EventSource/DataTypes/DataType.h>
#include <EventSource/DataTypes/ISharedDecoder.h>
#include <Platform/STL/shared_ptr.h>

namespace esm {
namespace datatypes {

class SharedDecoderFactory {
public:
    static constexpr int kSlots = 21;

    SharedDecoderFactory();
    ~SharedDecoderFactory();
    SharedDecoderFactory(const SharedDecoderFactory&) = delete;
    SharedDecoderFactory& operator=(const SharedDecoderFactory&) = delete;

    // Empty only when it cannot be made.
    pz::shared_ptr<ISharedDecoder> GetBaseDataDecoder();
    // The decoder of kinds 1 to 16 and 18; empty for every other value (no record class) and when
    // it cannot be made.
    pz::shared_ptr<ISharedDecoder> GetInstanceDecoder(EDataType kind);

private:
    pz::shared_ptr<ISharedDecoder> m_baseDecoder;
    pz::shared_ptr<ISharedDecoder> m_slots[kSlots];
};

} // namespace datatypes
} // namespace esm
