/*
 * Writes bundle files: a 78-byte head, a table of 12-byte entries (name hash and record position),
 * then one record per member. Two writers share the helpers that lay out the head with an empty
 * table, fill one entry and its record, and store the data end before closing. FileBundleBuilder
 * gathers paths and names in a map keyed by hash, writes them in one go and can compare the result
 * with the sources. FileBundleBuilder_v2 is told the member count first and takes streams one at a
 * time, so CreateBundle, AddContent for each member and Finalize must run in that order.
 */
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileBundle.h>
#include <Platform/IO/FileBundleBuilder.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <cstring>
#include <new>

namespace pz {
namespace filebundlebuilder_detail {

const char* const kBundleBuilderSrc = "Src/Platform/Src/IO/File/FileBundle";

// The head is 64 bytes of owner area, 2 of signature, 4 of count and 8 of data end, so the end
// field starts at 64 + 2 + 4 = 70 and the table at 78.
const int64 kEndFieldPos = 70;
const int64 kTocPos = 78;
const int64 kEntrySize = 12;
// The reader keeps only the low 16 bits of the count.
const uint32 kMaxMembers = 65535;

using TFileMap = map<uint32, FileBundleBuilder::TFileEntry>;

bool WriteAt(BinFile& file, int64 pos, const void* data, unsigned long n)
{
    // A short write counts as failure. On success the position is left behind the written bytes,
    // so WriteMember can put the name after its length without another seek.
    return file.Seek(static_cast<long>(pos), Stream::eSeekStart) && file.Write(data, n) == n;
}

// Opens path for writing and writes the owner area, signature, count, the data end placeholder,
// and zeros over the table. 0 on success, else the assertion text to report.
const char* WriteHead(BinFile& file, const wchar* path, uint32 count)
{
    if (!path || !*path || !file.Open(path, BinFile::eWrite))
        return "INVALID_BUNDLE_PATH";
    // Zero filling leaves the data end field at 0 until WriteDataEnd sets it.
    unsigned char head[kTocPos] = {};
    head[64] = 'B';
    head[65] = 'D';
    std::memcpy(head + 66, &count, 4);
    // Each piece is flushed: a write the disk refused must show here, not be lost unseen at close.
    if (file.Write(head, sizeof head) != sizeof head || !file.Reserve(static_cast<long>(kEntrySize * count)) ||
        !file.Flush())
        return "BUNDLE_WRITE_FAILED";
    return nullptr;
}

// Writes the table entry at toc and the record (name length, name, data) at data; next is the
// position after the data.
bool WriteMember(BinFile& file, int64 toc, int64 data, const StringA& name, Stream& content, int64& next)
{
    const uint32 length = name.GetLength();
    const uint32 hash = FileBundle::HashName(name.GetString(), length);
    unsigned char entry[kEntrySize];
    std::memcpy(entry, &hash, 4);
    std::memcpy(entry + 4, &data, 8);
    if (!WriteAt(file, toc, entry, sizeof entry) || !WriteAt(file, data, &length, 4) ||
        (length && file.Write(name.GetString(), length) != length))
        return false;
    // data + 4 + length is the position just past the name: with data at 102 and a 5-byte name it
    // is 111.
    if (!file.CopyFrom(content, 0, static_cast<unsigned long>(data + 4 + length), 0) || !file.Flush())
        return false;
    next = file.Tell();
    // Empty content is valid and gives equality; a lower position is taken as failure.
    return next >= data + 4 + static_cast<int64>(length);
}

bool WriteDataEnd(BinFile& file, int64 dataEnd)
{
    const bool ok = WriteAt(file, kEndFieldPos, &dataEnd, 8) && file.Flush();
    file.Close();
    return ok;
}

// The name in UTF-8; false when the conversion could not be stored.
bool ToUtf8(const wchar* name, StringA& out)
{
    out.SetString(name);
    return !*name || !out.IsEmpty();
}

} // namespace filebundlebuilder_detail

// Being a macro, it records the function and line of the place of use.
#define PZ_BUNDLEBUILDER_FAIL(text)                                                                \
    ::pz::System::Assert(false, text, PZ_FUNC_NAME, filebundlebuilder_detail::kBundleBuilderSrc, __LINE__)

// ---- Whole-bundle writer ------------------------------------------------------------------

FileBundleBuilder::FileBundleBuilder() : m_pFiles(nullptr) {}

FileBundleBuilder::~FileBundleBuilder() { pzDelete(m_pFiles); }

// Only records the pair: path is not opened before CreateBundle, so a missing source shows up
// there.
bool FileBundleBuilder::AddFile(const wchar* path, const wchar* name)
{
    using namespace filebundlebuilder_detail;
    if (!path || !name)
        return false;
    if (!m_pFiles) {
        Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
        void* mem = data && data->m_pMemMgr ? data->m_pMemMgr->Malloc(sizeof(TFileMap)) : nullptr;
        if (!mem)
            return false;
        m_pFiles = new (mem) TFileMap();
    }
    StringA utf8;
    if (!ToUtf8(name, utf8))
        return false;
    const uint32 hashCode = FileBundle::HashName(utf8.GetString(), utf8.GetLength());
    TFileMap::iterator it = m_pFiles->find(hashCode);
    // The same name again is reported yet accepted, and the later path wins: adding x as "a" and
    // then y as "a" bundles y.
    if (it != m_pFiles->end()) {
        PZ_BUNDLEBUILDER_FAIL("!m_pFiles->contains(hashCode)");
        // Another name with this hash would be unreachable by the reader's lookup.
        if (std::strcmp(it->second.m_name.GetString(), utf8.GetString()) != 0)
            return false;
    } else {
        pair<TFileMap::iterator, bool> made = m_pFiles->insert(TFileMap::value_type(hashCode, TFileEntry()));
        if (!made.second)
            return false;
        it = made.first;
    }
    it->second.m_path = path;
    it->second.m_name = utf8;
    // A non-empty text that is stored empty counts as a failed copy. The entry is erased, even one
    // made by an earlier call, so that no half-filled entry reaches CreateBundle.
    if ((*path && it->second.m_path.IsEmpty()) || (!utf8.IsEmpty() && it->second.m_name.IsEmpty())) {
        m_pFiles->erase(it);
        return false;
    }
    return true;
}

bool FileBundleBuilder::CreateBundle(const wchar* path)
{
    using namespace filebundlebuilder_detail;
    if (!m_pFiles || m_pFiles->empty()) {
        PZ_BUNDLEBUILDER_FAIL("EMPTY_FILE_BUNDLE_NOT_ALLOWED");
        return false;
    }
    if (m_pFiles->size() > kMaxMembers) {
        PZ_BUNDLEBUILDER_FAIL("TOO_MANY_BUNDLE_MEMBERS");
        return false;
    }
    const uint32 count = static_cast<uint32>(m_pFiles->size());
    BinFile file;
    if (const char* failure = WriteHead(file, path, count)) {
        PZ_BUNDLEBUILDER_FAIL(failure);
        file.Close();
        return false;
    }
    int64 toc = kTocPos;
    // Records start right behind the table: three members give 78 + 36 = 114.
    int64 data = kTocPos + kEntrySize * count;
    bool complete = true;
    // The map iterates in ascending (unsigned) hash order, the order the reader searches in.
    for (TFileMap::iterator it = m_pFiles->begin(); it != m_pFiles->end(); ++it) {
        BinFile source;
        int64 next = 0;
        if (!source.Open(it->second.m_path.GetString(), BinFile::eRead) ||
            !WriteMember(file, toc, data, it->second.m_name, source, next)) {
            PZ_BUNDLEBUILDER_FAIL("CANNOT_COPY_FILE_CONTENT");
            complete = false;
            break;
        }
        toc += kEntrySize;
        data = next;
    }
    // Runs after a break too: data then still marks the end of the last complete record, and
    // complete makes the result false.
    if (!WriteDataEnd(file, data)) {
        PZ_BUNDLEBUILDER_FAIL("BUNDLE_WRITE_FAILED");
        return false;
    }
    return complete;
}

// Reads the sources again, so they must be unchanged since CreateBundle. The first difference ends
// the test, and bundle members that the map does not hold are not looked at.
bool FileBundleBuilder::TestBundle(const wchar* path)
{
    using filebundlebuilder_detail::TFileMap;
    if (!m_pFiles || m_pFiles->empty()) {
        PZ_BUNDLEBUILDER_FAIL("EMPTY_FILE_BUNDLE_NOT_ALLOWED");
        return false;
    }
    FileBundle bundle;
    if (!bundle.OpenBundle(path)) {
        PZ_BUNDLEBUILDER_FAIL("OPEN_BUNDLE_FAILED");
        return false;
    }
    bool same = true;
    for (TFileMap::iterator it = m_pFiles->begin(); same && it != m_pFiles->end(); ++it) {
        BinFile source;
        if (!source.Open(it->second.m_path.GetString(), BinFile::eRead)) {
            PZ_BUNDLEBUILDER_FAIL("CANNOT_OPEN_FILE");
            same = false;
            break;
        }
        Stream* member = bundle.OpenFile(it->second.m_name.GetString());
        if (!member) {
            PZ_BUNDLEBUILDER_FAIL("CANNOT_OPEN_FILE_FROM_BUNDLE");
            same = false;
        } else if (!CompareStreams(*member, source)) {
            PZ_BUNDLEBUILDER_FAIL("STREAMS_ARE_DIFFERENT");
            same = false;
        }
        // The stream from OpenFile belongs to this loop and is deleted before the bundle closes;
        // after a failed open it is null and delete does nothing.
        delete member;
        source.Close();
    }
    bundle.CloseBundle();
    return same;
}

// ---- Streaming writer -----------------------------------------------------------------------

FileBundleBuilder_v2::FileBundleBuilder_v2() : m_nEndFieldPos(0), m_nTocPos(0), m_nDataPos(0), m_nTocEnd(0) {}

FileBundleBuilder_v2::~FileBundleBuilder_v2() { m_file.reset(); }

bool FileBundleBuilder_v2::CreateBundle(const wchar* path, uint32 count)
{
    using namespace filebundlebuilder_detail;
    // A bundle still open from an earlier call is dropped unfinished, even when this call then
    // fails.
    m_file.reset();
    m_nEndFieldPos = m_nTocPos = m_nDataPos = m_nTocEnd = 0;
    if (count > kMaxMembers) {
        PZ_BUNDLEBUILDER_FAIL("TOO_MANY_BUNDLE_MEMBERS");
        return false;
    }
    shared_ptr<BinFile> file = make_shared<BinFile>();
    if (!file)
        return false;
    if (const char* failure = WriteHead(*file, path, count)) {
        PZ_BUNDLEBUILDER_FAIL(failure);
        return false;
    }
    // Set only once the head is written, so a non-null m_file tells AddContent and Finalize that
    // the bundle is ready.
    m_file = file;
    m_nEndFieldPos = kEndFieldPos;
    m_nTocPos = kTocPos;
    m_nTocEnd = m_nDataPos = kTocPos + kEntrySize * count;
    return true;
}

// Entries go into the table in call order. For a count of 2 the table spans 78 to 102; after two
// members the next entry would end at 114, so a third is refused.
bool FileBundleBuilder_v2::AddContent(Stream& content, const wchar* name)
{
    using namespace filebundlebuilder_detail;
    if (!m_file || !name)
        return false;
    // One entry more would be written over the first member's record.
    if (m_nTocPos + kEntrySize > m_nTocEnd) {
        PZ_BUNDLEBUILDER_FAIL("TOO_MANY_BUNDLE_MEMBERS");
        return false;
    }
    StringA utf8;
    int64 next = 0;
    if (!ToUtf8(name, utf8) || !WriteMember(*m_file, m_nTocPos, m_nDataPos, utf8, content, next)) {
        PZ_BUNDLEBUILDER_FAIL("CANNOT_COPY_FILE_CONTENT");
        return false;
    }
    // Moved only after success: a failed call uses up no entry, and the next one writes over its
    // record.
    m_nTocPos += kEntrySize;
    m_nDataPos = next;
    return true;
}

bool FileBundleBuilder_v2::Finalize()
{
    using namespace filebundlebuilder_detail;
    if (!m_file)
        return false;
    // Entries never written would cut the last written member short: the bundle is not whole.
    const bool complete = m_nTocPos == m_nTocEnd;
    if (!complete)
        PZ_BUNDLEBUILDER_FAIL("BUNDLE_MEMBERS_MISSING");
    const bool written = WriteDataEnd(*m_file, m_nDataPos);
    if (!written)
        PZ_BUNDLEBUILDER_FAIL("BUNDLE_WRITE_FAILED");
    // From here AddContent and Finalize return false until CreateBundle succeeds again.
    m_file.reset();
    return written && complete;
}

#undef PZ_BUNDLEBUILDER_FAIL

} // namespace pz
