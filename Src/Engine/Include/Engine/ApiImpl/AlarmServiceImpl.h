#pragma once
// Stand-in for the alarm services of navigation until they land here: the SDK lists the ones
// alive and deletes each through DeleteAlarmService. Their owner replaces the body in this file.
#include <API/AlarmService.h>
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

class CAlarmService : public qor::IAlarmService, public pzAlloc {
public:
    ~CAlarmService() override = default;
};

} // namespace qorImpl
