#include <RecordingWriter/RecordingWriter.h>

#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/ImageData.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/Position.h>

#include <Platform/KeyValue/KeyValDecoder.h>
#include <Platform/KeyValue/KeyValEncoder.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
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

using TEntries = std::vector<std::pair<std::string, pz::Variant>>;

// VALUE of an entry statement (see the header); false when it does not read.
bool ReadValue(std::istringstream& in, pz::Variant& value)
{
    std::string form;
    if (!(in >> form))
        return false;
    if (form == "int") {
        long n;
        if (!(in >> n))
            return false;
        value = pz::Variant(static_cast<int64>(n));
    } else if (form == "real") {
        double x;
        if (!(in >> x))
            return false;
        value = pz::Variant(x);
    } else if (form == "bool") {
        int b;
        if (!(in >> b))
            return false;
        value = pz::Variant(b != 0);
    } else if (form == "text") {
        std::string text;
        std::getline(in >> std::ws, text);
        value = pz::Variant(text.c_str());
    } else if (form == "pair") {
        double x, y;
        if (!(in >> x >> y))
            return false;
        value = pz::Variant(x, y);
    } else if (form == "ints" || form == "texts" || form == "pairs" || form == "none") {
        pz::Variant::TList list;
        if (form == "ints") {
            for (long n; in >> n;)
                list.push_back(pz::Variant(static_cast<int64>(n)));
        } else if (form == "texts") {
            for (std::string t; in >> t;)
                list.push_back(pz::Variant(t.c_str()));
        } else if (form == "pairs") {
            for (double x, y; in >> x >> y;)
                list.push_back(pz::Variant(x, y));
        }
        value = pz::Variant(std::move(list));
    } else {
        return false;
    }
    return true;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string U64(uint64_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

// The finished file's parts: prefix, entries and records, from its trailer and metadata length.
bool SplitFile(const std::string& bytes, std::string& prefix, TEntries& entries, std::string& records)
{
    if (bytes.size() < 16)
        return false;
    uint64_t at = 0, length = 0;
    std::memcpy(&at, bytes.data() + bytes.size() - 8, 8);
    if (at > bytes.size() - 16)
        return false;
    std::memcpy(&length, bytes.data() + at, 8);
    if (length > bytes.size() - 16 - at)
        return false;
    prefix = bytes.substr(0, at);
    std::string block = bytes.substr(at + 8, length);
    records = bytes.substr(at + 8 + length, bytes.size() - 8 - (at + 8 + length));
    pz::BinMem in(&block[0], static_cast<unsigned long>(block.size()), false);
    pz::KeyValDecoder decoder(in);
    while (decoder.Decode([&](const pz::StringA& key, const pz::Variant& value) { entries.emplace_back(key.GetString(), value); })) {
    }
    return true;
}

bool WriteJoined(const std::string& path, const std::string& prefix, const TEntries& entries, const std::string& records)
{
    pz::BinMem block;
    pz::KeyValEncoder encoder(block);
    for (const auto& entry : entries)
        encoder.Encode(pz::StringA(entry.first.c_str()), entry.second);
    const std::string encoded(reinterpret_cast<const char*>(block.GetBuffer()), static_cast<std::size_t>(block.GetSize()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << prefix << U64(encoded.size()) << encoded << records << U64(prefix.size());
    return static_cast<bool>(out);
}

int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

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
    std::vector<std::string> damage;
    std::vector<int> damageLines;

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
        } else if (word.compare(0, 6, "entry-") == 0 || word == "raw-record" || word == "prefix") {
            damage.push_back(text);
            damageLines.push_back(number);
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
        } else if (word == "fix") {
            long t;
            double lat, lon, alt, course, speed, hacc, vacc, sacc, cacc;
            int quality;
            if (!(in >> t >> lat >> lon >> alt >> course >> speed >> hacc >> vacc >> sacc >> cacc >> quality))
                return fail(line, "fix needs T LAT LON ALT COURSE SPEED HACC VACC SACC CACC QUALITY");
            push(pz::make_shared<Position>(t, t, ELocationProvider(1), lat, lon, alt, course, speed, hacc, vacc, sacc,
                                           cacc, EFixQuality(quality)));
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
        } else if (word == "rotation") {
            long t;
            double x, y, z;
            if (!(in >> t >> x >> y >> z))
                return fail(line, "rotation needs T X Y Z");
            push(pz::make_shared<DeviceRotationRate>(t, x, y, z));
        } else if (word == "battery") {
            long t;
            int level;
            if (!(in >> t >> level))
                return fail(line, "battery needs T LEVEL");
            push(pz::make_shared<BatteryInformation>(t, static_cast<signed char>(level), 0, 0, false, 0, 0, 0));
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
    const std::string path = pz::StringA(writer.GetFinalLogPath()).GetString();
    if (!std::filesystem::exists(path)) {
        result.m_ok = damage.empty();
        if (!damage.empty())
            result.m_error = "the recording to damage did not meet the save conditions";
        return result;
    }
    if (!damage.empty()) {
        std::string prefix, records;
        TEntries entries;
        if (!SplitFile(ReadFile(path), prefix, entries, records))
            return fail(damageLines[0], "the finished file does not split");
        for (std::size_t i = 0; i < damage.size(); ++i) {
            std::istringstream in(damage[i]);
            std::string word, key;
            in >> word;
            const int line = damageLines[i];
            if (word == "raw-record") {
                std::string hex, piece;
                while (in >> piece)
                    hex += piece;
                if (hex.size() % 2)
                    return fail(line, "raw-record needs whole bytes of hex");
                for (std::size_t k = 0; k < hex.size(); k += 2) {
                    const int hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
                    if (hi < 0 || lo < 0)
                        return fail(line, "raw-record needs whole bytes of hex");
                    records += static_cast<char>(hi * 16 + lo);
                }
                continue;
            }
            if (word == "prefix") {
                long n;
                std::string byte;
                if (!(in >> n >> byte) || n < 0 || byte.size() != 2 || HexDigit(byte[0]) < 0 || HexDigit(byte[1]) < 0)
                    return fail(line, "prefix needs N BYTE");
                prefix = std::string(static_cast<std::size_t>(n), static_cast<char>(HexDigit(byte[0]) * 16 + HexDigit(byte[1])));
                continue;
            }
            if (!(in >> key))
                return fail(line, word + " needs a key");
            if (word == "entry-remove") {
                TEntries kept;
                for (auto& entry : entries) {
                    if (entry.first != key)
                        kept.push_back(std::move(entry));
                }
                entries.swap(kept);
                continue;
            }
            pz::Variant value;
            if (!ReadValue(in, value))
                return fail(line, word + " needs a value: int, real, bool, text, pair, ints, texts, pairs or none");
            bool set = false;
            if (word == "entry-set") {
                for (auto& entry : entries) {
                    if (entry.first == key) {
                        entry.second = value;
                        set = true;
                        break;
                    }
                }
            } else if (word != "entry-append") {
                return fail(line, "unknown statement \"" + word + "\"");
            }
            if (!set)
                entries.emplace_back(key, value);
        }
        if (!WriteJoined(path, prefix, entries, records))
            return fail(damageLines[0], "the damaged file cannot be written");
    }
    result.m_ok = true;
    result.m_path = path;
    return result;
}

} // namespace recordingwriter
