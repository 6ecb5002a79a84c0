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
    // The texts as the sign hands them out, made from the fields at each call.
    const pz::StringA& GetText() const override { return Held(m_text, text); }
    const pz::StringA& GetTextPhoneme() const override { return Held(m_phoneme, phoneme); }
    uint32 GetType() const override { return uint32(type); }
    uint32 GetConnectionInfo() const override { return uint32(connection); }
    uint32 GetPictogramType() const override { return uint32(pictogram); }
    uint32 GetShieldType() const override { return uint32(shield); }
    uint8 GetRow() const override { return row; }
    uint8 GetColumn() const override { return column; }
    bool GetHasAmbiguity() const override { return ambiguity; }
    bool GetHasSameShieldLevel() const override { return sameLevel; }

private:
    static const pz::StringA& Held(pz::StringA& held, const std::string& value)
    {
        held.SetString(value.data(), uint32(value.size()));
        return held;
    }
    mutable pz::StringA m_text, m_phoneme;
};

struct FakeSigns : IRDSigns {
    std::vector<FakeSign> store;
    pz::vector<IRDSign*> signs;
    uint32_t background = 0xFF000000u, border = 0xFF000000u, text = 0xFF000000u;
    const pz::vector<IRDSign*>& GetSigns() const override { return signs; }
    int32 GetIcon() const override { return -1; }
    const pz::StringA& GetDescription(bool) const override { return m_description; }
    uint32 GetBackgroundColor() const override { return background; }
    uint32 GetBorderColor() const override { return border; }
    uint32 GetTextColor() const override { return text; }
    // Points the list at the stored signs; after every change of the store.
    void Link()
    {
        signs.clear();
        for (FakeSign& sign : store)
            signs.push_back(&sign);
    }
    // Gives the list's and the signs' platform memory back; a fixture holding the signs calls it
    // before the platform stops.
    void Release()
    {
        pz::vector<IRDSign*>().swap(signs);
        store.clear();
        store.shrink_to_fit();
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

private:
    pz::StringA m_description;
};

} // namespace qortest
