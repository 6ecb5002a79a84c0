#pragma once
// The traffic manager's download engine for the traffic service. So far the online check that
// the traffic manager and the online route request share; the download sessions, URL handling and
// data previews land with the downloader.
class CTrafficDownloader {
public:
    // Whether the traffic service (online service 5) can be reached now.
    static bool IsOnline();
};
