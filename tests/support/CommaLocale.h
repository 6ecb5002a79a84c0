#pragma once
// A numeric locale writing ',' for the decimal point, compiled once with localedef into a temporary
// folder; null when localedef (the locales package) is not there. Only the calling thread uses it,
// through uselocale, so the process locale never changes; or, for the code that must not depend on
// it, the process's locale for a scope.
#include <clocale>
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

// Runs load() with LOCPATH at a freshly compiled numeric locale named "comma" (',' for the decimal
// point) and gives back its result; the compiled files are gone afterwards. null when localedef
// (the locales package) is not there.
template <class T, class Load> T WithCommaLocale(Load load)
{
    char dir[] = "/tmp/qor-comma-locale-XXXXXX";
    if (!mkdtemp(dir))
        return T();
    const std::string root = dir;
    std::ofstream(root + "/src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                    "END LC_NUMERIC\n";
    const std::string cmd = "localedef -c -i " + root + "/src -f UTF-8 " + root + "/comma >/dev/null 2>&1";
    // localedef warns (exit 1) about the categories the source leaves out; the numeric one is what counts.
    (void)std::system(cmd.c_str());
    T made = T();
    if (std::filesystem::exists(root + "/comma/LC_NUMERIC")) {
        const char* old = std::getenv("LOCPATH");
        const std::string saved = old ? old : "";
        setenv("LOCPATH", root.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
        // glibc keeps its copy of LOCPATH's search list for good.
        __lsan::ScopedDisabler keep;
#endif
        made = load();
        if (old)
            setenv("LOCPATH", saved.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return made;
}

inline locale_t CommaLocale()
{
    static locale_t loc =
        WithCommaLocale<locale_t>([] { return newlocale(LC_NUMERIC_MASK, "comma", static_cast<locale_t>(nullptr)); });
    return loc;
}

// The process's numeric locale (every thread without a locale of its own) writes ',' for the
// scope; back to "C" afterwards. Set it before other threads start: setlocale is not thread-safe.
class ScopedProcessCommaLocale {
public:
    ScopedProcessCommaLocale()
        : m_Set(WithCommaLocale<bool>([] { return std::setlocale(LC_NUMERIC, "comma") != nullptr; }))
    {
    }
    ~ScopedProcessCommaLocale()
    {
        if (m_Set)
            std::setlocale(LC_NUMERIC, "C");
    }
    ScopedProcessCommaLocale(const ScopedProcessCommaLocale&) = delete;
    ScopedProcessCommaLocale& operator=(const ScopedProcessCommaLocale&) = delete;
    // false when the locale could not be made.
    bool IsSet() const { return m_Set; }

private:
    bool m_Set;
};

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
