import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A button with an icon; `primary` fills it with the accent colour.
Button {
    id: control
    property Theme theme
    property string iconName: ""
    property bool primary: false
    property bool danger: false
    implicitHeight: 38
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // Enter and the keypad's Enter press the focused button, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    readonly property string foreground: !enabled ? theme.muted
                                        : primary ? theme.accentText
                                        : danger ? theme.danger : theme.text

    contentItem: RowLayout {
        spacing: 8
        Icon {
            visible: control.iconName.length > 0
            name: control.iconName
            color: control.foreground
            size: 18
        }
        Label {
            text: control.text
            color: control.foreground
            font.weight: control.primary ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
    background: Rectangle {
        radius: control.theme.radius
        color: control.primary ? (control.enabled ? control.theme.accent : control.theme.surfaceAlt)
                               : (control.down ? control.theme.border : control.theme.surface)
        border.width: 1
        border.color: control.primary ? control.theme.accent : control.theme.border
        opacity: control.hovered && control.enabled ? 0.92 : 1.0
        // The focus ring sits outside the button in the text colour, so it
        // shows on primary buttons too, whose border is already the accent.
        Rectangle {
            visible: control.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: control.theme.text
        }
    }
}
