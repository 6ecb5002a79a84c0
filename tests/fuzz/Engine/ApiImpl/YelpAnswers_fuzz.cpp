// Answers of the business-information service from outside bytes: the search answer, the details
// answer with the photo-list rule over its photos, and the rule over a raw photo address. Input:
// [kind] body bytes; the first byte modulo 3 picks search, details or address. Every reader must
// end on any input, and a listed photo's file name never holds a "/".
#include <Engine/ApiImpl/YelpInfoImpl/YelpInfo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Name(const pz::StringA& url)
{
    pz::StringA name;
    if (qorImpl::yelp::PhotoFileName(url, name))
        Check(!std::strchr(name.GetPtr(), '/') && url.Find("/bphoto/") >= 0);
}

void Search(const uint8_t* data, size_t size)
{
    pz::StringA id;
    if (qorImpl::yelp::ParseSearchAnswer(data, static_cast<unsigned long>(size), id))
        // The identifier stays one path segment after "https://e.test/v3/businesses/".
        Check(qorImpl::yelp::DetailsUrl(pz::StringA("https://e.test"), id).Find("/", 29) < 0);
}

void Details(const uint8_t* data, size_t size)
{
    qorImpl::yelp::TDetails details;
    if (!qorImpl::yelp::ParseDetailsAnswer(data, static_cast<unsigned long>(size), details))
        return;
    for (const pz::StringA& url : details.photos)
        Name(url);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0: Search(data + 1, size - 1); break;
    case 1: Details(data + 1, size - 1); break;
    default: Name(pz::StringA(reinterpret_cast<const char*>(data + 1), static_cast<uint32>(size - 1))); break;
    }
    return 0;
}
