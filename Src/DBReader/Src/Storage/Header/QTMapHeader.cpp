#include <DBReader/Storage/Header/QTMapHeader.h>

#include <Platform/IO/Log.h>

namespace DBReader {

namespace {

template <class H> bool AddHandler(pz::map<CQTMapHeader::TSection, H>& handlers, CQTMapHeader::TSection id, H&& handler)
{
    handlers.get_allocator().set_alloc_failed(false);
    if (handlers.find(id) != handlers.end())
        return true;
    handlers.insert(pz::pair<const CQTMapHeader::TSection, H>(id, std::move(handler)));
    const bool failed = handlers.get_allocator().is_alloc_failed();
    handlers.get_allocator().set_alloc_failed(false);
    return !failed;
}

} // namespace

bool CQTMapHeader::RegisterSectionListener(TSection id, TMemHandler handler)
{
    return AddHandler(m_MemHandlers, id, std::move(handler));
}

bool CQTMapHeader::RegisterSectionListener(TSection id, TFileHandler handler)
{
    return AddHandler(m_FileHandlers, id, std::move(handler));
}

bool CQTMapHeader::Initialize(const char16_t* path)
{
    m_bFormatError = false;
    pz::shared_ptr<pz::BinFile> file = pz::make_shared<pz::BinFile>();
    if (!file)
        return false;
    // The world map is not written while open: an update moves a new file in, which suspends
    // and reopens the streams on it.
    file->SetFixedContent(true);
    if (!file->Open(path, pz::BinFile::eRead)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Error opening world map header", "DBReader", PZ_FUNC_NAME);
        return false;
    }
    const long size = file->GetSize();
    // Sizes are 32-bit in this format: a larger file is refused as it stands, not cut to a
    // stream that looks broken (which would get a sound file deleted).
    if (size < 0 || uint64(size) > 0xFFFFFFFFu)
        return false;
    m_nFileSize = uint32(size);

    pz::shared_ptr<pz::BinMem> mem;
    for (;;) {
        const long at = file->Tell();
        if (at < 0)
            return false;
        const uint64 position = uint64(at);
        if (position == m_nFileSize)
            return true;
        // The header and the payload must lie inside the file: checked here, so that neither the
        // copy nor the stream's growth is ever sized by a length the file cannot hold.
        if (position > m_nFileSize || m_nFileSize - position < 5) {
            m_bFormatError = true;
            return false;
        }
        uint8 id = 0;
        uint32 length = 0;
        if (!file->Read(id) || !file->Read(length))
            return false;
        const uint64 payload = position + 5;
        if (length > m_nFileSize - payload) {
            m_bFormatError = true;
            return false;
        }
        if (length == 0)
            continue;
        const TSection section = TSection(id);

        auto fileHandler = m_FileHandlers.find(section);
        if (fileHandler != m_FileHandlers.end()) {
            // Not a format error: the storage's failures (open, memory) say nothing of the bytes.
            if (!fileHandler->second(file))
                return false;
            // A handler that moved the position must not shift the rest of the stream.
            if (!file->Seek(long(payload), pz::Stream::eSeekStart))
                return false;
        }
        auto memHandler = m_MemHandlers.find(section);
        if (memHandler == m_MemHandlers.end()) {
            if (!file->Skip(long(length)))
                return false;
            continue;
        }
        // One stream serves every section, unless the previous handler kept it.
        if (!mem || mem.use_count() > 1)
            mem = pz::make_shared<pz::BinMem>();
        else
            mem->SetSize(0);
        if (!mem)
            return false;
        if (!mem->CopyFrom(*file, (unsigned long)payload, 0, length) || uint64(mem->GetSize()) != length)
            return false;
        mem->SeekStart();
        if (!memHandler->second(mem)) {
            m_bFormatError = true;
            return false;
        }
    }
}

} // namespace DBReader
