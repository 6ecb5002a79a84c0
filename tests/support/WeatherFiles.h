#pragma once
// Weather resource files for tests: written by the resource writer with CVG stand-in icons.
#include "Platform/IO/FileTestUtil.h"
#include "support/IconDbSamples.h"
#include <ResourceWriter/WeatherWriter.h>

#include <string>
#include <vector>

namespace qortest {

// Distinct CVG images, each a square of its own colour.
inline std::vector<std::string> WeatherIcons(size_t n)
{
    std::vector<std::string> icons;
    for (size_t k = 0; k < n; ++k)
        icons.push_back(SampleCvg(uint32_t(0x102030 * (k + 1))));
    return icons;
}

// The texts of a language: the parameters' four texts each prefixed by tag, then the conditions'.
inline std::vector<std::string> WeatherTexts(const resourcewriter::TWeather& w, const std::string& tag)
{
    std::vector<std::string> texts;
    for (const std::string& p : w.parameters)
        for (const char* part : {" name", " metric", " uk", " us"})
            texts.push_back(tag + " " + p + part);
    for (const resourcewriter::TWeatherCondition& c : w.conditions)
        texts.push_back(tag + " " + c.id);
    return texts;
}

inline void WriteWeatherFile(const std::string& path, const resourcewriter::TWeather& w)
{
    WriteText(path, resourcewriter::WriteWeather(w));
}

} // namespace qortest
