import Qorvane 2.0 as Q

// The example's one window: a map over all of it, with nothing above it, so that the mouse, the wheel and
// touch move it. The camera's first place is set by the program.
Q.MapView {
    objectName: "map"
}
