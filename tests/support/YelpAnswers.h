#pragma once
// Answers of the business-information service as the loopback server gives them, and the bearer
// token the tests configure.
#include <string>
#include <vector>

namespace qortest {

inline std::string YelpToken()
{
    std::string token;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (int i = 0; i < 128; ++i)
        token += alphabet[(i * 7) % 64];
    return token;
}

inline std::string YelpJsonStrings(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ",\"" : "\"") + items[i] + "\"";
    return out + "]";
}

inline std::string YelpSearchAnswer(const std::vector<std::string>& ids)
{
    std::string out = "{\"businesses\":[";
    for (size_t i = 0; i < ids.size(); ++i)
        out += std::string(i ? "," : "") + "{\"id\":\"" + ids[i] + "\",\"name\":\"N\",\"distance\":12.5}";
    return out + "],\"total\":" + std::to_string(ids.size()) + "}";
}

// rating empty: no "rating" key.
inline std::string YelpDetailsAnswer(const std::string& name, const std::vector<std::string>& address,
                                     const std::string& rating, const std::vector<std::string>& photos)
{
    std::string out = "{\"id\":\"x\",\"name\":\"" + name + "\",\"url\":\"https://biz.test/" + name +
                      "\",\"display_phone\":\"+1 555 0100\",";
    if (!rating.empty())
        out += "\"rating\":" + rating + ",";
    out += "\"photos\":" + YelpJsonStrings(photos) + ",\"location\":{\"city\":\"C\",\"display_address\":" +
           YelpJsonStrings(address) + "},\"hours\":[{\"open\":[]}]}";
    return out;
}

} // namespace qortest
