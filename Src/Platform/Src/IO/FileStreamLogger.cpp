#include <Platform/IO/FileStreamLogger.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/System.h>
#include <cstdarg>

namespace pz {
namespace stream_logger_paths {

const char* const kSource = "Src/Platform/Src/IO/FileStreamLogger";
const char* const kExecute = "pz::StreamLogger::POperationDecoder::Execute";

// The file a replayed open found must lie inside an application folder: a recorded path with
// ".." components, or a link on the way, would otherwise let a log reach any file of the user.
bool InsideAppFolder(const StringW& found)
{
    const StringW real = Files::CanonicalPath(found.GetString());
    return !real.IsEmpty() && System::GetResBasePath(real.GetString()) != System::eResNone;
}

} // namespace stream_logger_paths

using stream_logger_paths::kExecute;
using stream_logger_paths::kSource;

// ---- Player record ----

StreamLogger::POperationDecoder::~POperationDecoder()
{
    for (pz::map<uint32, BinFile*>::iterator it = m_Streams.begin(); it != m_Streams.end(); ++it)
        delete it->second;
}

bool StreamLogger::POperationDecoder::begin(bool& skip)
{
    skip = false;
    m_nOperation = 0;
    m_nStream = 0;
    m_nValue = 0;
    m_Data.SetSize(0);
    m_nOffset = 0;
    m_nOffsetType = 0;
    m_nExtra = 0;
    return true;
}

bool StreamLogger::POperationDecoder::map(StructDecoder& decoder)
{
    return decoder.add<int>(1, m_nOperation) && decoder.add<unsigned int>(2, m_nStream) &&
           decoder.add<long>(3, m_nValue) && decoder.add<BinMem>(4, m_Data) &&
           decoder.add<unsigned long>(5, m_nOffset) && decoder.add<unsigned long>(6, m_nOffsetType) &&
           decoder.add<unsigned long>(7, m_nExtra);
}

bool StreamLogger::POperationDecoder::Open(PStats& stats)
{
    if (m_nExtra != 0) {
        System::Assert(false, "false", kExecute, kSource, 85);
        return false;
    }
    StringW recorded;
    if (m_Data.GetSize() > 0 &&
        !recorded.SetString(reinterpret_cast<const char*>(m_Data.GetBuffer()), static_cast<uint32>(m_Data.GetSize())))
        return false;
    BinFile* file = new BinFile();
    if (!file)
        return false;
    pz::map<uint32, BinFile*>::iterator it = m_Streams.find(m_nStream);
    if (it != m_Streams.end()) {
        delete it->second;
        it->second = file;
    } else if (!m_Streams.insert(pz::map<uint32, BinFile*>::value_type(m_nStream, file)).second) {
        delete file;
        return false;
    }
    StringW actual;
    if (!System::GetAppropriateFilePath(recorded.GetString(), actual) || !stream_logger_paths::InsideAppFolder(actual))
        return false;
    if (m_nValue < BinFile::eRead || m_nValue > BinFile::eTemporary)
        return false;
    if (!file->Open(actual.GetString(), static_cast<BinFile::POpenModes>(m_nValue), static_cast<unsigned long>(m_nOffset),
                    static_cast<BinFile::POffsetType>(m_nOffsetType)))
        return false;
    ++stats.m_nOpens;
    return true;
}

bool StreamLogger::POperationDecoder::Execute(PStats& stats)
{
    if (m_nOperation == eOpen)
        return Open(stats);
    pz::map<uint32, BinFile*>::iterator it = m_Streams.find(m_nStream);
    if (it == m_Streams.end())
        return false;
    BinFile* file = it->second;
    switch (m_nOperation) {
    case eSeek:
        if (m_nOffset > Stream::eSeekEnd || !file->Seek(static_cast<long>(m_nValue), static_cast<Stream::PSeekPos>(m_nOffset)))
            return false;
        ++stats.m_nSeeks;
        return true;
    case eRead: {
        // A count beyond what the file still holds can never be read whole: refuse it before the
        // buffer is sized by a number from the log.
        const long size = file->GetSize();
        const long pos = file->Tell();
        if (m_nValue < 0 || size < 0 || pos < 0 || m_nValue > size - pos)
            return false;
        const unsigned long count = static_cast<unsigned long>(m_nValue);
        if (count) {
            if (!m_ReadBuffer.SetMemSize(count) || file->Read(m_ReadBuffer.GetBuffer(), count) != count)
                return false;
        }
        ++stats.m_nReads;
        stats.m_nBytesRead += count;
        return true;
    }
    case eWrite: {
        const unsigned long size = static_cast<unsigned long>(m_Data.GetSize());
        if (size && file->Write(m_Data.GetBuffer(), size) != size)
            return false;
        ++stats.m_nWrites;
        stats.m_nBytesWritten += size;
        return true;
    }
    case eFlush:
        if (!file->Flush())
            return false;
        ++stats.m_nFlushes;
        return true;
    case eClose:
        file->Close();
        ++stats.m_nCloses;
        return true;
    default:
        System::Assert(false, "false", kExecute, kSource, 133);
        return false;
    }
}

// ---- Logger ----

StreamLogger::StreamLogger() = default;

StreamLogger::~StreamLogger()
{
    Flush();
    m_pFile.reset();
    m_pDecoder.reset();
    m_pEncoder.reset();
}

shared_ptr<StreamLogger> StreamLogger::Create(const wchar* path, bool play)
{
    if (!path || !*path)
        return shared_ptr<StreamLogger>();
    shared_ptr<StreamLogger> logger = make_shared<StreamLogger>();
    if (!logger)
        return logger;
    logger->m_pFile = make_shared<BuffBinFile>();
    if (!logger->m_pFile || !logger->m_pFile->Open(path, play ? BinFile::eRead : BinFile::eReadWriteNew))
        return shared_ptr<StreamLogger>();
    logger->m_LogPath.SetString(path);
    if (play) {
        shared_ptr<POperationDecoder> record = make_shared<POperationDecoder>();
        if (!record)
            return shared_ptr<StreamLogger>();
        logger->m_pDecoder = StructDecoder::createPtr<POperationDecoder>(record);
        if (!logger->m_pDecoder)
            return shared_ptr<StreamLogger>();
    } else {
        logger->m_pEncoder = make_shared<StructEncoder>(shared_ptr<Stream>(logger->m_pFile));
        if (!logger->m_pEncoder)
            return shared_ptr<StreamLogger>();
    }
    return logger;
}

void StreamLogger::Add(unsigned stream, POperation operation, ...)
{
    if (!m_pEncoder || !m_pFile)
        return;
    ThreadSyncLock lock(m_Sync);
    va_list args;
    // The operation's enum is int-sized and passed as an int, which clang cannot tell.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
    va_start(args, operation);
#ifdef __clang__
#pragma clang diagnostic pop
#endif
    const long start = m_pFile->Tell();
    StructEncoder& enc = *m_pEncoder;
    PStats counted;
    bool ok = enc.begin() && enc.encode<int>(1, static_cast<int>(operation)) && enc.encode<unsigned int>(2, stream);
    switch (operation) {
    case eOpen: {
        const wchar* path = va_arg(args, const wchar*);
        const int mode = va_arg(args, int);
        const unsigned long offset = va_arg(args, unsigned long);
        const int offsetType = va_arg(args, int);
        const int extra = va_arg(args, int);
        ok = ok && enc.encode<const wchar*>(4, path) && enc.encode<int>(3, mode) &&
             enc.encode<unsigned long>(5, offset) && enc.encode<unsigned long>(6, static_cast<unsigned long>(offsetType)) &&
             enc.encode<unsigned long>(7, static_cast<unsigned long>(extra));
        counted.m_nOpens = 1;
        break;
    }
    case eSeek: {
        const long offset = va_arg(args, long);
        const int origin = va_arg(args, int);
        ok = ok && enc.encode<long>(3, offset) && enc.encode<unsigned long>(5, static_cast<unsigned long>(origin));
        counted.m_nSeeks = 1;
        break;
    }
    case eRead: {
        const long count = va_arg(args, long);
        ok = ok && enc.encode<long>(3, count);
        counted.m_nReads = 1;
        counted.m_nBytesRead = count > 0 ? static_cast<uint64>(count) : 0;
        break;
    }
    case eWrite: {
        const long count = va_arg(args, long);
        const void* data = va_arg(args, const void*);
        ok = ok && enc.encode<long>(3, count);
        if (count > 0 && data) {
            BinMem bytes(const_cast<void*>(data), static_cast<unsigned long>(count), false);
            ok = ok && enc.encode<BinMem>(4, bytes);
        }
        counted.m_nWrites = 1;
        counted.m_nBytesWritten = count > 0 ? static_cast<uint64>(count) : 0;
        break;
    }
    case eFlush:
        counted.m_nFlushes = 1;
        break;
    case eClose:
        counted.m_nCloses = 1;
        break;
    default:
        break;
    }
    va_end(args);
    ok = enc.end() && ok;
    if (!ok) {
        // Half a record would make every later one undecodable: cut it off again.
        enc.commit();
        m_pFile->SetSize(start);
        return;
    }
    m_Stats.m_nOpens += counted.m_nOpens;
    m_Stats.m_nCloses += counted.m_nCloses;
    m_Stats.m_nSeeks += counted.m_nSeeks;
    m_Stats.m_nReads += counted.m_nReads;
    m_Stats.m_nWrites += counted.m_nWrites;
    m_Stats.m_nFlushes += counted.m_nFlushes;
    m_Stats.m_nBytesRead += counted.m_nBytesRead;
    m_Stats.m_nBytesWritten += counted.m_nBytesWritten;
}

pair<bool, bool> StreamLogger::PlayNext()
{
    if (!m_pDecoder || !m_pFile)
        return pair<bool, bool>(false, false);
    if (m_pDecoder->state() == StructDecoder::Failed)
        return pair<bool, bool>(false, false);
    if (m_pFile->Tell() >= m_pFile->GetSize())
        // A record left open at the end of the file is a truncated log, not its end.
        return m_pDecoder->in_struct() ? pair<bool, bool>(false, false) : pair<bool, bool>(true, false);
    // The whole log is at hand, so a record that still needs more input is truncated.
    if (m_pDecoder->decode(*m_pFile) != eDone)
        return pair<bool, bool>(false, false);
    POperationDecoder* record = static_cast<POperationDecoder*>(m_pDecoder->get_struct_ref());
    if (!record || !record->Execute(m_Stats))
        return pair<bool, bool>(false, false);
    return pair<bool, bool>(true, true);
}

bool StreamLogger::PlayAll()
{
    if (!m_pDecoder || !m_pFile)
        return false;
    m_pFile->SeekStart();
    m_pDecoder->reset();
    for (;;) {
        const pair<bool, bool> step = PlayNext();
        if (!step.first)
            return false;
        if (!step.second)
            return true;
    }
}

void StreamLogger::Flush()
{
    if (!m_pEncoder || !m_pFile)
        return;
    m_pEncoder->commit();
    m_pFile->Flush();
    WriteStats();
}

void StreamLogger::WriteStats()
{
    StringW path = Files::RemoveType(m_LogPath.GetString());
    path += u".stats.txt";
    BinFile out;
    if (!out.Open(path.GetString(), BinFile::eWrite))
        return;
    TextA<512> text;
    text.Format_("Opens: %u\r\nCloses: %u\r\nSeeks: %u\r\nReads: %u, %.2f KB\r\nWrites: %u, %.2f KB\r\nFlushes: %u\r\n",
                 m_Stats.m_nOpens, m_Stats.m_nCloses, m_Stats.m_nSeeks, m_Stats.m_nReads,
                 static_cast<double>(m_Stats.m_nBytesRead) / 1024.0, m_Stats.m_nWrites,
                 static_cast<double>(m_Stats.m_nBytesWritten) / 1024.0, m_Stats.m_nFlushes);
    out.Write(text.GetString());
    out.Close();
}

} // namespace pz
