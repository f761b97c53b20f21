import QtQuick

// A monochrome icon drawn by the "icons" image provider in `color`.
Image {
    property string name: "file"
    property string color: "#0F172A"
    property int size: 20
    width: size
    height: size
    sourceSize.width: size
    sourceSize.height: size
    source: "image://icons/" + name + "/" + color.replace("#", "")
    fillMode: Image.PreserveAspectFit
    smooth: true
}
