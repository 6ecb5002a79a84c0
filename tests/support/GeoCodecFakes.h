#pragma once
// Recording stand-ins for the geographic file codecs: a decoder that plays a described file back
// through the caller's callback as its settings ask, and an encoder that keeps what it was given.
// Installed on the codec factories for the fakes' lifetime, where they answer before the codecs.
#include <EventSource/GeoParser/GeographicFile.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

class GeoCodecFakes {
public:
    // One point of the described file; altitude < -1000 stands for a point without extra data.
    struct TFilePoint {
        int x, y;
        double altitude;
        int percent;
    };
    // The file a decoder plays back, in its order: tracks, then waypoints, then routes. Kinds are
    // delivered as the settings ask (track points and waypoints as points, routes as route
    // points); each track is also reported whole, which a receiver should ignore.
    struct TFile {
        std::vector<TFilePoint> trackPoints, waypoints, routePoints;
    };
    // One item of a played sequence: kind 5 (Description) carries name then description, kind 2
    // (Point) the point; any other kind only its progress.
    struct TPlayItem {
        geoparser::EGenericType kind;
        std::u16string name, description;
        TFilePoint point;
    };
    struct TDecodeCall {
        geoparser::EFileType type;
        geoparser::DecoderSettings settings;
    };
    struct TWritten {
        geoparser::EFileType type;
        std::string name;
        std::vector<geoparser::TCoordinate> points;
    };

    GeoCodecFakes()
    {
        geoparser::IGeographicFileDecoder::SetMaker(
            [this](geoparser::TDecodeCallback callback, geoparser::EFileType type, const geoparser::DecoderSettings& s) {
                return pz::shared_ptr<geoparser::IGeographicFileDecoder>(pz::make_shared<Decoder>(*this, callback, type, s));
            });
        geoparser::IGeographicFileEncoder::SetMaker([this](geoparser::EFileType type) {
            if (!m_HaveEncoder)
                return pz::shared_ptr<geoparser::IGeographicFileEncoder>();
            return pz::shared_ptr<geoparser::IGeographicFileEncoder>(pz::make_shared<Encoder>(*this, type));
        });
    }
    ~GeoCodecFakes()
    {
        geoparser::IGeographicFileDecoder::SetMaker(nullptr);
        geoparser::IGeographicFileEncoder::SetMaker(nullptr);
    }
    GeoCodecFakes(const GeoCodecFakes&) = delete;
    GeoCodecFakes& operator=(const GeoCodecFakes&) = delete;

    TFile m_File;
    // When not empty, played in place of m_File, item by item, until the callback answers false.
    std::vector<TPlayItem> m_Play;
    // Items of m_Play delivered so far (the decoder may run on a thread of its own).
    std::atomic<int> m_Played{0};
    // When not -1, the player waits before the item of this index until it is set back to -1: a
    // test's gate on a decoder thread (an API-thread tick may run a batch posted during that tick).
    std::atomic<int> m_HoldBefore{-1};
    // Decode's answer, per call in order (true after the list runs out).
    std::vector<bool> m_DecodeResults;
    std::vector<TDecodeCall> m_Decodes;
    bool m_HaveEncoder = true;
    bool m_WriteResult = true;
    // Written into the stream by every successful write.
    std::string m_WriteBytes = "<gpx/>";
    std::vector<TWritten> m_Written;
    // Every item list given to a write, as given.
    std::vector<pz::vector<pz::shared_ptr<geoparser::TGenericType>>> m_Items;

private:
    class Decoder : public geoparser::IGeographicFileDecoder {
    public:
        Decoder(GeoCodecFakes& owner, geoparser::TDecodeCallback callback, geoparser::EFileType type,
                const geoparser::DecoderSettings& settings)
            : m_owner(owner), m_callback(callback), m_type(type), m_settings(settings)
        {
        }
        bool Decode(pz::Stream&, pz::StringA*) override
        {
            const size_t call = m_owner.m_Decodes.size();
            m_owner.m_Decodes.push_back({m_type, m_settings});
            if (!m_owner.m_Play.empty())
                return Play() && (call < m_owner.m_DecodeResults.size() ? m_owner.m_DecodeResults[call] : true);
            const TFile& f = m_owner.m_File;
            if (m_settings.m_trackPointsAsPoints || m_settings.m_tracksAsList) {
                if (m_settings.m_trackPointsAsPoints)
                    for (const TFilePoint& p : f.trackPoints)
                        Deliver(geoparser::Point, p, 0);
                if (!f.trackPoints.empty()) {
                    geoparser::TTrack whole;
                    m_callback(geoparser::Track, &whole, 100);
                }
            }
            if (m_settings.m_waypointsAsPoints)
                for (const TFilePoint& p : f.waypoints)
                    Deliver(geoparser::Point, p, 1);
            if (m_settings.m_routes)
                for (const TFilePoint& p : f.routePoints)
                    Deliver(geoparser::RoutePoint, p, 0);
            return call < m_owner.m_DecodeResults.size() ? m_owner.m_DecodeResults[call] : true;
        }

    private:
        bool Play()
        {
            for (size_t i = 0; i < m_owner.m_Play.size(); ++i) {
                while (m_owner.m_HoldBefore.load() == int(i))
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                const TPlayItem& item = m_owner.m_Play[i];
                bool more = true;
                if (item.kind == geoparser::Point) {
                    more = Deliver(geoparser::Point, item.point, 1);
                } else if (item.kind == geoparser::Description) {
                    geoparser::TDescription d;
                    d.m_name = pz::StringW(item.name.c_str());
                    d.m_description = pz::StringW(item.description.c_str());
                    more = m_callback(geoparser::Description, &d, item.point.percent);
                } else {
                    geoparser::TGenericType other(item.kind);
                    more = m_callback(item.kind, &other, item.point.percent);
                }
                ++m_owner.m_Played;
                if (!more)
                    return false;
            }
            return true;
        }
        bool Deliver(geoparser::EGenericType kind, const TFilePoint& p, int pointKind)
        {
            geoparser::TPoint point;
            point.m_coordinate.m_position = pz::Vec2<int>(p.x, p.y);
            if (p.altitude >= -1000 && m_settings.m_readExtraData) {
                point.m_coordinate.m_extraData = pz::make_shared<geoparser::ExtraData>();
                point.m_coordinate.m_extraData->m_altitude = p.altitude;
            }
            point.m_pointKind = pointKind;
            return m_callback(kind, &point, p.percent);
        }

        GeoCodecFakes& m_owner;
        geoparser::TDecodeCallback m_callback;
        geoparser::EFileType m_type;
        geoparser::DecoderSettings m_settings;
    };

    class Encoder : public geoparser::IGeographicFileEncoder {
    public:
        Encoder(GeoCodecFakes& owner, geoparser::EFileType type) : m_owner(owner), m_type(type) {}
        bool Write(const pz::vector<pz::shared_ptr<geoparser::TGenericType>>& items, pz::Stream& stream) override
        {
            m_owner.m_Items.push_back(items);
            if (items.empty() || !m_owner.m_WriteResult)
                return false;
            for (const auto& item : items)
                if (item && item->m_type == geoparser::Track) {
                    const auto& track = static_cast<const geoparser::TTrack&>(*item);
                    TWritten w{m_type, track.m_name.GetPtr(), {}};
                    for (const geoparser::TCoordinate& c : track.m_coordinates)
                        w.points.push_back(c);
                    m_owner.m_Written.push_back(w);
                }
            const std::string& bytes = m_owner.m_WriteBytes;
            return stream.Write(bytes.data(), bytes.size()) == bytes.size();
        }

    private:
        GeoCodecFakes& m_owner;
        geoparser::EFileType m_type;
    };
};

} // namespace qortest
