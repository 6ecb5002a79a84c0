// The binary recording reader: the file's parts, the metadata decoding with its absent keys and
// list shapes, record by record reading with unknown kinds and damaged lengths, seeking through
// the offset index, user data by offset, key offsets for in-place rewrites and metadata files.
#include <EventSource/DataStorage/BinaryLogReader.h>

#include <EventSource/DataTypes/CameraFrame.h>
#include <Platform/KeyValue/KeyValEncoder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingFileBytes.h>
#include <support/RecordingRecords.h>
#include <support/SensorRecordBytes.h>
#include <support/WrittenRecording.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace BinaryLogReader_test {

using namespace esm::datastorage;
using namespace esm::datatypes;
using qortest::LittleU64;
using qortest::TempRecordingFile;
using qortest::WrittenRecording;

// Adds nothing of its own to the platform fixture: RecordsTest and SeekTest build on it, so each
// test below runs between the platform's set-up and its TearDown.
class BinaryLogReaderTest : public qortest::PlatformTest {};

// Copies the platform's vector into a standard one, so that EXPECT_EQ can compare it with a
// std::vector written out in the test.
std::vector<uint64> Std(const pz::vector<uint64>& values)
{
    return std::vector<uint64>(values.begin(), values.end());
}

std::string Truncated(const std::string& bytes, std::size_t size)
{
    return bytes.substr(0, size);
}

// Walks both maps side by side in key order, comparing keys as text and values with their own
// operator. The size check has to come first: the loop tests only the end of a, so with a shorter
// b the second iterator would run past its end.
bool SameEntries(const TMetadataMap& a, const TMetadataMap& b)
{
    if (a.size() != b.size())
        return false;
    for (TMetadataMap::const_iterator i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (std::strcmp(i->first.GetString(), j->first.GetString()) != 0 || i->second != j->second)
            return false;
    }
    return true;
}

// One position at 1000 ms, as the recording writer records it.
const char* const kOnePosition = "type 1 Position\nmin-duration 0\nposition 1000 52.5 13.4\n";

// The entries of the recording the recording writer makes of a list, decoded into metadata.
bool DecodeWritten(const std::string& list, TMetadata& metadata)
{
    // A written block opens with its eight-byte length, while DecodeMetadata takes the entries
    // alone, so those eight bytes are cut off here. The string is a named local because the memory
    // stream is built on its buffer and needs it alive during decoding.
    std::string entries = qortest::WrittenMetadataBlock(WrittenRecording(list)).substr(8);
    pz::BinMem in(&entries[0], static_cast<unsigned long>(entries.size()), false);
    return BinaryLogReaderUtils::DecodeMetadata(in, metadata);
}

TEST_F(BinaryLogReaderTest, FilePartsAndTheStepsOfOpening)
{
    // The prefix line puts 32 bytes of value 0x76 ahead of the metadata block. Its offset is
    // therefore 32, and a reader that ignored the trailer and began at zero would be noticed.
    const std::string bytes = WrittenRecording("type 1 Position\nmin-duration 0\nposition 1000 52.5 13.4\nposition 2000 52.5 13.4\nprefix 32 76\n");
    // 48 is the least such a file can have: 32 bytes of prefix, eight for the block's length and
    // eight for the trailer. The checks below subtract from the size and rely on it.
    ASSERT_GE(bytes.size(), 48u);
    const std::string block = qortest::WrittenMetadataBlock(bytes);
    const std::string records = qortest::WrittenRecords(bytes);
    TempRecordingFile file;
    file.Write(bytes);

    pz::BinFile stream;
    // Both refusals use the stream that then opens the real file, so a failed OpenFile must leave
    // it fit for another attempt.
    EXPECT_FALSE(BinaryLogReaderUtils::OpenFile(pz::StringW(), stream));
    EXPECT_FALSE(BinaryLogReaderUtils::OpenFile(pz::StringW(u"/nonexistent/trip.xq"), stream));
    ASSERT_TRUE(BinaryLogReaderUtils::OpenFile(file.Wide(), stream));

    uint64 offset = 0;
    // From here the order of the calls matters, as they pass on nothing but the stream's position:
    // the seek follows the trailer to the block, the metadata read starts there and ends behind
    // the entries, and the sensors read takes what lies between that point and the trailer.
    ASSERT_TRUE(BinaryLogReaderUtils::SeekToMedataOffset(stream, offset));
    EXPECT_EQ(offset, 32u);
    EXPECT_EQ(stream.Tell(), static_cast<long>(offset));
    pz::BinMem metadata;
    ASSERT_TRUE(BinaryLogReaderUtils::ReadMetadataStream(stream, metadata));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(metadata.GetBuffer()), metadata.GetSize()), block.substr(8));
    pz::BinMem sensors;
    ASSERT_TRUE(BinaryLogReaderUtils::ReadSensorsStream(stream, sensors));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sensors.GetBuffer()), sensors.GetSize()), records);

    BinaryLogReader reader;
    ASSERT_TRUE(reader.Init(file.Wide(), true));
    // The block counted here includes its own eight-byte length, so the records begin at 32 plus
    // its whole size. They end eight bytes before the end of the file, where the trailer starts,
    // whereas the log size covers everything, prefix and trailer included.
    const long sensorsStart = static_cast<long>(32 + block.size());
    EXPECT_EQ(reader.GetSensorsStart(), sensorsStart);
    EXPECT_EQ(reader.GetPosition(), sensorsStart);
    EXPECT_EQ(reader.GetSensorsEnd(), static_cast<long>(bytes.size()) - 8);
    EXPECT_EQ(reader.GetMetadata()->GetLogSize(), bytes.size());

    // The metadata handed out whole, and the reader opening again with a fresh one.
    const TMetadata before = *reader.GetMetadata();
    // Taking the metadata is checked against the copy made just before it, since the reader's own
    // metadata can't be relied on afterwards. The second Init on the same reader must then fill
    // entries and route anew, not add to what was there.
    const TMetadata taken = reader.TakeMetadata();
    EXPECT_TRUE(SameEntries(*taken.GetMetadataMap(), *before.GetMetadataMap()));
    EXPECT_EQ(taken.GetLogSize(), bytes.size());
    ASSERT_TRUE(reader.Init(file.Wide(), true));
    EXPECT_TRUE(SameEntries(*reader.GetMetadata()->GetMetadataMap(), *before.GetMetadataMap()));
    EXPECT_EQ(reader.GetMetadata()->GetRoute()->size(), before.GetRoute()->size());

    // A metadata file: the block at offset 0, read without the trailer.
    TempRecordingFile metadataFile;
    // No prefix here, so the records start right behind the block. The false given to Init makes
    // the reader begin at offset 0.
    metadataFile.Write(block + records + LittleU64(0));
    BinaryLogReader atStart;
    ASSERT_TRUE(atStart.Init(metadataFile.Wide(), false));
    EXPECT_EQ(atStart.GetSensorsStart(), static_cast<long>(block.size()));
    EXPECT_EQ(atStart.GetNextData()->GetAcquisitionTimestamp(), 1000);
}

TEST_F(BinaryLogReaderTest, MetadataLengthIsCheckedBeforeAnythingIsSized)
{
    const std::string entries = qortest::WrittenMetadataBlock(WrittenRecording(kOnePosition)).substr(8);
    TempRecordingFile file;
    // One byte short of its length, then an absurd length.
    for (uint64 length : {static_cast<uint64>(entries.size() + 1), static_cast<uint64>(1) << 62, ~static_cast<uint64>(0)}) {
        // The file holds a length and the entries but no trailer, and the length stands at offset
        // 0, so the metadata read can follow OpenFile without a seek. The largest value would be
        // -1 if taken as a signed number, so a check against the upper bound alone would not catch
        // it after such a conversion.
        file.Write(LittleU64(length) + entries);
        pz::BinFile stream;
        ASSERT_TRUE(BinaryLogReaderUtils::OpenFile(file.Wide(), stream));
        pz::BinMem out;
        // The buffer is filled beforehand to show that a refused length is noticed before the
        // output is touched: it must still hold these four bytes, neither resized nor emptied.
        out.Write("kept", 4);
        EXPECT_FALSE(BinaryLogReaderUtils::ReadMetadataStream(stream, out)) << length;
        EXPECT_EQ(out.GetSize(), 4) << length;
        EXPECT_EQ(std::memcmp(out.GetBuffer(), "kept", 4), 0) << length;
    }
}

TEST_F(BinaryLogReaderTest, InitRefusesFilesItCannotUse)
{
    const std::string bytes = WrittenRecording(kOnePosition);
    ASSERT_GE(bytes.size(), 16u);
    // This file is sound in its layout: trailer and length are right and only the decoding refuses
    // it, for want of a route. It shows that Init passes on a failure of the last step too.
    const std::string noRoute = WrittenRecording(std::string(kOnePosition) + "entry-remove ROUTE\n");
    // Each case breaks one step of opening. Seven bytes are one too few for a trailer. An offset
    // of size minus 15 leaves 15 bytes to the end, eight of them the trailer, so only seven remain
    // for the eight-byte length. The length case overwrites the first eight bytes, which are the
    // block's length because this recording has no prefix.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"shorter than the trailer", "1234567"},
        {"trailer past the end", Truncated(bytes, bytes.size() - 8) + LittleU64(bytes.size())},
        {"trailer leaving no room for a length", Truncated(bytes, bytes.size() - 8) + LittleU64(bytes.size() - 15)},
        {"huge trailer", Truncated(bytes, bytes.size() - 8) + LittleU64(~0ull)},
        {"length beyond the file", LittleU64(bytes.size()) + bytes.substr(8)},
        {"rejected metadata", noRoute},
    };
    TempRecordingFile file;
    for (const Case& c : cases) {
        file.Write(c.bytes);
        BinaryLogReader reader;
        // A reader whose Init failed must behave like one without records, so callers that go on
        // to ask it get false and null.
        EXPECT_FALSE(reader.Init(file.Wide(), true)) << c.name;
        EXPECT_FALSE(reader.HasNext()) << c.name;
        EXPECT_FALSE(reader.GetNextData()) << c.name;
    }
    BinaryLogReader reader;
    EXPECT_FALSE(reader.Init(pz::StringW(), true));
    EXPECT_FALSE(reader.Init(pz::StringW(u"/nonexistent/trip.xq"), true));
    // The reader that has just refused two paths accepts the intact file, so a failed Init does
    // not spoil the object for a later one.
    file.Write(bytes);
    EXPECT_TRUE(reader.Init(file.Wide(), true));
}

TEST_F(BinaryLogReaderTest, DecodesEveryFieldInTheWritersKeys)
{
    // Gives every key a value that differs from its neighbours', so that two swapped fields would
    // show. The description line stands outside the raw literal because raw strings leave escapes
    // alone, and the two bytes of the UTF-8 letter need theirs interpreted.
    const std::string list = std::string(kOnePosition) + R"(usermeta trip north loop
entry-set LOG_VERSION real 1.399999976158142
entry-set DEVICE_MODEL text Pixel
entry-set STORAGE int 1
entry-set START_TIMESTAMP int 1700000000000
entry-set END_TIMESTAMP int 1700000360000
entry-set START_POSITION pair 13.4 52.5
entry-set END_POSITION pair 13.5 52.6
entry-set DATA_SOURCE_DESCRIPTION text Log DS
entry-set DATA_TYPES ints 1 12
entry-set SENSOR_TIMESTAMPS ints 1000 70000
entry-set SENSOR_OFFSETS ints 0 4096
entry-set UPLOADED bool 1
entry-set PROTECTED bool 1
entry-set USER_DATA_OFFSETS ints 17 900
entry-set ROUTE list pair 13.4 52.5 | text not a point | pair 13.6 52.7
entry-set SOUND_MARKS list mark 1500 13.45 52.55
entry-set FIRST_RECORDED_TIMESTAMP_MILLIS int 1700000001000
entry-set HORIZONTAL_FOV real 62.5
entry-set VERTICAL_FOV real 48.25
entry-set FRAME_WIDTH int 1920
entry-set FRAME_HEIGHT int 1080
entry-set FRAME_RATE real 29.969999313354492
entry-set FOCAL_HORIZONTAL real 1.5
entry-set FOCAL_VERTICAL real 2.5
entry-set FOCAL_MINIMUM real 0.5
entry-set PHYSICAL_SENSOR_WIDTH real 6.25
entry-set PHYSICAL_SENSOR_HEIGHT real 4.75
entry-set MIN_EXPOSURE real 0.001
entry-set MAX_EXPOSURE real 0.5
entry-set MIN_ISO real 50
entry-set MAX_ISO real 3200
entry-set EXPOSURE_TARGET_OFFSET real -0.75
)" + "entry-set DATA_TYPES_DESCRIPTIONS list text Position | text Kamera \xc3\xa4\n";
    TMetadata m;
    ASSERT_TRUE(DecodeWritten(list, m));

    // The writer's float 1.4 widened comes back as exactly that float.
    EXPECT_EQ(m.GetLogVersion(), 1.4f);
    EXPECT_STREQ(m.GetDeviceModel().GetString(), "Pixel");
    EXPECT_EQ(m.GetStorageType(), EStorageType::Binary);
    EXPECT_EQ(m.m_startTimestamp, 1700000000000);
    EXPECT_EQ(m.m_endTimestamp, 1700000360000);
    EXPECT_EQ(*m.GetStartPosition(), TCoord(13.4, 52.5));
    EXPECT_EQ(*m.GetEndPosition(), TCoord(13.5, 52.6));
    EXPECT_STREQ(m.GetDataSourceDescription().GetString(), "Log DS");
    // Types and descriptions are two parallel lists joined by index: the second type, 12, gets the
    // second description. Sensor timestamps and offsets are paired in the same way, 70000 with
    // 4096.
    ASSERT_EQ(m.m_dataTypes.size(), 2u);
    EXPECT_EQ(m.m_dataTypes[1].first, 12);
    EXPECT_STREQ(m.GetDataTypeDescription(DT_CameraFrame).GetString(), "Kamera \xc3\xa4");
    ASSERT_EQ(m.m_sensorOffsets.size(), 2u);
    EXPECT_EQ(m.m_sensorOffsets[1], TMetadata::TSensorOffset(70000, 4096));
    EXPECT_TRUE(m.IsUploaded());
    EXPECT_TRUE(m.IsProtected());
    EXPECT_EQ(Std(m.GetUserDataOffsets()), (std::vector<uint64>{17, 900}));
    // The text in the middle is no point, yet it keeps its place as (0, 0) instead of being
    // dropped, so the point after it stays at index 2.
    ASSERT_EQ(m.GetRoute()->size(), 3u);
    EXPECT_EQ((*m.GetRoute())[1], TCoord(0.0, 0.0));
    EXPECT_EQ((*m.GetRoute())[2], TCoord(13.6, 52.7));
    ASSERT_EQ(m.GetSoundMarks()->size(), 1u);
    // A mark is listed as offset, longitude, latitude: 1500, 13.45, 52.55.
    EXPECT_EQ((*m.GetSoundMarks())[0].m_offset, 1500);
    EXPECT_EQ((*m.GetSoundMarks())[0].m_longitude, 13.45);
    EXPECT_EQ((*m.GetSoundMarks())[0].m_latitude, 52.55);
    const TCameraInformation& c = *m.GetCameraInformation();
    EXPECT_EQ(c.m_firstRecordedTimestamp, 1700000001000);
    EXPECT_EQ(c.m_horizontalFov, 62.5f);
    EXPECT_EQ(c.m_verticalFov, 48.25f);
    EXPECT_EQ(c.m_frameWidth, 1920);
    EXPECT_EQ(c.m_frameHeight, 1080);
    // The entry holds 29.969999313354492, the float 29.97 widened to double, so narrowing it again
    // gives exactly that float and the comparison needs no tolerance.
    EXPECT_EQ(c.m_frameRate, 29.97f);
    EXPECT_EQ(c.m_focalHorizontal, 1.5f);
    EXPECT_EQ(c.m_focalVertical, 2.5f);
    EXPECT_EQ(c.m_focalMinimum, 0.5f);
    EXPECT_EQ(c.m_physicalSensorWidth, 6.25f);
    EXPECT_EQ(c.m_physicalSensorHeight, 4.75f);
    // The exposure and ISO limits are compared with double literals, unlike the floats above.
    // 0.001 has no exact float form, so this would fail if the value passed through a float on its
    // way.
    EXPECT_EQ(c.m_minExposure, 0.001);
    EXPECT_EQ(c.m_maxExposure, 0.5);
    EXPECT_EQ(c.m_minIso, 50.0);
    EXPECT_EQ(c.m_maxIso, 3200.0);
    EXPECT_EQ(c.m_exposureTargetOffset, -0.75);
    ASSERT_EQ(m.m_userMetadata.size(), 1u);
    // The subscript would add an empty entry for a missing name; the size is asserted first, so
    // that the count isn't changed by looking.
    const pz::BinMem& trip = m.m_userMetadata[pz::StringA("trip")];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(trip.GetBuffer()), trip.GetSize()), "north loop");
    // The 33 keys set in the list, the key that names the user metadata, and the trip entry itself
    // make 35. A key that the decoder added as absent would raise the count.
    EXPECT_EQ(m.GetMetadataMap()->size(), 35u);
}

TEST_F(BinaryLogReaderTest, AbsentKeysAreAddedAsZeroAndRepeatedKeysKeepTheirLastValue)
{
    std::string list = kOnePosition;
    // These keys can be missing without the metadata being refused. Each is then put into the map
    // as the integer zero, which is why the device model reads as the text "0" and not as an empty
    // one.
    for (const char* key : {"DEVICE_MODEL", "START_TIMESTAMP", "USER_DATA_OFFSETS", "SOUND_MARKS", "USER_METADATA_KEYS"})
        list += std::string("entry-remove ") + key + "\n";
    // An appended entry leaves the earlier one with its key in place, so the block now holds
    // STORAGE and END_TIMESTAMP twice and the later value has to win.
    list += "entry-append STORAGE int 3\nentry-append END_TIMESTAMP text 12345\n";
    TMetadata m;
    ASSERT_TRUE(DecodeWritten(list, m));
    EXPECT_STREQ(m.GetDeviceModel().GetString(), "0");
    const TMetadataMap& map = *m.GetMetadataMap();
    for (const char* key : {"DEVICE_MODEL", "START_TIMESTAMP", "USER_DATA_OFFSETS", "SOUND_MARKS", "USER_METADATA_KEYS"}) {
        TMetadataMap::const_iterator it = map.find(pz::StringA(key));
        ASSERT_NE(it, map.end()) << key;
        EXPECT_EQ(it->second, pz::Variant(0)) << key;
    }
    EXPECT_EQ(m.GetStorageType(), EStorageType::Nmea);
    // A text that reads as a number converts as one.
    EXPECT_EQ(m.GetEndTimestampInMillis(), 12345);
    // The zero standing in for a missing list is not a list, and for these two keys that means an
    // empty result rather than a refusal.
    EXPECT_TRUE(m.GetUserDataOffsets().empty());
    EXPECT_TRUE(m.GetSoundMarks()->empty());
}

TEST_F(BinaryLogReaderTest, PositionsThatAreNotDoublePairsReadAsTheMissingPosition)
{
    // Each value goes in twice, as the start position and as the only route point, and neither use
    // makes the decoding fail. The start then counts as missing, while the route still has its one
    // element at (0, 0). A triple is not cut down to its first two numbers.
    for (const char* value : {"text 13.4,52.5", "int 7", "triple 13.4 52.5 1.0", "pair-kind 13.4 52.5"}) {
        TMetadata m;
        ASSERT_TRUE(DecodeWritten(std::string(kOnePosition) + "entry-set START_POSITION " + value + "\nentry-set ROUTE list " +
                                      value + "\n",
                                  m))
            << value;
        EXPECT_FALSE(m.HasStartPosition()) << value;
        EXPECT_EQ((*m.GetRoute())[0], TCoord(0.0, 0.0)) << value;
    }
}

TEST_F(BinaryLogReaderTest, ListShapesDecideWhetherTheMetadataIsAccepted)
{
    const char* const two = "ints 1 2";
    const char* const three = "ints 1 2 3";
    const char* const empty = "none";
    // Names how far decoding gets before it stops. The checks below compare with >=, so the
    // enumerators must stay in the order of the decoding steps: types, then the sensor index with
    // the user data offsets, then the route and what follows.
    enum Filled { kBeforeTypes, kTypes, kIndex, kAll };
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> set; // key, value in the record list's form
        const char* removed;
        bool accepted;
        Filled filled;
    } cases[] = {
        {"types 3, descriptions 2", {{"DATA_TYPES", three}, {"DATA_TYPES_DESCRIPTIONS", two}}, nullptr, false, kBeforeTypes},
        {"types not a list", {{"DATA_TYPES", "int 1"}}, nullptr, false, kBeforeTypes},
        {"no descriptions", {}, "DATA_TYPES_DESCRIPTIONS", false, kBeforeTypes},
        {"timestamps 3, offsets 2", {{"SENSOR_TIMESTAMPS", three}, {"SENSOR_OFFSETS", two}}, nullptr, false, kTypes},
        {"no offsets", {}, "SENSOR_OFFSETS", false, kTypes},
        {"no route", {}, "ROUTE", false, kIndex},
        {"route not a list", {{"ROUTE", "pair 13.4 52.5"}}, nullptr, false, kIndex},
        {"empty route", {{"ROUTE", empty}}, nullptr, true, kAll},
        {"user data offsets not a list", {{"USER_DATA_OFFSETS", "int 5"}}, nullptr, true, kAll},
        {"sound marks not a list", {{"SOUND_MARKS", "text mark"}}, nullptr, true, kAll},
    };
    for (const Case& c : cases) {
        // Starts from a list that would be accepted, with two elements in every list, so that the
        // size of a field shows whether its step was done. The statements of the case follow and
        // override these lines, and a removal comes last of all.
        std::string list = std::string(kOnePosition) + "entry-set DEVICE_MODEL text model\nentry-set MAX_ISO real 800\n" +
                           "entry-set DATA_TYPES " + two + "\nentry-set DATA_TYPES_DESCRIPTIONS texts a b\n" +
                           "entry-set SENSOR_TIMESTAMPS " + two + "\nentry-set SENSOR_OFFSETS " + two + "\n" +
                           "entry-set USER_DATA_OFFSETS " + two + "\nentry-set ROUTE pairs 1 2\n";
        for (const auto& entry : c.set)
            list += std::string("entry-set ") + entry.first + " " + entry.second + "\n";
        if (c.removed)
            list += std::string("entry-remove ") + c.removed + "\n";
        TMetadata m;
        EXPECT_EQ(DecodeWritten(list, m), c.accepted) << c.name;
        // The fields of the steps before the failing one stay filled.
        EXPECT_STREQ(m.GetDeviceModel().GetString(), "model") << c.name;
        // The camera information is filled even when the types are refused, so it belongs to the
        // steps before them.
        EXPECT_EQ(m.GetCameraInformation()->m_maxIso, 800.0) << c.name;
        // A failing step fills nothing of its own: with three types and two descriptions the
        // result is no types at all, not the two that could be paired.
        EXPECT_EQ(m.m_dataTypes.size(), c.filled >= kTypes ? 2u : 0u) << c.name;
        EXPECT_EQ(m.m_sensorOffsets.size(), c.filled >= kIndex ? 2u : 0u) << c.name;
        // The one case that replaces the user data offsets by a number is accepted but leaves them
        // empty, so it is taken out of the expected count. Only the first key of a case is looked
        // at here; a case naming this key later in its set would need this changed.
        const bool offsetsReplaced = !c.set.empty() && std::string(c.set[0].first) == "USER_DATA_OFFSETS";
        EXPECT_EQ(m.m_userDataOffsets.size(), c.filled >= kIndex && !offsetsReplaced ? 2u : 0u) << c.name;
    }
}

TEST_F(BinaryLogReaderTest, SoundMarksAndUserMetadataTakeOnlyBinaryValues)
{
    // Twelve bytes: eight for the offset 777 and four zero bytes, too few for the two coordinates
    // of a mark.
    char offsetOnly[12] = {};
    const int64 offset = 777;
    std::memcpy(offsetOnly, &offset, 8);
    // Of the five marks the whole one, the short blob and the empty blob count. The text and the
    // number are dropped altogether, unlike unusable route points, which keep their place, so
    // three marks are expected. The names list one blob twice, one entry that is not binary and
    // one that does not exist.
    const std::string list = std::string(kOnePosition) + "entry-set SOUND_MARKS list mark 5 1.5 2.5 | text 5,1.5,2.5 | blob " +
                             qortest::HexOf(std::string(offsetOnly, sizeof offsetOnly)) + " | blob | int 42\n" +
                             "entry-set USER_METADATA_KEYS texts blob text missing blob\n" + "entry-append blob blob " +
                             qortest::HexOf("first") + "\nentry-append text text not binary\nentry-append blob blob " +
                             qortest::HexOf("second") + "\n";
    TMetadata m;
    ASSERT_TRUE(DecodeWritten(list, m));
    const TSoundMarks& marks = *m.GetSoundMarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].m_offset, 5);
    EXPECT_EQ(marks[0].m_latitude, 2.5);
    // A short value leaves what it lacks at zero.
    EXPECT_EQ(marks[1].m_offset, 777);
    EXPECT_EQ(marks[1].m_longitude, 0.0);
    EXPECT_EQ(marks[2].m_offset, 0);
    // Four names give a single entry: the text is not binary, the missing one is absent, and the
    // repeated blob meets itself. Its value is the later of the two entries written under that
    // key.
    ASSERT_EQ(m.m_userMetadata.size(), 1u);
    const pz::BinMem& blob = m.m_userMetadata.begin()->second;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.GetBuffer()), blob.GetSize()), "second");
    // Names are looked up, not added.
    EXPECT_EQ(m.GetMetadataMap()->find(pz::StringA("missing")), m.GetMetadataMap()->end());
}

// A reader over one file at a time; made after the platform is up and gone before it goes down.
class RecordsTest : public BinaryLogReaderTest {
protected:
    void TearDown() override
    {
        // The test object, and the reader it owns, is destroyed only after TearDown has run.
        // Without this reset the reader would outlive the platform, which the base class takes
        // down in the next line.
        m_reader.reset();
        BinaryLogReaderTest::TearDown();
    }
    // The recording the recording writer makes of the records, written as listed, and the raw
    // bytes and entry statements of extra; where each record starts.
    std::vector<uint64> Open(const std::vector<pz::shared_ptr<IData>>& records, const std::string& extra = "given\n")
    {
        // The word "given" in extra marks where the listed records go among the raw ones: raw
        // bytes named before it precede the records, those named after it follow them.
        const qortest::WrittenFile written = qortest::WrittenRecordingOf(kAsGiven + extra, records);
        // Replaces the reader of an earlier call before its file is written over, so a test can
        // open one recording after another.
        m_reader.reset(new BinaryLogReader);
        m_file.Write(written.m_bytes);
        // An EXPECT and not an ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(m_reader->Init(m_file.Wide(), true));
        return std::vector<uint64>(written.m_offsets.begin(), written.m_offsets.end());
    }
    // Written as hexadecimal so that any byte, a zero or a line break too, passes through the
    // line-based list.
    static std::string Raw(const std::string& bytes) { return "raw-record " + qortest::HexOf(bytes) + "\n"; }

    // A kind the writer checks nothing of for saving, and every record in a batch of its own.
    static constexpr const char* kAsGiven = "type 18 UserData\nmin-duration 0\nkeep-images\nas-listed\n";
    // Turns a record's offset, which counts from the start of the records, into a position in the
    // file as GetPosition gives it.
    long At(uint64 offset) const { return m_reader->GetSensorsStart() + static_cast<long>(offset); }

    TempRecordingFile m_file;
    std::unique_ptr<BinaryLogReader> m_reader;
};

TEST_F(RecordsTest, RecordsComeBackOneAtATimeWithThePositionAfterEach)
{
    pz::shared_ptr<Position> first = qortest::PositionRecordAt(1000, 48.1, 11.5);
    pz::shared_ptr<UserData> user = qortest::UserDataRecordAt(1500, 9, "payload");
    const std::vector<uint64> offsets = Open({first, user});
    ASSERT_EQ(offsets.size(), 2u);
    const uint64 second = offsets[1];
    EXPECT_TRUE(m_reader->HasNext());
    pz::shared_ptr<IData> a = m_reader->GetNextData();
    ASSERT_TRUE(a);
    // Comparing the serialized bytes covers every stored field of the record at once, without
    // naming them.
    EXPECT_EQ(qortest::Serialized(*a), qortest::Serialized(*first));
    EXPECT_EQ(m_reader->GetPosition(), At(second));
    pz::shared_ptr<IData> b = m_reader->GetNextData();
    ASSERT_TRUE(b);
    EXPECT_EQ(qortest::Serialized(*b), qortest::Serialized(*user));
    EXPECT_EQ(m_reader->GetPosition(), m_reader->GetSensorsEnd());
    EXPECT_FALSE(m_reader->HasNext());
    // Reading on at the end gives null and stays there, so a caller may ask again without moving
    // the reader past the records.
    EXPECT_FALSE(m_reader->GetNextData());
    EXPECT_EQ(m_reader->GetPosition(), m_reader->GetSensorsEnd());
}

TEST_F(RecordsTest, AKindThatCannotBeReadLeavesThePosition)
{
    // The file shrinks under the reader: the kind byte of the second record is gone.
    const std::vector<uint64> offsets = Open({qortest::UserDataRecordAt(1000, 1, std::string(100000, 'u')), qortest::PositionRecordAt(2000)});
    ASSERT_EQ(offsets.size(), 2u);
    const uint64 second = offsets[1];
    // Cuts the file exactly where the second record starts. The 100000 bytes of the first record
    // keep that kind byte out of reach of a small read-ahead buffer, which could otherwise still
    // supply it after the cut.
    ASSERT_EQ(::truncate(m_file.Path().c_str(), At(second)), 0);
    ASSERT_TRUE(m_reader->GetNextData());
    ASSERT_EQ(m_reader->GetPosition(), At(second));
    EXPECT_FALSE(m_reader->GetNextData());
    EXPECT_EQ(m_reader->GetPosition(), At(second));
    // The end of the records was fixed when the file was opened, so HasNext still says yes
    // although GetNextData gives null. A loop that runs on HasNext alone would not end here.
    EXPECT_TRUE(m_reader->HasNext());
}

TEST_F(RecordsTest, AMetadataReachingTheTrailerLeavesNoRecords)
{
    Open({});
    EXPECT_EQ(m_reader->GetSensorsStart(), m_reader->GetSensorsEnd());
    EXPECT_FALSE(m_reader->HasNext());
    EXPECT_FALSE(m_reader->GetNextData());
    pz::vector<pz::shared_ptr<IData>> all;
    // A recording without records is no error for GetSensorData, which succeeds with an empty
    // list, whereas Seek reports that it found nothing.
    EXPECT_TRUE(m_reader->GetSensorData(all));
    EXPECT_TRUE(all.empty());
    EXPECT_FALSE(m_reader->Seek(0));
}

TEST_F(RecordsTest, KindsWithoutRecordClassGiveEmptyAndMoveOneByte)
{
    // None of these kinds has a record class; 18, between 17 and 19, is user data and has one. 127
    // and 255 are the edges of the byte: 255 becomes -1 where char is signed and must still be
    // taken as a kind, not as the end of the file.
    for (int kind : {0, 17, 19, 20, 127, 255}) {
        Open({qortest::PositionRecordAt(2000)}, Raw(std::string(1, static_cast<char>(kind))) + "given\n");
        BinaryLogReader& reader = *m_reader;
        // Null here does not mean that the records are over. Only HasNext or the position tells
        // this from the end, as the next call already returns a record.
        EXPECT_FALSE(reader.GetNextData()) << kind;
        EXPECT_EQ(reader.GetPosition(), reader.GetSensorsStart() + 1) << kind;
        // The byte after it is read as the next kind.
        pz::shared_ptr<IData> next = reader.GetNextData();
        ASSERT_TRUE(next) << kind;
        EXPECT_EQ(next->GetAcquisitionTimestamp(), 2000) << kind;
    }
}

// Each block's length is checked against what is left before the trailer: a record that does
// not fit ends the records where it starts.
TEST_F(RecordsTest, ARecordWhoseLengthsRunPastTheRecordsEndsThem)
{
    pz::shared_ptr<Position> record = qortest::PositionRecordAt(3000);
    const std::string body = qortest::Serialized(*record);
    int64 firstLength = 0;
    std::memcpy(&firstLength, body.data(), 8);
    // A serialized record is two blocks, each an eight-byte length and its bytes. The second
    // block's bytes therefore start after the first length, the first bytes and the second length:
    // with a first length of 30, at 8 + 30 + 8 = 46.
    const std::string kindPart = body.substr(8 + firstLength + 8);
    // Builds the record with its true bytes under the lengths it is told to claim, preceded by the
    // kind byte, which is not part of the serialized body. Given the real lengths it yields an
    // intact record, which the end of the test uses.
    auto withLengths = [&](int64 first, int64 second) {
        return std::string(1, static_cast<char>(DT_Position)) + qortest::Block(body.substr(8, firstLength), first) +
               qortest::Block(kindPart, second);
    };
    const int64 kindLength = static_cast<int64>(kindPart.size());
    // Claiming eight bytes too many asks for just the trailer's eight, so a check against the
    // file's size would let it pass. A negative length would pass a plain upper bound and move the
    // position backwards.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        // Into the trailer: the file holds the bytes, the records do not.
        {"second block into the trailer", withLengths(firstLength, kindLength + 8)},
        {"second block one byte into the trailer", withLengths(firstLength, kindLength + 1)},
        {"first block past the end", withLengths(1 << 20, kindLength)},
        {"negative first length", withLengths(-1, kindLength)},
        {"negative second length", withLengths(firstLength, -5)},
        {"huge second length", withLengths(firstLength, static_cast<int64>(1) << 62)},
        {"no room for the first length", std::string(1, static_cast<char>(DT_Position)) + "1234"},
        {"no second length", std::string(1, static_cast<char>(DT_Position)) + qortest::Block(body.substr(8, firstLength)) + "12"},
    };
    for (const Case& c : cases) {
        pz::shared_ptr<Position> whole = qortest::PositionRecordAt(1000);
        Open({whole}, "given\n" + Raw(c.bytes));
        // The intact record in front takes one kind byte and its serialized body, so the damaged
        // one starts right behind that.
        const uint64 damaged = 1 + qortest::Serialized(*whole).size();
        BinaryLogReader& reader = *m_reader;
        ASSERT_TRUE(reader.GetNextData()) << c.name;
        EXPECT_EQ(reader.GetPosition(), reader.GetSensorsStart() + static_cast<long>(damaged)) << c.name;
        EXPECT_FALSE(reader.GetNextData()) << c.name;
        // The position jumps to the end of the records, since nothing tells where a next one would
        // start after a wrong length. An unknown kind costs only its one byte, and a kind that
        // can't be read leaves the position alone.
        EXPECT_EQ(reader.GetPosition(), reader.GetSensorsEnd()) << c.name;
        EXPECT_FALSE(reader.HasNext()) << c.name;
        pz::vector<pz::shared_ptr<IData>> all;
        reader.GetSensorData(all);
        EXPECT_EQ(all.size(), 1u) << c.name;
    }
    // The same lengths, fitting, read as the record.
    Open({}, Raw(withLengths(firstLength, kindLength)));
    pz::shared_ptr<IData> read = m_reader->GetNextData();
    ASSERT_TRUE(read);
    EXPECT_EQ(qortest::Serialized(*read), body);
}

TEST_F(RecordsTest, CameraFramesTakeTheRecordingsCameraInformation)
{
    // The frame's own configuration is zero but for exposure and ISO: the values come from the entries.
    Open({qortest::CameraRecordAt(4000, 0.125, 200)}, R"(given
entry-set HORIZONTAL_FOV real 60
entry-set VERTICAL_FOV real 45
entry-set FRAME_WIDTH int 640
entry-set FRAME_HEIGHT int 480
entry-set FRAME_RATE real 30
entry-set FOCAL_HORIZONTAL real 1.25
entry-set FOCAL_VERTICAL real 1.5
entry-set FOCAL_MINIMUM real 0.75
entry-set PHYSICAL_SENSOR_WIDTH real 5.5
entry-set PHYSICAL_SENSOR_HEIGHT real 4.5
entry-set MIN_EXPOSURE real 0.002
entry-set MAX_EXPOSURE real 0.25
entry-set MIN_ISO real 100
entry-set MAX_ISO real 1600
entry-set EXPOSURE_TARGET_OFFSET real 0.5
)");
    // The frame is looked at just as the reader returns it, so the reader itself must have merged
    // the recording's entries into its configuration.
    pz::shared_ptr<IData> read = m_reader->GetNextData();
    ASSERT_TRUE(read);
    pz::shared_ptr<ICameraFrame> frame = read->CastPtr<ICameraFrame>();
    ASSERT_TRUE(frame);
    const ICameraFrame::TCameraConfiguration& c = frame->GetCameraConfiguration();
    EXPECT_EQ(c.horizontalFieldOfView, 60.0);
    EXPECT_EQ(c.verticalFieldOfView, 45.0);
    EXPECT_EQ(c.frameWidth, 640);
    EXPECT_EQ(c.frameHeight, 480);
    EXPECT_EQ(c.frameRate, 30.0);
    EXPECT_EQ(c.horizontalFocalLength, 1.25f);
    EXPECT_EQ(c.verticalFocalLength, 1.5f);
    EXPECT_EQ(c.minimumFocalLength, 0.75f);
    EXPECT_EQ(c.physicalSensorWidth, 5.5f);
    EXPECT_EQ(c.physicalSensorHeight, 4.5f);
    EXPECT_EQ(c.minimumExposure, 0.002);
    EXPECT_EQ(c.maximumExposure, 0.25);
    EXPECT_EQ(c.minimumISO, 100.0);
    EXPECT_EQ(c.maximumISO, 1600.0);
    EXPECT_EQ(c.exposureTargetOffset, 0.5);
    // The frame's own values stay.
    EXPECT_EQ(c.exposure, 0.125);
    EXPECT_EQ(c.ISO, 200.0);
    ASSERT_TRUE(frame->GetImage());
    EXPECT_EQ(frame->GetImage()->GetMetadata().width, 4);
}

class SeekTest : public RecordsTest {
protected:
    // Positions at the given times, as listed, with the writer's index.
    void OpenAt(std::initializer_list<long> times, const std::string& extra = "given\n")
    {
        m_offsets = Open(Positions(times), extra);
    }
    static std::vector<pz::shared_ptr<IData>> Positions(std::initializer_list<long> times)
    {
        std::vector<pz::shared_ptr<IData>> records;
        for (long t : times)
            records.push_back(qortest::PositionRecordAt(t));
        return records;
    }
    // Reads the next record and so moves the reader past it. Gives -1 when no record comes, which
    // none of the recorded times equals.
    long NextTime()
    {
        pz::shared_ptr<IData> record = m_reader->GetNextData();
        return record ? record->GetAcquisitionTimestamp() : -1;
    }
    std::vector<uint64> m_offsets;
};

TEST_F(SeekTest, SeeksToTheFirstRecordAtOrAfterTheTime)
{
    // The writer indexes a record first once its time passes the index interval.
    OpenAt({110000, 140000, 180000, 180000, 250000, 251000, 400000});
    // Four entries for seven records fit 110000, 180000, 250000 and 400000: steps of 30000 or 1000
    // are too short for a new entry, steps of 70000 long enough. 140000, the second 180000 and
    // 251000 can thus be found only by walking on from an entry.
    ASSERT_EQ(m_reader->GetMetadata()->m_sensorOffsets.size(), 4u);
    // The targets lie on a record, just after one and just before one. 110001 has to walk from the
    // entry at 110000 to 140000, which has none, and 180001 has to pass both records at 180000.
    // Past the last record, from 400001 on, there is nothing to find.
    struct Case {
        long target;
        bool found;
        long record;
    } cases[] = {
        {0, true, 110000},     {110000, true, 110000}, {110001, true, 140000}, {179999, true, 180000},
        {180000, true, 180000}, {180001, true, 250000}, {250500, true, 251000}, {400000, true, 400000},
        {400001, false, -1},   {9999999, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_reader->Seek(c.target), c.found) << c.target;
        if (c.found) {
            EXPECT_EQ(NextTime(), c.record) << c.target;
        }
    }
    // The first of two records of one time.
    ASSERT_TRUE(m_reader->Seek(180000));
    EXPECT_EQ(m_reader->GetPosition(), At(m_offsets[2]));
}

TEST_F(SeekTest, TheWalkStopsAtTheFirstRecordThatIsNotCloser)
{
    // From the index entry of the first: 100300 is kept, 100400 is not closer: 100200 is never reached.
    OpenAt({100100, 100300, 100400, 100200});
    ASSERT_EQ(m_reader->GetMetadata()->m_sensorOffsets.size(), 1u);
    // 100100 lies before the target. 100300 is 150 away and is kept, 100400 is 250 away and ends
    // the walk, so 100200, only 50 away, is not looked at. Seek relies on records being roughly in
    // order of time.
    ASSERT_TRUE(m_reader->Seek(100150));
    EXPECT_EQ(NextTime(), 100300);
    // A closer record after a farther one replaces it.
    OpenAt({100100, 100300, 100200, 100500});
    // Here 100300, 150 away, gives way to 100200, 50 away, before 100500 at 350 ends the walk.
    ASSERT_TRUE(m_reader->Seek(100150));
    EXPECT_EQ(NextTime(), 100200);
}

TEST_F(SeekTest, TheWalkStartsAtTheIndexEntryBeforeTheTime)
{
    // An index that claims the record at 3000 starts everything after 1000: Seek never sees 2000.
    OpenAt({1000, 2000, 3000});
    ASSERT_EQ(m_offsets.size(), 3u);
    // The first opening only serves to learn where the third record starts. The second plants that
    // offset in an index of its own.
    const uint64 third = m_offsets[2];
    OpenAt({1000, 2000, 3000}, "given\nentry-set SENSOR_TIMESTAMPS ints 1000 1001\nentry-set SENSOR_OFFSETS ints 0 " +
                                   std::to_string(third) + "\n");
    // Offsets count from the start of the records, so the changed index entries, though they may
    // alter the size of the metadata, must not have moved the record.
    ASSERT_EQ(m_offsets[2], third);
    // The last entry before 1500 is the one at 1001, which points to the third record. The walk
    // begins there and finds 3000, although 2000 would have been the right time.
    ASSERT_TRUE(m_reader->Seek(1500));
    EXPECT_EQ(NextTime(), 3000);
    // An index offset beyond the records finds nothing.
    OpenAt({1000}, "given\nentry-set SENSOR_TIMESTAMPS ints 0\nentry-set SENSOR_OFFSETS ints " +
                       std::to_string(static_cast<uint64>(1) << 62) + "\n");
    // The offset, 2 to the power of 62, is far past the records but still fits a signed 64-bit
    // position with the start added, so it is the bounds that must stop it, not an overflow.
    // Afterwards the reader stands where no record follows.
    EXPECT_FALSE(m_reader->Seek(500));
    EXPECT_FALSE(m_reader->HasNext());
}

TEST_F(SeekTest, SensorDataIsReadFromTheStartWherEverTheReaderStands)
{
    OpenAt({1, 2, 3});
    // Two of the three records are read first, so a GetSensorData that went on from the current
    // position would return one.
    NextTime();
    NextTime();
    pz::vector<pz::shared_ptr<IData>> all;
    ASSERT_TRUE(m_reader->GetSensorData(all));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->GetAcquisitionTimestamp(), 1);
    EXPECT_EQ(all[2]->GetAcquisitionTimestamp(), 3);
}

TEST_F(RecordsTest, UserDataByOffsetKeepsTheReadingPosition)
{
    const std::vector<uint64> offsets =
        Open({qortest::PositionRecordAt(1000), qortest::UserDataRecordAt(1100, 42, "user bytes"), qortest::PositionRecordAt(1200)});
    ASSERT_EQ(offsets.size(), 3u);
    const uint64 position = offsets[0];
    const uint64 user = offsets[1];
    ASSERT_EQ(Std(m_reader->GetMetadata()->GetUserDataOffsets()), (std::vector<uint64>{user}));
    ASSERT_TRUE(m_reader->GetNextData());
    // The reader now stands before the user data record, between the first and the second. Each
    // lookup by offset below has to return it to this place, whether it succeeds or fails.
    const long before = m_reader->GetPosition();

    pz::shared_ptr<IUserData> data = m_reader->GetUserData(user);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetIdentifier(), 42u);
    EXPECT_EQ(std::string(static_cast<const char*>(data->GetBuffer().first), data->GetBuffer().second), "user bytes");
    EXPECT_EQ(m_reader->GetPosition(), before);
    // In turn: a sound record of another kind, a byte inside the user data record, the first
    // offset past the records, and the largest number, which added to the start of the records
    // would wrap round to the byte before them.
    for (uint64 offset : {position, user + 1, static_cast<uint64>(m_reader->GetSensorsEnd() - m_reader->GetSensorsStart()), ~static_cast<uint64>(0)}) {
        EXPECT_FALSE(m_reader->GetUserData(offset)) << offset;
        EXPECT_EQ(m_reader->GetPosition(), before) << offset;
    }
    // Sequential reading goes on where it was.
    pz::shared_ptr<IData> next = m_reader->GetNextData();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetType(), DT_UserData);
    EXPECT_EQ(next->GetAcquisitionTimestamp(), 1100);
    ASSERT_TRUE(m_reader->GetNextData());
    EXPECT_EQ(m_reader->GetNextData(), nullptr);
}

TEST_F(BinaryLogReaderTest, KeyOffsetsLocateEntriesForInPlaceRewrites)
{
    const std::string bytes = WrittenRecording(std::string(kOnePosition) + "prefix 100 76\n");
    // 116 bytes are the prefix of 100, the block's eight-byte length and the eight-byte trailer.
    ASSERT_GE(bytes.size(), 116u);
    EXPECT_EQ(bytes.substr(0, 100), std::string(100, 'v'));
    TempRecordingFile file;
    file.Write(bytes);
    const int64 m = static_cast<int64>(qortest::WrittenMetadataOffset(bytes));

    const pz::pair<int64, int64> first = BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA("LOG_VERSION"), file.Wide());
    // Offsets are counted from the start of the file, prefix included. LOG_VERSION is the first
    // entry and so follows the block's length directly. The second number is the end of the entry,
    // one past its last byte, so their difference is its size.
    EXPECT_EQ(first.first, m + 8);
    EXPECT_EQ(first.second, m + 8 + static_cast<int64>(qortest::EncodedEntry("LOG_VERSION", pz::Variant(static_cast<double>(1.4f))).size()));

    // The pair of -1 stands for every failure alike: an unknown key, a file that doesn't open, or
    // a trailer that leads nowhere. A caller has to test for it before writing at the offset.
    const pz::pair<int64, int64> none(-1, -1);
    EXPECT_EQ(BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA("NOT_THERE"), file.Wide()), none);
    // Keys compare byte for byte.
    EXPECT_EQ(BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA("uploaded"), file.Wide()), none);
    EXPECT_EQ(BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA("UPLOADED"), pz::StringW(u"/nonexistent/trip.xq")), none);
    TempRecordingFile broken;
    broken.Write(Truncated(bytes, bytes.size() - 8) + LittleU64(~0ull));
    EXPECT_EQ(BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA("UPLOADED"), broken.Wide()), none);

    // The writer's rewrite of a flag: the entry of the same size over the old one.
    const pz::pair<int64, int64> uploaded = BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA("UPLOADED"), file.Wide());
    ASSERT_NE(uploaded, none);
    const std::string before = file.Read();
    const std::string entry = qortest::EncodedEntry("UPLOADED", pz::Variant(true));
    // Overwriting in place works only because true and false encode to the same size. A longer or
    // shorter entry would run over the one behind it or leave old bytes in between, and the
    // block's length would no longer fit.
    ASSERT_EQ(static_cast<int64>(entry.size()), uploaded.second - uploaded.first);
    EXPECT_EQ(before.substr(uploaded.first, entry.size()), qortest::EncodedEntry("UPLOADED", pz::Variant(false)));
    std::string after = before;
    after.replace(static_cast<std::size_t>(uploaded.first), entry.size(), entry);
    file.Write(after);
    // Counts the bytes that differ between the two files, adding one for each. Just the flag's
    // value may change, so the neighbouring entries, PROTECTED among them, decode as before.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    EXPECT_EQ(changed, 1u);
    BinaryLogReader reader;
    ASSERT_TRUE(reader.Init(file.Wide(), true));
    EXPECT_TRUE(reader.GetMetadata()->IsUploaded());
    EXPECT_FALSE(reader.GetMetadata()->IsProtected());
}

TEST_F(BinaryLogReaderTest, MetadataFilesAreValidWhenTheirBlockDecodes)
{
    const std::string block = qortest::WrittenMetadataBlock(WrittenRecording(kOnePosition));
    const std::string noRoute = qortest::WrittenMetadataBlock(WrittenRecording(std::string(kOnePosition) + "entry-remove ROUTE\n"));
    TempRecordingFile file;
    // The block alone, with neither records nor trailer behind it, is a valid metadata file.
    file.Write(block);
    EXPECT_TRUE(BinaryLogReaderUtils::IsValidMetadataFile(file.Wide()));
    // One byte short, the block no longer holds what its length claims. The next case has a
    // fitting length but no route, so it passes that check and fails in the decoding.
    file.Write(Truncated(block, block.size() - 1));
    EXPECT_FALSE(BinaryLogReaderUtils::IsValidMetadataFile(file.Wide()));
    file.Write(noRoute);
    EXPECT_FALSE(BinaryLogReaderUtils::IsValidMetadataFile(file.Wide()));
    file.Write("");
    EXPECT_FALSE(BinaryLogReaderUtils::IsValidMetadataFile(file.Wide()));
    EXPECT_FALSE(BinaryLogReaderUtils::IsValidMetadataFile(pz::StringW(u"/nonexistent/trip.meta")));
    EXPECT_FALSE(BinaryLogReaderUtils::IsValidMetadataFile(pz::StringW()));
}

} // namespace BinaryLogReader_test
} // namespace
