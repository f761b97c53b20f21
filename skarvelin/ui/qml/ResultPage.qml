import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A cleaning's outcome: what was removed, what remained, save or discard.
Item {
    id: page
    property Theme theme

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Icon {
                name: app.resultVerified ? "shield" : "alert"
                color: app.resultVerified ? page.theme.success : page.theme.warning
                size: 34
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label { text: app.resultTitle; font.pixelSize: 20; font.bold: true; color: page.theme.text }
                Label {
                    text: app.resultSummary
                    color: page.theme.muted
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            StatCard { theme: page.theme; value: app.beforeTotal; caption: "metadados antes"; Layout.fillWidth: true }
            StatCard { theme: page.theme; value: app.removedCount; caption: "removidos"; Layout.fillWidth: true }
            StatCard { theme: page.theme; value: app.keptCount; caption: "mantidos"; Layout.fillWidth: true }
            StatCard {
                theme: page.theme
                value: app.afterIdentifying
                caption: "identificáveis restantes"
                accentColor: app.afterIdentifying > 0 ? page.theme.warning : page.theme.success
                Layout.fillWidth: true
            }
        }

        Label {
            visible: app.resultCountNote.length > 0
            text: app.resultCountNote
            color: page.theme.muted
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        Label {
            visible: app.remainingSummary.length > 0
            text: "Permaneceram: " + app.remainingSummary
            color: page.theme.warning
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        Label {
            visible: app.keptElsewhere.length > 0
            text: "Permanecem no conteúdo do documento:\n" + app.keptElsewhere
            color: page.theme.warning
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        Label {
            visible: app.keptSummary.length > 0
            text: "Mantidos: " + app.keptSummary
            color: page.theme.muted
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        Label {
            visible: app.resultSaved
            text: "Salvo como " + app.outputName
            color: page.theme.success
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }

        Label { text: "Antes e depois"; font.bold: true; font.pixelSize: 15; color: page.theme.text }
        ListView {
            id: diffList
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: app.diff
            activeFocusOnTab: true
            keyNavigationEnabled: true
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: row
                required property string label
                required property string before
                required property string after
                required property bool changed
                width: ListView.view.width - 12
                height: line.implicitHeight + 16
                radius: page.theme.radius
                color: page.theme.surface
                // The list shows where the keyboard is.
                border.width: row.ListView.isCurrentItem && diffList.activeFocus ? 2 : 1
                border.color: row.ListView.isCurrentItem && diffList.activeFocus ? page.theme.accent : page.theme.border
                RowLayout {
                    id: line
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 10
                    Label { text: row.label; font.bold: true; color: page.theme.text; Layout.preferredWidth: 180; elide: Text.ElideRight }
                    Label {
                        text: row.before
                        color: page.theme.muted
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.preferredWidth: 200
                    }
                    Icon { name: row.changed ? "check" : "alert"; color: row.changed ? page.theme.success : page.theme.warning; size: 16 }
                    Label {
                        text: row.after.length > 0 ? row.after : "(removido)"
                        color: row.changed ? page.theme.success : page.theme.warning
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.preferredWidth: 200
                    }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                theme: page.theme
                primary: true
                iconName: "save"
                text: "Salvar cópia limpa…"
                visible: !app.resultSaved
                enabled: !app.busy && app.resultSavable
                onClicked: app.saveClean()
            }
            ActionButton {
                theme: page.theme
                iconName: "folder"
                text: app.revealLabel
                visible: app.resultSaved
                onClicked: app.revealOutput()
            }
            ActionButton {
                theme: page.theme
                iconName: "open"
                text: "Abrir arquivo"
                visible: app.resultSaved
                onClicked: app.openOutput()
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
                danger: !app.resultSaved
                iconName: app.resultSaved ? "back" : "trash"
                text: app.resultSaved ? "Voltar à análise" : "Descartar"
                enabled: !app.busy
                onClicked: app.discardClean()
            }
        }
    }
}
