// The records of the keyword tokens and the tokenisation of a query into the main list.
#include "KeywordText.h"

#include <Platform/Strings/Normalize.h>
#include <Platform/Strings/Script.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include <cwctype>

namespace keywordtext {

bool IsCJ(char16_t c)
{
    return pz::iswCJK(c) && !pz::iswK(c);
}

bool AllDigits(const char16_t* text)
{
    for (; *text; ++text)
        if (!std::iswdigit(wint_t(*text)))
            return false;
    return true;
}

// Characters are replaced one for one, so neighbouring separators leave neighbouring marks: "12-b,
// Main" becomes 12, hyphen mark, b, two separator marks, Main. The empty piece between two marks
// is dropped later by MakeToken. The hyphen mark is not in the trim set, so it stays at either
// end.
void MarkSeparators(char16_t* text)
{
    static constexpr char16_t kSeparators[] = u" <>.:;{}[]()+/\\&,\r\n";
    for (char16_t* c = text; *c; ++c) {
        if (*c == u'-')
            *c = kHyphenMark;
        else
            for (const char16_t* s = kSeparators; *s; ++s)
                if (*c == *s) {
                    *c = kSeparatorMark;
                    break;
                }
    }
    static constexpr char16_t kTrim[] = {u' ', u'<', u'>', kSeparatorMark, 0};
    pz::StringWS view(text, uint32(pz::wcslen(text) + 1));
    view.TrimLeft(kTrim);
    view.TrimRight(kTrim);
}

void TrimWhite(char16_t* text)
{
    pz::StringWS view(text, uint32(pz::wcslen(text) + 1));
    view.TrimLeft();
    view.TrimRight();
}

void Normalized(pz::StringWBase& text)
{
    text.Normalize(false);
}

} // namespace keywordtext

using namespace keywordtext;

namespace {

// The last token becomes a number when its text is all digits.
void TrailingNumber(pz::deque<CSKeywordTokens::Token>& list)
{
    // The list must not be empty here; Split and MakeCJTokens test for at least two tokens before
    // they call.
    CSKeywordTokens::Token& last = list.back();
    if (!AllDigits(last.m_text.GetPtr()))
        return;
    // Only the word bit gives way to the number bit; other kind bits, such as the hyphen-number
    // mark, stay as they were.
    last.m_kind = uint16((last.m_kind | CSKeywordTokens::kKindNumber) & ~CSKeywordTokens::kKindWord);
    last.m_value = last.m_text.ToUInt(0, 0);
    last.m_hits = 0x80;
}

} // namespace

// Later methods dereference the engine without a test, so it must be non-null and stay alive as
// long as they are called.
CSKeywordTokens::CSKeywordTokens(CSSearchEngine* engine) : m_pEngine(engine)
{
    m_hnCursor = m_hnList.GetPtr();
}

// The comparison is exact and case-sensitive. Tokens with a place in a CJ run are passed over, so
// a word is not taken for a repeat of a single CJ character.
CSKeywordTokens::Token* CSKeywordTokens::TokenExists(pz::deque<Token>& list, const char16_t* text)
{
    for (Token& token : list)
        if (token.m_cjPos == 0 && pz::wcscmp(token.m_text.GetPtr(), text) == 0)
            return &token;
    return nullptr;
}

bool CSKeywordTokens::IsHnValue(const Token& token)
{
    return AllDigits(token.m_text.GetPtr());
}

bool CSKeywordTokens::CheckIfHouseNumber(const char16_t* text)
{
    return AllDigits(text);
}

bool CSKeywordTokens::CheckIfZipCode(const char16_t* text)
{
    // Digits only, however long: a bit per character in one word would overflow past 64.
    return AllDigits(text);
}

bool CSKeywordTokens::IsCjHnSymbol(char16_t c)
{
    return c == 0x865F || c == 0x4E4B || c == 0x53F7 || c == u'F' || c == u'N';
}

// For search kind 1 the tail of a longer list is left out: 2 tokens give 2, 3 give 2, 5 give 4, 6
// give 4 and 7 give 5. Other kinds sort the whole list.
unsigned CSKeywordTokens::TokensToSort() const
{
    const unsigned n = unsigned(m_tokens.size());
    if (m_pEngine->m_searchKind != 1 || n <= 2)
        return n;
    return n < 6 ? n - 1 : n - 2;
}

// The text is edited in place and the tokens are appended, since neither list is cleared here. An
// address search with a first line fills the auxiliary list from that line before the rest is
// split into the main list; MatchHN relies on that order, as it reads the first auxiliary token.
bool CSKeywordTokens::Tokenize(char16_t* text)
{
    const CSSearchEngine& engine = *m_pEngine;
    if (engine.m_searchKind == 2 && (engine.m_objectClasses & 0xC000)) {
        // The first line names the house number or the crossing street; the rest is the street.
        char16_t* cr = pz::wcschr(text, u'\r');
        if (cr) {
            char16_t line[kWorkBuffer];
            uint32 length = uint32(cr - text);
            // A longer line is cut so that the terminator fits. The part cut off is lost, because
            // the remaining text starts after the carriage return.
            if (length > kWorkBuffer - 1)
                length = kWorkBuffer - 1;
            for (uint32 i = 0; i < length; ++i)
                line[i] = text[i];
            line[length] = 0;
            unsigned short unused = 0;
            // Mode 2 keeps the line as one number token, the other mode splits it into words. With
            // both class bits set, 0x4000 decides.
            CreateAddressAuxToken(line, unused, (engine.m_objectClasses & 0x4000) ? 2 : 512);
            // The rest moves to the start, so that the buffer holds the text that was split.
            char16_t* to = text;
            // Copying forward is right for this overlap, as the target stays below the source. The
            // loop ends once the terminator is copied: "12\rMain St" leaves "Main St". A line feed
            // after the carriage return moves along and is trimmed by Split as a separator.
            for (const char16_t* from = cr + 1; (*to = *from) != 0; ++to, ++from) {
            }
        }
    }
    Split(TTarget{m_tokens, false}, text);
    return true;
}

// Fills the caller's list as a single named item: there is no first-line step, and no hyphen pairs
// are made, since those are built from the main list.
bool CSKeywordTokens::Tokenize(char16_t* text, pz::deque<Token>& out)
{
    Split(TTarget{out, true}, text);
    return true;
}

// One pass gathers characters in a buffer and hands it to MakeToken at each mark and at each
// change between CJ and other text. The position counts the tokens made and the CJ counter runs
// across the whole text; both start at 0 on each call.
void CSKeywordTokens::Split(TTarget target, char16_t* text)
{
    MarkSeparators(text);
    char16_t buffer[kWorkBuffer];
    uint32 length = 0;
    buffer[0] = 0;
    unsigned short position = 0;
    unsigned char cjCounter = 0;
    bool inRun = false;
    bool afterHyphen = false;
    // A call empties the buffer unless the list is full; either way the length follows it.
    auto flush = [&](bool cj) {
        buffer[length] = 0;
        MakeToken(target, buffer, position, cjCounter, afterHyphen, cj);
        length = uint32(pz::wcslen(buffer));
    };
    for (const char16_t* c = text; *c; ++c) {
        const bool cj = IsCJ(*c);
        if (cj && !inRun) {
            // Word text right before a CJ character is closed first, so that the two do not share
            // a token.
            if (length) {
                flush(false);
                afterHyphen = false;
            }
            inRun = true;
        } else if (!cj && inRun && length) {
            // When a mark ends the run, this call has already emptied the buffer, and the flush at
            // the mark finds a blank word and adds nothing.
            flush(true);
            inRun = false;
            afterHyphen = false;
        }
        if (*c == kHyphenMark) {
            flush(inRun);
            inRun = false;
            // Set after the flush, because the flag describes the piece that follows: in "12-b"
            // the 12 is made without it and the b with it.
            afterHyphen = true;
        } else if (*c == kSeparatorMark) {
            flush(inRun);
            inRun = false;
            // Another separator cancels the hyphen, so in "12- b" the b stands alone, while in "12
            // -b" the hyphen comes last and still joins it to the 12.
            afterHyphen = false;
        } else if (length < kWorkBuffer - 1) {
            buffer[length++] = *c;
        }
    }
    flush(inRun);
    // A named item's trailing number, after other tokens, counts as its house number.
    if (target.m_bSingle && target.m_list.size() > 1)
        TrailingNumber(target.m_list);
}

bool CSKeywordTokens::CreateToken(char16_t* word, unsigned short& position, unsigned char& cjCounter,
                                  bool afterHyphen, bool cj)
{
    return MakeToken(TTarget{m_tokens, false}, word, position, cjCounter, afterHyphen, cj);
}

// Unlike CreateToken, this leaves the caller's text unchanged.
bool CSKeywordTokens::CreateCJTokens(char16_t* run, unsigned short& position, unsigned char& cjCounter)
{
    return MakeCJTokens(TTarget{m_tokens, false}, run, position, cjCounter);
}

bool CSKeywordTokens::CreateCJToken(char16_t* text, unsigned short& position, unsigned char runPos,
                                    unsigned char cjNumber)
{
    return MakeCJToken(TTarget{m_tokens, false}, text, position, runPos, cjNumber);
}

// False means that the list is full, and then the word is left in its buffer. A blank word and a
// repeated one return true without a token and without using up a position.
bool CSKeywordTokens::MakeToken(TTarget target, char16_t* word, unsigned short& position, unsigned char& cjCounter,
                                bool afterHyphen, bool cj)
{
    pz::deque<Token>& list = target.m_list;
    if (list.size() >= kMaxTokens)
        return false;
    TrimWhite(word);
    if (!*word)
        return true;
    if (cj && MakeCJTokens(target, word, position, cjCounter)) {
        word[0] = 0;
        return true;
    }
    const CSSearchEngine& engine = *m_pEngine;
    Token* previous = list.empty() ? nullptr : &list.back();
    // The hyphen counts towards a number only if the list's last token is itself one, so "a-b"
    // stays two words.
    const bool afterNumber = afterHyphen && previous && (previous->m_kind & kKindNumber);
    uint16 kind = kKindWord;
    const bool digits = AllDigits(word);
    if (target.m_bSingle || (engine.m_objectClasses & 0x10)) {
        // A text after "<number>-" counts as a number too: "12-b" names house 12 b.
        if (digits || afterNumber) {
            kind = kKindNumber;
            if (afterNumber) {
                kind |= kKindHyphenNumber;
                previous->m_kind |= kKindHyphenNumber;
            }
        }
    }
    if ((engine.m_objectClasses & 0x08) && digits)
        m_hasDigitToken = true;
    // A token of up to three characters becomes partial as soon as more text follows it, even when
    // that text is a repeat and is dropped below.
    if (previous && previous->m_text.GetLength() < 4)
        previous->m_bPartial = 1;
    // Dropped before the position moves on, so positions stay dense: "new york new" gives two
    // tokens, 0 and 1.
    if (TokenExists(list, word)) {
        word[0] = 0;
        return true;
    }
    Token token;
    token.m_text.SetString(word);
    token.m_kind = kind;
    const bool number = (kind & kKindNumber) != 0;
    // The leading digits; 0 for a text after "<number>-" that starts with none.
    token.m_value = number ? token.m_text.ToUInt(0, 0) : 0;
    if (target.m_bSingle) {
        token.m_bPartial = 1;
        token.m_bAddressPart = 1;
    } else {
        token.m_bPartial = engine.m_bPartialMatch ? 1 : 0;
        if (number && token.m_text.GetLength() < 3)
            token.m_bPartial = 1;
        token.m_bAddressPart =
            engine.m_searchKind == 2 && (position == 0 || (engine.m_objectClasses & 0xC000)) ? 1 : 0;
    }
    token.m_bWord = number ? 0 : 1;
    token.m_bNumeric = number ? 1 : 0;
    token.m_nextAux = kNoAux;
    token.m_index = position;
    // The shift is held below 64, beyond which it would be undefined; position 65 therefore shares
    // bit 1.
    token.m_mask = uint64(1) << (position & 63);
    list.push_back(token);
    ++position;
    word[0] = 0;
    // Has to follow the push, because the pair is built from the last two tokens of the main list.
    if (afterHyphen && !target.m_bSingle)
        CreateHyphenedAuxToken();
    return true;
}

// Each CJ character becomes a token of its own and each stretch of other text one token. The place
// within a run starts at 1 and restarts after other text, while the caller's counter goes on. Once
// the list has room for no more, the remaining pieces are dropped and the result is still true.
bool CSKeywordTokens::MakeCJTokens(TTarget target, char16_t* run, unsigned short& position, unsigned char& cjCounter)
{
    pz::deque<Token>& list = target.m_list;
    if (list.size() >= kMaxTokens)
        return false;
    char16_t buffer[kWorkBuffer];
    uint32 length = 0;
    unsigned char runPos = 0;
    bool lastWasCJ = false;
    auto emit = [&](unsigned char cjNumber) {
        buffer[length] = 0;
        MakeCJToken(target, buffer, position, runPos, cjNumber);
    };
    for (const char16_t* c = run; *c; ++c) {
        if (IsCJ(*c)) {
            // A piece is made only when the next one begins, so the place still belongs to the
            // earlier character. With the counter at 0, a run of three gets places 1, 2, 3 and
            // numbers 0, 1, 3.
            if (length)
                emit(uint8(cjCounter - 1));
            buffer[0] = *c;
            length = 1;
            ++cjCounter;
            ++runPos;
            lastWasCJ = true;
        } else {
            if (lastWasCJ) {
                // Must come before the place is reset below; with place 0 the character would be
                // stored as an ordinary word.
                emit(uint8(cjCounter - 1));
                length = 0;
            }
            if (length < kWorkBuffer - 1)
                buffer[length++] = *c;
            lastWasCJ = false;
            runPos = 0;
        }
    }
    // The last character takes the counter itself, not the counter less one: a run of two that
    // ends the text is numbered 0 and 2.
    if (length) {
        emit(cjCounter);
        ++cjCounter;
    }
    if (target.m_bSingle ? list.size() > 1 : (m_pEngine->m_objectClasses & 0x10) && list.size() >= 2)
        TrailingNumber(list);
    return true;
}

// There is no test for repeats, so a character that occurs twice keeps two tokens, each with its
// own position. Place 0 marks text that is not CJ, and its number is then ignored.
bool CSKeywordTokens::MakeCJToken(TTarget target, char16_t* text, unsigned short& position, unsigned char runPos,
                                  unsigned char cjNumber)
{
    pz::deque<Token>& list = target.m_list;
    if (list.size() >= kMaxTokens)
        return false;
    const CSSearchEngine& engine = *m_pEngine;
    Token token;
    token.m_text.SetString(text);
    if (runPos != 0) {
        token.m_kind = kKindCJ | kKindWord;
        // A place other than 0 also keeps the token out of TokenExists and CheckOverlaps.
        token.m_cjPos = runPos;
        token.m_hits = cjNumber;
        token.m_bPartial = 1;
        token.m_bAddressPart = engine.m_searchKind == 2 ? 1 : 0;
    } else {
        token.m_kind = kKindWord;
        token.m_bPartial = engine.m_bPartialMatch ? 1 : 0;
        token.m_bAddressPart = engine.m_searchKind == 2 && (engine.m_objectClasses & 0xC000) ? 1 : 0;
    }
    if (target.m_bSingle) {
        token.m_bPartial = 1;
        token.m_bAddressPart = 1;
    }
    token.m_nextAux = kNoAux;
    token.m_index = position;
    token.m_mask = uint64(1) << (position & 63);
    ++position;
    list.push_back(token);
    return true;
}
