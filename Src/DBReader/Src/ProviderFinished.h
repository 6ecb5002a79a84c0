#pragma once
// Whether a links provider overrides Finished, so that the readers call it only then.
#include <DBReader/LinksProvider.h>

#include <cstring>

namespace DBReader {

namespace linkrec {

// The provider's virtual table's Finished slot against the base's, read from a provider that does
// not override it. Both compilers of the build lay out the table by the Itanium C++ ABI: no
// virtual destructor, so Finished is the seventh slot.
class CBaseFinished final : public ILinksProvider {
public:
    bool Resize(unsigned int) override { return false; }
    TDrawLink* GetLink(unsigned int) override { return nullptr; }
    TDrawLink* GetStartLink() override { return nullptr; }
    TDrawLink* GetNextLink() override { return nullptr; }
    void AddZLevel(unsigned char, unsigned int) override {}
    void ResetZ() override {}
};

inline const void* FinishedSlot(const ILinksProvider& provider)
{
    const void* const* table;
    std::memcpy(&table, static_cast<const void*>(&provider), sizeof table);
    return table[6];
}

inline bool OverridesFinished(const ILinksProvider& provider)
{
    static const CBaseFinished base;
    return FinishedSlot(provider) != FinishedSlot(base);
}

} // namespace linkrec

} // namespace DBReader
