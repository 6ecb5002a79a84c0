// The application token of the online services controller and its audience.
#include <API/String.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/Strings/Base64.h>

#include <string>

#include "OnlineServicesLocks.h"

namespace online_services_detail {

// A token of exactly this length is one of our own, not a JSON web token.
constexpr uint32 kOwnTokenLength = 64;

// The segment's bytes: JSON web tokens use the URL-safe alphabet without padding, which the
// decoder takes only in the standard form. Padding a segment brings along is dropped first, so
// that the padding added below is the only one.
bool DecodeSegment(const char* text, uint32 length, pz::StringA& out)
{
    while (length > 0 && text[length - 1] == '=')
        --length;
    pz::StringA standard;
    if (!standard.SetString(text, length))
        return false;
    char* p = standard.GetPtr();
    for (uint32 i = 0; i < length; ++i) {
        if (p[i] == '-')
            p[i] = '+';
        else if (p[i] == '_')
            p[i] = '/';
    }
    // A remainder of 1 is no whole byte; the decoder drops it unpadded.
    if (length % 4 == 2)
        standard += "==";
    else if (length % 4 == 3)
        standard += "=";
    return pz::base64::Decode(out, standard.GetString(), standard.GetLength());
}

// The text between the two double quotes that follow the first aud" of the bytes, trimmed.
bool FindAudience(const pz::StringA& bytes, pz::StringA& audience)
{
    const int32 key = bytes.Find("aud\"");
    if (key < 0)
        return false;
    const int32 open = bytes.Find('"', static_cast<uint32>(key) + 4);
    if (open < 0)
        return false;
    const int32 close = bytes.Find('"', static_cast<uint32>(open) + 1);
    if (close < 0)
        return false;
    if (!audience.SetString(bytes.GetString() + open + 1, static_cast<uint32>(close - open - 1)))
        return false;
    audience.TrimLeft(" \t\r\n\f\v");
    audience.TrimRight(" \t\r\n\f\v");
    return true;
}

} // namespace online_services_detail

using namespace online_services_detail;

pz::StringA COnlineServicesController::ComputeTokenAud(const pz::StringA& token)
{
    if (token.GetLength() == kOwnTokenLength)
        return pz::StringA(kDefaultTokenAudience);
    const char* text = token.GetString();
    const uint32 length = token.GetLength();
    uint32 start = 0;
    while (start <= length) {
        uint32 end = start;
        while (end < length && text[end] != '.')
            ++end;
        pz::StringA bytes;
        pz::StringA audience;
        if (end > start && DecodeSegment(text + start, end - start, bytes) && FindAudience(bytes, audience))
            return audience;
        start = end + 1;
    }
    return pz::StringA();
}

void COnlineServicesController::SetApiToken(const qor::IString* token)
{
    {
        TExclusiveLock lock(m_lock);
        if (token && token->GetData() && token->GetLength() > 0) {
            m_apiToken = pz::StringA(token->GetData(), static_cast<uint32>(token->GetLength()));
            m_tokenSource = 2;
            m_tokenAcceptance = 0;
        } else if (m_tokenSource == 2) {
            // A token of the services list is not the application's to withdraw.
            m_apiToken = "";
            m_tokenSource = 0;
            m_tokenAcceptance = 2;
        }
        m_tokenAudience = "";
    }
    if (token)
        OffboardRelay().OnAPITokenUpdated();
    ClearBusyRestrictions();
    DelayedRefreshServicesList(0);
}

const char* COnlineServicesController::GetApiToken() const
{
    // A copy per thread: the token's own buffer goes with the next SetApiToken, which another
    // thread may make while the caller still reads. Outside the platform heap, which a thread's
    // copy may outlive.
    thread_local std::string t_token;
    TSharedLock lock(m_lock);
    if (m_tokenSource == 2)
        t_token.assign(m_apiToken.GetString(), m_apiToken.GetLength());
    else
        t_token.clear();
    return t_token.c_str();
}

pz::StringA COnlineServicesController::GetAppAuthorization() const
{
    pz::StringA line("Authorization: ");
    TSharedLock lock(m_lock);
    line += m_apiToken.GetString();
    return line;
}

pz::StringA COnlineServicesController::GetTokenAud() const
{
    pz::StringA token;
    {
        TSharedLock lock(m_lock);
        if (!m_tokenAudience.IsEmpty())
            return m_tokenAudience;
        if (m_apiToken.IsEmpty())
            return pz::StringA();
        token = m_apiToken;
    }
    const pz::StringA audience = ComputeTokenAud(token);
    TExclusiveLock lock(m_lock);
    // Kept only for the token it belongs to: the token may have changed meanwhile.
    if (m_apiToken.Compare(token.GetString()) == 0)
        m_tokenAudience = audience;
    return audience;
}
