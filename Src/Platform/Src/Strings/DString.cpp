/*
 * Holds the ownership rules of the heap strings and the setup of the views. A heap string either
 * owns its block or sits on the shared empty buffer, which must never be freed, so every release
 * first rules that buffer out. Moves hand over pointer and capacity and leave the source empty
 * with capacity 1. StringW can also borrow a caller's buffer, which it never frees.
 */
#include "StringCore.h"

namespace pz {

// Every heap string starts as the empty string on the shared buffer, owning nothing.
void StringA::Init()
{
    _StringCore<char>::SetMaxSize(*this, 0);
}

StringA::StringA(StringA&& other) noexcept : StringABase(STRING_DYNAMIC)
{
    m_nHeader = other.m_nHeader;
    m_pString = other.m_pString;
    // The source must let go of the block, or both destructors would free it.
    other.m_pString = _StringCore<char>::EmptyBuf();
    other.SetCapacity(1);
}

StringA::StringA(int32 nCount, char ch) : StringA()
{
    if (nCount > 0)
        SetLength(static_cast<uint32>(nCount), ch);
}

StringA::~StringA()
{
    if (m_pString && m_pString != _StringCore<char>::EmptyBuf())
        HeapFree(m_pString);
    m_pString = nullptr;
}

StringA& StringA::operator=(const StringA& other)
{
    if (this != &other)
        SetString(other.GetPtr());
    return *this;
}

StringA& StringA::operator=(StringA&& other) noexcept
{
    if (this != &other) {
        // The old block is released before the new one is taken over; the self-check above keeps a
        // string from freeing its own text.
        char* mine = Detach();
        if (mine)
            HeapFree(mine);
        SetCapacity(other.GetCapacity());
        m_pString = other.m_pString;
        other.m_pString = _StringCore<char>::EmptyBuf();
        other.SetCapacity(1);
    }
    return *this;
}

// The caller becomes the owner of the returned block and has to free it. Null means there was
// nothing to own.
char* StringA::Detach()
{
    char* block = m_pString == _StringCore<char>::EmptyBuf() ? nullptr : m_pString;
    m_pString = _StringCore<char>::EmptyBuf();
    SetCapacity(1);
    return block;
}

void StringW::Init()
{
    _StringCore<wchar>::SetMaxSize(*this, 0);
}

StringW::StringW(char ch) : StringW()
{
    char text[2] = {ch, 0};
    SetString(text);
}

StringW::StringW(StringW&& other) noexcept : StringWBase(STRING_DYNAMIC)
{
    if (!other.IsDynamic()) {
        // A borrowed buffer stays with its lender.
        Init();
        // Init has put this string on the shared buffer, so SetString starts from a valid empty
        // string.
        SetString(other.GetPtr());
        return;
    }
    m_nHeader = other.m_nHeader;
    m_pString = other.m_pString;
    other.m_pString = _StringCore<wchar>::EmptyBuf();
    other.SetCapacity(1);
}

StringW::StringW(int32 nCount, wchar ch) : StringW()
{
    if (nCount >= 1)
        SetLength(static_cast<uint32>(nCount), ch);
}

StringW::~StringW()
{
    if (IsDynamic() && m_pString && m_pString != _StringCore<wchar>::EmptyBuf())
        HeapFree(m_pString);
    m_pString = nullptr;
}

StringW& StringW::operator=(const StringW& other)
{
    if (this != &other)
        SetString(other.GetPtr());
    return *this;
}

StringW& StringW::operator=(StringW&& other) noexcept
{
    if (this == &other)
        return *this;
    if (!other.IsDynamic()) {
        // A borrowed buffer stays with its lender: its text is copied to a block of this string.
        if (!IsDynamic())
            Detach();
        SetString(other.GetPtr());
        return *this;
    }
    // Detach also makes a borrowing string dynamic again. That matters because only the capacity
    // is copied below, not the kind.
    wchar* mine = Detach();
    if (mine)
        HeapFree(mine);
    SetCapacity(other.GetCapacity());
    m_pString = other.m_pString;
    other.m_pString = _StringCore<wchar>::EmptyBuf();
    other.SetCapacity(1);
    return *this;
}

wchar* StringW::Detach()
{
    // Decided before the header is rewritten, since afterwards a borrowed buffer would pass for an
    // owned block.
    wchar* block = !IsDynamic() || m_pString == _StringCore<wchar>::EmptyBuf() ? nullptr : m_pString;
    m_nHeader = static_cast<uint32>(STRING_DYNAMIC) << kKindShift;
    m_pString = _StringCore<wchar>::EmptyBuf();
    SetCapacity(1);
    return block;
}

// The text is not copied, so the lender's buffer must outlive its use here. A null pointer leaves
// an empty dynamic string.
void StringW::Borrow(const wchar* pszStr, uint32 nMaxSize)
{
    wchar* mine = Detach();
    if (mine)
        HeapFree(mine);
    if (!pszStr) {
        PZ_ASSERT(pszStr != nullptr);
        return;
    }
    m_nHeader = static_cast<uint32>(STRING_VIEW) << kKindShift;
    m_pString = const_cast<wchar*>(pszStr);
    // The mask keeps an oversized capacity out of the header's kind bits.
    SetCapacity(nMaxSize & kCapacityMask);
}

// The view keeps the caller's pointer with const cast away, so writing through it changes the
// caller's buffer.
StringAS::StringAS(const char* pszStr, uint32 nMaxSize) : StringABase(STRING_VIEW), m_pString(const_cast<char*>(pszStr))
{
    if (!pszStr) {
        PZ_ASSERT(pszStr != nullptr);
        // An unusable view rather than one over nothing: every read sees the empty text.
        m_pString = _StringCore<char>::EmptyBuf();
        nMaxSize = 0;
    }
    SetCapacity(nMaxSize & kCapacityMask);
}

StringWS::StringWS(const wchar* pszStr, uint32 nMaxSize) : StringWBase(STRING_VIEW), m_pString(const_cast<wchar*>(pszStr))
{
    if (!pszStr) {
        PZ_ASSERT(pszStr != nullptr);
        m_pString = _StringCore<wchar>::EmptyBuf();
        nMaxSize = 0;
    }
    SetCapacity(nMaxSize & kCapacityMask);
}

} // namespace pz
