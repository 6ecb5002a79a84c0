#pragma once
// API results: 0 success, negative codes failures. The last result of the process is recorded in
// TypedApiError<int>::apiError; when the application switched exceptions on, wrappers that allow
// it throw one exception class per code instead.
#include <exception>
#include <string>
#include <system_error>

namespace qor {

namespace error {

// An API failure carried as an exception; what() is the SDK's text for the code (empty without
// an SDK).
class Exception : public std::exception {
public:
    explicit Exception(int code) : m_code(code) {}
    ~Exception() override = default;
    const char* what() const noexcept override;
    int code() const { return m_code; }

protected:
    int m_code;
};

// One class per code -1 .. -41.
template <int Code> class ApiException : public Exception {
    static_assert(Code <= -1 && Code >= -41, "API exceptions exist for the codes -1 to -41");

public:
    ApiException() : Exception(Code) {}
};

// The codes as a std::error_category: portable conditions where the code has one.
class StdErrorCodeCategory : public std::error_category {
public:
    const char* name() const noexcept override;
    std::string message(int code) const override;
    std::error_condition default_error_condition(int code) const noexcept override;
};

// The category's one instance.
const StdErrorCodeCategory& ErrorCategory();

// Throws ApiException<code> for a code in -41..-1 (ApiException<-1> for any code below -41).
[[noreturn]] void ThrowApiException(int code);

} // namespace error

template <class T> class TypedApiError {
public:
    // Records min(code, 0) and returns it; throws that code's exception when exceptions are on,
    // not inhibited, allowed by the caller and the value is a failure.
    static T setError(T code, bool allowThrow)
    {
        const T value = code <= 0 ? code : 0;
        apiError = value;
        if (!useExceptions || excInhibitor || !allowThrow || value == 0)
            return value;
        error::ThrowApiException(static_cast<int>(value));
    }

    static inline T apiError = 0;
    static inline bool useExceptions = false;
    static inline bool excInhibitor = false;
};

// Records a result without ever throwing; the shorthand of the handle code.
inline int RecordResult(int code)
{
    return TypedApiError<int>::setError(code, false);
}

} // namespace qor
