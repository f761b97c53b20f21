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
            text: "Cópias limpas em " + app.batchOutputDirName + ", dentro da pasta escolhida. Os originais não foram alterados."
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
            // Follows the document being cleaned.
            Connections {
                target: app
                function onBatchChanged() {
                    if (app.batchRunning && app.batchCurrentRow >= 0)
                        list.positionViewAtIndex(app.batchCurrentRow, ListView.Contain)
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
                border.color: page.theme.border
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

        Flow {
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                theme: page.theme
                primary: true
                iconName: "shield"
                text: app.batchFinished ? "Limpar novamente" : "Iniciar limpeza"
                visible: !app.batchRunning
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
                text: "Novo lote"
                enabled: !app.batchRunning
                onClicked: app.resetBatch()
            }
        }
    }
}
