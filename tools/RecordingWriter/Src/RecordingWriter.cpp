/*
 * Turns a text list of statements into a recording file by driving a binary log writer whose clock
 * follows the records, and can then rework the finished bytes. WriteRecording reads the list
 * twice: settings and damage statements are sorted out first because Init needs the settings, then
 * the remaining statements are pushed to the writer in list order. If raw bytes or damage were
 * asked for, the file is split into prefix, metadata entries and records, changed in memory and
 * joined again over the same path. ReshapeRecording applies the same split, reshape and join to a
 * file that already exists. Errors travel back as text that starts with the line number of the
 * statement where there is one.
 */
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
#include <limits>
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
    // Saturating: records may carry any time of the int64 range.
    void Advance(long t)
    {
        // The sum is made in 128 bits because kBase plus a t near the int64 maximum does not fit
        // in a long; such a sum is held at the maximum. A t that gives an earlier time than m_now,
        // any negative one for instance, changes nothing, so the clock does not run backwards.
        const __int128 at = static_cast<__int128>(kBase) + t;
        if (at > m_now)
            m_now = at > std::numeric_limits<long>::max() ? std::numeric_limits<long>::max() : static_cast<long>(at);
    }
    long Now() const { return m_now; }

protected:
    long NowUtcMs() const override { return m_now; }
    // Stays at kBase however far Advance has moved m_now, so the local date and time handed out do
    // not depend on the records or on when the tool runs.
    void LocalNow(pz::Time::PDateTime& out) const override
    {
        pz::Time time;
        time.FromLongTimeStamp(kBase);
        time.GetDateTime(out);
    }

private:
    long m_now = kBase;
};

// The text passes through c_str(), so it ends at the first zero byte.
pz::StringW Wide(const std::string& text)
{
    return pz::StringW(pz::StringA(text.c_str()));
}

// Only the time and the coordinates vary; the other fields are constants, so position and track
// statements give records that differ in nothing else. The fix statement builds its own Position
// to set them.
pz::shared_ptr<IData> PositionAt(long t, double lat, double lon)
{
    return pz::make_shared<Position>(t, t, ELocationProvider(1), lat, lon, 30.0, 10.0, 90.0, 5.0, 6.0, 1.0, 2.0, EFixQuality(3));
}

// The image is 4 by 2 with an 8-byte buffer whatever frameWidth and frameHeight the configuration
// holds, so a large frame size in the list does not make the record's pixels grow.
pz::shared_ptr<IData> CameraAt(long t, const ICameraFrame::TCameraConfiguration& configuration)
{
    pz::shared_ptr<ISystemBuffer> pixels = ISystemBuffer::Produce(8);
    IImageData::Metadata metadata;
    metadata.pixelFormat = static_cast<esm::EPixelFormat>(7);
    metadata.width = 4;
    metadata.height = 2;
    return pz::make_shared<CameraFrame>(t, configuration, IImageData::Produce(metadata, pixels));
}

pz::shared_ptr<IData> UserDataAt(long t, unsigned long id, const std::string& text)
{
    // The length passed on is text.size(), so the one extra byte allocated here is not counted.
    // The array is not freed in this function; it goes to the record together with the closing
    // true.
    char* owned = new char[text.size() + 1];
    text.copy(owned, text.size());
    return pz::make_shared<UserData>(t, id, owned, static_cast<long>(text.size()), true);
}

using TEntries = std::vector<std::pair<std::string, pz::Variant>>;

// Gives 0 to 15, or -1 for a character that is not a hex digit; callers test for a negative result
// before they combine digits. For example 'b' gives 98 - 97 + 10 = 11.
int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Whole bytes of hex, blanks between them skipped; false on anything else.
bool ReadHex(std::istream& in, std::string& bytes)
{
    // The pieces are joined before they are paired, so blanks may even fall inside a byte: "4 1"
    // reads as 41. Input with no digits succeeds and adds nothing. The loop runs until extraction
    // fails, so the stream is left in a failed state.
    std::string hex, piece;
    while (in >> piece)
        hex += piece;
    if (hex.size() % 2)
        return false;
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The first digit is the high half: "7F" gives 7 * 16 + 15 = 127. Bytes are appended, so
        // the caller passes in an empty string, and after a failure it may hold the pairs read
        // before the bad one.
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// A blob holding its own copy of the bytes.
pz::Variant Blob(const std::string& bytes)
{
    const pz::BinMem over(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    return pz::Variant(over);
}

// Used in the error text of Reshape. The names must be kept in step with the branches of
// ReadValue, which does not read this string.
const char* const kValueForms = "int, real, bool, text, pair, pair-kind, triple, blob, mark, ints, texts, pairs, none or list";

// VALUE of an entry statement (see the header); false when it does not read.
bool ReadValue(std::istream& in, pz::Variant& value)
{
    // The first word picks the form and the rest of the stream is its operands. value is assigned
    // only once the operands have been read, so it is unchanged when the result is false.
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
        // Read as a number, so 0 is false and any other integer is true; the words "true" and
        // "false" do not read.
        int b;
        if (!(in >> b))
            return false;
        value = pz::Variant(b != 0);
    } else if (form == "text") {
        std::string text;
        // Takes the rest of the line, inner and trailing blanks included. An empty text is
        // accepted. It cannot hold a '#', since Statements has already cut the line there.
        std::getline(in >> std::ws, text);
        value = pz::Variant(text.c_str());
    } else if (form == "pair") {
        double x, y;
        if (!(in >> x >> y))
            return false;
        value = pz::Variant(x, y);
    } else if (form == "pair-kind") {
        // Takes the same operands as pair but goes through the constructor for a pz::pair, not the
        // one for two doubles.
        double x, y;
        if (!(in >> x >> y))
            return false;
        value = pz::Variant(pz::pair<double, double>(x, y));
    } else if (form == "triple") {
        double x, y, z;
        if (!(in >> x >> y >> z))
            return false;
        value = pz::Variant(x, y, z);
    } else if (form == "blob") {
        std::string bytes;
        if (!ReadHex(in, bytes))
            return false;
        value = Blob(bytes);
    } else if (form == "mark") {
        // Packs 24 bytes in the machine's byte order: the offset at 0, the longitude at 8 and the
        // latitude at 16. The longitude comes first here, while a position statement takes the
        // latitude first.
        int64_t offset;
        double lon, lat;
        if (!(in >> offset >> lon >> lat))
            return false;
        char bytes[24];
        std::memcpy(bytes, &offset, 8);
        std::memcpy(bytes + 8, &lon, 8);
        std::memcpy(bytes + 16, &lat, 8);
        value = Blob(std::string(bytes, sizeof bytes));
    } else if (form == "list") {
        // Each item between bars is a full VALUE read by a recursive call, as in "list int 1 |
        // text a b | pair 2 3". A list inside a list can hold one item at most, because the outer
        // level splits at every bar.
        std::string rest, item;
        std::getline(in, rest);
        pz::Variant::TList list;
        std::istringstream items(rest);
        while (std::getline(items, item, '|')) {
            // For a blank item find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
            // item is erased. ReadValue then finds no form word and the list is refused.
            item.erase(item.find_last_not_of(" \t\r") + 1);
            std::istringstream one(item);
            pz::Variant element;
            // Receives whatever is left after the element. The stream must be cleared before that
            // read, because forms that loop until extraction fails leave it failed and the
            // leftover would go unnoticed. So "int 5 6" is refused as an item, though the same
            // words outside a list read as 5.
            std::string trailing;
            // A text runs to the bar; every other value is followed by nothing.
            if (!ReadValue(one, element) || (one.clear(), one >> trailing))
                return false;
            list.push_back(element);
        }
        value = pz::Variant(std::move(list));
    } else if (form == "ints" || form == "texts" || form == "pairs" || form == "none") {
        // These forms take operands until one does not read and then succeed with what they have:
        // "pairs 1 2 3" gives the single pair 1, 2. "none" reads nothing and gives an empty list.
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

// A file that cannot be opened gives an empty string, which SplitFile then refuses as too short.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The eight bytes are in the machine's order, matching the memcpy reads in SplitFile.
std::string U64(uint64_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

// The finished file's parts: prefix, entries and records, from its trailer and metadata length.
bool SplitFile(const std::string& bytes, std::string& prefix, TEntries& entries, std::string& records)
{
    // The layout is prefix, 8-byte metadata length, metadata block, records, 8-byte trailer, where
    // the trailer holds the position of the length field. The two 8-byte numbers alone take 16
    // bytes, and this test also keeps the unsigned subtractions below from wrapping.
    if (bytes.size() < 16)
        return false;
    uint64_t at = 0, length = 0;
    std::memcpy(&at, bytes.data() + bytes.size() - 8, 8);
    if (at > bytes.size() - 16)
        return false;
    std::memcpy(&length, bytes.data() + at, 8);
    // Subtracting at is sound only after the check above. Comparing this way round avoids adding
    // to length, which comes from the file and could overflow the sum.
    if (length > bytes.size() - 16 - at)
        return false;
    // With a 100-byte prefix, a 40-byte block and 60 bytes of records the file has 216 bytes and
    // the trailer says 100. The block starts at 108, the records at 148, and their length is 216 -
    // 8 - 148 = 60.
    prefix = bytes.substr(0, at);
    std::string block = bytes.substr(at + 8, length);
    records = bytes.substr(at + 8 + length, bytes.size() - 8 - (at + 8 + length));
    pz::BinMem in(&block[0], static_cast<unsigned long>(block.size()), false);
    pz::KeyValDecoder decoder(in);
    // Decode hands over one entry a call until it returns false, so the loop body is empty.
    // Entries keep the order of the block, and repeated keys stay separate.
    while (decoder.Decode([&](const pz::StringA& key, const pz::Variant& value) { entries.emplace_back(key.GetString(), value); })) {
    }
    return true;
}

// The inverse of SplitFile. The metadata length and the trailer are computed from the parts passed
// in, so a changed prefix or entry list still gives a file that splits. The file at path is
// replaced.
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

// Where each record starts: a kind byte and two blocks of an int64 length each.
std::vector<uint64_t> RecordOffsets(const std::string& records)
{
    // With a first block of 4 bytes and an empty second one, a record at 0 has its lengths at 1
    // and 13 and ends at 1 + 8 + 4 + 8 + 0 = 21, where the next begins. The walk stops at the
    // first record that does not fit, so neither that one nor anything after it gets an offset.
    std::vector<uint64_t> offsets;
    std::size_t at = 0;
    while (at < records.size()) {
        std::size_t end = at + 1;
        for (int block = 0; block < 2 && end != std::string::npos; ++block) {
            // Stays -1 when fewer than 8 bytes are left, so a missing length and a negative one
            // are both turned down by the test below. That test subtracts 8 only when the length
            // was really read, so it cannot wrap.
            int64_t length = -1;
            if (records.size() - end >= 8)
                std::memcpy(&length, records.data() + end, 8);
            end = length >= 0 && static_cast<uint64_t>(length) <= records.size() - end - 8 ? end + 8 + static_cast<std::size_t>(length)
                                                                                              : std::string::npos;
        }
        if (end == std::string::npos)
            break;
        offsets.push_back(at);
        at = end;
    }
    return offsets;
}

// An offset into the records moved past the raw bytes put before it.
struct TInsertion {
    // Counted in the records as they were before any insertion, also when several insertions are
    // made.
    uint64_t m_at;
    std::string m_bytes;
};
// The comparison includes equality because bytes put at a record's start go in front of it. With 5
// bytes inserted at 21, a record at 0 stays and one at 21 moves to 26. Each insertion is compared
// with the unmoved offset, since both are counted in the same unmoved records.
uint64_t Moved(uint64_t offset, const std::vector<TInsertion>& insertions)
{
    uint64_t moved = offset;
    for (const TInsertion& insertion : insertions) {
        if (insertion.m_at <= offset)
            moved += insertion.m_bytes.size();
    }
    return moved;
}

// The integer elements of a list entry moved past the raw bytes.
void MoveOffsets(pz::Variant& value, const std::vector<TInsertion>& insertions)
{
    if (!value.GetList())
        return;
    // Built apart from value because the loop is still reading value's own list; the assignment
    // comes after it. An entry that is not a list is left as it is.
    pz::Variant::TList moved;
    for (const pz::Variant& element : *value.GetList())
        moved.push_back(pz::Variant(static_cast<int64>(Moved(element.get<unsigned long long>(), insertions))));
    value = pz::Variant(std::move(moved));
}

// The damage statements applied to the parts of a finished file.
std::string Reshape(const std::vector<std::string>& damage, const std::vector<int>& lines, std::string& prefix, TEntries& entries)
{
    // Statements run in list order, so a later one sees the effect of an earlier one. An empty
    // result means success. After an error the prefix and entries may already be partly changed,
    // and both callers return without writing them. lines[i] belongs to damage[i].
    const auto fail = [&](int line, const std::string& why) { return "line " + std::to_string(line) + ": " + why; };
    for (std::size_t i = 0; i < damage.size(); ++i) {
        std::istringstream in(damage[i]);
        std::string word, key;
        in >> word;
        const int line = lines[i];
        if (word == "prefix") {
            long n;
            std::string byte;
            if (!(in >> n >> byte) || n < 0 || byte.size() != 2 || HexDigit(byte[0]) < 0 || HexDigit(byte[1]) < 0)
                return fail(line, "prefix needs N BYTE");
            // Replaces the whole prefix: "prefix 4 FF" leaves four bytes of FF, and a count of 0
            // leaves none.
            prefix = std::string(static_cast<std::size_t>(n), static_cast<char>(HexDigit(byte[0]) * 16 + HexDigit(byte[1])));
            continue;
        }
        if (word != "entry-set" && word != "entry-append" && word != "entry-remove")
            return fail(line, "unknown statement \"" + word + "\"");
        if (!(in >> key))
            return fail(line, word + " needs a key");
        if (word == "entry-remove") {
            // Drops every entry with the key and keeps the order of the others. A key that is not
            // there is no error.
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
            return fail(line, word + " needs a value: " + kValueForms);
        // entry-set replaces the first entry with the key and adds one at the end if there is
        // none. entry-append skips the search, so it can make a key appear twice.
        bool set = false;
        if (word == "entry-set") {
            for (auto& entry : entries) {
                if (entry.first == key) {
                    entry.second = value;
                    set = true;
                    break;
                }
            }
        }
        if (!set)
            entries.emplace_back(key, value);
    }
    return std::string();
}

bool IsDamage(const std::string& word)
{
    // Accepts any word that starts with "entry-", so a misspelt one such as "entry-sett" is
    // reported by Reshape, after the recording has been written.
    return word.compare(0, 6, "entry-") == 0 || word == "prefix";
}

// The statements of list: each with its line, comments and blank lines gone.
std::vector<std::pair<int, std::string>> Statements(const std::string& list)
{
    std::vector<std::pair<int, std::string>> statements;
    std::istringstream lines(list);
    std::string text;
    int number = 0;
    while (std::getline(lines, text)) {
        // Counted before blank and comment lines are dropped, so error messages name the line of
        // the list itself.
        ++number;
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream in(text);
        std::string word;
        if (in >> word)
            statements.emplace_back(number, text);
    }
    return statements;
}

// A camera configuration field by its list name.
bool SetCameraField(ICameraFrame::TCameraConfiguration& c, const std::string& name, double value)
{
    // In each row exactly one of wide and narrow is set, according to the member's type. The
    // lookup takes narrow whenever wide is null, so a row with neither would dereference a null
    // member pointer.
    struct Field {
        const char* name;
        double ICameraFrame::TCameraConfiguration::*wide;
        float ICameraFrame::TCameraConfiguration::*narrow;
    };
    using C = ICameraFrame::TCameraConfiguration;
    static const Field fields[] = {
        {"exposure", &C::exposure, nullptr},
        {"iso", &C::ISO, nullptr},
        {"hfov", &C::horizontalFieldOfView, nullptr},
        {"vfov", &C::verticalFieldOfView, nullptr},
        {"rate", &C::frameRate, nullptr},
        {"focal-h", nullptr, &C::horizontalFocalLength},
        {"focal-v", nullptr, &C::verticalFocalLength},
        {"focal-min", nullptr, &C::minimumFocalLength},
        {"sensor-w", nullptr, &C::physicalSensorWidth},
        {"sensor-h", nullptr, &C::physicalSensorHeight},
        {"min-exposure", &C::minimumExposure, nullptr},
        {"max-exposure", &C::maximumExposure, nullptr},
        {"min-iso", &C::minimumISO, nullptr},
        {"max-iso", &C::maximumISO, nullptr},
        {"exposure-offset", &C::exposureTargetOffset, nullptr},
    };
    for (const Field& field : fields) {
        if (name != field.name)
            continue;
        if (field.wide)
            c.*field.wide = value;
        else
            c.*field.narrow = static_cast<float>(value);
        return true;
    }
    return false;
}

} // namespace

Result WriteRecording(const std::string& list, const std::string& folder, const TRecordSource& given)
{
    Result result;
    esm::datastorage::BinaryInitConfiguration config;
    config.m_logName = pz::StringW(u"recording");
    config.m_deviceModel = pz::StringW(u"recording writer");
    config.m_dataSourceDescription = pz::StringW(u"Log DS");
    bool asListed = false;
    std::vector<std::pair<int, std::string>> body;
    std::vector<std::string> damage;
    std::vector<int> damageLines;

    // Sets the error and returns the result, so a caller can leave with it in one statement.
    const auto fail = [&](int line, const std::string& why) {
        result.m_error = "line " + std::to_string(line) + ": " + why;
        return result;
    };
    // The settings first: the writer takes them at Init.
    for (const auto& statement : Statements(list)) {
        const int number = statement.first;
        std::istringstream in(statement.second);
        std::string word;
        in >> word;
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
            // Each type statement adds a data type, while a repeated name or min-duration replaces
            // the earlier one. The description may be empty.
            config.m_dataTypes.push_back(pz::pair<EDataType, pz::StringW>(static_cast<EDataType>(kind), Wide(description)));
        } else if (word == "min-duration") {
            if (!(in >> config.m_minDurationMs))
                return fail(number, "a duration is missing");
        } else if (word == "keep-images") {
            config.m_keepCameraImages = true;
        } else if (word == "as-listed") {
            asListed = true;
        } else if (IsDamage(word)) {
            // Held back because it works on the finished file. The line numbers go into a parallel
            // list that must grow in step.
            damage.push_back(statement.second);
            damageLines.push_back(number);
        } else {
            body.push_back(statement);
        }
    }
    config.m_path = Wide(folder);

    ListClockWriter writer;
    if (!writer.Init(config)) {
        // Init gives only a yes or no, so the message is chosen by whether the list named a type.
        result.m_error = config.m_dataTypes.empty() ? "no type is listed" : "the records folder cannot be written";
        return result;
    }
    std::size_t pushed = 0;
    // The clock is moved first, so the writer's time already covers the record when WriteData
    // receives it. With as-listed, WriteCachedData also runs after each record and does not wait
    // for the end of the list.
    const auto push = [&](pz::shared_ptr<IData> record) {
        writer.Advance(record->GetAcquisitionTimestamp());
        writer.WriteData(record);
        if (asListed)
            writer.WriteCachedData(writer.Now(), 0);
        ++pushed;
    };
    // Raw bytes, each after the count of records listed before it.
    std::vector<std::pair<std::size_t, std::string>> raw;
    for (const auto& statement : body) {
        std::istringstream in(statement.second);
        std::string word;
        in >> word;
        const int line = statement.first;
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
            // T1 is excluded: "track 0 3000 1000 ..." gives records at 0, 1000 and 2000. The
            // coordinates grow by their deltas with each record. A step of 0 or less is refused
            // above because the loop might not end.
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
            // Gives a smooth test curve: t is scaled to thousandths of a radian, so t = 0 gives 0,
            // 1, 1 and x and y repeat after about 6283 units of t.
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
            // Read as an int and narrowed afterwards, because extracting straight into a signed
            // char would take one character and not a number.
            int level;
            if (!(in >> t >> level))
                return fail(line, "battery needs T LEVEL");
            push(pz::make_shared<BatteryInformation>(t, static_cast<signed char>(level), 0, 0, false, 0, 0, 0));
        } else if (word == "camera") {
            long t;
            ICameraFrame::TCameraConfiguration configuration;
            if (!(in >> t >> configuration.frameWidth >> configuration.frameHeight))
                return fail(line, "camera needs T WIDTH HEIGHT");
            // Set before the named fields are read, so that "rate" in the list can replace it.
            configuration.frameRate = 30;
            std::string field;
            double value;
            while (in >> field) {
                if (!(in >> value) || !SetCameraField(configuration, field, value))
                    return fail(line, "camera field \"" + field + "\" needs a known name and a value");
            }
            push(CameraAt(t, configuration));
        } else if (word == "userdata") {
            long t;
            unsigned long id;
            std::string rest;
            if (!(in >> t >> id))
                return fail(line, "userdata needs T ID TEXT");
            std::getline(in >> std::ws, rest);
            push(UserDataAt(t, id, rest));
        } else if (word == "given") {
            long count = -1;
            if (!(in >> count))
                count = -1;
            else if (count < 0)
                return fail(line, "given needs a count of at least 0");
            if (!given)
                return fail(line, "given needs records handed in");
            // With a count, running out early is an error: "given 3" with two records on hand
            // fails at the third call. Without one, the null record simply ends the loop.
            for (long n = 0; count < 0 || n < count; ++n) {
                pz::shared_ptr<IData> record = given();
                if (!record) {
                    if (count < 0)
                        break;
                    return fail(line, "fewer records were handed in than given asks for");
                }
                push(record);
            }
        } else if (word == "raw-record") {
            std::string bytes;
            if (!ReadHex(in, bytes))
                return fail(line, "raw-record needs whole bytes of hex");
            // Keeps how many records were pushed so far, which later serves as the index of the
            // record these bytes go in front of.
            raw.emplace_back(pushed, bytes);
        } else if (word == "soundmark") {
            writer.AppendSoundMark();
        } else if (word == "usermeta" || word == "usermeta-hex") {
            std::string key, rest;
            if (!(in >> key))
                return fail(line, word + " needs KEY " + (word == "usermeta" ? "TEXT" : "HEX"));
            if (word == "usermeta")
                std::getline(in >> std::ws, rest);
            else if (!ReadHex(in, rest))
                return fail(line, "usermeta-hex needs whole bytes of hex");
            writer.AddUserMetadata(pz::StringA(key.c_str()), rest.data(), static_cast<long>(rest.size()));
        } else {
            return fail(line, "unknown statement \"" + word + "\"");
        }
    }
    writer.FlushAll();
    const std::string path = pz::StringA(writer.GetFinalLogPath()).GetString();
    // A missing file means the writer did not keep the recording. That counts as success when
    // nothing was to be done to the file, and m_path is then left unset.
    if (!std::filesystem::exists(path)) {
        result.m_ok = damage.empty() && raw.empty();
        if (!result.m_ok)
            result.m_error = "the recording to damage did not meet the save conditions";
        return result;
    }
    std::string prefix, records;
    TEntries entries;
    if (!SplitFile(ReadFile(path), prefix, entries, records)) {
        result.m_error = "the finished file does not split";
        return result;
    }
    result.m_offsets = RecordOffsets(records);
    if (!raw.empty() || !damage.empty()) {
        std::vector<TInsertion> insertions;
        for (const auto& bytes : raw) {
            // After two pushed records the bytes go before the record at index 2; if there is no
            // such record they go at the end of the records.
            const uint64_t at = bytes.first < result.m_offsets.size() ? result.m_offsets[bytes.first] : records.size();
            insertions.push_back(TInsertion{at, bytes.second});
        }
        std::string placed;
        std::size_t from = 0;
        for (const TInsertion& insertion : insertions) {
            // The length m_at - from needs insertions in ascending order. They are, because pushed
            // only grows while the list is read and the offsets ascend too. For records "AABB" and
            // "xx" at 2 the result is "AAxxBB".
            placed.append(records, from, insertion.m_at - from);
            placed += insertion.m_bytes;
            from = insertion.m_at;
        }
        placed.append(records, from, std::string::npos);
        records.swap(placed);
        for (uint64_t& offset : result.m_offsets)
            offset = Moved(offset, insertions);
        // These two entries hold offsets into the records and must follow the inserted bytes. This
        // runs before Reshape, so a value that an entry-set gives for either key is written just
        // as listed.
        for (auto& entry : entries) {
            if (entry.first == "SENSOR_OFFSETS" || entry.first == "USER_DATA_OFFSETS")
                MoveOffsets(entry.second, insertions);
        }
        const std::string error = Reshape(damage, damageLines, prefix, entries);
        if (!error.empty()) {
            result.m_error = error;
            return result;
        }
        if (!WriteJoined(path, prefix, entries, records)) {
            result.m_error = "the damaged file cannot be written";
            return result;
        }
    }
    result.m_ok = true;
    result.m_path = path;
    return result;
}

// Every statement goes to Reshape, so a list with recording statements such as position is refused
// as unknown. The file is written only after all statements have succeeded, so a bad statement
// leaves it as it was. An empty string means success.
std::string ReshapeRecording(const std::string& path, const std::string& list)
{
    std::vector<std::string> damage;
    std::vector<int> lines;
    for (const auto& statement : Statements(list)) {
        damage.push_back(statement.second);
        lines.push_back(statement.first);
    }
    std::string prefix, records;
    TEntries entries;
    if (!SplitFile(ReadFile(path), prefix, entries, records))
        return "the file does not split into a recording's parts";
    const std::string error = Reshape(damage, lines, prefix, entries);
    if (!error.empty())
        return error;
    return WriteJoined(path, prefix, entries, records) ? std::string() : "the file cannot be written";
}

} // namespace recordingwriter
