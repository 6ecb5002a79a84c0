// Country names from the translations section of the countries resource.
#include "CountryDataResourceImpl.h"

#include <Platform/Compression/ZUncompressor.h>
#include <Platform/IO/BinFile.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Strings/Normalize.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/System.h>

#include <cstring>

namespace decoder {

namespace {

// Marks that ride along on words of right-to-left names.
const wchar kTrimmed[] = u"\t\n\r \u200E\u200F";

// The section comes from the resource folder, which can be redirected: its inflated size is
// bounded. The shipped names of every country in every language inflate to well under 1 MiB.
constexpr uint64 kMaxInflatedTranslations = 16u << 20;

} // namespace

TTranslationsDecoder::TTranslationsDecoder(CCountryDataResourceImpl& resource, const pz::TLanguageCode& language)
    : m_pResource(&resource), m_SelectedLanguage(language)
{
}

// Reads the packed section, inflates it and lets the struct decoder drive begin, map and end for
// each language, which sets country names and gathers words in m_Tokens. The words are handed to
// the countries only afterwards, because each language can add to them.
bool TTranslationsDecoder::Load()
{
    const pz::StructInfoDecoder& section = m_pResource->m_Translations;
    const pz::shared_ptr<pz::BinFile>& file = m_pResource->m_File;
    if (!file)
        return false;
    pz::BinMem packed;
    {
        // Size, seek and read depend on the one position of the shared file, so they stay under
        // one lock. Inflating and decoding work on local buffers and run after it is released.
        pz::ThreadSyncLock lock(countrydata::FileSync());
        const long size = file->GetSize();
        // The offset is compared with the size first, so the subtraction cannot go negative: with
        // a size of 100 and an offset of 90, a section of 10 bytes passes and one of 11 is
        // refused.
        if (section.m_offset < 0 || size < 0 || section.m_offset > size || uint64(size - section.m_offset) < section.m_size)
            return false;
        if (!packed.SetSize(section.m_size) || !file->Seek(long(section.m_offset), pz::Stream::eSeekStart) ||
            file->Read(packed.GetBuffer(), section.m_size) != section.m_size)
            return false;
    }
    pz::BinMem inflated;
    pz::ZUncompressor inflater;
    if (!inflater.Init(false) || !inflater.Uncompress(packed.GetBuffer(), section.m_size, inflated, kMaxInflatedTranslations))
        return false;
    inflated.SeekStart();
    // A section of no languages names nobody.
    if (inflated.GetSize() > 0) {
        pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(*this));
        if (!decoder || decoder->decode_all(inflated) != pz::eDone)
            return false;
    }
    for (const CCountryDataImplPtr& country : m_pResource->m_Countries) {
        if (!country)
            continue;
        pz::shared_ptr<CountryNameTranslationsTokensImpl> tokens = pz::make_shared<CountryNameTranslationsTokensImpl>();
        if (!tokens)
            return false;
        tokens->m_Iso.SetIsoFromString(country->m_Iso3.GetText());
        // A country without collected words still gets a token object, holding its ISO code and an
        // empty text.
        const auto words = m_Tokens.find(country.get());
        if (words != m_Tokens.end()) {
            for (const pz::StringA& word : words->second) {
                tokens->m_Tokens += word.GetString();
                tokens->m_Tokens += " ";
            }
            tokens->m_Tokens.TrimRight(' ');
        }
        country->SetTokens(tokens);
    }
    return true;
}

// Clears the fields before each record, so that a field absent from one language does not keep the
// value of the language before.
bool TTranslationsDecoder::begin(bool& skip)
{
    skip = false;
    m_LanguageTag.Empty();
    m_NamesBlock.SetSize(0);
    m_LongestName = 0;
    return true;
}

bool TTranslationsDecoder::map(pz::StructDecoder& decoder)
{
    return decoder.add(1, m_LanguageTag) && decoder.add(2, m_NamesBlock) && decoder.add(3, m_LongestName);
}

// Takes one language's block, which lists the countries in the order of m_Countries: a default
// name with its 0 byte, a count byte, then that many pairs of variant byte and name. For the entry
// Foo, 0, 1, 2, Bar, 0 the name is Bar under variant 2 and Foo under any other.
bool TTranslationsDecoder::end()
{
    const int32 cost =
        m_SelectedLanguage.MatchCostISO(pz::TLanguageCode(m_LanguageTag.GetString(), pz::TLanguageCode::eNormalizeResource));
    // The higher value wins, and the strict comparison keeps the earlier of two equal languages. A
    // language that is not taken sets no names but still contributes its words.
    const bool taken = cost > m_BestCost;
    if (taken)
        m_BestCost = cost;
    const uint32 variant = pz::TAppVariant::m_nAppVariant & 0xF;
    const char* at = reinterpret_cast<const char*>(m_NamesBlock.GetBuffer());
    const char* const end = at ? at + m_NamesBlock.GetSize() : at;
    // One text up to its 0 byte (or the block's end), which is passed over.
    auto text = [&at, end](const char*& start, size_t& length) {
        start = at;
        const void* zero = at < end ? std::memchr(at, 0, size_t(end - at)) : nullptr;
        length = zero ? size_t(static_cast<const char*>(zero) - at) : size_t(end - at);
        at += zero ? length + 1 : length;
    };
    for (const CCountryDataImplPtr& country : m_pResource->m_Countries) {
        const char* name = nullptr;
        size_t length = 0;
        text(name, length);
        if (at >= end)
            return false;
        const unsigned count = static_cast<unsigned char>(*at++);
        bool replaced = false;
        for (unsigned k = 0; k < count; ++k) {
            if (at >= end)
                return false;
            const uint32 byte = static_cast<unsigned char>(*at++);
            const char* variantName = nullptr;
            size_t variantLength = 0;
            text(variantName, variantLength);
            // The first pair for the variant wins; the remaining pairs are still read, since only
            // that brings the position to the next country.
            if (!replaced && byte == variant) {
                replaced = true;
                name = variantName;
                length = variantLength;
            }
        }
        // An empty slot is skipped only after its entry has been read, otherwise the following
        // countries would get their neighbours' names.
        if (!country)
            continue;
        if (taken)
            country->SetName(pz::StringA(name, uint32(length)));
        AddWords(country.get(), name, length);
    }
    return true;
}

// Splits a name at spaces, slashes and ampersands and files the words under the country pointer
// that Load looks up later: "A/B & C" gives A, B and C.
void TTranslationsDecoder::AddWords(const CCountryDataImpl* country, const char* name, size_t length)
{
    auto separator = [](char c) { return c == ' ' || c == '/' || c == '&'; };
    size_t k = 0;
    while (k < length) {
        while (k < length && separator(name[k]))
            ++k;
        const size_t start = k;
        while (k < length && !separator(name[k]))
            ++k;
        // Separators at the end of the name leave nothing behind them.
        if (k == start)
            continue;
        pz::StringW word(name + start, uint32(k - start));
        if (!word.IsEmpty())
            pz::wcs_normalize(word.GetPtr(), false);
        word.TrimLeft(kTrimmed);
        word.TrimRight(kTrimmed);
        // A word made up only of trimmed marks vanishes here.
        if (word.IsEmpty())
            continue;
        m_Tokens[country].insert(pz::StringA(word));
    }
}

} // namespace decoder
