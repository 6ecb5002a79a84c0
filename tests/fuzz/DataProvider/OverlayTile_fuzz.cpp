// Outside bytes as an overlay tile: the first byte's low bit picks the layout (2.0 with the tile
// info block, else 1.1), the rest is the tile. Process must end on any input and read nothing
// outside it; every string read stays inside the tile's string block, and every item answers its
// texts, placeholders, icon, coordinates and labels.
#include "support/FuzzPlatform.h"
#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>

#include "support/OverlayTestSupport.h"

#include <cstdint>
#include <vector>

namespace {

using qorfuzz::Check;

// Tiles are never expired here: the provider has no cache.
class FuzzOverlayProvider : public dp::COverlayDataProvider {
public:
    bool IsTileDataExpired(dp::ITile&) const override { return false; }
};

// The provider's info, written as a stream: keys "k" and values "12" over the first 64 bytes of
// their blobs, which the 1.1 layout's offsets address.
pz::shared_ptr<FuzzOverlayProvider> MakeProvider(float version)
{
    qortest::OverlayInfoContent content;
    content.version = version;
    content.id = 7;
    content.placeholder = "$";
    content.placeholders = {"$a"};
    content.languages = {{"eng", {"A"}}};
    content.keys.assign(13, "k");
    content.values.assign(11, "12");
    content.iconIds = {0};
    content.labelKeyOffsets = {0};
    content.icons = {{0, "zero"}, {12, "twelve"}};
    pz::shared_ptr<FuzzOverlayProvider> provider = pz::make_shared<FuzzOverlayProvider>();
    pz::shared_ptr<qortest::FakeOverlayCache> cache = pz::make_shared<qortest::FakeOverlayCache>();
    if (provider && cache) {
        cache->customInfo = qortest::OverlayInfoBytes(content);
        provider->SetCache(cache);
        Check(provider->DecodeOverlayInfo(true) == dp::COverlayDataProvider::eDecoded);
    }
    return provider;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static pz::shared_ptr<FuzzOverlayProvider> sectioned = MakeProvider(2.0f);
    static pz::shared_ptr<FuzzOverlayProvider> flat = MakeProvider(1.1f);
    const pz::shared_ptr<FuzzOverlayProvider>& provider = (data[0] & 1) ? sectioned : flat;
    Check(bool(provider));
    pz::BinMem tileBytes(const_cast<uint8_t*>(data + 1), static_cast<unsigned long>(size - 1), false);
    dp::TTilePtr tile = provider->CreateTile(0x80);
    provider->Process(tile, tileBytes);
    dp::COverlayTile& overlay = *dynamic_cast<dp::COverlayTile*>(tile.get());

    // The string block lies in the tile; no string read leaves it.
    for (uint64 offset = 0; offset < size + 8; ++offset) {
        pz::StringA text;
        if (overlay.GetString(text, offset))
            Check(text.GetLength() + offset + 4 <= size);
    }
    size_t filled = 0;
    for (const auto& item : overlay.GetSerialFeats()) {
        if (!item)
            continue;
        ++filled;
        for (uint32 i = 0; i <= item->GetKeyValueCount(); ++i) {
            pz::StringA text;
            item->GetKeyStringAtIdx(i, text);
            item->GetValStringAtIdx(i, text);
            item->GetKeyPlaceholderAtIdx(i, text);
            item->GetValuePlaceholderAtIdx(i, text);
        }
        uint32 index = 0;
        item->GetKeyPlaceholderIdx("k", index);
        (void)item->GetIcon();
        Check(item->GetCoordinates() != nullptr);
        (void)item->GetCentreCoord();
        TLabelText rule;
        rule.m_concatenate = 1;
        rule.m_partKind = 1;
        rule.m_text1 = u"k";
        item->UpdateLabelText(pz::vector<TLabelText>{rule});
        Check(item->GetLabelText() != nullptr && item->GetDefaultLabelString() != nullptr);
    }
    Check(filled <= overlay.GetSerialFeats().size());
    return 0;
}
