import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The analysed file's fields, grouped by section, critical ones first.
Item {
    id: page
    property Theme theme

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Icon { name: "file"; color: page.theme.accent; size: 32 }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    text: app.fileName
                    font.pixelSize: 19
                    font.bold: true
                    color: page.theme.text
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Label { text: app.fileMeta; color: page.theme.muted }
            }
            ActionButton {
                theme: page.theme
                iconName: "report"
                text: "Exportar relatório"
                enabled: !app.busy
                onClicked: app.exportReport()
            }
            ActionButton {
                theme: page.theme
                primary: true
                iconName: "shield"
                text: "Limpar metadados"
                enabled: !app.busy && app.needsCleaning
                onClicked: app.clean()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            StatCard { theme: page.theme; value: app.totalCount; caption: "metadados encontrados"; Layout.fillWidth: true }
            StatCard {
                theme: page.theme
                value: app.identifyingCount
                caption: "potencialmente identificáveis"
                accentColor: app.identifyingCount > 0 ? page.theme.warning : page.theme.text
                Layout.fillWidth: true
            }
            StatCard {
                theme: page.theme
                value: app.criticalCount
                caption: "críticos"
                accentColor: app.criticalCount > 0 ? page.theme.danger : page.theme.text
                Layout.fillWidth: true
            }
        }

        Label {
            visible: !app.needsCleaning
            text: "Nenhum metadado removível: este arquivo já está limpo."
            color: page.theme.success
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }

        Label {
            visible: app.keptNote.length > 0
            text: app.keptNote
            color: page.theme.muted
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }

        ListView {
            id: fields
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: app.metadata
            keyNavigationEnabled: true
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                if (event.matches(StandardKey.Copy) && currentItem) {
                    app.copyToClipboard(currentItem.value)
                    event.accepted = true
                }
            }
            ScrollBar.vertical: ScrollBar {}
            section.property: "section"
            section.delegate: Label {
                required property string section
                text: section
                font.bold: true
                font.pixelSize: 15
                color: page.theme.text
                topPadding: 10
                bottomPadding: 4
            }
            delegate: Rectangle {
                id: row
                required property string label
                required property string value
                required property string description
                required property string sensitivityLabel
                required property bool critical
                required property string severityLabel
                required property string rawTag
                width: ListView.view.width - 12
                height: column.implicitHeight + 20
                radius: page.theme.radius
                color: page.theme.surface
                border.width: row.ListView.isCurrentItem && fields.activeFocus ? 2 : 1
                border.color: critical ? page.theme.danger
                                       : (row.ListView.isCurrentItem && fields.activeFocus ? page.theme.accent : page.theme.border)
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 10
                    ColumnLayout {
                        id: column
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true
                            Label { text: row.label; font.bold: true; color: page.theme.text }
                            Label {
                                visible: row.critical
                                // The same reason the command line gives.
                                text: row.severityLabel + ": caminho de arquivo de origem"
                                color: page.theme.danger
                                font.bold: true
                            }
                            Label {
                                visible: row.sensitivityLabel.length > 0 && !row.critical
                                text: row.sensitivityLabel
                                color: page.theme.muted
                                font.pixelSize: 12
                            }
                            // The tag as read, telling apart rows of one kind (six GPS parts).
                            Label {
                                text: row.rawTag
                                color: page.theme.muted
                                font.pixelSize: 11
                                font.family: "Geist Mono"
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        Label {
                            text: row.value
                            color: page.theme.text
                            wrapMode: Text.WrapAnywhere
                            Layout.fillWidth: true
                        }
                        Label {
                            text: row.description
                            color: page.theme.muted
                            font.pixelSize: 12
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                    ToolButton {
                        // The list is one Tab stop: arrows move inside it and Ctrl+C copies.
                        focusPolicy: Qt.NoFocus
                        Accessible.name: "Copiar valor"
                        icon.source: "image://icons/copy/" + page.theme.muted.replace("#", "")
                        onClicked: app.copyToClipboard(row.value)
                    }
                }
            }
        }
    }
}
