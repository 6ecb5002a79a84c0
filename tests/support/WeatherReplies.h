#pragma once
// Canned replies of the weather service, one per reply shape, and a generated hourly reply of any
// size with the shipped parameters.
#include <cstdio>
#include <string>
#include <vector>

namespace qortest {

inline const char* WeatherCurrentReply()
{
    return R"({"CurrentWeather":[{"UpdateTime":1700000000,"latitude":48.85837,"longitude":2.29448,)"
           R"("CurrentParameters":[{"date":1700000100,"WeatherConditions":"Light rain","daylight":"day",)"
           R"("parameters":{"WindSpeed":3.5,"Temperature":11.25}}]}],"unit":"metric"})";
}

inline const char* WeatherDailyReply()
{
    return R"({"Daily forecast":[{"UpdateTime":"60","latitude":1.5,"longitude":-2.25,)"
           R"("dailyWeatherParameters":{"date":86400,"WeatherConditions":"Clear","daylight":"night",)"
           R"("parameters":{"Temperature":50,"Rain":1}}}],"unit":"imperial"})";
}

inline const char* WeatherHourlyReply()
{
    return R"({"Hourly forecast":[{"UpdateTime":60.9,"latitude":1.5,"longitude":-2.25,)"
           R"("hourlyWeatherParameters":[{"date":1,"WeatherConditions":"Fog","daylight":"Day","parameters":{}},)"
           R"({"date":2,"WeatherConditions":"Clear","parameters":{"WindSpeed":4}}]}],"unit":"imperial_us"})";
}

inline const char* WeatherRouteReply()
{
    return R"({"Weather route":[{"latitude":1.5,"longitude":-2.25,"date":3,"WeatherConditions":"Light rain",)"
           R"("daylight":"day","parameters":{"Temperature":7}}]})";
}

// An hourly reply of positions x hours conditions, each with every parameter given.
inline std::string WeatherHourlyReply(int positions, int hours, const std::vector<std::string>& parameters)
{
    std::string out = R"({"Hourly forecast":[)";
    char number[160];
    for (int p = 0; p < positions; ++p) {
        std::snprintf(number, sizeof number, R"({"UpdateTime":1700000000,"latitude":%.5f,"longitude":%.5f,)",
                      45.0 + p * 0.01, 7.0 - p * 0.01);
        out += (p ? "," : "") + std::string(number) + R"("hourlyWeatherParameters":[)";
        for (int h = 0; h < hours; ++h) {
            std::snprintf(number, sizeof number, R"({"date":%d,)", 1700000000 + 3600 * h);
            out += (h ? "," : "") + std::string(number) +
                   R"("WeatherConditions":"Light rain","daylight":"day","parameters":{)";
            for (size_t k = 0; k < parameters.size(); ++k) {
                std::snprintf(number, sizeof number, "%.1f", 10.0 + double((p + h + int(k)) % 300) / 10.0);
                out += (k ? ",\"" : "\"") + parameters[k] + "\":" + number;
            }
            out += "}}";
        }
        out += "]}";
    }
    return out + R"(],"unit":"metric"})";
}

} // namespace qortest
