#include <Platform/IO/ClusterStream.h>
#include <Platform/Utils/Exception.h>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pz {
namespace clusterstream_detail {

const char* const kClusterStreamSrc = "Src/Platform/Src/IO/ClusterStream";

// A reference that fails its checks: the host holds a damaged chain.
void ReportDamage(unsigned line, const char* what)
{
    PZ_SET_LAST_ERROR_AT(Exception::eFileCorrupted, 0, line, kClusterStreamSrc, what);
}

void ReportSkipSize(const char* function, int line)
{
    System::Assert(false, "nSkipSize < m_Cluster.GetSize()", function, kClusterStreamSrc, line);
}

} // namespace clusterstream_detail

using clusterstream_detail::ReportDamage;

ClusterStream::ClusterStream()
    : m_Cluster(BinMem::kDefaultGranularity), m_pHost(nullptr), m_nNext(-1), m_nHeadSkip(0), m_nFreeHead(-1),
      m_nRefWidth(4), m_nState(eIdle), m_bFreeChecked(false), m_bEnded(false)
{
}

ClusterStream::~ClusterStream() { m_Cluster.Close(); }

bool ClusterStream::Open(Stream* host, unsigned long clusterSize, long freeHead, bool wideReferences)
{
    Close();
    if (clusterSize == 0)
        return true;
    if (!host)
        return false;
    m_nNext = -1;
    m_nHeadSkip = 0;
    m_nFreeHead = freeHead;
    m_nRefWidth = wideReferences ? 8 : 4;
    m_bFreeChecked = false;
    m_bEnded = false;
    m_Written.clear();
    // A fresh block of exactly clusterSize zero bytes, whatever an earlier Open left.
    m_Cluster.Close();
    if (!m_Cluster.Open(clusterSize, false) || static_cast<unsigned long>(m_Cluster.GetSize()) != clusterSize)
        return false;
    std::memset(m_Cluster.GetBuffer(), 0, clusterSize);
    m_pHost = host;
    return true;
}

void ClusterStream::Close()
{
    m_pHost = nullptr;
    m_nState = eIdle;
    m_Written.clear();
}

bool ClusterStream::IsOpen() const { return m_pHost && m_pHost->IsOpen(); }

// ---- References ----

bool ClusterStream::ReadClusterRef(long& out)
{
    if (!m_pHost)
        return false;
    if (m_nRefWidth == 8) {
        int64_t v;
        if (m_pHost->Read(&v, 8) != 8)
            return false;
        out = static_cast<long>(v);
    } else {
        int32_t v;
        if (m_pHost->Read(&v, 4) != 4)
            return false;
        out = v;
    }
    return true;
}

bool ClusterStream::WriteClusterRef(const long& ref)
{
    if (!m_pHost)
        return false;
    if (m_nRefWidth == 8) {
        const int64_t v = ref;
        return m_pHost->Write(&v, 8) == 8;
    }
    if (ref < INT32_MIN || ref > INT32_MAX)
        return false;
    const int32_t v = static_cast<int32_t>(ref);
    return m_pHost->Write(&v, 4) == 4;
}

bool ClusterStream::InBounds(long ref) const
{
    if (ref < 0 || (m_nRefWidth == 4 && ref > INT32_MAX))
        return false;
    const long size = m_pHost->GetSize();
    // A host that does not know its size can only be trusted for the sign.
    if (size < 0)
        return true;
    const long whole = m_nRefWidth + m_Cluster.GetSize();
    return size >= whole && ref <= size - whole;
}

bool ClusterStream::ReadLink(long& out)
{
    long v;
    if (!ReadClusterRef(v))
        return false;
    if (v != -1 && !InBounds(v)) {
        ReportDamage(__LINE__, "cluster reference out of bounds");
        return false;
    }
    out = v;
    return true;
}

unsigned long ClusterStream::ChainLimit() const
{
    const long size = m_pHost->GetSize();
    if (size < 0)
        return ~0ul;
    return static_cast<unsigned long>(size) / static_cast<unsigned long>(m_nRefWidth + m_Cluster.GetSize()) + 1;
}

void ClusterStream::Walk::Reset(long first)
{
    mark = first;
    power = 1;
    lam = 0;
    steps = 0;
}

bool ClusterStream::Walk::Step(long at, unsigned long limit)
{
    // Brent: the mark moves to the walk's position at every power of two, so a walk that has
    // entered a cycle meets the mark again within twice the cycle's length.
    if (at == mark || ++steps > limit)
        return false;
    if (++lam == power) {
        mark = at;
        power *= 2;
        lam = 0;
    }
    return true;
}

// ---- The record being written ----

bool ClusterStream::IsWritten(long ref) const
{
    const long* first = m_Written.data();
    const long* last = first + m_Written.size();
    const long* it = std::lower_bound(first, last, ref);
    return it != last && *it == ref;
}

bool ClusterStream::AddWritten(long ref)
{
    long* first = m_Written.data();
    long* last = first + m_Written.size();
    long* it = std::lower_bound(first, last, ref);
    if (it != last && *it == ref)
        return true;
    const auto before = m_Written.size();
    m_Written.insert(it, ref);
    return m_Written.size() == before + 1;
}

void ClusterStream::Broken()
{
    if (m_nState == eReading) {
        // Nothing more is served from this chain.
        m_nNext = -1;
        m_Cluster.Seek(m_Cluster.GetSize(), eSeekStart);
    } else if (m_nState == eWriting) {
        // The record takes no more bytes: nothing further is written at a place no longer known.
        m_nState = eIdle;
        m_nNext = -1;
        m_Written.clear();
    }
}

// ---- Free list ----

bool ClusterStream::CheckFreeList()
{
    if (m_bFreeChecked || m_nFreeHead == -1)
        return true;
    const unsigned long limit = ChainLimit();
    Walk walk;
    walk.Reset(m_nFreeHead);
    long at = m_nFreeHead;
    bool sound = InBounds(at);
    while (sound) {
        long v;
        if (!m_pHost->Seek(at, eSeekStart) || !ReadClusterRef(v))
            return false; // the host failed, the list may be fine: keep it
        if (v == -1)
            break;
        sound = InBounds(v) && walk.Step(v, limit);
        at = v;
    }
    if (!sound) {
        // Taking clusters from a damaged list would hand one out twice: drop it (its clusters
        // are lost to reuse, but no record is cross-linked).
        ReportDamage(__LINE__, "damaged free list dropped");
        m_nFreeHead = -1;
        return false;
    }
    m_bFreeChecked = true;
    return true;
}

bool ClusterStream::GetCluster()
{
    if (!m_pHost)
        return false;
    if (m_nFreeHead != -1 && CheckFreeList() && m_nFreeHead != -1) {
        const long head = m_nFreeHead;
        if (m_nState == eWriting && IsWritten(head)) {
            ReportDamage(__LINE__, "free list runs into the record being written");
            m_nFreeHead = -1;
        } else {
            long next;
            if (m_pHost->Seek(head, eSeekStart) && ReadLink(next)) {
                // Terminated before it is linked anywhere: a failure from here on leaves a chain
                // that ends, not one that runs on into the free list.
                if (m_pHost->Seek(head, eSeekStart) && WriteClusterRef(-1)) {
                    m_nFreeHead = next;
                    return true;
                }
                // The reference may be half written: check the list again before its next use.
                m_bFreeChecked = false;
            }
        }
    }
    // A whole new cluster at the host's end: terminated, its payload zeros. A chain is only ever
    // linked to whole clusters, even when the payload's own write fails later.
    if (!m_pHost->SeekEnd())
        return false;
    const long at = m_pHost->Tell();
    if (at < 0 || (m_nRefWidth == 4 && at > INT32_MAX))
        return false;
    if (!WriteClusterRef(-1))
        return false;
    static const unsigned char kZeros[256] = {};
    unsigned long left = static_cast<unsigned long>(m_Cluster.GetSize());
    while (left > 0) {
        const unsigned long n = left < sizeof kZeros ? left : sizeof kZeros;
        if (m_pHost->Write(kZeros, n) != n)
            return false;
        left -= n;
    }
    return m_pHost->Seek(at + m_nRefWidth, eSeekStart);
}

void ClusterStream::GiveBack(long ref)
{
    if (m_pHost->Seek(ref, eSeekStart) && WriteClusterRef(m_nFreeHead))
        m_nFreeHead = ref;
}

bool ClusterStream::WalkToTail(long start, long& tail, bool excludeWritten)
{
    if (!InBounds(start)) {
        ReportDamage(__LINE__, "chain start out of bounds");
        return false;
    }
    const unsigned long limit = ChainLimit();
    Walk walk;
    walk.Reset(start);
    long at = start;
    for (;;) {
        // A chain that is (or runs into) the free list, or into the record just written, would
        // make a cycle of the free list.
        if (at == m_nFreeHead || (excludeWritten && IsWritten(at))) {
            ReportDamage(__LINE__, "chain runs into the free list or a live record");
            return false;
        }
        long next;
        if (!m_pHost->Seek(at, eSeekStart) || !ReadLink(next))
            return false;
        if (next == -1) {
            tail = at;
            return true;
        }
        if (!walk.Step(next, limit)) {
            ReportDamage(__LINE__, "cyclic cluster chain");
            return false;
        }
        at = next;
    }
}

bool ClusterStream::FreeChain(long start, bool excludeWritten)
{
    // A damaged free list is dropped here, before the chain is linked to it; a host failure ends it.
    if (!CheckFreeList() && m_nFreeHead != -1)
        return false;
    long tail;
    if (!WalkToTail(start, tail, excludeWritten))
        return false;
    if (m_nFreeHead == -1) {
        m_nFreeHead = start;
        m_bFreeChecked = true;
        return true;
    }
    if (!m_pHost->Seek(tail, eSeekStart) || !WriteClusterRef(m_nFreeHead))
        return false;
    m_nFreeHead = start;
    return true;
}

bool ClusterStream::FreeClusters(long start)
{
    if (!m_pHost)
        return false;
    if (start == -1)
        start = m_pHost->Tell();
    return FreeChain(start, m_nState == eWriting && !m_bEnded);
}

// ---- Writing ----

long ClusterStream::PrepareWrite(unsigned long headSkip)
{
    if (!m_pHost)
        return -1;
    const long w = m_nRefWidth;
    const unsigned long size = static_cast<unsigned long>(m_Cluster.GetSize());
    m_Written.clear();
    m_bEnded = false;
    long next = -1;
    const long here = m_pHost->Tell();
    long ref;
    if (here >= 0 && ReadClusterRef(ref)) {
        // A record here is rewritten in place; its old continuation is reused first.
        if (ref != -1 && !InBounds(ref)) {
            ReportDamage(__LINE__, "cluster reference out of bounds");
            return -1;
        }
        next = ref;
    } else {
        // At the host's end: a new record.
        const int state = m_nState;
        m_nState = eIdle;
        const bool got = GetCluster();
        m_nState = state;
        if (!got)
            return -1;
    }
    const long first = m_pHost->Tell() - w;
    if (!AddWritten(first))
        return -1;
    if (headSkip >= size) {
        clusterstream_detail::ReportSkipSize(ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __LINE__);
        headSkip = size;
    }
    m_nNext = next;
    m_nHeadSkip = headSkip;
    // Bytes of the cluster beyond the record's data go out as zeros, never as earlier contents.
    std::memset(m_Cluster.GetBuffer(), 0, size);
    m_Cluster.Seek(static_cast<long>(headSkip), eSeekStart);
    m_nState = eWriting;
    return first;
}

bool ClusterStream::WriteCluster(bool last)
{
    if (!m_pHost || m_nState != eWriting || m_bEnded)
        return false;
    const long w = m_nRefWidth;
    const unsigned long size = static_cast<unsigned long>(m_Cluster.GetSize());
    const long payload = m_pHost->Tell();
    const unsigned long skip = m_nHeadSkip;
    if (payload < w || (skip > 0 && !m_pHost->Skip(static_cast<long>(skip)))) {
        Broken();
        return false;
    }
    if (size > skip && m_pHost->Write(m_Cluster.GetBuffer() + skip, size - skip) != size - skip) {
        Broken();
        return false;
    }
    std::memset(m_Cluster.GetBuffer(), 0, size);
    m_Cluster.SeekStart();
    m_nHeadSkip = 0;

    if (last) {
        if (!m_pHost->Seek(payload - w, eSeekStart) || !WriteClusterRef(-1)) {
            Broken();
            return false;
        }
        m_bEnded = true;
        if (m_nNext != -1) {
            // What is left of the old chain; a damaged tail is not freed (lost, but not linked).
            FreeChain(m_nNext, true);
            m_nNext = -1;
        }
        m_Written.clear();
        return true;
    }

    if (m_nNext != -1) {
        // The next cluster of the old chain: refused when the chain comes back on itself.
        const long at = m_nNext;
        long next;
        if (IsWritten(at)) {
            ReportDamage(__LINE__, "cyclic cluster chain");
            Broken();
            return false;
        }
        if (!m_pHost->Seek(at, eSeekStart) || !ReadLink(next) || !AddWritten(at)) {
            Broken();
            return false;
        }
        m_nNext = next;
        return true;
    }

    if (!GetCluster()) {
        Broken();
        return false;
    }
    const long fresh = m_pHost->Tell();
    if (!AddWritten(fresh - w)) {
        GiveBack(fresh - w);
        Broken();
        return false;
    }
    if (!m_pHost->Seek(payload - w, eSeekStart) || !WriteClusterRef(fresh - w)) {
        GiveBack(fresh - w);
        Broken();
        return false;
    }
    if (!m_pHost->Seek(fresh, eSeekStart)) {
        Broken();
        return false;
    }
    return true;
}

bool ClusterStream::EndWrite() { return WriteCluster(true); }

unsigned long ClusterStream::Write(const void* src, unsigned long n)
{
    if (!m_pHost || m_nState != eWriting || m_bEnded)
        return 0;
    const unsigned char* s = static_cast<const unsigned char*>(src);
    const unsigned long size = static_cast<unsigned long>(m_Cluster.GetSize());
    unsigned long done = 0;
    while (done < n) {
        const unsigned long pos = static_cast<unsigned long>(m_Cluster.Tell());
        const unsigned long room = size - pos;
        if (room == 0) {
            if (!WriteCluster(false))
                break;
            continue;
        }
        const unsigned long take = room < n - done ? room : n - done;
        std::memcpy(m_Cluster.GetBuffer() + pos, s + done, take);
        m_Cluster.Seek(static_cast<long>(pos + take), eSeekStart);
        done += take;
    }
    return done;
}

// ---- Reading ----

bool ClusterStream::LoadPayload()
{
    const unsigned long size = static_cast<unsigned long>(m_Cluster.GetSize());
    m_Cluster.SeekStart();
    return m_pHost->Read(m_Cluster.GetBuffer(), size) == size;
}

bool ClusterStream::PrepareRead(unsigned long headSkip)
{
    if (!m_pHost)
        return false;
    const unsigned long size = static_cast<unsigned long>(m_Cluster.GetSize());
    m_nNext = -1;
    if (headSkip >= size) {
        clusterstream_detail::ReportSkipSize(ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __LINE__);
        headSkip = size;
    }
    const long first = m_pHost->Tell();
    long next;
    if (first < 0 || !ReadLink(next))
        return false;
    if (!LoadPayload()) {
        // Nothing stale may be served: the buffer holds zeros.
        std::memset(m_Cluster.GetBuffer(), 0, size);
        return false;
    }
    m_nNext = next;
    m_Cluster.Seek(static_cast<long>(headSkip), eSeekStart);
    m_Walk.Reset(first);
    m_nState = eReading;
    return true;
}

bool ClusterStream::ReadCluster(bool here, bool load)
{
    if (!m_pHost)
        return false;
    const unsigned long size = static_cast<unsigned long>(m_Cluster.GetSize());
    long at;
    if (here) {
        at = m_pHost->Tell();
    } else {
        if (m_nNext == -1)
            return false;
        at = m_nNext;
    }
    if (!m_Walk.Step(at, ChainLimit())) {
        ReportDamage(__LINE__, "cyclic cluster chain");
        return false;
    }
    long next;
    if ((!here && !m_pHost->Seek(at, eSeekStart)) || !ReadLink(next))
        return false;
    m_Cluster.SeekStart();
    if (load) {
        if (!LoadPayload()) {
            std::memset(m_Cluster.GetBuffer(), 0, size);
            return false;
        }
    } else {
        // Not loaded: the buffer shows zeros rather than the cluster before.
        std::memset(m_Cluster.GetBuffer(), 0, size);
        if (!m_pHost->Skip(static_cast<long>(size)))
            return false;
    }
    m_nNext = next;
    return true;
}

unsigned long ClusterStream::Read(void* dst, unsigned long n)
{
    if (!m_pHost || m_nState != eReading)
        return 0;
    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned long size = static_cast<unsigned long>(m_Cluster.GetSize());
    unsigned long done = 0;
    while (done < n) {
        const unsigned long pos = static_cast<unsigned long>(m_Cluster.Tell());
        const unsigned long held = size - pos;
        const unsigned long take = held < n - done ? held : n - done;
        if (take) {
            std::memcpy(d + done, m_Cluster.GetBuffer() + pos, take);
            m_Cluster.Seek(static_cast<long>(pos + take), eSeekStart);
            done += take;
            continue;
        }
        if (m_nNext == -1)
            break;
        if (!ReadCluster(false, true)) {
            Broken();
            break;
        }
    }
    return done;
}

bool ClusterStream::Skip(long n)
{
    if (!m_pHost || m_nState != eReading) {
        PZ_ASSERT(false);
        return false;
    }
    if (n < 0)
        return false;
    const unsigned long size = static_cast<unsigned long>(m_Cluster.GetSize());
    unsigned long left = static_cast<unsigned long>(n);
    while (left > 0) {
        const unsigned long pos = static_cast<unsigned long>(m_Cluster.Tell());
        const unsigned long held = size - pos;
        if (left < held) {
            m_Cluster.Seek(static_cast<long>(pos + left), eSeekStart);
            return true;
        }
        left -= held;
        m_Cluster.Seek(static_cast<long>(size), eSeekStart);
        if (left == 0)
            return true;
        if (m_nNext == -1)
            return false;
        // Only the cluster in which the skip ends is loaded; those passed over whole are not read.
        const bool load = left < size;
        if (!ReadCluster(false, load)) {
            Broken();
            return false;
        }
        if (!load) {
            left -= size;
            m_Cluster.Seek(static_cast<long>(size), eSeekStart);
        }
    }
    return true;
}

long ClusterStream::Tell() const
{
    if (!m_pHost)
        return 0;
    switch (m_nState) {
    case eIdle:
        return m_pHost->Tell();
    case eReading:
        return m_pHost->Tell() - m_Cluster.GetSize() + m_Cluster.Tell();
    case eWriting:
        return m_pHost->Tell() + m_Cluster.Tell();
    default:
        return 0;
    }
}

// ---- Not supported ----

long ClusterStream::GetSize() const
{
    PZ_ASSERT(false);
    return -1;
}
bool ClusterStream::SetSize(long)
{
    PZ_ASSERT(false);
    return false;
}
bool ClusterStream::Seek(long, PSeekPos)
{
    PZ_ASSERT(false);
    return false;
}
bool ClusterStream::SeekStart()
{
    PZ_ASSERT(false);
    return false;
}
bool ClusterStream::SeekEnd()
{
    PZ_ASSERT(false);
    return false;
}
bool ClusterStream::CopyTo(Stream&, unsigned long, unsigned long, unsigned long)
{
    PZ_ASSERT(false);
    return false;
}
bool ClusterStream::CopyFrom(Stream&, unsigned long, unsigned long, unsigned long)
{
    PZ_ASSERT(false);
    return false;
}

} // namespace pz
