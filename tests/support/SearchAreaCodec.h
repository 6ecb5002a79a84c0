#pragma once
// A search area's own fields as bytes and back: Encode into a bare encoder (no framing, as the
// online request nests them), and a record of the struct codec (03 fields 04) decoded as one
// area type and produced.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

#include <memory>
#include <string>

namespace qortest {

using TArea = pz::shared_ptr<TSearchInput::ISearchArea>;

// The bytes Encode writes; ok tells its result.
inline std::string AreaBytes(const TSearchInput::ISearchArea& area, bool* ok = nullptr)
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
    bool encoded;
    {
        pz::StructEncoder encoder(out);
        encoded = area.Encode(encoder) && encoder.commit();
    }
    if (ok)
        *ok = encoded;
    return std::string(reinterpret_cast<const char*>(out->GetBuffer()), out->GetSize());
}

// The decode target: registers the area's fields through Decode when the record starts.
struct TAreaRecord {
    unsigned int type = 0;
    TSearchInput::ISearchArea::TDecodeInfo* info = nullptr;
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d)
    {
        if (info)
            return false; // one record per input
        info = TSearchInput::ISearchArea::Decode(type, d);
        return info != nullptr;
    }
    bool end() { return true; }
};

// The area of fields (without framing) decoded as type; decoded false and an empty area when the
// bytes do not decode whole. The record always goes through ProduceArea, which frees it.
inline TArea DecodeArea(unsigned int type, const std::string& fields, bool* decoded = nullptr)
{
    std::string record = "\x03" + fields + "\x04";
    TAreaRecord target;
    target.type = type;
    bool done = false;
    {
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
        if (decoder) {
            pz::BinMem in(&record[0], static_cast<unsigned long>(record.size()), false);
            done = decoder->decode(in) == pz::eDone;
        }
    }
    if (decoded)
        *decoded = done;
    TArea area = TSearchInput::ISearchArea::ProduceArea(type, target.info);
    return done ? area : TArea();
}

} // namespace qortest
