#pragma once
// An alarm service of navigation as the API sees it; the SDK lists every one alive. Its
// operations come with navigation.

namespace qor {

class IAlarmService {
public:
    virtual ~IAlarmService() = default;
};

} // namespace qor
