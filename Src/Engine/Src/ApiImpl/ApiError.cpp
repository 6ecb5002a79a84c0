#include <API/Error.h>
#include <API/Sdk.h>

#include <array>
#include <utility>

namespace qor {
namespace error {

namespace {

// One row per code -1 .. -45: the portable condition (0: the code stays in its own category)
// and the text used while no SDK exists.
struct TApiErrorRow {
    int condition;
    const char* text;
};

const TApiErrorRow kApiErrorRows[45] = {
    {0, ""},                                                                   // -1 General
    {0, ""},                                                                   // -2
    {static_cast<int>(std::errc::operation_canceled), ""},                     // -3 Cancel
    {static_cast<int>(std::errc::operation_not_supported), ""},                // -4 NotSupported
    {static_cast<int>(std::errc::file_exists), ""},                            // -5 Exist
    {static_cast<int>(std::errc::io_error), "I/O error"},                      // -6 Io
    {static_cast<int>(std::errc::permission_denied), ""},                      // -7 AccessDenied
    {static_cast<int>(std::errc::read_only_file_system), "Path is read-only"}, // -8
    {static_cast<int>(std::errc::no_space_on_device), "No disk space"},        // -9 NoDiskSpace
    {static_cast<int>(std::errc::address_in_use), ""},                         // -10 InUse
    {static_cast<int>(std::errc::no_such_file_or_directory), ""},              // -11 NotFound
    {static_cast<int>(std::errc::result_out_of_range), ""},                    // -12 OutOfRange
    {0, ""},                                                                   // -13 Invalidated
    {static_cast<int>(std::errc::not_enough_memory), "Not enough memory"},     // -14 NoMemory
    {static_cast<int>(std::errc::invalid_argument), "The provided input is invalid"}, // -15
    {0, ""},                                                                   // -16 ReducedResult
    {static_cast<int>(std::errc::destination_address_required), ""},           // -17 Required
    {0, ""},                                                                   // -18 NoRoute
    {0, ""},                                                                   // -19 WaypointAccess
    {0, ""},                                                                   // -20 RouteTooLong
    {static_cast<int>(std::errc::connection_aborted), ""},                     // -21 InternalAbort
    {static_cast<int>(std::errc::connection_refused), ""},                     // -22 Connection
    {static_cast<int>(std::errc::network_unreachable), ""},                    // -23 NetworkFailed
    {static_cast<int>(std::errc::not_connected), ""},                          // -24 NoConnection
    {static_cast<int>(std::errc::not_connected), ""},                          // -25 ConnectionRequired
    {0, ""},                                                                   // -26 SendFailed
    {0, ""},                                                                   // -27 RecvFailed
    {0, ""},                                                                   // -28 CouldNotStart
    {static_cast<int>(std::errc::timed_out), ""},                              // -29 NetworkTimeout
    {static_cast<int>(std::errc::host_unreachable), ""},                       // -30 ...CouldntResolveHost
    {0, ""},                                                                   // -31
    {0, ""},                                                                   // -32
    {0, ""},                                                                   // -33 NotLoggedIn
    {0, ""},                                                                   // -34 Suspended
    {0, ""},                                                                   // -35 UpToDate
    {static_cast<int>(std::errc::no_such_file_or_directory), "An SDK resource is missing"}, // -36
    {static_cast<int>(std::errc::timed_out), ""},                              // -37 OperationTimeout
    {static_cast<int>(std::errc::device_or_resource_busy), ""},                // -38 Busy
    {0, ""},                                                                   // -39 Expired
    {0, ""},                                                                   // -40 EngineNotInitialized
    {static_cast<int>(std::errc::resource_unavailable_try_again), ""},         // -41
    {0, ""},                                                                   // -42
    {0, ""},                                                                   // -43
    {0, ""},                                                                   // -44
    {0, ""},                                                                   // -45
};

const TApiErrorRow* ApiErrorRow(int code)
{
    return code <= -1 && code >= -45 ? &kApiErrorRows[-code - 1] : nullptr;
}

template <int Code> [[noreturn]] void ThrowApiExceptionOf()
{
    throw ApiException<Code>();
}

template <int... N> constexpr auto MakeApiThrowers(std::integer_sequence<int, N...>)
{
    using Thrower = void (*)();
    return std::array<Thrower, sizeof...(N)>{&ThrowApiExceptionOf<-N - 1>...};
}

} // namespace

[[noreturn]] void ThrowApiException(int code)
{
    // Codes below -41 have no class of their own: they are thrown as the general failure.
    static const auto throwers = MakeApiThrowers(std::make_integer_sequence<int, 41>{});
    const int index = code <= -1 && code >= -41 ? -code - 1 : 0;
    throwers[static_cast<size_t>(index)]();
    throw ApiException<-1>(); // not reached
}

const char* Exception::what() const noexcept
{
    if (ISdk* sdk = SDKPtr) {
        const char* text = sdk->GetErrDetailsA(m_code, false);
        return text ? text : "";
    }
    return "";
}

const char* StdErrorCodeCategory::name() const noexcept
{
    return "QorErrorCodeCategory";
}

std::string StdErrorCodeCategory::message(int code) const
{
    if (ISdk* sdk = SDKPtr) {
        const char* text = sdk->GetErrDetailsA(code, false);
        return text ? text : "";
    }
    const TApiErrorRow* row = ApiErrorRow(code);
    return row ? row->text : "";
}

std::error_condition StdErrorCodeCategory::default_error_condition(int code) const noexcept
{
    const TApiErrorRow* row = ApiErrorRow(code);
    if (row && row->condition != 0)
        return std::error_condition(row->condition, std::generic_category());
    return std::error_condition(code, *this);
}

const StdErrorCodeCategory& ErrorCategory()
{
    static const StdErrorCodeCategory category;
    return category;
}

} // namespace error
} // namespace qor
