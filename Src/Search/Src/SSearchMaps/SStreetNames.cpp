// Numbers in street names: a name that begins with a list of house numbers reduced to the item
// the query names, and whether a house number stands as a word of a street's name.
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <Engine/Searching/SearchDecoder.h>

#include "HouseNumberText.h"

namespace {

// Where text's normalised pieces stand among the tokens: 1 for a main token, 2 for an auxiliary
// one, 0 when any piece is in neither.
uint32 ItemScore(const std::u16string& item, const pz::deque<CSKeywordTokens::Token>& tokens,
                 const pz::deque<CSKeywordTokens::Token>& aux)
{
    auto found = [](const std::u16string& piece, const pz::deque<CSKeywordTokens::Token>& list) {
        for (const CSKeywordTokens::Token& t : list) {
            std::u16string text = t.m_text.GetString();
            hntext::NormalizeTrim(text);
            if (text == piece)
                return true;
        }
        return false;
    };
    uint32 score = 0;
    for (std::u16string piece : hntext::Pieces(item.c_str())) {
        hntext::NormalizeTrim(piece);
        if (found(piece, tokens))
            score += 1;
        else if (found(piece, aux))
            score += 2;
        else
            return 0;
    }
    return score;
}

bool IsLeadDigit(char16_t c) { return c >= u'1' && c <= u'9'; }

} // namespace

bool CSSearchMaps::ProcessStreetName(pz::StringWBase& name, const uint8& ignoredKey, const uint8& minScore, bool& flag)
{
    (void)ignoredKey;
    // Most names hold no list: one that starts with neither a digit nor a 0 is left as it is,
    // without a copy.
    const char16_t* head = name.GetString();
    if (!head || (!IsLeadDigit(head[0]) && head[0] != u'0'))
        return false;
    std::u16string text = head;
    if (text.empty())
        return false;
    size_t pos = 0;
    while (pos < text.size() && IsLeadDigit(text[pos])) {
        const size_t comma = text.find(u',', pos);
        pos = comma == std::u16string::npos ? text.size() : comma + 1;
    }
    // "7,05,Main": the list stops at the 0, which is dropped ("7,5,Main").
    if (pos + 1 < text.size() && text[pos] == u'0' && IsLeadDigit(text[pos + 1])) {
        text.erase(pos, 1);
        name.SetString(text.c_str());
    }
    const size_t listEnd = pos;
    if (listEnd == 0)
        return false;
    auto strip = [&] { name.SetString(text.substr(listEnd).c_str()); };
    if (minScore == 0) {
        strip();
        return false;
    }
    const CSKeywordTokens* tokens = m_pController->m_pTokens;
    if (!tokens || tokens->m_tokens.empty())
        return false;
    for (size_t start = 0; start < listEnd;) {
        size_t end = text.find(u',', start);
        if (end == std::u16string::npos || end > listEnd)
            end = listEnd;
        const std::u16string item = text.substr(start, end - start);
        const uint32 score = ItemScore(item, tokens->m_tokens, tokens->m_auxTokens);
        if (score != 0 && score >= minScore) {
            name.SetString(item.c_str());
            return true;
        }
        start = end + 1;
    }
    strip();
    flag = true;
    return false;
}

bool CSSearchMaps::IsHouseNumberPresentInStreetName(TLocationData& data, pz::StringW& streetName,
                                                    const char16_t* houseNumber)
{
    if (streetName.IsEmpty()) {
        const int32 open = data.m_Name.Find(u'[');
        if (open < 0)
            return false;
        streetName.SetString(data.m_Name.GetString(), uint32(open));
        streetName.Normalize(false);
    }
    pz::StringW number(houseNumber ? houseNumber : u"");
    number.Normalize(false);
    if (number.IsEmpty())
        return false;
    const int32 at = streetName.Find(number.GetString());
    if (at < 0)
        return false;
    const char16_t* s = streetName.GetString();
    const char16_t after = s[uint32(at) + number.GetLength()];
    return (at == 0 || s[at - 1] == u' ') && (after == 0 || after == u' ');
}
