import QtQuick 2.15
import QtTest 1.15
import Qorvane 2.0

Item {
    id: root

    TestCase {
        name: "Registration"

        // The message QML reports for creating `type` (empty when it could be created).
        function createError(type) {
            try {
                var made = Qt.createQmlObject("import Qorvane 2.0\n" + type + " {}\n", root, "created.qml")
                made.destroy()
                return ""
            } catch (e) {
                return e.qmlErrors[0].message
            }
        }

        function test_namespace() {
            compare(createError("Qorvane"), "Qorvane is a namespace")
        }

        function test_creatable_data() {
            return [
                { tag: "Coordinates" },
                { tag: "DynamicIconView" },
                { tag: "GeographicCircle" },
                { tag: "GeographicPolygon" },
                { tag: "GeographicRectangle" },
                { tag: "IconView" },
                { tag: "MapView" },
            ]
        }
        function test_creatable(row) {
            compare(createError(row.tag), "")
        }

        // Each uncreatable type's own message; `built` false: the type comes with a later
        // change and is not registered yet.
        function test_uncreatable_data() {
            return [
                { tag: "AddressInfo", message: "Can't create AddressInfo directly", built: false },
                { tag: "BikePreferences", message: "You can't create this object directly", built: false },
                { tag: "CarPreferences", message: "You can't create this object directly", built: false },
                { tag: "Category", message: "You can't create this type.", built: false },
                { tag: "ClimbSection", message: "You can't create this type.", built: false },
                { tag: "ContentItem", message: "Use ContentStore to access ContentItem", built: false },
                { tag: "ContentModel", message: "Use ServiceManager::localContent to get access to ContentModel", built: false },
                { tag: "ContentUpdater", message: "You can't create this type.", built: true },
                { tag: "DataSource", message: "You can't create this object directly", built: true },
                { tag: "DataSourceRecorder", message: "You can't create this object directly", built: true },
                { tag: "DynamicIcon", message: "You can't create this type.", built: true },
                { tag: "FollowingPositionSettings", message: "You can't create this type.", built: true },
                { tag: "GeographicArea", message: "You can't create this type.", built: true },
                { tag: "Icon", message: "You can't create this type.", built: true },
                { tag: "IconDatabase", message: "You can't create this type. To access it use ServicesManager.iconDatabase.", built: true },
                { tag: "ImprovedPosition", message: "You can't create this type. To access it use ServicesManager.dataSource.improvedPosition.", built: false },
                { tag: "LandmarkModel", message: "You can't create this type.", built: false },
                { tag: "LandmarkStore", message: "Use LandmarkStoreManager to get access to a LandmarkStore", built: false },
                { tag: "LandmarkStoreManager", message: "Use ServicesManager to get access to LandmarkStoreManager", built: true },
                { tag: "LandmarkStoresCollection", message: "Use MapView or SearchPreferences to get access to a LandmarkStoresCollection", built: true },
                { tag: "MapDetails", message: "Use ServicesManager.mapDetails to access to MapDetails", built: true },
                { tag: "MapScene", message: "Use ServicesManager.mapScene to access to MapScene", built: true },
                { tag: "MapViewExtensions", message: "Use MapView.extensions to access map extensions", built: true },
                { tag: "MarkerCollection", message: "Use MapView.markerCollection to access it", built: true },
                { tag: "MarkerListRenderSettings", message: "You can't create this type", built: false },
                { tag: "MarkerExtendedList", message: "Use MapView.markerCollection.getExtendedList to access it", built: false },
                { tag: "MarkerList", message: "Use MapView.markerCollection to access it", built: false },
                { tag: "MarkerMatcher", message: "You can't create this type", built: false },
                { tag: "MarkerRenderSettings", message: "You can't create this type", built: false },
                { tag: "NavigationInstruction", message: "You can't create this object directly", built: false },
                { tag: "NextSpeedLimit", message: "You can't create this object directly", built: false },
                { tag: "Path", message: "You can't create this object directly", built: false },
                { tag: "PathCollection", message: "Use MapView.pathCollection to access it", built: true },
                { tag: "PublicTransportInformationBase", message: "You can't create this object directly", built: false },
                { tag: "PublicTransportPreferences", message: "You can't create this object directly", built: false },
                { tag: "PublicTransportRouteInformation", message: "You can't create this object directly", built: false },
                { tag: "PublicTransportSegmentInformation", message: "You can't create this object directly", built: false },
                { tag: "RoadInfo", message: "Can't create RoadInfo directly", built: false },
                { tag: "RoadTypeSection", message: "You can't create this type.", built: false },
                { tag: "Route", message: "You can't create this type", built: true },
                { tag: "RouteCollection", message: "Use MapView.routeCollection to access it", built: true },
                { tag: "RouteInstruction", message: "You can't create this object directly", built: true },
                { tag: "RouteRenderSettings", message: "You can't create this type", built: false },
                { tag: "RouteSegment", message: "You can't create this object directly", built: false },
                { tag: "RouteTerrainProfile", message: "You can't create this object directly", built: false },
                { tag: "ServicesSettings", message: "Use ServicesManager.settings to access it", built: true },
                { tag: "SteepSection", message: "You can't create this type.", built: false },
                { tag: "SurfaceSection", message: "You can't create this type.", built: false },
                { tag: "TerrainElevationSamples", message: "You can't create this object directly", built: false },
                { tag: "TicketInformation", message: "You can't create this object directly", built: false },
                { tag: "TruckPreferences", message: "You can't create this object directly", built: false },
            ]
        }
        function test_uncreatable(row) {
            compare(createError(row.tag), row.built ? row.message : row.tag + " is not a type")
        }

        // The 39 keys of Result, read through the namespace.
        function test_result_data() {
            var keys = [
                ["Ok", 0], ["General", -1000], ["Cancel", -999], ["NotSupported", -998], ["Exist", -997],
                ["Io", -996], ["AccessDenied", -995], ["NoDiskSpace", -994], ["InUse", -993], ["NotFound", -992],
                ["OutOfRange", -991], ["Invalidated", -990], ["NoMemory", -989], ["InvalidInput", -988],
                ["ReducedResult", -987], ["Required", -986], ["NoRoute", -985], ["WaypointAccess", -984],
                ["RouteTooLong", -983], ["InternalAbort", -982], ["Connection", -981], ["NetworkFailed", -980],
                ["NoConnection", -979], ["ConnectionRequired", -978], ["SendFailed", -977], ["RecvFailed", -976],
                ["CouldNotStart", -975], ["NetworkTimeout", -974], ["NetworkCouldntResolveHost", -973],
                ["NetworkCouldntResolveProxy", -972], ["NetworkCouldntResume", -971], ["NotLoggedIn", -970],
                ["Suspended", -969], ["UpToDate", -968], ["ResourceMissing", -967], ["OperationTimeout", -966],
                ["Busy", -965], ["Expired", -964], ["EngineNotInitialized", -963],
            ]
            compare(keys.length, 39)
            return keys.map(function (k) { return { tag: k[0], value: k[1] } })
        }
        function test_result(row) {
            compare(Qorvane.Result[row.tag], row.value)
            compare(Qorvane[row.tag], row.value)
        }

        function test_servicesManagerIsOneObject() {
            verify(ServicesManager !== null && ServicesManager !== undefined)
            var again = Qt.createQmlObject("import QtQml 2.0\nimport Qorvane 2.0\nQtObject { property QtObject m: ServicesManager }\n",
                                           root, "again.qml")
            verify(again.m === ServicesManager)
            again.destroy()
        }
    }
}
