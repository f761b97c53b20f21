import QtQuick
import QtQuick.Controls

// A flat button showing only its icon, with the same focus ring as ActionButton
// (the style's own focus box hides a light icon on the dark theme). `tip`
// names it for the pointer, the keyboard and screen readers alike.
ToolButton {
    id: control
    property Theme theme
    property string tip
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: tip.length > 0 && (hovered || visualFocus)
    ToolTip.delay: 500
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        implicitWidth: 36
        implicitHeight: 36
        radius: 8
        color: control.down || control.hovered ? control.theme.surfaceAlt : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: control.theme.text
    }
}
