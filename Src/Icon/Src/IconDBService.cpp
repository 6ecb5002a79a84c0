/*
 * Keeps encoded icon images in up to two database files, one in a read-only slot and one in a
 * writable slot, and finds, decodes, imports and removes them by uid. The top five bits of a uid
 * are its type: where the type is checked, type 0 is sought in the read-only slot first and then
 * in the writable one, and type 5 in the writable one alone. Open() has to fill a slot before it
 * can serve icons; an empty slot counts as holding nothing or gives an error code. Records are
 * loaded into one buffer per resource, which the next load overwrites.
 */
#include <Icon/IconService.h>

#include <Icon/IconUidUtils.h>
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Strings/Crc.h>

#include <cctype>
#include <cmath>
#include <cstring>

namespace icon {
namespace DB {

namespace {
const char16_t kTableName[] = u"icons";
const unsigned int kNoUid = 0xFFFFFFFFu;

// The cast comes before the shift so that a negative uid doesn't drag its sign bit down.
// 0x28000001 gives type 5.
unsigned int UidType(int uid) { return static_cast<unsigned int>(uid) >> 27; }

unsigned long long Pair(unsigned int uid, int result)
{
    // The result goes into the upper 32 bits and the uid into the lower: uid 0x28000001 with
    // result -5 becomes 0xFFFFFFFB28000001. Callers get the result back with >> 32.
    return static_cast<unsigned long long>(static_cast<unsigned int>(result)) << 32 | uid;
}

// Opens or creates the file of a resource; false on any failure.
bool OpenResource(Service::CResource& r, const char16_t* path, bool create, bool readOnly)
{
    pz::BinFile* file = new pz::BinFile();
    if (!file)
        return false;
    // Creation wins over read-only, because a new file needs its header and table written.
    const pz::BinFile::POpenModes mode =
        create ? pz::BinFile::eReadWriteNew : readOnly ? pz::BinFile::eRead : pz::BinFile::eReadWrite;
    if (!file->Open(path, mode)) {
        delete file;
        return false;
    }
    if (!r.m_Database.attach(file, pz::dbdatabase<int>::eFile, readOnly && !create, path, 0)) {
        delete file;
        return false;
    }
    // The header has to exist before the table is created in it, and the flush comes last to write
    // both out. The chain stops at the first failure; Open() then destroys the resource, whose
    // destructor closes what was opened.
    if (create)
        return r.m_Database._flush_header(*file, 0) &&
               r.m_Table.create(r.m_Database, kTableName, 0, true, false, 0, 0, false) &&
               r.m_Database._flush(false, true);
    return r.m_Database._open(readOnly, 0) && r.m_Table.open(r.m_Database, kTableName, 0, false, false);
}

// Source types of the image layer by image type; anything else is 0, which no reader takes.
pz::Offscreen::PSourceType SourceOf(int type)
{
    return type >= eImageBMP && type <= eImagePassThrough ? pz::Offscreen::PSourceType(type + 1)
                                                            : pz::Offscreen::stUnknown;
}

int RoundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

// The text sought must be lower case, since only the data is lowered. The data needs no
// terminating zero, and the position is left untouched when nothing is found.
bool HasNoCase(const unsigned char* data, unsigned int length, unsigned int from, const char* what, unsigned int& at)
{
    const unsigned int n = static_cast<unsigned int>(std::strlen(what));
    for (unsigned int i = from; i + n <= length; ++i) {
        unsigned int j = 0;
        while (j < n && std::tolower(data[i + j]) == what[j])
            ++j;
        if (j == n) {
            at = i;
            return true;
        }
    }
    return false;
}
} // namespace

// ---- CResource ----

Service::CResource::~CResource()
{
    // The table is closed before the database it was opened in.
    m_Table.close();
    m_Database.close(!m_Database.is_read_only());
}

// The pointer leads into this resource's own buffer. It holds until the next RawLoadIcon(),
// LoadIcon() or Import() on the same resource, each of which may clear that buffer.
const ReadRecord* Service::CResource::RawLoadIcon(int uid)
{
    const int pos = m_Table.Find(uid);
    if (pos < 0)
        return nullptr;
    m_Buffer.Clear();
    return m_Table._load_rec(pos, m_Buffer, nullptr) ? &m_Buffer : nullptr;
}

int Service::CResource::LoadIcon(pz::Offscreen& target, unsigned int uid)
{
    const int pos = m_Table.Find(static_cast<int>(uid));
    if (pos < 0)
        return -11;
    m_Buffer.Clear();
    if (!m_Table._load_rec(pos, m_Buffer, nullptr))
        return -6;
    pz::BinMem& bytes = m_Buffer.m_Bytes;
    bytes.SeekStart();
    pz::Offscreen scratch;
    // Decoding in the target's own depth and colour type lets the swap below replace its pixels
    // without changing their format.
    const pz::Offscreen::PColorDepth depth = target.GetColorDepth();
    const pz::Offscreen::PColorTypes colour = target.GetColorType();
    bool decoded = false;
    switch (m_Buffer.m_nType) {
    case eImageBMP:
        decoded = scratch.LoadBMP(bytes, pz::Offscreen::otMemory, depth, colour, 1);
        break;
    case eImageJPEG:
        decoded = scratch.LoadJPG(bytes.GetBuffer(), m_Buffer.m_nLength, pz::Offscreen::otMemory, depth, colour, 1);
        break;
    case eImagePNG:
        decoded = scratch.LoadPNG(bytes.GetBuffer(), m_Buffer.m_nLength, pz::Offscreen::otMemory, depth, colour, 1);
        break;
    case eImageCVG: {
        // Vector data is drawn straight into the target at the target's size, so it needs neither
        // the scratch image nor the scaling below.
        pz::CCVGMgr cvg;
        pz::CCVGMgr::TSize size;
        size.m_fXSize = static_cast<float>(target.GetWidth());
        size.m_fYSize = static_cast<float>(target.GetHeight());
        return cvg.LoadCVG(target, bytes, size, false) ? 0 : -6;
    }
    default:
        return -4;
    }
    if (!decoded)
        return -6;
    // The target's size decides; the stored size plays no part.
    if (scratch.GetWidth() == target.GetWidth() && scratch.GetHeight() == target.GetHeight()) {
        target.Swap(scratch);
        return 0;
    }
    return target.StretchBlt(0, 0, target.GetWidth(), target.GetHeight(), scratch, 0, 0, scratch.GetWidth(),
                             scratch.GetHeight(), pz::Offscreen::interpBell)
               ? 0
               : -1;
}

// Stores an image under the given uid, or under a type 5 uid derived from its content when the uid
// is kNoUid. The upper half of the answer is 0 on success or an error code; the lower half is the
// uid, or 0 where there is none to report.
unsigned long long Service::CResource::Import(pz::Stream& data, ImageType type, unsigned int uid)
{
    if (uid != kNoUid) {
        if (IconUidUtils::CreateIconUid(0, uid) != uid)
            return Pair(0, -15);
    } else {
        data.SeekStart();
        // The checksum of the content picks the first candidate, so importing the same bytes again
        // leads to the same key. If that key holds different content, the next number is tried:
        // with c and c + 1 taken by other images, the new one gets the uid made from c + 2.
        uint32 c = pz::crc::CRC32(data, 0);
        for (;;) {
            const unsigned int candidate = IconUidUtils::CreateIconUid(5, c);
            const int pos = m_Table.Find(static_cast<int>(candidate));
            if (pos < 0) {
                uid = candidate;
                break;
            }
            m_Buffer.Clear();
            // A key whose record can't be loaded counts as free, and its uid is used for the new
            // image.
            if (!m_Table._load_rec(pos, m_Buffer, nullptr)) {
                uid = candidate;
                break;
            }
            // The comparison needs both streams at their start. It also moves the data stream,
            // which is why that one is rewound again afterwards.
            data.SeekStart();
            m_Buffer.m_Bytes.SeekStart();
            const bool same = m_Buffer.m_nType == static_cast<unsigned char>(type) &&
                              pz::CompareStreams(m_Buffer.m_Bytes, data);
            data.SeekStart();
            if (same)
                return Pair(candidate, -5);
            ++c;
        }
    }
    pz::Size<int> size;
    // Vector images are stored with an empty size, and Service::GetSize() reads theirs from the
    // bytes instead.
    if (type != eImageCVG) {
        // Decoded once to learn the size; bytes of no known kind (SVG among them) fail here.
        data.SeekStart();
        pz::Offscreen probe;
        if (!probe.Load(data, SourceOf(type), pz::Offscreen::otMemory, pz::Offscreen::PColorDepth(0),
                        pz::Offscreen::ctBGR, 1))
            return Pair(0, -15);
        size = pz::Size<int>(probe.GetWidth(), probe.GetHeight());
    }
    data.SeekStart();
    const int stored = m_Table.insert(data, static_cast<unsigned int>(data.GetSize()), static_cast<unsigned char>(type),
                                      size, uid);
    // insert() returns the key itself on success, so any other value is an error code to pass on.
    return stored == static_cast<int>(uid) ? Pair(uid, 0) : Pair(0, stored);
}

// ---- Service ----

Service::~Service()
{
    m_pWritable.reset();
    m_pReadOnly.reset();
}

unsigned int Service::RecordCount(const CResource* r) { return r ? r->m_Table.header().rec_count : 0; }

int Service::Open(const char16_t* path, bool create, bool readOnlySlot)
{
    std::unique_ptr<CResource>& slot = readOnlySlot ? m_pReadOnly : m_pWritable;
    // Emptying the slot first closes the old file before the new one is opened, which matters when
    // both are the same path. A failed Open() therefore leaves the slot empty.
    slot.reset();
    std::unique_ptr<CResource> r(new CResource());
    if (!r)
        return -14;
    if (!path || !*path)
        return -6;
    // A missing file is an error for the read-only slot, while the writable slot starts a new one.
    if (!create && pz::Files::GetFileLength(path) == -1) {
        if (readOnlySlot)
            return -36;
        create = true;
    }
    // A file created for the read-only slot is still opened for writing, so Import() with a uid
    // can fill it.
    if (!OpenResource(*r, path, create, readOnlySlot))
        return -6;
    slot = std::move(r);
    return 0;
}

int Service::HasIcon(int uid) const
{
    const unsigned int type = UidType(uid);
    if (type != 0 && type != 5)
        return -15;
    if (type == 0 && m_pReadOnly && m_pReadOnly->m_Table.Find(uid) >= 0)
        return 0;
    if (!m_pWritable)
        return -11;
    return m_pWritable->m_Table.Find(uid) >= 0 ? 0 : -11;
}

int Service::GetSize(qor::SizeType<int>& size, const qor::IIcon& icon) const
{
    const int uid = icon.GetUid();
    const unsigned int type = UidType(uid);
    if (type != 0 && type != 5)
        return -11;
    const ReadRecord* rec = type == 0 && m_pReadOnly ? m_pReadOnly->RawLoadIcon(uid) : nullptr;
    // A type 0 icon missing from the read-only slot falls back to the writable one, and type 5
    // starts there.
    if (!rec) {
        if (!m_pWritable)
            return -17;
        rec = m_pWritable->RawLoadIcon(uid);
    }
    if (!rec)
        return -11;
    // These types had their size measured at import, so nothing is decoded here.
    if (rec->m_nType <= eImagePassThrough) {
        size = qor::SizeType<int>{rec->m_Size.width, rec->m_Size.height};
        return 0;
    }
    if (rec->m_nType != eImageCVG)
        return -4;
    float width = 0.0f, height = 0.0f;
    if (!pz::CCVGMgr::ReadCVGSize(const_cast<pz::BinMem&>(rec->m_Bytes), width, height))
        return -11;
    size = qor::SizeType<int>{RoundHalfAway(width), RoundHalfAway(height)};
    return 0;
}

std::pair<pz::BinMem, ImageType> Service::Load(unsigned int uid) const
{
    // The type bits aren't checked here, so any uid is sought in both slots, read-only first.
    const ReadRecord* rec = m_pReadOnly ? m_pReadOnly->RawLoadIcon(static_cast<int>(uid)) : nullptr;
    if (!rec && m_pWritable)
        rec = m_pWritable->RawLoadIcon(static_cast<int>(uid));
    if (!rec)
        return {pz::BinMem(), eImageUnknown};
    return {rec->m_Bytes, ImageType(rec->m_nType)};
}

int Service::Load(pz::Offscreen& target, const qor::IIcon& icon) const
{
    const unsigned int uid = static_cast<unsigned int>(icon.GetUid());
    const unsigned int type = uid >> 27;
    if (type == 0) {
        const int drawn = m_pReadOnly ? m_pReadOnly->LoadIcon(target, uid) : -11;
        // Any failure in the read-only slot, not just a missing icon, leads to a second try in the
        // writable one, whose code then replaces the first. A record that fails to decode with -6
        // is reported as -11 if the writable slot lacks it.
        return drawn != 0 && m_pWritable ? m_pWritable->LoadIcon(target, uid) : drawn;
    }
    if (type == 5)
        return m_pWritable ? m_pWritable->LoadIcon(target, uid) : -17;
    return -11;
}

unsigned long long Service::Import(pz::BinMem& data, ImageType type)
{
    return m_pWritable ? m_pWritable->Import(data, type, kNoUid) : Pair(0, -17);
}

int Service::Import(pz::BinMem& data, ImageType type, unsigned int uid)
{
    if (!m_pReadOnly)
        return -17;
    // The caller already knows the uid, so just the result half is returned.
    return static_cast<int>(m_pReadOnly->Import(data, type, uid) >> 32);
}

int Service::RemoveIcon(int uid)
{
    if (UidType(uid) != 5)
        return -15;
    if (!m_pWritable)
        return -17;
    return m_pWritable->m_Table.Remove(uid) ? 0 : -6;
}

int Service::GetIconCount() const { return static_cast<int>(RecordCount(m_pReadOnly.get()) + RecordCount(m_pWritable.get())); }

// Treats both slots as one list, read-only records first, and rebases the index for the slot it
// returns. With 10 read-only and 5 writable records, 12 becomes 2 in the writable slot, and 15
// gives null.
Service::CResource* Service::GetResource(int& index) const
{
    if (index < 0)
        return nullptr;
    const unsigned int ro = RecordCount(m_pReadOnly.get());
    if (static_cast<unsigned int>(index) < ro)
        return m_pReadOnly.get();
    if (m_pWritable && static_cast<unsigned int>(index) - ro < RecordCount(m_pWritable.get())) {
        index -= static_cast<int>(ro);
        return m_pWritable.get();
    }
    return nullptr;
}

int Service::GetKeyByIndex(int index) const
{
    CResource* r = GetResource(index);
    int key = -1;
    // KeyAt() walks from the first key, so listing all keys by index takes quadratic time.
    return r && r->m_Table.KeyAt(static_cast<unsigned int>(index), key) ? key : -1;
}

int Service::GetImageType(const unsigned char* data, unsigned int length)
{
    // At least 16 bytes are required, which keeps the fixed signature checks below inside the
    // data.
    if (!data || length <= 15)
        return -1;
    static const unsigned char kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    switch (data[0]) {
    case 0x0A:
        return data[1] == 0x00 ? eImageCVG : -1;
    case 0x42:
        return data[1] == 0x4D ? eImageBMP : -1;
    case 0x47:
        return std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0 ? eImageGIF : -1;
    case 0x89:
        return std::memcmp(data, kPng, 8) == 0 ? eImagePNG : -1;
    case 0xFF:
        return data[1] == 0xD8 && data[2] == 0xFF ? eImageJPEG : -1;
    default: {
        unsigned int open = 0, close = 0;
        // The closing tag is sought from the opening one onwards, so "</svg>" appearing earlier
        // doesn't count.
        return HasNoCase(data, length, 0, "<svg", open) && HasNoCase(data, length, open, "</svg>", close) ? eImageSVG
                                                                                                            : -1;
    }
    }
}

} // namespace DB
} // namespace icon
