#include <RecordingWriter/RecordingWriter.h>

#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/ImageData.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/Position.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

namespace recordingwriter {

namespace {

using namespace esm::datatypes;

// A clock that follows the records: UTC now is a fixed day plus the acquisition time handed in.
class ListClockWriter : public esm::datastorage::BinaryLogWriter {
public:
    static constexpr long kBase = 1680703389042; // 2023-04-05 14:03:09.042 UTC
    void Advance(long t)
    {
        if (kBase + t > m_now)
            m_now = kBase + t;
    }

protected:
    long NowUtcMs() const override { return m_now; }
    void LocalNow(pz::Time::PDateTime& out) const override
    {
        pz::Time time;
        time.FromLongTimeStamp(kBase);
        time.GetDateTime(out);
    }

private:
    long m_now = kBase;
};

pz::StringW Wide(const std::string& text)
{
    return pz::StringW(pz::StringA(text.c_str()));
}

pz::shared_ptr<IData> PositionAt(long t, double lat, double lon)
{
    return pz::make_shared<Position>(t, t, ELocationProvider(1), lat, lon, 30.0, 10.0, 90.0, 5.0, 6.0, 1.0, 2.0, EFixQuality(3));
}

pz::shared_ptr<IData> CameraAt(long t, int width, int height)
{
    pz::shared_ptr<ISystemBuffer> pixels = ISystemBuffer::Produce(8);
    IImageData::Metadata metadata;
    metadata.pixelFormat = static_cast<esm::EPixelFormat>(7);
    metadata.width = 4;
    metadata.height = 2;
    ICameraFrame::TCameraConfiguration configuration;
    configuration.frameWidth = width;
    configuration.frameHeight = height;
    configuration.frameRate = 30;
    return pz::make_shared<CameraFrame>(t, configuration, IImageData::Produce(metadata, pixels));
}

pz::shared_ptr<IData> UserDataAt(long t, unsigned long id, const std::string& text)
{
    char* owned = new char[text.size() + 1];
    text.copy(owned, text.size());
    return pz::make_shared<UserData>(t, id, owned, static_cast<long>(text.size()), true);
}

struct Statement {
    int m_line;
    std::string m_word;
    std::istringstream m_rest;
};

} // namespace

Result WriteRecording(const std::string& list, const std::string& folder)
{
    Result result;
    esm::datastorage::BinaryInitConfiguration config;
    config.m_logName = pz::StringW(u"recording");
    config.m_deviceModel = pz::StringW(u"recording writer");
    config.m_dataSourceDescription = pz::StringW(u"Log DS");
    std::vector<std::string> body;
    std::vector<int> bodyLines;

    // The settings first: the writer takes them at Init.
    std::istringstream lines(list);
    std::string text;
    int number = 0;
    const auto fail = [&](int line, const std::string& why) {
        result.m_error = "line " + std::to_string(line) + ": " + why;
        return result;
    };
    while (std::getline(lines, text)) {
        ++number;
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream in(text);
        std::string word;
        if (!(in >> word))
            continue;
        if (word == "name") {
            std::string name;
            if (!(in >> name))
                return fail(number, "a name is missing");
            config.m_logName = Wide(name);
        } else if (word == "type") {
            int kind = 0;
            std::string description;
            if (!(in >> kind))
                return fail(number, "a kind is missing");
            std::getline(in >> std::ws, description);
            config.m_dataTypes.push_back(pz::pair<EDataType, pz::StringW>(static_cast<EDataType>(kind), Wide(description)));
        } else if (word == "min-duration") {
            if (!(in >> config.m_minDurationMs))
                return fail(number, "a duration is missing");
        } else if (word == "keep-images") {
            config.m_keepCameraImages = true;
        } else {
            body.push_back(text);
            bodyLines.push_back(number);
        }
    }
    config.m_path = Wide(folder);

    ListClockWriter writer;
    if (!writer.Init(config)) {
        result.m_error = config.m_dataTypes.empty() ? "no type is listed" : "the records folder cannot be written";
        return result;
    }
    const auto push = [&](pz::shared_ptr<IData> record) {
        writer.Advance(record->GetAcquisitionTimestamp());
        writer.WriteData(record);
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        std::istringstream in(body[i]);
        std::string word;
        in >> word;
        const int line = bodyLines[i];
        if (word == "position") {
            long t;
            double lat, lon;
            if (!(in >> t >> lat >> lon))
                return fail(line, "position needs T LAT LON");
            push(PositionAt(t, lat, lon));
        } else if (word == "track") {
            long t0, t1, step;
            double lat, lon, dlat, dlon;
            if (!(in >> t0 >> t1 >> step >> lat >> lon >> dlat >> dlon) || step <= 0)
                return fail(line, "track needs T0 T1 STEP LAT LON DLAT DLON with a positive step");
            for (long t = t0; t < t1; t += step, lat += dlat, lon += dlon)
                push(PositionAt(t, lat, lon));
        } else if (word == "acceleration") {
            long t;
            double x, y, z;
            if (!(in >> t >> x >> y >> z))
                return fail(line, "acceleration needs T X Y Z");
            push(pz::make_shared<DeviceAcceleration>(t, x, y, z, IDeviceAcceleration::UM_StandardGravity));
        } else if (word == "accelerations") {
            long t0, t1, step;
            if (!(in >> t0 >> t1 >> step) || step <= 0)
                return fail(line, "accelerations needs T0 T1 STEP with a positive step");
            for (long t = t0; t < t1; t += step)
                push(pz::make_shared<DeviceAcceleration>(t, std::sin(t * 1e-3), std::cos(t * 1e-3), 1.0,
                                                         IDeviceAcceleration::UM_StandardGravity));
        } else if (word == "camera") {
            long t;
            int width, height;
            if (!(in >> t >> width >> height))
                return fail(line, "camera needs T WIDTH HEIGHT");
            push(CameraAt(t, width, height));
        } else if (word == "userdata") {
            long t;
            unsigned long id;
            std::string rest;
            if (!(in >> t >> id))
                return fail(line, "userdata needs T ID TEXT");
            std::getline(in >> std::ws, rest);
            push(UserDataAt(t, id, rest));
        } else if (word == "soundmark") {
            writer.AppendSoundMark();
        } else if (word == "usermeta") {
            std::string key, rest;
            if (!(in >> key))
                return fail(line, "usermeta needs KEY TEXT");
            std::getline(in >> std::ws, rest);
            writer.AddUserMetadata(pz::StringA(key.c_str()), rest.data(), static_cast<long>(rest.size()));
        } else {
            return fail(line, "unknown statement \"" + word + "\"");
        }
    }
    writer.FlushAll();
    result.m_ok = true;
    const std::string path = pz::StringA(writer.GetFinalLogPath()).GetString();
    if (std::filesystem::exists(path))
        result.m_path = path;
    return result;
}

} // namespace recordingwriter
