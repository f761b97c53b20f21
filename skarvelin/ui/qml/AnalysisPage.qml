import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The analysed file's fields, grouped by section, critical ones first.
Item {
    id: page
    property Theme theme
    // The technical fields are folded away until asked for.
    property bool showTechnical: false
    readonly property string technicalSection: "Detalhes técnicos"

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

        // What the counts above leave out, so each can be recounted from the cards.
        Label {
            visible: app.countNote.length > 0
            text: app.countNote
            color: page.theme.muted
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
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
            objectName: "fields"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            model: app.metadata
            keyNavigationEnabled: true
            activeFocusOnTab: true
            // Reached by Tab, the list shows where it stands at once, not
            // only after an arrow key has chosen a row.
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            Keys.onPressed: (event) => {
                if (event.matches(StandardKey.Copy) && currentItem) {
                    app.copyToClipboard(currentItem.value)
                    event.accepted = true
                }
            }
            ScrollBar.vertical: ScrollBar {}
            section.property: "section"
            section.delegate: Item {
                id: header
                required property string section
                readonly property bool folding: section === page.technicalSection
                width: ListView.view.width - 12
                height: title.implicitHeight
                Label {
                    id: title
                    // Each section says how many cards it holds, so the counts above add up.
                    text: (header.folding ? (page.showTechnical ? "▾ " : "▸ ") : "") + header.section + " ("
                          + (app.sectionCounts[header.section] || 0) + ")"
                    font.bold: true
                    font.pixelSize: 15
                    color: page.theme.text
                    topPadding: 10
                    bottomPadding: 4
                }
                MouseArea {
                    anchors.fill: title
                    enabled: header.folding
                    cursorShape: header.folding ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: page.showTechnical = !page.showTechnical
                }
            }
            Keys.onSpacePressed: (event) => {
                // Space opens or closes the technical details from the keyboard.
                page.showTechnical = !page.showTechnical
                event.accepted = true
            }
            delegate: Rectangle {
                id: row
                required property string section
                readonly property bool folded: section === page.technicalSection && !page.showTechnical
                visible: !folded
                required property string label
                required property string value
                required property string description
                required property string sensitivityLabel
                required property bool critical
                required property string severityLabel
                required property string rawTag
                width: ListView.view.width - 12
                HoverHandler { id: hover }
                // The gap below each card is part of it, so folded rows leave none.
                height: folded ? 0 : column.implicitHeight + 26
                color: "transparent"
                Rectangle {
                    anchors.fill: parent
                    anchors.bottomMargin: 6
                    radius: page.theme.radius
                    color: page.theme.surface
                    border.width: row.ListView.isCurrentItem && fields.activeFocus ? 2 : 1
                    border.color: row.critical ? page.theme.danger
                                               : (row.ListView.isCurrentItem && fields.activeFocus ? page.theme.accent : page.theme.border)
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    anchors.bottomMargin: 16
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
                            // The tags it was read from, for whoever wants them: shown
                            // on the row pointed at or chosen, and taking its room always
                            // so that nothing moves when it appears.
                            Label {
                                text: row.rawTag
                                opacity: hover.hovered || (row.ListView.isCurrentItem && fields.activeFocus) ? 1 : 0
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
                        ToolTip.text: "Copiar valor"
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        icon.source: "image://icons/copy/" + page.theme.muted.replace("#", "")
                        onClicked: app.copyToClipboard(row.value)
                    }
                }
            }
        }
    }
}
