#include <Engine/ApiImpl/SDKImpl.h>

#include <API/LocalizationManager.h>
#include <API/String.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Platform/Strings/Utf.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <string>

namespace qorImpl {

namespace error_details {

// Codes whose text is fixed English words, in UTF-16 and UTF-8.
struct FixedText {
    int code;
    const char16_t* text;
    const char* textA;
};

constexpr FixedText kFixedTexts[] = {
    {0, u"Success", "Success"},
    {-33, u"Operation needs login", "Operation needs login"},
    {-39, u"Expired", "Expired"},
    {-41, u"Scheduled later", "Scheduled later"},
    {-45, u"SDK binaries are missing the requested capability", "SDK binaries are missing the requested capability"},
};

const FixedText* FindFixed(int code)
{
    for (const FixedText& fixed : kFixedTexts)
        if (fixed.code == code)
            return &fixed;
    return nullptr;
}

// The translated texts of the codes -1 to -24 by position (-25 shares -22's text).
constexpr unsigned int kCommonIds[] = {
    0x6D64F0A5, 0xBCF72439, 0x1D83DB1D, 0xA7BA2D7E, 0xE8541DF4, 0x29C78349, 0x0037E882, 0xDA1FEA65,
    0x88B6A9E5, 0xE887A51F, 0x2FE6D852, 0x0A3FA19B, 0xED7DB7C6, 0xEF0DB205, 0xC0E47E76, 0x4FA18B78,
    0xBBE23B82, 0xEF3B0CC5, 0xA87E3E68, 0x8E9509CA, 0x1E8E8070, 0x0B7F20C0, 0x63AC6608, 0xC8C551E2,
};

constexpr unsigned int kUnknownCodeId = 0xF7519567;

// text as UTF-8 on the C++ heap, so that a failing platform can still record it.
std::string ToUtf8(const char16_t* text, int length)
{
    if (!text)
        return std::string();
    const int size = pz::utf16_to_utf8(text, length, nullptr, 0, true) + 1;
    std::string out(static_cast<std::size_t>(size), '\0');
    out.resize(static_cast<std::size_t>(pz::utf16_to_utf8(text, length, &out[0], size, true)));
    return out;
}

} // namespace error_details

unsigned int SDK::GetErrDetailsStringId(int code)
{
    if (error_details::FindFixed(code))
        return 0;
    if (code <= -1 && code >= -24)
        return error_details::kCommonIds[-code - 1];
    switch (code) {
    case -25:
        return 0x0B7F20C0;
    case -34:
        return 0x33C67A58;
    case -35:
        return 0x07882727;
    case -36:
        return 0xB3722435;
    case -37:
        return 0x73FCFADD;
    default:
        return error_details::kUnknownCodeId;
    }
}

const char16_t* SDK::GetErrDetails(int code, bool speech)
{
    if (const error_details::FixedText* fixed = error_details::FindFixed(code))
        return fixed->text;
    qor::ILocalizationManager* localization = speech ? GetTTSLocalization() : GetLocalization();
    if (!localization)
        return u"";
    const char16_t* text = localization->GetStringById(static_cast<int>(GetErrDetailsStringId(code)), true);
    return text ? text : u"";
}

const char* SDK::GetErrDetailsA(int code, bool speech)
{
    // The fixed texts need no conversion and stay valid for ever.
    if (const error_details::FixedText* fixed = error_details::FindFixed(code))
        return fixed->textA;
    sdk_internal::TCollection* registry = sdk_internal::TCollection::Get();
    if (!registry)
        return "";
    if (!registry->m_ErrDetails.SetString(GetErrDetails(code, speech)))
        registry->m_ErrDetails.SetString("");
    return registry->m_ErrDetails.GetString() ? registry->m_ErrDetails.GetString() : "";
}

int SDK::GetQorFromSphereError(int code)
{
    switch (code) {
    case 0:
        return 0;
    case -1:
        return -11;
    case -2:
        return -10;
    case -3:
        return -6;
    case -4:
        return -5;
    default:
        return -1;
    }
}

int SDK::GetSystemIoErrorCode()
{
    pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    if (!data || !data->m_pSystem)
        return -6;
    const bool diskFull = data->m_pSystem->m_bIOError;
    data->m_pSystem->m_bIOError = false;
    return diskFull ? -9 : -6;
}

void SDK::DumpSystemException(int type, const char16_t* text, const char* name)
{
    const std::string utf8 = error_details::ToUtf8(text, text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0);
    sdk_internal::CRunExceptionLogger::DumpSystemException(type, utf8.c_str(), name);
}

void SDK::DumpOSExceptionInfo(int type, const qor::IString& info)
{
    const std::string utf8 = error_details::ToUtf8(info.GetData(), info.GetLength());
    sdk_internal::CRunExceptionLogger::DumpSystemException(type, utf8.c_str(), nullptr);
}

} // namespace qorImpl
