import QtQuick 2.15
import QtTest 1.15
import Qorvane 2.0

Item {
    id: root

    GeographicRectangle {
        id: rect
        topLeft: Coordinates { latitude: 10; longitude: 20 }
        bottomRight: Coordinates { latitude: 0; longitude: 30 }
    }
    GeographicRectangle { id: other }

    GeographicCircle {
        id: circle
        radius: 1000
        centerPoint: Coordinates { latitude: 45; longitude: 7 }
    }

    TestCase {
        name: "GeographicArea"

        function test_everyReadIsANewObject() {
            verify(rect.boundingBox !== rect.boundingBox)
            verify(rect.topLeft !== rect.topLeft)
            verify(rect.bottomRight !== rect.bottomRight)
            verify(rect.centerPoint !== rect.centerPoint)
            verify(rect.asRectangle() !== rect.asRectangle())
            verify(rect.intersected(rect) !== rect.intersected(rect))
            verify(rect.united(rect) !== rect.united(rect))
            compare(rect.boundingBox.topLeft.latitude, rect.topLeft.latitude)
            compare(rect.boundingBox.bottomRight.longitude, 30)
        }

        function test_declaredAreas() {
            verify(rect.valid)
            compare(rect.type, 2)
            compare(rect.type, GeographicArea.Rectangle)
            compare(circle.type, GeographicArea.Circle)
            verify(!other.valid)
            compare(rect.centerPoint.latitude, 5)
            compare(circle.centerPoint.longitude, 7)
            compare(circle.radius, 1000)
            verify(rect.contains(rect.centerPoint))
            verify(!circle.contains(rect.centerPoint))
            verify(rect.contains(rect.asRectangle()))
            verify(!rect.contains(circle.boundingBox))
            verify(!rect.contains(circle))
            verify(rect.intersects(rect.boundingBox))
        }

        function test_nullArguments() {
            verify(!rect.contains(null))
            verify(!rect.intersects(null))
            compare(rect.intersected(null), null)
            compare(rect.united(null), null)
            compare(rect.asCircle(), null)
            compare(circle.asRectangle(), null)
        }

        SignalSpy { id: topLeftSpy; target: other; signalName: "topLeftChanged" }
        SignalSpy { id: validSpy; target: other; signalName: "validChanged" }

        function test_settingFromQml() {
            topLeftSpy.clear()
            validSpy.clear()
            other.intersectWith(null)
            other.centerPoint = rect.centerPoint
            compare(topLeftSpy.count, 0)
            compare(validSpy.count, 0)
            other.topLeft = rect.topLeft
            compare(topLeftSpy.count, 1)
            compare(validSpy.count, 1)
            verify(other.valid)
            other.topLeft = rect.topLeft
            compare(topLeftSpy.count, 1)
        }
    }
}
