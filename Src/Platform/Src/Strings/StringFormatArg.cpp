// The glue that lets a text of the other family appear as a format argument: a heap copy
// converted to the format's family, alive until the formatting call returns.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/DString.h>

namespace pz {

StringABase::TCharPtrArg::~TCharPtrArg()
{
    // HeapFree reports the block as an orphan once the platform is gone.
    if (m_pData)
        HeapFree(m_pData);
}

StringWBase::TCharPtrArg::~TCharPtrArg()
{
    if (m_pData)
        HeapFree(m_pData);
}

StringABase::TCharPtrArg StringABase::ProcessFormatArg(const wchar* psz)
{
    StringA copy(psz);
    return TCharPtrArg(copy.IsEmpty() ? nullptr : copy.Detach());
}

StringWBase::TCharPtrArg StringWBase::ProcessFormatArg(const char* psz)
{
    StringW copy(psz);
    return TCharPtrArg(copy.IsEmpty() ? nullptr : copy.Detach());
}

template <> bool StringABase::FormatAppend<StringW&>(const char* pszFormat, StringW& arg)
{
    const TCharPtrArg text = ProcessFormatArg(arg.GetString());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return FormatAppend_(pszFormat, text.Get() ? text.Get() : "");
#pragma GCC diagnostic pop
}

} // namespace pz
