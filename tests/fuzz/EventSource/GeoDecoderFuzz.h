/*
 * Runs a decoder class, given as a template parameter, over one fuzz input and touches the
 * coordinates it hands to its callback, so that a memory checker sees a bad pointer or length at
 * the point of use.
 */
#pragma once
// One input through a geographic decoder with every flag set, twice (the second time through the
// same decoder), the callback reading each item; an item kind the decoder never delivers, or a
// percent outside 0..100, stops the run.
#include "support/FuzzPlatform.h"

#include <EventSource/GeoParser/GeographicFile.h>

#include <Platform/IO/MemStream.h>

namespace qorfuzz {

// D must be constructible from a callback and settings, and offer Decode(stream, error text
// pointer). Points and coordinate lists are accepted from every D; tracks and routePoints say
// whether those kinds may arrive too.
template <class D> int DecodeAllFlags(const uint8_t* data, size_t size, bool tracks, bool routePoints)
{
    StartPlatform();
    geoparser::DecoderSettings settings;
    settings.m_readExtraData = settings.m_tracksAsList = settings.m_waypointsAsPoints = true;
    settings.m_trackPointsAsPoints = settings.m_waypointsAsList = settings.m_routes = true;
    unsigned long long sum = 0;
    D decoder(
        [&sum, tracks, routePoints](geoparser::EGenericType kind, void* item, int percent) {
            if (percent < 0 || percent > 100)
                __builtin_trap();
            const auto read = [&sum](const geoparser::TCoordinate& c) {
                // Unsigned arithmetic wraps, so extreme or negative coordinates cannot cause
                // signed overflow here.
                sum += static_cast<unsigned>(c.m_position.x) + static_cast<unsigned>(c.m_position.y);
                if (c.m_extraData)
                    sum += c.m_extraData->m_isoTime.GetLength() + static_cast<unsigned long long>(c.m_extraData->m_altitude != 0);
                if (c.m_dilution)
                    sum += c.m_dilution->m_hdop > 1.0;
                if (c.m_pointDescription)
                    sum += c.m_pointDescription->m_name.GetLength() + c.m_pointDescription->m_link.GetLength();
            };
            const auto readAll = [&read](const pz::vector<geoparser::TCoordinate>& points) {
                for (const geoparser::TCoordinate& c : points)
                    read(c);
            };
            // The item comes untyped, so its kind alone decides the cast.
            if (kind == geoparser::Point || (routePoints && kind == geoparser::RoutePoint))
                read(static_cast<geoparser::TPoint*>(item)->m_coordinate);
            else if (kind == geoparser::CoordinateList)
                readAll(static_cast<geoparser::TCoordinateList*>(item)->m_coordinates);
            else if (tracks && kind == geoparser::Track)
                readAll(static_cast<geoparser::TTrack*>(item)->m_coordinates);
            else
                __builtin_trap();
            return true;
        },
        settings);
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);
    pz::StringA error;
    decoder.Decode(in, &error);
    // The first pass moved the read position; without the rewind the second would not start at the
    // input's first byte.
    in.SeekStart();
    decoder.Decode(in, nullptr);
    // The result depends on sum, so the optimizer cannot drop the reads as dead.
    return sum == 1 ? 1 : 0;
}

} // namespace qorfuzz
