#pragma once
// The map view's debug details (feature id 20091216): display switches, tile queries, debug
// drawings of polygons, links and custom markers, route queries, the route terrain profile
// picture, GeoJSON import and the store locator. The operations answer neutral values here (-45:
// not available, false, nothing) so that a view without them may stand in; the engine's map view
// implements them.
#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <API/Geometry.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/MarkerCollection.h>
#include <API/ProgressListener.h>
#include <API/StoreLocationResult.h>
#include <API/String.h>

#include <memory>
#include <utility>
#include <vector>

namespace qor {

class IBitmap;
class IDataBuffer;
class ILandmark;
class IPath;
class IRoute;
class DataBuffer;
class OverlayItem;
struct MarkerRenderSettings;

constexpr int kMapViewDebugDetailsFeature = 20091216;

class IMapDebugDetails {
public:
    // A link's debug record; what it carries is not settled yet.
    struct TLinkDebugInfo {
    };
    // How a coordinate text gives polygons: 0 point pairs latitude first, 1 longitude first, 2 one
    // rectangle as longitude, latitude, longitude, latitude, 3 one as latitude, longitude, ...
    enum TPolyType : int {
        ePolyLatLon = 0,
        ePolyLonLat = 1,
        eRectLonLat = 2,
        eRectLatLon = 3,
    };
    // The GeoJSON import's collections (points, polylines, polygons; an entry stays empty when no
    // feature of its kind was read) and its result.
    using TGeoJsonCollections = std::pair<std::vector<std::shared_ptr<MarkerCollection>>, int>;

    virtual ~IMapDebugDetails() = default;

    virtual int GetLinkInfo(TLinkDebugInfo& info, unsigned int, unsigned int) { return (void)info, -45; }
    virtual int HighlightMatch(const XyType<int>& screenPoint, unsigned int, int) { return (void)screenPoint, -45; }
    virtual int HighlightMatch(const ICoordinates& position, unsigned int, int) { return (void)position, -45; }
    virtual void SetWireMode(bool on) { (void)on; }
    virtual bool IsWireMode() const { return false; }
    virtual void ToggleCullingFreeze(bool freeze) { (void)freeze; }
    virtual void EnableTrolDisplay(bool on) { (void)on; }
    virtual bool IsTrolDisplayEnabled() const { return false; }
    virtual void EnableFocusViewportDisplay(bool on) { (void)on; }
    virtual bool IsFocusViewportDisplayEnabled() const { return false; }
    // The whole rectangle of a tile of any level (degrees).
    virtual void GetTileCenter(long tileId, IRectangleGeographicArea& area) const { (void)tileId, (void)area; }
    // The level-12 grid id of the tile holding position.
    virtual unsigned int GetTileId(const ICoordinates& position) const { return (void)position, 0; }
    // Appends the tiles the view shows and their levels.
    virtual void GetVisibleTiles(IList<long>& tileIds, IList<int>& levels) const { (void)tileIds, (void)levels; }
    virtual bool GetDistanceOnClosestRoute(const ICoordinates& point, int& distanceToDestination,
                                           int& distanceFromStart, int& timeToDestination, int& timeFromStart,
                                           float& elevation)
    {
        return (void)point, (void)distanceToDestination, (void)distanceFromStart, (void)timeToDestination,
               (void)timeFromStart, (void)elevation, false;
    }
    virtual bool RouteMatch(const ICoordinates& point, ILandmark& landmark) { return (void)point, (void)landmark, false; }
    virtual bool LoadAndDisplayPolygons(const IDataBuffer& buffer, bool clearPrevious, TPolyType kind)
    {
        return (void)buffer, (void)clearPrevious, (void)kind, false;
    }
    virtual bool LoadAndDisplayLinksList(const IDataBuffer& buffer, bool clearPrevious)
    {
        return (void)buffer, (void)clearPrevious, false;
    }
    virtual bool LoadAndDisplayPolygonsCoord(const IList<ICoordinates>& coordinates, bool clearPrevious)
    {
        return (void)coordinates, (void)clearPrevious, false;
    }
    virtual bool TileAndDisplayPolygon(const IDataBuffer& buffer, bool clearPrevious, TPolyType kind)
    {
        return (void)buffer, (void)clearPrevious, (void)kind, false;
    }
    virtual void RemoveDisplayPolygons() {}
    // Has a landmark store fill itself with count random landmarks between the corners.
    virtual int GenerateRandomLmkData(int storeId, const short* text, int count, const ICoordinates& corner1,
                                      const ICoordinates& corner2)
    {
        return (void)storeId, (void)text, (void)count, (void)corner1, (void)corner2, -45;
    }
    virtual void MeasureDistanceAndAngle(const ICoordinates& from, const ICoordinates& to, double& distance,
                                         double& angle)
    {
        (void)from, (void)to, (void)distance, (void)angle;
    }
    virtual bool GetClosestAddress(const ICoordinates& point, unsigned int radius, ILandmark& landmark, bool city)
    {
        return (void)point, (void)radius, (void)landmark, (void)city, false;
    }
    virtual void FormatAddress(const ILandmark& landmark, IString& text) { (void)landmark, (void)text; }
    virtual void VisualSplitPathLoops(const IPath& path, bool splitOverGeometry) { (void)path, (void)splitOverGeometry; }
    virtual void HideSplitPathLoops() {}
    // Draws the route's terrain profile into bitmap: startDistance -1 no selection, equal distances
    // a cursor at startX, else the interval startX..endX. 0 or the first failure's result.
    virtual int RenderRouteTerrainProfile(const IRoute& route, IBitmap& bitmap, const IList<float>& steepCategories,
                                          int startDistance, int endDistance, int startX, int endX)
    {
        return (void)route, (void)bitmap, (void)steepCategories, (void)startDistance, (void)endDistance,
               (void)startX, (void)endX, -45;
    }
    // The band of the profile picture rect under point (0 none, 1 chart or header, 2 surface, 3
    // road type, 4 steepness) and the strip's section under it in index.
    virtual int TerrainProfileHitTest(const IRoute& route, const IList<float>& steepCategories,
                                      const RectType<int>& rect, XyType<int> point, int& index)
    {
        return (void)route, (void)steepCategories, (void)rect, (void)point, (void)index, -45;
    }
    virtual int MatchOnOppositeMultiplyNavigationLink() { return -45; }
    virtual void DisplayCustomMarkers_OverlayItemFOV(const MarkerRenderSettings& settings, const OverlayItem& item,
                                                     const String& name) const
    {
        (void)settings, (void)item, (void)name;
    }
    virtual void DisplayCustomMarkers_Arrow(const MarkerRenderSettings& settings, const Coordinates& position,
                                            int length, double angle, const String& arrowName,
                                            const String& pointName) const
    {
        (void)settings, (void)position, (void)length, (void)angle, (void)arrowName, (void)pointName;
    }
    virtual bool DisplayCustomMarkers_Polygon(const MarkerRenderSettings& settings, const IDataBuffer& buffer,
                                              TPolyType kind, const String& name, int markerType) const
    {
        return (void)settings, (void)buffer, (void)kind, (void)name, (void)markerType, false;
    }
    virtual void HideCustomMarkers(const String& name) const { (void)name; }
    // The GeoJSON file at path, or the text in buffer, as marker collections named name.
    virtual TGeoJsonCollections AddGeoJsonAsMarkerCollection(const String& path, Listener<IProgressListener> listener)
    {
        return (void)path, (void)listener, TGeoJsonCollections(TGeoJsonCollections::first_type(3), -45);
    }
    virtual TGeoJsonCollections AddGeoJsonAsMarkerCollection(const DataBuffer& buffer, const String& name,
                                                             Listener<IProgressListener> listener)
    {
        return (void)buffer, (void)name, (void)listener, TGeoJsonCollections(TGeoJsonCollections::first_type(3), -45);
    }
    // The store locator of the online service: creation blocks until the service answers (its
    // result and message); the queries answer at once and report through listener.
    virtual std::pair<int, String> CreateStoreLocator(int id, const String& filePath)
    {
        return (void)id, (void)filePath, std::pair<int, String>(-45, String());
    }
    virtual int QueryStoreLocator(int id, const IList<IRectangleGeographicArea>& areas, StoreLocationList result,
                                  Listener<IProgressListener> listener, int value, const IList<IString>& strings,
                                  bool flag)
    {
        return (void)id, (void)areas, (void)result, (void)listener, (void)value, (void)strings, (void)flag, -45;
    }
    virtual int QueryStoreLocator(int id, StoreLocationList result, Listener<IProgressListener> listener)
    {
        return (void)id, (void)result, (void)listener, -45;
    }
    virtual int QueryStoreLocatorConfiguration(int id, StoreLocationConfigurationPtr configuration,
                                               Listener<IProgressListener> listener)
    {
        return (void)id, (void)configuration, (void)listener, -45;
    }
    virtual void CancelQueryStoreLocator(int id) { (void)id; }
};

} // namespace qor
