#pragma once
// Symbol tiles in the label tests: a symbol whose flags the test sets, a tile holding a list of
// them, and a provider that handles every item itself with the sizes the test chose.
#include <DataProvider/BubbleSymbolDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <support/DataProviderTestSupport.h>

#include <string>
#include <utility>
#include <vector>

namespace qortest {

// A bubble symbol, so that the bubble labels read it too.
class TestSymbol : public dp::CBubbleSymbolDataProvider::CBubbleSymbolTile::CBubbleSymbol {
public:
    TestSymbol(pz::Vec2<int> pos, std::u16string text) : m_pos(pos), m_text(std::move(text)) {}
    pz::Vec2<int> GetPos() const override { return m_pos; }
    const char16_t* GetText() const override { return m_noText ? nullptr : m_text.c_str(); }
    const icon::CProtofileIcon* GetIcon() const override { return nullptr; }
    int GetOverlapPolicy() const override { return m_policy; }
    bool AllowTSOLFilter() const override { return m_sameTextTest; }
    bool IsFading() const override { return m_fading; }
    int GetLabelPriority() const override { return m_priority; }
    uint32 GetCount() const override { return m_count; }
    pz::vector<pz::shared_ptr<qor::IIcon>> GetIcons() const override { return m_icons; }

    pz::Vec2<int> m_pos;
    std::u16string m_text;
    bool m_noText = false;
    int m_policy = 0;
    bool m_fading = true;
    bool m_sameTextTest = false; // off: a test prepares one label again and again
    int m_priority = 7;
    uint32 m_count = 0;
    pz::vector<pz::shared_ptr<qor::IIcon>> m_icons;
};

class TestSymbolTile : public dp::CSymbolDataProvider::CSymbolTile {
public:
    explicit TestSymbolTile(uint32 id = qttools::TTileIdOps::BuildID(1, 1, 12)) : CSymbolTile(id) {}
    uint32 GetItemsCount(uint32) const override { return uint32(m_items.size()); }
    pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32) override
    {
        return index < m_items.size() ? pz::shared_ptr<CSymbol>(m_items[index]) : pz::shared_ptr<CSymbol>();
    }
    std::vector<pz::shared_ptr<TestSymbol>> m_items;
};

// A provider that handles every symbol itself, answering the two sizes.
class ExceptionProvider : public StashProvider {
public:
    bool ApplyDataProcessExceptions(const dp::ITileObject& item, uint32 kind, void* out) override
    {
        (void)item;
        m_kinds.push_back(kind);
        int* sizes = static_cast<int*>(out);
        sizes[0] = m_sizes[0];
        sizes[1] = m_sizes[1];
        return m_handle;
    }
    bool m_handle = true;
    int m_sizes[2] = {12, 30};
    std::vector<uint32> m_kinds;
};

} // namespace qortest
