import QtQuick 2.15
import QtTest 1.15
import Qorvane 2.0

Item {
    id: root

    Coordinates {
        id: parented
        latitude: 48.5
        longitude: 9.25
        altitude: 300
    }

    TestCase {
        name: "Coordinates"

        function test_newObjectIsInvalidAndNaN() {
            var c = Qt.createQmlObject("import Qorvane 2.0\nCoordinates {}\n", root, "fresh.qml")
            verify(!c.valid)
            verify(!c.isValid())
            verify(isNaN(c.latitude) && isNaN(c.longitude) && isNaN(c.altitude))
            verify(isNaN(c.horizontalAccuracy) && isNaN(c.verticalAccuracy))
            verify(isNaN(c.distance(null)))
            verify(isNaN(parented.azimuth(null)))
            verify(!c.atDistanceAndAzimuth(10, 10).valid)
            c.latitude = 100
            c.longitude = 0
            verify(c.valid, "no range check")
            c.clear()
            verify(!c.valid)
            c.destroy()
        }

        SignalSpy { id: latitudeSpy; target: parented; signalName: "latitudeChanged" }
        SignalSpy { id: validSpy; target: parented; signalName: "validChanged" }

        function test_settersFromQml() {
            latitudeSpy.clear()
            validSpy.clear()
            parented.latitude = 48.5
            parented.latitude = 48.50000000001
            compare(latitudeSpy.count, 0)
            compare(validSpy.count, 0)
            parented.latitude = 48.6
            compare(latitudeSpy.count, 1)
            compare(latitudeSpy.signalArguments[0][0], 48.6)
            compare(validSpy.count, 1)
            parented.latitude = 48.5
        }

        function test_cloneIsANewIndependentCopy() {
            var copy = parented.clone()
            var second = parented.clone()
            verify(copy !== parented && copy !== second)
            compare(copy.latitude, 48.5)
            compare(copy.longitude, 9.25)
            compare(copy.altitude, 300)
            verify(isNaN(copy.horizontalAccuracy))
            copy.latitude = 1
            compare(parented.latitude, 48.5)
            compare(second.latitude, 48.5)
        }

        function test_destinationFromQml() {
            var start = Qt.createQmlObject("import Qorvane 2.0\nCoordinates { latitude: 0; longitude: 179.999 }\n",
                                           root, "start.qml")
            var east = start.atDistanceAndAzimuth(1000, 90)
            verify(east !== start)
            fuzzyCompare(east.longitude, -179.992, 5e-4)
            fuzzyCompare(east.latitude, 0, 1e-12)
            verify(isNaN(east.altitude))
            compare(parented.atDistanceAndAzimuth(0, 0, 25).altitude, 325)
            start.destroy()
        }
    }
}
