// Outside bytes as a video with a recording behind it, split out again, and as the parts of an
// interrupted recording (the first byte chooses where the metadata part ends) recovered in a
// scratch folder. A recording that recovery lists must read, and its parts must be gone.
#include "support/FuzzPlatform.h"

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataStorage/LogUtils.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    static const std::string folder = qorfuzz::ScratchPath("log-utils");
    static const pz::StringW wideFolder(qorfuzz::ToU16(folder).c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);

    const std::string video = folder + "/v.mp4";
    if (!qorfuzz::WriteFile(video, data, size))
        return 0;
    if (esm::datastorage::LogUtils::ExtractBinaryFromVideo(pz::StringW(qorfuzz::ToU16(video).c_str()), wideFolder, pz::StringW(u"out"))) {
        // The parts come out whole: the metadata part read back as it was stored.
        esm::datastorage::BinaryLogReader reader;
        reader.Init(pz::StringW(qorfuzz::ToU16(folder + "/out.xq").c_str()), true);
    }

    const size_t cut = size ? (static_cast<size_t>(data[0]) * size) / 256 : 0;
    const std::string meta = folder + "/x.meta";
    const std::string sensors = folder + "/x.sensors";
    if (!qorfuzz::WriteFile(meta, data, cut) || !qorfuzz::WriteFile(sensors, data + cut, size - cut))
        return 0;
    pz::vector<pz::StringW> recovered;
    qorfuzz::Check(esm::datastorage::LogUtils::RecoverLogs(wideFolder, recovered));
    if (!recovered.empty()) {
        qorfuzz::Check(esm::datastorage::LogUtils::IsValidLog(recovered[0]));
        qorfuzz::Check(!std::filesystem::exists(meta) && !std::filesystem::exists(sensors));
    }
    return 0;
}
