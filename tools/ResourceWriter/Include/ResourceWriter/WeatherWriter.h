#pragma once
// Writes the weather resource: the tag "xq_weather", then one group-mode record of the limits,
// the parameter and condition ids, the translation entries (one raw-deflated block of texts per
// language) and the condition icons (CVG bytes, each after its var-int length).
//
//   "xq_weather" 03 | 0A limits(08 days 10 hours 18 positions) | 12 parameter(0A id) ...
//   | 1A condition(0A id 10 day 18 night) ... | 22 translations | 2A icons | 04
//   translation entry: 03 0A code 12 deflated 18 longest-so-far 04
#include <cstdint>
#include <string>
#include <vector>

namespace resourcewriter {

struct TWeatherCondition {
    std::string id;
    int dayIcon = 0;    // index into TWeather::icons
    int nightIcon = -1; // -1: none (offset 0 is written when writeNightZero, else the field is left out)
    bool writeNightZero = false;
};

struct TWeatherLanguage {
    std::string code; // "eng", "fra-CAN"
    // Four texts per parameter (name, metric, imperial UK, imperial US), then one per condition;
    // fewer end the block early.
    std::vector<std::string> texts;
    // Test override of the deflated block (written as is when not empty).
    std::string rawBlock;
};

struct TWeather {
    uint32_t days = 10, hours = 240, positions = 200;
    std::vector<std::string> parameters;
    std::vector<TWeatherCondition> conditions;
    std::vector<TWeatherLanguage> languages;
    std::vector<std::string> icons; // CVG bytes
    std::string tag = "xq_weather";
};

// The file's bytes.
std::string WriteWeather(const TWeather& resource);

// The shipped parameter ids, in index order.
std::vector<std::string> ShippedWeatherParameters();
// A small resource of the shipped parameters with their English texts and a few conditions, with
// the icons given (at least one).
TWeather EnglishWeather(const std::vector<std::string>& icons);

} // namespace resourcewriter
