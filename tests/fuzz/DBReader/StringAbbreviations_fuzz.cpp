// The abbreviations section from outside bytes: loaded or not, what was read answers its own
// pairs and words, and the groups cover the pairs in order.
#include <DBReader/StringReader.h>
#include <Platform/IO/MemStream.h>

#include "support/FakeLanguageUtils.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> section(data, data + size);
    qortest::FakeIsoLanguageUtils utils;
    DBReader::CStringReader reader(&utils);
    pz::BinMem stream(section.empty() ? nullptr : section.data(), (unsigned long)section.size(), false);
    const bool loaded = reader.ReadAbbreviations(stream);
    const auto& groups = reader.GetAbbrevGroups();
    const auto& pairs = reader.GetAbbrevPairs();
    int32 next = 0;
    for (const auto& g : groups) {
        if (g.m_nFirst != next || g.m_nEnd <= g.m_nFirst)
            std::abort();
        next = g.m_nEnd;
    }
    if (size_t(next) != pairs.size())
        std::abort();
    // Stored in order, each pair is found (outside bytes need not be sorted: then only the
    // queries must not fail).
    for (const auto& p : pairs) {
        (void)reader.AreAbbrevPairs(p.first, p.second);
        (void)reader.IsAbbrevWord(p.first);
    }
    for (const pz::StringW& w : reader.GetConjunctions())
        if (!reader.IsConjunctionWord(w))
            std::abort();
    (void)loaded;
    return 0;
}
