import QtQuick 2.15
import QtTest 1.15
import Qorvane 2.0

// The camera as QML reaches it, on an item without an engine map view: the values of its enumerations, and
// the route lists and points that only a script can hand it.
Item {
    id: root

    MapView {
        id: map
    }

    TestCase {
        name: "MapViewCamera"

        function test_enumerations_data() {
            return [
                { tag: "None", value: MapView.None, expected: 0 },
                { tag: "Linear", value: MapView.Linear, expected: 1 },
                { tag: "Pan", value: MapView.Pan, expected: 0x2000 },
                { tag: "PanEnableVelocity", value: MapView.PanEnableVelocity, expected: 0x8000 },
                { tag: "Pinch", value: MapView.Pinch, expected: 0x20000 },
                { tag: "PinchEnableVelocity", value: MapView.PinchEnableVelocity, expected: 0x10000 },
                { tag: "Rotate", value: MapView.Rotate, expected: 0x40000 },
                { tag: "RotateEnableVelocity", value: MapView.RotateEnableVelocity, expected: 0x800000 },
                { tag: "Tilt", value: MapView.Tilt, expected: 0x80000 },
            ]
        }
        function test_enumerations(row) {
            compare(row.value, row.expected)
        }

        // A length promising billions of elements is no reason to walk them.
        function test_routeListsEndAtOnce_data() {
            return [
                { tag: "an object with a length", routes: function () { return { length: 4294967295 } } },
                { tag: "a sparse array", routes: function () { var a = []; a[4294967294] = 1; return a } },
            ]
        }
        function test_routeListsEndAtOnce(row) {
            var started = Date.now()
            map.centerOnRouteList(row.routes())
            verify(Date.now() - started < 2000)
        }

        function test_conversions() {
            var a = map.wgsForScreen(Qt.point(-1, -1))
            var b = map.wgsForScreen(Qt.point(-1, -1))
            verify(a !== null && b !== null)
            verify(a !== b)
            compare(map.screenForWgs(null), Qt.point(0, 0))
        }

        function test_animationTime() {
            compare(map.animationTime, 1000)
            map.animationTime = 250
            compare(map.animationTime, 250)
        }
    }
}
