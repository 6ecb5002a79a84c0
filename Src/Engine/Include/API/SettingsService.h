#pragma once
// A persistent key/value store of the application: one INI-like text file read whole when the
// service is made and rewritten about a second after the last change and when it goes. Keys are
// case-insensitive for ASCII letters; values are kept as text whatever type wrote them.
#include <cstdint>

namespace qor {

class IString;

class ISettingsService {
public:
    virtual ~ISettingsService() = default;

    // The full path of the settings file.
    virtual void Name(IString& path) const = 0;
    // Writes the file now when something changed since the last write.
    virtual void Sync() = 0;
    // Selects the group "[NAME]" (upper-cased); groups do not nest.
    virtual void BeginGroup(const IString& name) = 0;
    // Back to the default group.
    virtual void EndGroup() = 0;
    // The current group's name without its brackets.
    virtual void GetGroup(IString& name) const = 0;

    // Stores the value under the key in the current group. The file has no escapes: a key or a
    // value with a line break, or a key with "=" or opening with "[", is refused (a warning, the
    // last API result -15) and nothing changes.
    virtual void SetValue(const IString& key, const IString& value) = 0;
    virtual void SetValue(const IString& key, bool value) = 0;
    virtual void SetValue(const IString& key, int value) = 0;
    virtual void SetValue(const IString& key, double value) = 0;
    virtual void SetValue(const IString& key, int64_t value) = 0;

    // The stored text (or def when the key is missing) in out; returns out.
    virtual IString& GetValue(const IString& key, const IString& def, IString& out) = 0;
    // The stored value read back as the type, or def when the key is missing.
    virtual bool GetValue(const IString& key, bool def) = 0;
    virtual int GetValue(const IString& key, int def) = 0;
    virtual double GetValue(const IString& key, double def) = 0;
    virtual int64_t GetValue(const IString& key, int64_t def) = 0;

    // Deletes the keys of the current group that match the pattern ('*': any run); returns 0.
    virtual int Remove(const IString& pattern) = 0;
    // Empties every group.
    virtual void ClearSettings() = 0;
    // Writes pending changes and frees the service; does nothing once the SDK is gone.
    virtual void Release() = 0;
};

} // namespace qor
