import Qorvane 2.0 as Q

// The example's one window: a map over all of it. The camera is placed by the program.
Q.MapView {
    objectName: "map"
}
