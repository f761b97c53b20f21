import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A folder's documents, the batch run's progress and its summary.
Item {
    id: page
    property Theme theme

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Icon { name: "folder"; color: page.theme.accent; size: 32 }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    text: app.batchFolderName
                    font.pixelSize: 19
                    font.bold: true
                    color: page.theme.text
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Label {
                    text: app.batchSupportedCount + (app.batchSupportedCount === 1 ? " compatível · " : " compatíveis · ")
                          + app.batchIgnoredCount + (app.batchIgnoredCount === 1 ? " ignorado" : " ignorados")
                          + (app.batchFormatSummary.length > 0 ? "   —   " + app.batchFormatSummary : "")
                    color: page.theme.muted
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }

        // Where the copies go; changeable before a run (files on read-only media
        // are cleaned into another folder).
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            visible: app.batchSupportedCount > 0 && !app.batchRunning && !app.batchFinished
            Icon { name: "folder"; color: page.theme.muted; size: 18 }
            Label {
                text: "Cópias limpas em: " + app.batchOutputPlace
                color: page.theme.muted
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            ActionButton {
                theme: page.theme
                iconName: "folder"
                text: "Alterar pasta de saída…"
                enabled: !app.busy
                onClicked: app.chooseBatchOutput()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ProgressBar {
                id: bar
                from: 0
                to: 1
                value: app.batchProgress
                Layout.fillWidth: true
                Accessible.name: "Progresso do lote"
                background: Rectangle {
                    implicitHeight: 10
                    radius: 5
                    color: page.theme.surfaceAlt
                    border.color: page.theme.border
                }
                contentItem: Item {
                    implicitHeight: 10
                    Rectangle {
                        width: bar.visualPosition * parent.width
                        height: parent.height
                        radius: 5
                        color: page.theme.accent
                    }
                }
            }
            Label { text: app.batchDone + " / " + app.batchTotal; color: page.theme.muted }
        }

        Label {
            visible: app.batchSummary.length > 0
            text: app.batchSummary
            color: page.theme.text
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Label {
            visible: app.batchFinished
            text: "Cópias limpas em " + app.batchOutputDirName + ", dentro de " + app.batchOutputParent + ". Os originais não foram alterados."
            color: page.theme.muted
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        Label {
            visible: app.batchFolderName.length > 0 && app.batchSupportedCount === 0 && !app.batchRunning
            text: "Nenhum arquivo compatível nesta pasta ou em suas subpastas: a limpeza em lote trata " + app.supportedFormatsSentence + "."
            color: page.theme.muted
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: app.batchItems
            activeFocusOnTab: true
            keyNavigationEnabled: true
            // Follows the document being cleaned; at the end the keyboard
            // rests on the list, never on a button that starts work.
            property bool wasRunning: false
            Connections {
                target: app
                function onBatchChanged() {
                    if (app.batchRunning && app.batchCurrentRow >= 0)
                        list.positionViewAtIndex(app.batchCurrentRow, ListView.Contain)
                    if (list.wasRunning && !app.batchRunning) list.forceActiveFocus()
                    list.wasRunning = app.batchRunning
                }
            }
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: row
                required property string relpath
                required property string status
                required property string statusLabel
                required property string error
                required property string formatLabel
                width: ListView.view.width - 12
                height: line.implicitHeight + 14
                radius: page.theme.radius
                color: page.theme.surface
                border.width: row.ListView.isCurrentItem && list.activeFocus ? 2 : 1
                border.color: row.ListView.isCurrentItem && list.activeFocus ? page.theme.accent : page.theme.border
                readonly property string statusColor: status === "cleaned" || status === "already_clean" ? page.theme.success
                                                    : status === "failed" ? page.theme.danger
                                                    : status === "attention" ? page.theme.warning : page.theme.muted
                RowLayout {
                    id: line
                    anchors.fill: parent
                    anchors.margins: 7
                    spacing: 10
                    Label { text: row.formatLabel; color: page.theme.muted; Layout.preferredWidth: 44 }
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label { text: row.relpath; color: page.theme.text; elide: Text.ElideMiddle; Layout.fillWidth: true }
                        Label {
                            visible: row.error.length > 0
                            text: row.error
                            color: page.theme.muted
                            font.pixelSize: 12
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                    Label { text: row.statusLabel; color: row.statusColor; font.bold: true }
                }
            }
        }

        // While a run goes on only Cancel is here; when it ends, nothing that
        // starts work takes its place.
        Flow {
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                theme: page.theme
                primary: true
                iconName: "shield"
                text: "Iniciar limpeza"
                visible: !app.batchRunning && !app.batchFinished
                enabled: !app.busy && app.batchSupportedCount > 0
                onClicked: app.startBatch()
            }
            ActionButton {
                theme: page.theme
                danger: true
                iconName: "stop"
                text: app.batchCancelling ? "Cancelando…" : "Cancelar"
                visible: app.batchRunning
                enabled: !app.batchCancelling
                onClicked: app.cancelBatch()
            }
            ActionButton {
                theme: page.theme
                iconName: "report"
                text: "Exportar relatório"
                visible: app.batchFinished
                onClicked: app.exportBatchReport()
            }
            ActionButton {
                theme: page.theme
                iconName: "open"
                text: "Abrir pasta de saída"
                visible: app.batchFinished
                onClicked: app.revealBatchFolder()
            }
            ActionButton {
                theme: page.theme
                iconName: "folder"
                text: "Novo lote…"
                visible: !app.batchRunning
                enabled: !app.busy
                onClicked: app.newBatch()
            }
            ActionButton {
                theme: page.theme
                iconName: "shield"
                text: "Limpar novamente…"
                visible: app.batchFinished && !app.batchRunning
                enabled: !app.busy
                onClicked: app.startBatch()
            }
        }
    }
}
