#pragma once
// Stand-in for the permissions helper until it lands here: no process-wide instance is made.
// Its owner replaces the bodies in this file.

namespace qorImpl {

class PermissionsHelperImpl {
public:
    virtual ~PermissionsHelperImpl() = default;
    // Frees the process-wide instance (made by the API's permission calls) when there is one.
    static void ReleaseInstance()
    {
        delete m_instance;
        m_instance = nullptr;
    }
    static inline PermissionsHelperImpl* m_instance = nullptr;
};

} // namespace qorImpl
