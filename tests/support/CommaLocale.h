#pragma once
// A numeric locale writing ',' for the decimal point, compiled once with localedef into a temporary
// folder; null when localedef (the locales package) is not there. Only the calling thread uses it,
// through uselocale, so the process locale never changes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <string>
#include <system_error>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qortest {

inline locale_t CommaLocale()
{
    static locale_t loc = [] {
        char dir[] = "/tmp/qor-comma-locale-XXXXXX";
        if (!mkdtemp(dir))
            return static_cast<locale_t>(nullptr);
        const std::string root = dir;
        std::ofstream(root + "/src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                        "END LC_NUMERIC\n";
        const std::string cmd = "localedef -c -i " + root + "/src -f UTF-8 " + root + "/comma >/dev/null 2>&1";
        // localedef warns (exit 1) about the categories the source leaves out; the numeric one is what counts.
        (void)std::system(cmd.c_str());
        locale_t made = nullptr;
        if (std::filesystem::exists(root + "/comma/LC_NUMERIC")) {
            const char* old = std::getenv("LOCPATH");
            const std::string saved = old ? old : "";
            setenv("LOCPATH", root.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
            // glibc keeps its copy of LOCPATH's search list for good.
            __lsan::ScopedDisabler keep;
#endif
            made = newlocale(LC_NUMERIC_MASK, "comma", nullptr);
            if (old)
                setenv("LOCPATH", saved.c_str(), 1);
            else
                unsetenv("LOCPATH");
        }
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        return made;
    }();
    return loc;
}

// The calling thread's locale for one scope.
class ScopedThreadLocale {
public:
    explicit ScopedThreadLocale(locale_t loc) : m_Old(uselocale(loc)) {}
    ~ScopedThreadLocale() { uselocale(m_Old); }
    ScopedThreadLocale(const ScopedThreadLocale&) = delete;
    ScopedThreadLocale& operator=(const ScopedThreadLocale&) = delete;

private:
    locale_t m_Old;
};

} // namespace qortest
