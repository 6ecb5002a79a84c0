import QtQuick 2.15
import Qorvane 2.0 as Q

// The example's one window: a map over all of it, with nothing above it, so that the mouse, the wheel and
// touch move it. The camera's first place is set by the program.
Q.MapView {
    objectName: "map"

    // The engine's version, small in a corner. Red, far from the map's near-black label colour,
    // so that the pictures' label count does not take it for a map label.
    Text {
        objectName: "sdkVersion"
        anchors { right: parent.right; bottom: parent.bottom; margins: 6 }
        text: "Qorvane " + Q.ServicesManager.sdkVersion
        font.pixelSize: 12
        color: "#a00000"
    }
}
