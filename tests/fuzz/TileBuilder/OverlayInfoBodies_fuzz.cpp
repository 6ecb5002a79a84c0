// Outside bytes as each of the overlay-info bodies: the info section, the storage settings, the
// descriptors and the translations (with no language asked for, with a code and region, and with
// a two-letter code). Every decode ends without a crash or leak; the kept value records of a key
// never exceed the limit nor, in a whole body, the count of all its records; a placeholder
// replacement answers the text itself or one of the chosen texts.
// Allocations are not bounded by the input's size, and nothing here checks them: each nested
// record, two bytes at the least, appends one element to its list (a placeholder is 24 bytes, an
// extra-info record over 100), twice that while the list doubles; and the codec sizes a text from
// its declared length, up to 16 MiB, before the text's bytes come. Only the run's malloc limit
// bounds them.
#include "support/FuzzPlatform.h"
#include <TileBuilder/Tile/DecodeDescr.h>
#include <TileBuilder/Tile/DecodeTranslRes.h>
#include <TileBuilder/Tile/InfoDecoder.h>
#include <TileBuilder/Tile/OverlayInfoDecoder.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <cstdint>
#include <memory>

namespace {

template <class T> bool DecodeWhole(T& record, const uint8_t* data, size_t size)
{
    pz::BinMem in(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
    return decoder && decoder->decode_all(in) == pz::eDone;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        tb::TOverlayInfoDecoder info;
        pz::BinMem in(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
        info.DecodeSection(in);
    }
    {
        tb::TDecodeStorageSettings storage;
        DecodeWhole(storage, data, size);
    }
    for (const bool values : {true, false}) {
        tb::TDecodeDescr descr;
        tb::TOptionsDecodeDescr options;
        options.m_decodeValues = values;
        options.m_maxValues = 3;
        descr.SetOptions(options);
        const bool whole = DecodeWhole(descr, data, size);
        for (const tb::TKeyStats& key : descr.m_keyStats)
            qorfuzz::Check(key.m_values.size() <= 3 && (!whole || key.m_values.size() <= key.m_allValuesCount));
    }
    for (const char* request : {"", "deu-AUT", "en"}) {
        tb::TDecodeTranslRes transl;
        transl.SetLanguageIso(pz::StringA(request));
        DecodeWhole(transl, data, size);
        for (const tb::TPlaceholder& p : transl.m_placeholders) {
            const pz::StringA& out = transl.ReplaceTranslHolder(p.m_name, pz::StringA());
            bool known = &out == &p.m_name;
            for (const pz::StringA& t : transl.m_translTexts)
                known = known || &out == &t;
            qorfuzz::Check(known);
        }
    }
    return 0;
}
