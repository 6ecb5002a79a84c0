#pragma once
// Stand-in for the alarm services of navigation until they land here: the SDK lists the ones
// alive and deletes each through DeleteAlarmService. Their owner replaces the body in this file.

namespace qorImpl {

class CAlarmService {
public:
    virtual ~CAlarmService() = default;
};

} // namespace qorImpl
