#include <Engine/ApiImpl/SettingsServiceImpl.h>

#include <API/Error.h>
#include <API/String.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/WholeFileWrite.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Strings/Wildcard.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qorImpl {

namespace settings_service_detail {

// Every live service, for the write at the SDK's shut-down.
std::mutex& LiveLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<CSettingsService*>& Live()
{
    static std::vector<CSettingsService*> services;
    return services;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The temporary file: the path cut at the last "." of its file name, then ".tmp". A dotted folder
// ("/home/u/.local/app/settings") must not move the write elsewhere.
pz::StringW TempPath(const pz::StringW& path)
{
    const char16_t* text = path.GetPtr();
    const int32_t length = static_cast<int32_t>(path.GetLength());
    int32_t nameStart = 0;
    int32_t dot = -1;
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] == u'/' || text[i] == u'\\') {
            nameStart = i + 1;
            dot = -1;
        } else if (text[i] == u'.' && i >= nameStart) {
            dot = i;
        }
    }
    pz::StringW temp(text, static_cast<uint32_t>(dot < 0 ? length : dot));
    temp.Append(u".tmp");
    return temp;
}

// The file-name part of a path (after its last "/").
const char16_t* FilePart(const pz::StringW& path)
{
    const char16_t* text = path.GetPtr();
    const char16_t* name = text;
    for (const char16_t* p = text; *p; ++p)
        if (*p == u'/')
            name = p + 1;
    return name;
}

// The file of exactly that name in the application folders. The folder search takes the name as
// a wildcard pattern: "a*.ini" must not open "abc.ini".
bool FindAppFile(const pz::StringW& name, pz::StringW& found)
{
    if (!pz::System::GetAppropriateFilePath(u"", name.GetPtr(), found))
        return false;
    const uint32_t length = found.GetLength(), nameLength = name.GetLength();
    return length > nameLength && found.GetPtr()[length - nameLength - 1] == u'/' &&
           std::char_traits<char16_t>::compare(found.GetPtr() + length - nameLength, name.GetPtr(), nameLength) == 0;
}

// A temporary file whose write finished: it ends with a line end and holds no NUL, which marks
// the rest of the pre-sized file that a cut-off write did not reach. An empty one holds nothing.
bool IsWholeTemporary(const pz::StringW& path)
{
    pz::BinFile file;
    if (path.IsEmpty() || !file.Open(path.GetPtr(), pz::BinFile::eRead))
        return false;
    const long size = file.GetSize();
    if (size < 2)
        return false;
    std::unique_ptr<char[]> data(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!data || file.Read(data.get(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size))
        return false;
    return data[size - 2] == '\r' && data[size - 1] == '\n' && !std::memchr(data.get(), 0, static_cast<size_t>(size));
}

} // namespace settings_service_detail

using namespace settings_service_detail;

CSettingsService::CSettingsService(const qor::IString* name) : pz::EmulTimer(nullptr), m_Group("[DEFAULT]")
{
    const uint64 refused = pz::MemMgr::GetThreadRefusals();
    const pz::StringW fileName(name ? name->GetData() : u"default.ini");
    if (pz::Files::IsAbsolutePath(fileName.GetPtr())) {
        m_Path = fileName;
    } else {
        pz::System::GetAppResBasePath(m_Path, pz::System::eResResource, true);
        pz::StringW found;
        if (FindAppFile(fileName, found))
            m_Path = found;
        else if (!m_Path.IsEmpty()) // no writable folder: no file, rather than one in the current folder
            pz::Files::MakePath(m_Path, fileName.GetPtr());
    }
    pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "SDK")
        .LogA("<%s><%s> Settings service file path:%s", "SDK", PZ_FUNC_NAME, pz::StringA(m_Path).GetPtr());

    // A write that died after its temporary file was complete but before the move (or an older
    // delete-then-rename that died between the two) leaves only the temporary file: it is the
    // last write, and it takes the settings file's place.
    const char16_t* source = m_Path.GetPtr();
    const pz::StringW temp = TempPath(m_Path);
    if (!m_Path.IsEmpty() && pz::Files::GetFileLength(source) < 0 && IsWholeTemporary(temp)) {
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Settings file missing, taken from its complete temporary file %s", "SDK", PZ_FUNC_NAME,
                  pz::StringA(temp).GetPtr());
        if (!pz::Files::MoveFile(temp.GetPtr(), m_Path.GetPtr(), true))
            source = temp.GetPtr();
    }

    // Whatever the heap refused on the way makes the override step unsafe: a table missing entries
    // must never be written over the file, and a name short of its "Custom" would find the
    // settings file itself and delete it. The override then waits for the next start.
    auto whole = [refused] { return pz::MemMgr::GetThreadRefusals() == refused; };
    pz::StringA group;
    if (ReadFile(source, group) && whole()) {
        pz::StringW custom(u"Custom");
        custom.Append(FilePart(m_Path));
        pz::StringW customPath;
        if (FindAppFile(custom, customPath) && whole()) {
            // One-shot: its values go into the main file at once, and only then is it deleted, so
            // that neither a change-free run nor a crash loses them. A failed write keeps it for
            // the next start (its values win again then).
            if (ReadFile(customPath.GetPtr(), group) && whole()) {
                m_bChanged = true;
                Sync();
            }
            if (!m_bChanged && whole())
                pz::Files::DeleteFile(customPath.GetPtr());
        }
    }

    std::lock_guard<std::mutex> lock(LiveLock());
    Live().push_back(this);
}

CSettingsService::~CSettingsService()
{
    {
        std::lock_guard<std::mutex> lock(LiveLock());
        std::vector<CSettingsService*>& live = Live();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    Sync();
}

void CSettingsService::SyncAll()
{
    std::lock_guard<std::mutex> lock(LiveLock());
    for (CSettingsService* service : Live())
        service->Sync();
}

bool CSettingsService::ReadFile(const char16_t* path, pz::StringA& group)
{
    pz::BinFile file;
    if (!file.Open(path, pz::BinFile::eRead)) {
        // Missing is the normal first run; present but unreadable deserves a word.
        if (pz::Files::GetFileLength(path) >= 0)
            pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "SDK")
                .LogA("<%s><%s> Cannot read settings file %s", "SDK", PZ_FUNC_NAME, pz::StringA(path).GetPtr());
        return false;
    }
    const long size = file.GetSize();
    const size_t want = size > 0 ? static_cast<size_t>(size) : 0;
    // No room for a huge file is an unreadable file, not an exception out of the constructor.
    std::unique_ptr<char[]> data(want ? new (std::nothrow) char[want] : nullptr);
    const unsigned long got = data ? file.Read(data.get(), static_cast<unsigned long>(want)) : 0;
    if (got < want)
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Cannot read settings file %s", "SDK", PZ_FUNC_NAME, pz::StringA(path).GetPtr());
    ParseText(data.get(), got, m_Table, group);
    return true;
}

void CSettingsService::ParseText(const char* data, size_t size, TTable& table, pz::StringA& group)
{
    const char* p = data;
    const char* end = data + size;
    TGroup* current = nullptr;
    while (p < end) {
        while (p < end && IsLineEnd(*p))
            ++p;
        if (p == end)
            break;
        const char* lineEnd = p;
        while (lineEnd < end && !IsLineEnd(*lineEnd))
            ++lineEnd;
        const char* b = p;
        const char* e = lineEnd;
        p = lineEnd;
        // The text holds no NUL: what follows one in a line is dropped.
        if (const void* nul = std::memchr(b, 0, static_cast<size_t>(e - b)))
            e = static_cast<const char*>(nul);
        while (b < e && IsBlank(*b))
            ++b;
        while (e > b && IsBlank(e[-1]))
            --e;
        if (b < e && *b == '[') {
            // Kept even without entries, so that a hand-written header survives the next write.
            group.SetString(b, static_cast<uint32_t>(e - b));
            current = &table[group];
            continue;
        }
        if (!current)
            current = &table[group];
        const char* eq = static_cast<const char*>(std::memchr(b, '=', static_cast<size_t>(e - b)));
        pz::StringA key(b, static_cast<uint32_t>((eq ? eq : e) - b));
        key.ToUpper();
        pz::StringA value = eq ? pz::StringA(eq + 1, static_cast<uint32_t>(e - eq - 1))
                               : pz::StringA(b, static_cast<uint32_t>(e - b));
        current->insert_or_assign(std::move(key), std::move(value));
    }
}

void CSettingsService::FormatText(const TTable& table, std::string& out)
{
    out.clear();
    bool first = true;
    for (const auto& group : table) {
        if (!first)
            out += "\r\n";
        first = false;
        // The unnamed group's "header" is an empty line, which reads back as nothing.
        out.append(group.first.GetPtr(), group.first.GetLength());
        out += "\r\n";
        for (const auto& entry : group.second) {
            out.append(entry.first.GetPtr(), entry.first.GetLength());
            out += '=';
            out.append(entry.second.GetPtr(), entry.second.GetLength());
            out += "\r\n";
        }
    }
}

void CSettingsService::Sync()
{
    if (!m_bChanged)
        return;
    std::string text;
    FormatText(m_Table, text);
    // Without a path (no writable folder) nothing is written, and the change stays pending. The
    // temporary file is sized before it is written, so that the construction can tell a finished
    // one from a cut one; a cut-off copy never replaces the good file.
    const pz::StringW temp = TempPath(m_Path);
    const pz::EWholeFileWrite result = m_Path.IsEmpty()
                                           ? pz::eWholeFileOpenFailed
                                           : pz::WriteWholeFile(m_Path.GetPtr(), temp.GetPtr(), text.data(), text.size());
    switch (result) {
    case pz::eWholeFileWritten:
        m_bChanged = false;
        return;
    case pz::eWholeFileOpenFailed:
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Cannot open temp settings file for writing!", "SDK", PZ_FUNC_NAME);
        return;
    case pz::eWholeFileWriteFailed:
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Cannot write temp settings file!", "SDK", PZ_FUNC_NAME);
        return;
    case pz::eWholeFileMoveFailed:
        // Kept pending, so that the next write or the destruction tries again.
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Cannot replace settings file!", "SDK", PZ_FUNC_NAME);
        return;
    }
}

void CSettingsService::TimerEvent()
{
    Sync();
    Stop();
}

void CSettingsService::Name(qor::IString& path) const { path.Assign(m_Path.GetPtr(), -1); }

void CSettingsService::BeginGroup(const qor::IString& name)
{
    const pz::StringA upper = ToUtf8String(name, true);
    // A header is one line, and its group ends at its "]": such a name would come back as other
    // groups or entries. It is refused and the current group stays.
    if (!IsGroupName(upper)) {
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Settings group refused: a line break or a \"]\" in its name has no form in the file", "SDK",
                  PZ_FUNC_NAME);
        qor::RecordResult(-15);
        return;
    }
    m_Group.SetString("[");
    m_Group.Append(upper.GetPtr(), static_cast<int32_t>(upper.GetLength()));
    m_Group.Append("]", 1);
}

void CSettingsService::EndGroup() { m_Group.SetString("[DEFAULT]"); }

void CSettingsService::GetGroup(qor::IString& name) const
{
    const uint32_t length = m_Group.GetLength();
    if (length < 2) {
        name.Assign("", 0);
        return;
    }
    name.Assign(m_Group.GetPtr() + 1, static_cast<int>(length - 2));
}

pz::StringA CSettingsService::ToUtf8String(const qor::IString& text, bool upper)
{
    pz::StringA out(text.GetData());
    if (upper)
        out.ToUpper();
    return out;
}

CSettingsService::TGroup& CSettingsService::CurrentGroup() { return m_Table[m_Group]; }

const pz::StringA* CSettingsService::Find(const qor::IString& key)
{
    TGroup& group = CurrentGroup();
    auto it = group.find(ToUtf8String(key, true));
    return it == group.end() ? nullptr : &it->second;
}

void CSettingsService::Touch()
{
    Restart(1000, false, false);
    m_bChanged = true;
}

bool CSettingsService::IsStorable(const pz::StringA& key, const pz::StringA& value)
{
    const char* k = key.GetPtr();
    const uint32_t keyLength = key.GetLength();
    // The reading trims blanks before it looks for a header's "[".
    uint32_t first = 0;
    while (first < keyLength && (k[first] == ' ' || k[first] == '\t'))
        ++first;
    if (first < keyLength && k[first] == '[')
        return false;
    for (uint32_t i = 0; i < keyLength; ++i)
        if (k[i] == '=' || IsLineEnd(k[i]))
            return false;
    const char* v = value.GetPtr();
    for (uint32_t i = 0, n = value.GetLength(); i < n; ++i)
        if (IsLineEnd(v[i]))
            return false;
    return true;
}

bool CSettingsService::IsGroupName(const pz::StringA& name)
{
    const char* text = name.GetPtr();
    for (uint32_t i = 0, n = name.GetLength(); i < n; ++i)
        if (text[i] == ']' || IsLineEnd(text[i]))
            return false;
    return true;
}

void CSettingsService::Store(const qor::IString& key, pz::StringA text)
{
    pz::StringA name = ToUtf8String(key, true);
    // The file has no escapes: such an entry would come back as other entries, or as entries of
    // another group. It is refused and the table (and so the file) keeps what it had.
    if (!IsStorable(name, text)) {
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Settings entry refused: a line break, or an \"=\" or a leading \"[\" in its key, has no form "
                  "in the file",
                  "SDK", PZ_FUNC_NAME);
        qor::RecordResult(-15);
        return;
    }
    Touch();
    CurrentGroup().insert_or_assign(std::move(name), std::move(text));
}

void CSettingsService::SetValue(const qor::IString& key, const qor::IString& value)
{
    Store(key, ToUtf8String(value, false));
}

void CSettingsService::SetValue(const qor::IString& key, bool value) { Store(key, value ? "true" : "false"); }

void CSettingsService::SetValue(const qor::IString& key, int value)
{
    pz::StringA text;
    text.Format_("%i", value);
    Store(key, text);
}

void CSettingsService::SetValue(const qor::IString& key, double value)
{
    pz::StringA text;
    text.Format_("%.6f", value);
    Store(key, text);
}

void CSettingsService::SetValue(const qor::IString& key, int64_t value)
{
    pz::StringA text;
    text.Format_("%lu", static_cast<unsigned long>(value));
    Store(key, text);
}

qor::IString& CSettingsService::GetValue(const qor::IString& key, const qor::IString& def, qor::IString& out)
{
    if (const pz::StringA* text = Find(key))
        out.Assign(text->GetPtr(), static_cast<int>(text->GetLength()));
    else if (&out != &def)
        out.Assign(def);
    return out;
}

bool CSettingsService::GetValue(const qor::IString& key, bool def)
{
    const pz::StringA* text = Find(key);
    if (!text)
        return def;
    return text->Compare("false") != 0 && text->Compare("0") != 0;
}

int CSettingsService::GetValue(const qor::IString& key, int def)
{
    const pz::StringA* text = Find(key);
    if (!text)
        return def;
    return static_cast<int>(static_cast<uint32_t>(std::strtol(text->GetPtr(), nullptr, 10)));
}

double CSettingsService::GetValue(const qor::IString& key, double def)
{
    const pz::StringA* text = Find(key);
    return text ? pz::AtoF(text->GetPtr()) : def;
}

int64_t CSettingsService::GetValue(const qor::IString& key, int64_t def)
{
    const pz::StringA* text = Find(key);
    return text ? text->ToLargeInt() : def;
}

int CSettingsService::Remove(const qor::IString& pattern)
{
    TGroup& group = CurrentGroup();
    const pz::StringA upper = ToUtf8String(pattern, true);
    bool removed = false;
    for (auto it = group.begin(); it != group.end();) {
        if (pz::str_match_pattern(it->first.GetPtr(), it->first.GetLength(), upper.GetPtr())) {
            it = group.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // A removal must reach the file even when no SetValue follows.
    if (removed)
        Touch();
    return 0;
}

void CSettingsService::ClearSettings()
{
    if (m_Table.empty())
        return;
    m_Table.clear();
    Touch();
}

void CSettingsService::Release()
{
    if (SDK::IsValid())
        delete this;
}

} // namespace qorImpl
