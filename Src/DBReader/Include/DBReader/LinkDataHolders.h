#pragma once
// The holder that services read links into: a TLinkAllData that keeps its reader alive and takes
// a point array of the largest link size from that reader's buffer pool once, giving it back to
// that same pool when it is rebound or destroyed.
#include <DBReader/LinkAllData.h>

#include <Platform/STL/shared_ptr.h>

namespace DBReader {

class CDBReader;

struct TLinkAllDataEx : TLinkAllData {
    // Unbound for a null reader, or one that no shared pointer owns any more.
    explicit TLinkAllDataEx(CDBReader* reader);
    explicit TLinkAllDataEx(pz::shared_ptr<CDBReader> reader);
    ~TLinkAllDataEx();
    TLinkAllDataEx(const TLinkAllDataEx&) = delete;
    TLinkAllDataEx& operator=(const TLinkAllDataEx&) = delete;
    // The point array and the reader go along; the source is left unbound with no array, so that
    // holders can live in growing containers.
    TLinkAllDataEx(TLinkAllDataEx&& other) noexcept;
    TLinkAllDataEx& operator=(TLinkAllDataEx&& other) noexcept;

    // Binds to the reader; a null (or dying) one changes nothing and gives true. The same reader
    // keeps the point array; another's array goes back to its own pool first. False when bound
    // and no point array could be had.
    bool Set(pz::shared_ptr<CDBReader> reader);
    bool Set(CDBReader* reader);

    // The reader whose pool supplied the point array; empty while unbound.
    pz::shared_ptr<CDBReader> m_pReader;

private:
    // Gives the point array back to the bound reader's pool and drops the reader.
    void Release();
};

} // namespace DBReader
