// The steps over the per-service data of an applied services list. The data of the map service,
// the content store and the credentials come with their own work; until then the reply gives
// each URL a ready data object, and each step accepts it as it is.
#include <Engine/SDK/OnlineServicesController.h>

bool COnlineServicesController::ParseServiceSpecificData_MapService(TService& service)
{
    (void)service;
    return true;
}

bool COnlineServicesController::ParseServiceSpecificData_ContentStoreService(TService& service)
{
    (void)service;
    return true;
}

bool COnlineServicesController::ParseServiceSpecificData_CredentialService(TService& service)
{
    (void)service;
    return true;
}
