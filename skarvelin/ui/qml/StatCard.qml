import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One number with its caption.
Rectangle {
    id: card
    property Theme theme
    property int value: 0
    property string caption: ""
    property string accentColor: theme.text
    radius: theme.radius
    color: theme.surface
    border.color: theme.border
    implicitHeight: 76
    implicitWidth: 150
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 2
        Label { text: card.value; font.pixelSize: 26; font.bold: true; color: card.accentColor }
        Label {
            text: card.caption
            color: card.theme.muted
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }
}
