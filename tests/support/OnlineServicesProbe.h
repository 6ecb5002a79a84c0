#pragma once
// Sets and reads what the services list would set on an online services controller (the token it
// issues, the connection it reports, the state and fallback step of its exchange), so that tests
// reach the paths that follow before the exchange exists.
#include <Engine/SDK/OnlineServicesController.h>

#include <utility>

class COnlineServicesControllerProbe {
public:
    static void SetConnectedReported(COnlineServicesController& c, bool reported) { c.m_connectedReported = reported; }
    static bool ConnectedReported(const COnlineServicesController& c) { return c.m_connectedReported.load(); }
    static void SetState(COnlineServicesController& c, uint32 state) { c.m_connectionState = state; }
    static void SetFallbackStep(COnlineServicesController& c, uint32 step) { c.m_fallbackStep = step; }
    // (source, acceptance) of the token.
    static std::pair<int, int> TokenState(COnlineServicesController& c)
    {
        c.m_lock.LockForRead();
        const std::pair<int, int> state(c.m_tokenSource, c.m_tokenAcceptance);
        c.m_lock.Unlock();
        return state;
    }
    // A token issued by the services list while the application has none.
    static void IssueListToken(COnlineServicesController& c, const char* token)
    {
        c.m_lock.LockForWrite();
        c.m_apiToken = token;
        c.m_tokenSource = 1;
        c.m_tokenAcceptance = 1;
        c.m_tokenAudience = "";
        c.m_lock.Unlock();
    }
    // Replaces the token's text and leaves its audience cache as it is.
    static void ReplaceTokenText(COnlineServicesController& c, const char* token)
    {
        c.m_lock.LockForWrite();
        c.m_apiToken = token;
        c.m_lock.Unlock();
    }
    static void SetAudienceCache(COnlineServicesController& c, const char* audience)
    {
        c.m_lock.LockForWrite();
        c.m_tokenAudience = audience;
        c.m_lock.Unlock();
    }
    // The custom base URL of a service; null when it has none.
    static const pz::StringA* CustomServiceUrl(COnlineServicesController& c, uint32 id)
    {
        const auto it = c.m_customServiceUrls.find(id);
        return it == c.m_customServiceUrls.end() ? nullptr : &it->second;
    }
    static pz::StringA AudienceCache(COnlineServicesController& c)
    {
        c.m_lock.LockForRead();
        const pz::StringA audience = c.m_tokenAudience;
        c.m_lock.Unlock();
        return audience;
    }
};
