#include "support/FakeSdk.h"
#include <API/Error.h>

#include <gtest/gtest.h>
#include <string>

namespace {
namespace ApiError_test {

namespace {

using Err = qor::TypedApiError<int>;

class ApiErrorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Err::apiError = 0;
        Err::useExceptions = false;
        Err::excInhibitor = false;
        qor::SDKPtr = nullptr;
    }
};

struct SetErrorCase {
    int code;
    bool allowThrow;
    bool exceptions;
    bool inhibitor;
    int recorded;
    int thrown; // 0: nothing thrown
};

TEST_F(ApiErrorTest, SetErrorRecordsAndThrowsOnlyWhenAllowed)
{
    const SetErrorCase cases[] = {
        {5, true, true, false, 0, 0},          {-15, true, true, false, -15, -15},
        {-15, true, true, true, -15, 0},       {-15, false, true, false, -15, 0},
        {-15, true, false, false, -15, 0},     {-100, true, true, false, -100, -1},
        {-41, true, true, false, -41, -41},    {-3, false, true, false, -3, 0},
    };
    for (const SetErrorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        Err::useExceptions = c.exceptions;
        Err::excInhibitor = c.inhibitor;
        int thrown = 0;
        int returned = 1;
        try {
            returned = Err::setError(c.code, c.allowThrow);
        } catch (const qor::error::Exception& e) {
            thrown = e.code();
        }
        EXPECT_EQ(Err::apiError, c.recorded);
        EXPECT_EQ(thrown, c.thrown);
        if (!thrown) {
            EXPECT_EQ(returned, c.recorded);
        }
    }
}

TEST_F(ApiErrorTest, ThrownClassIsTheCodesOwn)
{
    Err::useExceptions = true;
    EXPECT_THROW(Err::setError(-15, true), qor::error::ApiException<-15>);
    EXPECT_THROW(Err::setError(-100, true), qor::error::ApiException<-1>);
    try {
        Err::setError(-24, true);
        FAIL() << "nothing thrown";
    } catch (const std::exception& e) {
        // Without an SDK there is no text.
        EXPECT_STREQ(e.what(), "");
    }
}

TEST_F(ApiErrorTest, CategoryNamesTextsAndConditions)
{
    const qor::error::StdErrorCodeCategory& cat = qor::error::ErrorCategory();
    EXPECT_STREQ(cat.name(), "QorErrorCodeCategory");
    EXPECT_EQ(cat.message(-14), "Not enough memory");
    EXPECT_EQ(cat.message(-15), "The provided input is invalid");
    EXPECT_EQ(cat.message(-36), "An SDK resource is missing");
    EXPECT_EQ(cat.message(-3), "");
    EXPECT_EQ(cat.message(-999), "");

    struct {
        int code;
        std::error_condition expected;
    } const conditions[] = {
        {-24, std::errc::not_connected},
        {-25, std::errc::not_connected},
        {-12, std::errc::result_out_of_range},
        {-8, std::errc::read_only_file_system},
        {-41, std::errc::resource_unavailable_try_again},
        {-18, std::error_condition(-18, cat)},
        {-45, std::error_condition(-45, cat)},
        {-100, std::error_condition(-100, cat)},
        {7, std::error_condition(7, cat)},
    };
    for (const auto& c : conditions) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(cat.default_error_condition(c.code), c.expected);
    }
}

TEST_F(ApiErrorTest, WithSdkTextsComeFromTheSdk)
{
    qortest::FakeSdk sdk;
    qor::SDKPtr = &sdk;
    EXPECT_EQ(qor::error::ErrorCategory().message(-14), "details -14");
    EXPECT_STREQ(qor::error::ApiException<-7>().what(), "details -7");
}

} // namespace

} // namespace ApiError_test
} // namespace
