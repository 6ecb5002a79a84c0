// The codecs' common model: the values new parts carry, what copies and moves of a coordinate
// share, and the factories.
#include <EventSource/GeoParser/GeographicFile.h>

#include <Platform/IO/MemStream.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace geoparser;

// Checks the plain data types the codecs exchange, then the static factories that create the
// codecs. The model tests pin the values that default-built parts hold, then follow one filled
// coordinate through copy, assignment and move to see which parts stay shared. The factory tests
// write a point through a created encoder and read it back twice through a created decoder. The
// last test installs a maker through a static call, so it has to remove it again before it ends.
class GeographicFileModelTest : public qortest::PlatformTest {};
class GeographicFileFactoriesTest : public qortest::PlatformTest {};

TEST_F(GeographicFileModelTest, NewPartsCarryTheirUnsetValues)
{
    // The marker is the float 1e-5f converted to double, which differs from the double literal
    // 1e-5. A test for "not set" with == therefore has to compare against kNotSetDouble itself.
    EXPECT_EQ(kNotSetDouble, 9.999999747378752e-06);
    EXPECT_NE(kNotSetDouble, 1e-5) << "the float value widened, compared exactly";

    const ExtraData extra;
    // Altitude differs from the doubles below: it starts at 0.0, so a part nobody has filled looks
    // the same as one with a height of zero.
    EXPECT_EQ(extra.m_altitude, 0.0);
    for (double d : {extra.m_magneticVariation, extra.m_speed, extra.m_course, extra.m_geoidSeparation})
        EXPECT_EQ(d, kNotSetDouble);
    EXPECT_STREQ(extra.m_speedUnit.GetString(), "m/s");
    EXPECT_STREQ(extra.m_geoidSeparationUnit.GetString(), "M");
    for (const pz::StringA* s : {&extra.m_utcTime, &extra.m_date, &extra.m_isoTime, &extra.m_altitudeUnit})
        EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(extra.m_fixQuality, INT_MAX);
    EXPECT_EQ(extra.m_satellitesCount, INT_MAX);
    EXPECT_EQ(extra.m_status, 0);
    EXPECT_EQ(extra.m_magneticVariationDirection, 0);

    const PointOfDillution dilution;
    for (double d : {dilution.m_hdop, dilution.m_vdop, dilution.m_pdop})
        EXPECT_EQ(d, kNotSetDouble);

    const PointDescription description;
    for (const pz::StringA* s : {&description.m_name, &description.m_source, &description.m_link,
                                 &description.m_symbol, &description.m_description, &description.m_sentenceId})
        EXPECT_TRUE(s->IsEmpty());
    for (int32 i : {description.m_gsvMessagesCount, description.m_gsvMessageNumber, description.m_fixType})
        EXPECT_EQ(i, INT_MAX);
    EXPECT_EQ(description.m_selectionMode, 0);

    const GPGSVFields satellite;
    for (int32 i : {satellite.m_satelliteId, satellite.m_elevation, satellite.m_azimuth, satellite.m_snr})
        EXPECT_EQ(i, INT_MAX);

    const TTrack track;
    EXPECT_EQ(track.m_type, Track);
    // The largest 32-bit unsigned value stands for "not set", which leaves 0 free as a real time
    // or distance.
    EXPECT_EQ(track.m_travelTime, 4294967295u);
    EXPECT_EQ(track.m_travelDistance, 4294967295u);
    const TCoordinate point;
    // An unset position is INT_MAX on both axes, since 0,0 is a valid place.
    EXPECT_EQ(point.m_position.x, INT_MAX);
    EXPECT_EQ(point.m_position.y, INT_MAX);
    EXPECT_FALSE(point.m_extraData || point.m_dilution || point.m_pointDescription);
}

TCoordinate FullCoordinate()
{
    TCoordinate c;
    c.m_position = pz::Vec2<int>(1, 2);
    c.m_satellitesUsed.push_back(7);
    c.m_satellitesInView.push_back(pz::make_shared<GPGSVFields>());
    c.m_dilution = pz::make_shared<PointOfDillution>();
    c.m_extraData = pz::make_shared<ExtraData>();
    c.m_pointDescription = pz::make_shared<PointDescription>();
    return c;
}

TEST_F(GeographicFileModelTest, CopiesShareThePartsAndMovesEmptyTheSource)
{
    TCoordinate source = FullCoordinate();
    TCoordinate copy(source);
    // These writes go through the copy and are read through the source. Copying a coordinate
    // duplicates its shared pointers and not the objects behind them, so a change to a part shows
    // in both coordinates.
    copy.m_extraData->m_altitude = 12.5;
    copy.m_satellitesInView[0]->m_snr = 40;
    copy.m_pointDescription->m_name.SetString("shared");
    EXPECT_EQ(source.m_extraData->m_altitude, 12.5);
    EXPECT_EQ(source.m_satellitesInView[0]->m_snr, 40);
    EXPECT_STREQ(source.m_pointDescription->m_name.GetString(), "shared");
    EXPECT_EQ(copy.m_dilution.get(), source.m_dilution.get());

    copy.m_extraData = pz::make_shared<ExtraData>();
    copy.m_extraData->m_altitude = 99.0;
    copy.m_satellitesUsed.push_back(8);
    EXPECT_EQ(source.m_extraData->m_altitude, 12.5) << "a replaced pointer is the copy's own";
    EXPECT_EQ(source.m_satellitesUsed.size(), 1u) << "the vectors are copied";

    TCoordinate assigned;
    assigned = source;
    EXPECT_EQ(assigned.m_extraData.get(), source.m_extraData.get());
    // The vector is a separate one, but its elements are shared pointers, so both vectors lead to
    // the same satellite object.
    EXPECT_EQ(assigned.m_satellitesInView[0].get(), source.m_satellitesInView[0].get());

    // The address is taken before the move, because source gives up its pointer there. Finding the
    // same address in moved shows that the part was handed over and not rebuilt.
    ExtraData* extra = source.m_extraData.get();
    TCoordinate moved(std::move(source));
    EXPECT_EQ(moved.m_position.x, 1);
    EXPECT_EQ(moved.m_extraData.get(), extra);
    EXPECT_EQ(moved.m_satellitesUsed.size(), 1u);
    EXPECT_TRUE(source.m_satellitesUsed.empty());
    EXPECT_TRUE(source.m_satellitesInView.empty());
    EXPECT_FALSE(source.m_extraData || source.m_dilution || source.m_pointDescription);
}

TEST_F(GeographicFileFactoriesTest, AnswerTheGpxAndGeoJsonCodecsAndNothingOutsideTheTypes)
{
    // 4 and -1 lie just outside the valid range 0..3, one on each side. Both factories answer them
    // with an empty pointer.
    for (int type : {4, -1}) {
        EXPECT_FALSE(IGeographicFileEncoder::CreateEncoder(static_cast<EFileType>(type))) << type;
        EXPECT_FALSE(IGeographicFileDecoder::CreateDecoder([](EGenericType, void*, int) { return true; },
                                                           static_cast<EFileType>(type), DecoderSettings()))
            << type;
    }
    for (EFileType type : {GPX, GeoJSON}) {
        DecoderSettings settings;
        settings.m_trackPointsAsPoints = true;
        int calls = 0;
        TDecodeCallback callback = [&calls](EGenericType, void*, int) { return ++calls, true; };
        pz::shared_ptr<IGeographicFileEncoder> encoder = IGeographicFileEncoder::CreateEncoder(type);
        ASSERT_TRUE(encoder) << type;
        pz::shared_ptr<IGeographicFileDecoder> decoder = IGeographicFileDecoder::CreateDecoder(callback, type, settings);
        ASSERT_TRUE(decoder) << type;
        // Both arguments are changed after the decoder exists. A decoder that merely referred to
        // them would now find the track points switched off and no callback to call, and the count
        // below would stay at 0.
        settings.m_trackPointsAsPoints = false;
        callback = nullptr;

        // The decoder kept its own copies; one decoder reads several streams in turn.
        pz::vector<pz::shared_ptr<TGenericType>> items;
        pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
        // One degree is 3200000 units, so this is longitude 2 and latitude 1.5.
        point->m_coordinate.m_position = pz::Vec2<int>(6400000, 4800000);
        items.push_back(point);
        pz::BinMem file;
        ASSERT_TRUE(encoder->Write(items, file)) << type;
        for (int round = 1; round <= 2; ++round) {
            // Writing leaves the stream behind its last byte, so it is rewound before the first
            // decoding and again before the second.
            file.SeekStart();
            EXPECT_TRUE(decoder->Decode(file, nullptr)) << type;
            // The file holds one point, so the running count equals the round: 1, then 2.
            EXPECT_EQ(calls, round) << type;
        }
    }
}

TEST_F(GeographicFileFactoriesTest, AMakerTakesPrecedence)
{
    int made = 0;
    // The maker answers with an empty pointer, and CreateEncoder passes that on without falling
    // back to a built-in encoder. The counter tells this refusal apart from the range check, which
    // also gives an empty pointer.
    IGeographicFileEncoder::SetMaker([&made](EFileType) {
        ++made;
        return pz::shared_ptr<IGeographicFileEncoder>();
    });
    EXPECT_FALSE(IGeographicFileEncoder::CreateEncoder(GeoJSON));
    EXPECT_FALSE(IGeographicFileEncoder::CreateEncoder(static_cast<EFileType>(4)));
    // The maker outlives this test unless it is cleared, and it holds a reference to the local
    // counter. Clearing it also brings the built-in encoders back, as the last line checks.
    IGeographicFileEncoder::SetMaker(nullptr);
    EXPECT_EQ(made, 1) << "types outside 0..3 never reach the maker";
    EXPECT_TRUE(IGeographicFileEncoder::CreateEncoder(GeoJSON));
}

} // namespace
