#pragma once
// Route-description signs as a route hands them to a signpost record: every value a field the
// test sets. Defaults: type 0, row and column 0, no ambiguity, same shield level, colours
// opaque black (unset).
#include <Routing/RDSigns.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

struct FakeSign : IRDSign {
    std::string text, phoneme;
    int32_t type = 0, connection = 0, pictogram = 0, shield = 0;
    uint8_t row = 0, column = 0;
    bool ambiguity = false, sameLevel = true;
    const std::string& GetText() const override { return text; }
    const std::string& GetTextPhoneme() const override { return phoneme; }
    int32_t GetType() const override { return type; }
    int32_t GetConnectionInfo() const override { return connection; }
    int32_t GetPictogramType() const override { return pictogram; }
    int32_t GetShieldType() const override { return shield; }
    uint8_t GetRow() const override { return row; }
    uint8_t GetColumn() const override { return column; }
    bool GetHasAmbiguity() const override { return ambiguity; }
    bool GetHasSameShieldLevel() const override { return sameLevel; }
};

struct FakeSigns : IRDSigns {
    std::vector<FakeSign> store;
    std::vector<IRDSign*> signs;
    uint32_t background = 0xFF000000u, border = 0xFF000000u, text = 0xFF000000u;
    const std::vector<IRDSign*>& GetSigns() const override { return signs; }
    uint32_t GetBackgroundColor() const override { return background; }
    uint32_t GetBorderColor() const override { return border; }
    uint32_t GetTextColor() const override { return text; }
    // Points the list at the stored signs; after every change of the store.
    void Link()
    {
        signs.clear();
        for (FakeSign& sign : store)
            signs.push_back(&sign);
    }
    // (type, row) per sign, columns 1, texts "T0", "T1", ...
    void Set(const std::vector<std::pair<int, int>>& items)
    {
        store.clear();
        for (const auto& item : items) {
            FakeSign sign;
            sign.type = item.first;
            sign.row = static_cast<uint8_t>(item.second);
            sign.column = 1;
            sign.text = "T" + std::to_string(store.size());
            store.push_back(sign);
        }
        Link();
    }
};

} // namespace qortest
