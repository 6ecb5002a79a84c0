// The abbreviation pairs and conjunction words of the map's languages.
//
// Section (every count, key and length base-128; texts UTF-8 without terminator):
//   N | N x (key, length, first, length, second) | [M | M x (key, length, word, length, text)]
#include <DBReader/StringReader.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_function.h>
#include <Platform/Strings/StrOps.h>

namespace DBReader {

namespace {

// Seven bits per byte, lowest group first: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. At most five
// bytes are taken (shifts 0 to 28); a fifth byte that still has its top bit set makes the read
// fail.
bool ReadVarint(pz::Stream& stream, uint32& value)
{
    value = 0;
    for (uint32 shift = 0; shift < 35; shift += 7) {
        uint8 byte = 0;
        if (!stream.Read(byte))
            return false;
        value |= uint32(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// A text of the given length, as UTF-16; false when its bytes are not all there.
bool ReadText(pz::Stream& stream, pz::StringW* out)
{
    uint32 length = 0;
    if (!ReadVarint(stream, length))
        return false;
    // The length is checked against the bytes left before it sizes the buffer or moves the stream,
    // so a false length costs no memory.
    const long left = stream.GetSize() - stream.Tell();
    if (left < 0 || uint64(length) > uint64(left))
        return false;
    // A null out passes over the text without converting it, which leaves the stream at the next
    // field.
    if (!out)
        return length == 0 || stream.Skip(int64(length));
    pz::vector<char> bytes;
    bytes.resize(length + 1);
    if (bytes.size() != length + 1)
        return false;
    if (length != 0 && stream.Read(bytes.data(), length) != length)
        return false;
    bytes[length] = 0;
    // An empty text counts as read whatever SetString returns for it.
    return out->SetString(bytes.data(), length) || length == 0;
}

// Orders by first text, then by second, as the binary search in AreAbbrevPairs needs.
bool PairLess(const CStringReader::TAbbrevPair& pair, const pz::StringW& a, const pz::StringW& b)
{
    const int first = pz::wcscmp(pair.first.GetPtr(), a.GetPtr());
    return first < 0 || (first == 0 && pz::wcscmp(pair.second.GetPtr(), b.GetPtr()) < 0);
}

} // namespace

bool CStringReader::ReadAbbreviations(pz::Stream& stream)
{
    uint32 pairs = 0;
    if (!ReadVarint(stream, pairs))
        return false;
    // Nothing is reserved for the pair count: a count larger than the section holds ends in a
    // failed read.
    for (uint32 i = 0; i < pairs; ++i) {
        uint32 key = 0;
        TAbbrevPair pair;
        if (!ReadVarint(stream, key) || !ReadText(stream, &pair.first) || !ReadText(stream, &pair.second))
            return false;
        const int16 key16 = int16(uint16(key));
        // Neighbouring pairs with the same key share one group, a half-open range into
        // m_AbbrevPairs: keys 5, 5, 7 give [0, 2) and [2, 3). The pairs stay in stored order, and
        // the lookups rely on that order being ascending within each group.
        if (m_AbbrevGroups.empty() || m_AbbrevGroups.back().m_nKey != key16)
            m_AbbrevGroups.push_back(TAbbrevGroup{key16, int32(i), int32(i + 1)});
        else
            m_AbbrevGroups.back().m_nEnd = int32(i + 1);
        m_AbbrevPairs.push_back(pair);
        if (m_AbbrevGroups.is_alloc_failed() || m_AbbrevPairs.is_alloc_failed())
            return false;
    }
    // The conjunction part is optional, so a section that ends after its pairs is complete.
    if (stream.Tell() >= stream.GetSize())
        return true;
    uint32 words = 0;
    if (!ReadVarint(stream, words))
        return false;
    // Each record takes at least three bytes: no more can be there than the bytes left allow.
    const long left = stream.GetSize() - stream.Tell();
    // A count of 1000 with 30 bytes left reserves room for 10 words.
    m_Conjunctions.reserve(uint64(words) <= uint64(left) / 3 ? words : uint32(left / 3));
    // A failed read ends the loop but not the method: the words read so far are still sorted
    // before false is returned.
    bool read = true;
    for (uint32 i = 0; i < words && read; ++i) {
        uint32 key = 0;
        pz::StringW word;
        read = ReadVarint(stream, key) && ReadText(stream, &word) && ReadText(stream, nullptr);
        if (read)
            m_Conjunctions.push_back(word);
    }
    pz::hsort(m_Conjunctions.begin(), m_Conjunctions.end(),
              [](const pz::StringW& a, const pz::StringW& b) { return pz::wcscmp(a.GetPtr(), b.GetPtr()) < 0; });
    return read && !m_Conjunctions.is_alloc_failed();
}

// The order of the arguments matters: b is compared with second texts only. Keys play no part, as
// every group is searched until one matches.
bool CStringReader::AreAbbrevPairs(const pz::StringW& a, const pz::StringW& b) const
{
    for (const TAbbrevGroup& group : m_AbbrevGroups) {
        int32 lo = group.m_nFirst, hi = group.m_nEnd;
        while (lo < hi) {
            const int32 mid = lo + (hi - lo) / 2;
            if (PairLess(m_AbbrevPairs[size_t(mid)], a, b))
                lo = mid + 1;
            else
                hi = mid;
        }
        // lo is now the first pair not less than (a, b). It may equal m_nEnd, which is outside the
        // group, so the bound is tested before the pair is read.
        if (lo < group.m_nEnd && pz::wcscmp(m_AbbrevPairs[size_t(lo)].first.GetPtr(), a.GetPtr()) == 0 &&
            pz::wcscmp(m_AbbrevPairs[size_t(lo)].second.GetPtr(), b.GetPtr()) == 0)
            return true;
    }
    return false;
}

// Finds w only as the first text of a pair. Pairs ordered by both texts are also ordered by the
// first, so comparing that one alone is enough.
bool CStringReader::IsAbbrevWord(const pz::StringW& w) const
{
    for (const TAbbrevGroup& group : m_AbbrevGroups) {
        int32 lo = group.m_nFirst, hi = group.m_nEnd;
        while (lo < hi) {
            const int32 mid = lo + (hi - lo) / 2;
            if (pz::wcscmp(m_AbbrevPairs[size_t(mid)].first.GetPtr(), w.GetPtr()) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < group.m_nEnd && pz::wcscmp(m_AbbrevPairs[size_t(lo)].first.GetPtr(), w.GetPtr()) == 0)
            return true;
    }
    return false;
}

// A linear scan, which does not depend on the sort done at loading.
bool CStringReader::IsConjunctionWord(const pz::StringW& w) const
{
    for (const pz::StringW& word : m_Conjunctions)
        if (pz::wcscmp(word.GetPtr(), w.GetPtr()) == 0)
            return true;
    return false;
}

} // namespace DBReader
