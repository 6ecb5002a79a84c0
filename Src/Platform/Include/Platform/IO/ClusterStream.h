#pragma once
// Records kept as chains of fixed-size clusters of a host stream, so that many variable-length
// records share one host without moving each other. A cluster is a reference of w bytes (4 or 8,
// signed, little-endian: the host offset of the next cluster of the chain, -1 at its end; in a free
// cluster the next free one) followed by S payload bytes. A record is named by the offset of its
// first cluster and is written and read sequentially; a rewrite reuses the record's clusters and
// gives the surplus to the free list, which later records take from before the host grows.
//
// Every reference taken from the host is checked before it is followed: it is -1 or names a whole
// cluster inside the host, and no walk along a chain visits a cluster twice. A damaged chain ends
// the operation with a failure instead of reading or writing elsewhere. A cluster taken for a
// record is terminated (-1) before it is linked in, so a write that fails part way leaves chains
// that end, never ones that run into the free list or into another record. Payload bytes after a
// record's data are written as zeros.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_vector.h>

namespace pz {

class ClusterStream : public Stream {
public:
    enum PState { eIdle = 0, eReading = 1, eWriting = 2 };

    // Closed: no host, empty cluster buffer, empty free list.
    ClusterStream();
    ClusterStream(const ClusterStream&) = delete;
    ClusterStream& operator=(const ClusterStream&) = delete;
    // The host is left alone.
    ~ClusterStream() override;

    // Closes, then works on host with clusters of clusterSize payload bytes and 8-byte (wide) or
    // 4-byte references; freeHead is the first free cluster, -1 for none. A cluster size of 0
    // leaves the stream closed and returns true. False for a null host or when the cluster buffer
    // cannot be had.
    bool Open(Stream* host, unsigned long clusterSize, long freeHead, bool wideReferences);
    // Lets the host go; the free-list head and reference width stay readable until the next Open.
    void Close() override;
    bool IsOpen() const override;
    int GetType() const override { return eClusterStream; }

    // Starts writing a record at the host's position: an existing record there is rewritten in
    // place, at the host's end a new one begins. The first headSkip payload bytes of the first
    // cluster are left as they are on the host. Returns the record's offset, or -1.
    long PrepareWrite(unsigned long headSkip);
    // Ends the record: the chain ends at the current cluster and what is left of an old chain
    // goes to the free list. True when the end was written.
    bool EndWrite();
    // Starts reading the record whose first cluster is at the host's position, after headSkip
    // bytes of its payload.
    bool PrepareRead(unsigned long headSkip);
    // Takes a cluster (the free list's head, else a new one at the host's end), terminated with
    // -1, and leaves the host at its payload.
    bool GetCluster();
    // Gives the chain at start (-1: at the host's position) to the free list. False, with the free
    // list unchanged, when a step fails or the chain is damaged (out of bounds, a cycle, or running
    // into the free list).
    bool FreeClusters(long start);
    bool FreeClusters() { return FreeClusters(-1); }
    // Moves to the next cluster of the chain being read (here: the host already stands at its
    // reference), loading its payload or skipping over it.
    bool ReadCluster(bool here, bool load);
    // Writes the cluster buffer; last ends the chain, otherwise the writer moves to the next
    // cluster (the old chain's, else a new one).
    bool WriteCluster(bool last);
    // A reference of the stream's width at the host's position (4-byte ones sign-extended); raw,
    // not checked against the host.
    bool ReadClusterRef(long& out);
    // False when a 4-byte reference cannot hold ref.
    bool WriteClusterRef(const long& ref);

    // First free cluster, -1 when the free list is empty; the owner stores it with its own data.
    long GetFreeHead() const { return m_nFreeHead; }
    int GetRefWidth() const { return m_nRefWidth; }
    unsigned long GetClusterSize() const { return static_cast<unsigned long>(m_Cluster.GetSize()); }
    int GetState() const { return m_nState; }

    using Stream::Read;
    using Stream::Write;

    // The host offset of the next byte of the record (the host's position when idle).
    long Tell() const override;
    // Reading only: the bytes delivered, fewer at the end of the chain or when it is damaged.
    unsigned long Read(void* dst, unsigned long n) override;
    // Writing only: the bytes taken; fewer when the host fails, after which the record takes no more.
    unsigned long Write(const void* src, unsigned long n) override;
    // Reading only (else the assertion "false"): passes over n bytes of the record.
    bool Skip(long n) override;

    // Not supported: each reports the assertion "false" and fails (GetSize: -1).
    long GetSize() const override;
    bool SetSize(long size) override;
    bool Seek(long offset, PSeekPos origin) override;
    bool SeekStart() override;
    bool SeekEnd() override;
    bool CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;

protected:
    // The payload of the current cluster; its content is always S bytes.
    BinMem m_Cluster;

private:
    // ref names a whole cluster inside the host.
    bool InBounds(long ref) const;
    // Reads a reference and checks it: -1 or in bounds.
    bool ReadLink(long& out);
    // Brent's cycle check over the clusters visited by a walk: false when at repeats.
    struct Walk {
        long mark = -1;
        unsigned long power = 1;
        unsigned long lam = 0;
        unsigned long steps = 0;
        void Reset(long first);
        bool Step(long at, unsigned long limit);
    };
    // Most clusters a chain of this host can have.
    unsigned long ChainLimit() const;
    // Walks the free list once: true when it is sound (bounds, no cycle); a damaged list is dropped.
    bool CheckFreeList();
    // Walks the chain at start to its end, refusing clusters of the record being written and the
    // free-list head; tail is the last cluster's offset.
    bool WalkToTail(long start, long& tail, bool excludeWritten);
    bool FreeChain(long start, bool excludeWritten);
    // The record being written: the clusters it holds, kept sorted.
    bool IsWritten(long ref) const;
    bool AddWritten(long ref);
    // Gives a cluster taken but not linked back to the free list (best effort).
    void GiveBack(long ref);
    // Loads S payload bytes into the buffer.
    bool LoadPayload();
    // Ends the current operation after a failure.
    void Broken();

    Stream* m_pHost;
    long m_nNext;
    unsigned long m_nHeadSkip;
    long m_nFreeHead;
    int m_nRefWidth;
    int m_nState;
    // The free list was walked and found sound since Open.
    bool m_bFreeChecked;
    // EndWrite ran: the record takes no more bytes.
    bool m_bEnded;
    Walk m_Walk;
    vector<long> m_Written;
};

} // namespace pz
