import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Start page: drop a file, choose a file or a folder.
Item {
    id: page
    property Theme theme
    property bool dropHover: false

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        spacing: 18

        Label {
            text: "Descubra o que seus arquivos revelam"
            font.pixelSize: 26
            font.bold: true
            color: page.theme.text
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            text: "Analise e remova metadados de fotos, documentos, vídeos e sons. Tudo acontece neste computador; o arquivo original nunca é alterado."
            color: page.theme.muted
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            radius: page.theme.radius
            color: page.dropHover ? page.theme.surfaceAlt : page.theme.surface
            border.width: 2
            border.color: page.dropHover || dropClick.containsMouse ? page.theme.accent : page.theme.border
            // A click on the drop area opens the file dialog, as a drop area invites.
            MouseArea {
                id: dropClick
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                enabled: !app.busy
                onClicked: app.pickFile()
            }
            ColumnLayout {
                anchors.centerIn: parent
                // The list of formats wraps inside the box rather than past its border.
                width: parent.width - 48
                spacing: 10
                Icon { name: "upload"; color: page.theme.accent; size: 40; Layout.alignment: Qt.AlignHCenter }
                Label {
                    text: "Solte um arquivo aqui ou clique para escolher"
                    font.pixelSize: 17
                    color: page.theme.text
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: app.supportedFormatsText
                    color: page.theme.muted
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            ActionButton {
                theme: page.theme
                primary: true
                iconName: "file"
                text: "Escolher arquivo…"
                enabled: !app.busy
                onClicked: app.pickFile()
            }
            ActionButton {
                theme: page.theme
                iconName: "folder"
                text: "Limpeza em lote…"
                enabled: !app.busy
                onClicked: app.pickFolder()
            }
        }
    }
}
