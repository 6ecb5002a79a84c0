#pragma once
// The settings file service: the whole file as an ordered table of groups and keys in memory,
// written back through a temporary file one second after the last change, at Sync, at the SDK's
// shut-down and when the service goes. Used on the API thread only; from the platform heap (the
// timer base brings its allocator).
#include <API/SettingsService.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/Strings/DString.h>

#include <cstring>
#include <map>
#include <string>

namespace qorImpl {

class CString;

class CSettingsService : public qor::ISettingsService, public pz::EmulTimer {
public:
    // Byte-wise order of keys and group names, as strcmp.
    struct TByteLess {
        bool operator()(const pz::StringA& a, const pz::StringA& b) const
        {
            return std::strcmp(a.GetPtr(), b.GetPtr()) < 0;
        }
    };
    using TGroup = std::map<pz::StringA, pz::StringA, TByteLess>;
    using TTable = std::map<pz::StringA, TGroup, TByteLess>;

    // name: a file name (looked for in the application folders) or a path; null: "default.ini".
    explicit CSettingsService(const qor::IString* name);
    // Writes pending changes first.
    ~CSettingsService() override;
    CSettingsService(const CSettingsService&) = delete;
    CSettingsService& operator=(const CSettingsService&) = delete;

    void Name(qor::IString& path) const override;
    void Sync() override;
    // A name with a line break or a "]" is refused with a warning and the invalid-input result
    // (-15); the current group stays.
    void BeginGroup(const qor::IString& name) override;
    void EndGroup() override;
    void GetGroup(qor::IString& name) const override;

    void SetValue(const qor::IString& key, const qor::IString& value) override;
    void SetValue(const qor::IString& key, bool value) override;
    void SetValue(const qor::IString& key, int value) override;
    void SetValue(const qor::IString& key, double value) override;
    void SetValue(const qor::IString& key, int64_t value) override;

    qor::IString& GetValue(const qor::IString& key, const qor::IString& def, qor::IString& out) override;
    bool GetValue(const qor::IString& key, bool def) override;
    int GetValue(const qor::IString& key, int def) override;
    double GetValue(const qor::IString& key, double def) override;
    int64_t GetValue(const qor::IString& key, int64_t def) override;

    int Remove(const qor::IString& pattern) override;
    void ClearSettings() override;
    void Release() override;

    // The delayed write: Sync, then the timer stops.
    void TimerEvent() override;

    // Writes the pending changes of every live service (the SDK's shut-down, before its services go).
    static void SyncAll();

    // UTF-16 to UTF-8, upper-cased byte by byte when upper is set.
    static pz::StringA ToUtf8String(const qor::IString& text, bool upper);
    // A new engine string of the UTF-8 text (the caller's reference); null when none can be made.
    static CString* FromUtf8String(const pz::StringA& text);

    // Reads INI text into table, continuing in group (which ends as the last group read).
    static void ParseText(const char* data, size_t size, TTable& table, pz::StringA& group);
    // The file form of the table: groups and keys in byte order, CR LF line ends.
    static void FormatText(const TTable& table, std::string& out);
    // Whether the entry reads back from the file as itself: no CR or LF in the key or the value,
    // no "=" in the key, and no "[" opening it (after blanks), which would read as a header.
    static bool IsStorable(const pz::StringA& key, const pz::StringA& value);
    // Whether a group of that name reads back from the file as itself: no CR, LF or "]".
    static bool IsGroupName(const pz::StringA& name);

    // True while a change waits for its write.
    bool IsChanged() const { return m_bChanged; }

private:
    // The current group's entries, the group added empty when missing.
    TGroup& CurrentGroup();
    // The stored text of the key in the current group; null when missing.
    const pz::StringA* Find(const qor::IString& key);
    // Stores the text under the upper-cased key; an entry the file cannot hold is refused with a
    // warning and the invalid-input result (-15), the table unchanged.
    void Store(const qor::IString& key, pz::StringA text);
    // Marks the table changed and (re)starts the one-second write delay.
    void Touch();
    // Reads a whole file into the table; false when it cannot be opened or read.
    bool ReadFile(const char16_t* path, pz::StringA& group);

    bool m_bChanged = false;
    TTable m_Table;
    pz::StringA m_Group;
    pz::StringW m_Path;
};

} // namespace qorImpl
