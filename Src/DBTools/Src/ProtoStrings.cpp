#include <DBTools/ProtoStrings.h>
#include <Platform/IO/Log.h>

#include <cstring>

const char16_t* CProtoStrings::GetString(unsigned id, bool marked)
{
    (void)marked;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Unknown string id : %u", "DBTools", PZ_FUNC_NAME, id);
    return u"";
}

bool CProtoStrings::SetCurrentLanguage(pz::TLanguageCode code)
{
    if (m_bLoaded && std::memcmp(&code, &m_CurrentLanguage, sizeof code) == 0)
        return true;
    pz::StringW path;
    if (!GetResPath(path)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Cannot find translations resource!", "DBTools", PZ_FUNC_NAME);
        return false;
    }
    m_CurrentLanguage = code;
    m_bLoaded = true;
    return true;
}
