// Settings files from outside: any bytes (NULs, broken UTF-8, no line ends) as the file of a
// settings service, then every getter, a removal, changes and one write. What is written must
// read back into the same file, and the service must leave nothing behind.
//
// Input: [key byte] then the file's bytes; the key byte picks the looked-up key and group.
#include "support/FuzzPlatform.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/SettingsServiceImpl.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string SettingsFuzzRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

qorImpl::CString SettingsFuzzText(const std::string& utf8)
{
    qorImpl::CString s;
    s.Assign(utf8.data(), static_cast<int>(utf8.size()));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    static const std::string path = qorfuzz::ScratchPath("fuzz.ini");
    static const std::string temp = qorfuzz::ScratchPath("fuzz.tmp");
    if (!qorfuzz::WriteFile(path, data + 1, size - 1))
        return 0;
    static const char* const kKeys[] = {"K", "a", "", "key ", "#", "[x]", "ABC", "*"};
    const char* key = kKeys[data[0] % 8];
    const char* group = kKeys[(data[0] >> 3) % 8];

    const qorImpl::CString name = SettingsFuzzText(path);
    {
        qorImpl::CSettingsService s(&name);
        const qorImpl::CString k = SettingsFuzzText(key);
        qorImpl::CString out;
        volatile double sink = 0;
        for (int pass = 0; pass < 2; ++pass) {
            s.GetValue(k, SettingsFuzzText("d"), out);
            sink = sink + out.GetLength() + s.GetValue(k, true) + s.GetValue(k, 7) + s.GetValue(k, 0.5) +
                   static_cast<double>(s.GetValue(k, int64_t(-3)));
            s.BeginGroup(SettingsFuzzText(group));
        }
        (void)sink;
        s.Remove(SettingsFuzzText(std::string("*") + key + "*"));
        s.EndGroup();
        // A key that starts with "[" or holds "=" has no file form: changes use plain keys.
        s.SetValue(SettingsFuzzText("K"), int64_t(-1));
        s.SetValue(SettingsFuzzText("D"), 1e300);
        s.Sync();
        if (s.IsChanged())
            std::abort();
    }
    // Written by us: reading it and writing again gives the same bytes.
    const std::string written = SettingsFuzzRead(path);
    qorImpl::CSettingsService::TTable table;
    pz::StringA last;
    qorImpl::CSettingsService::ParseText(written.data(), written.size(), table, last);
    std::string again;
    qorImpl::CSettingsService::FormatText(table, again);
    if (written != again)
        std::abort();
    if (std::ifstream(temp).good())
        std::abort();
    return 0;
}
