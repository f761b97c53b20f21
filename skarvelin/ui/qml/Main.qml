import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

ApplicationWindow {
    id: window
    width: 1000
    height: 720
    minimumWidth: 760
    minimumHeight: 560
    // The widest the pages grow.
    readonly property int maxContentWidth: 1240
    visible: true
    title: "Skarvelin"
    color: theme.background

    Theme { id: theme; dark: app.isDark }

    readonly property var pages: ["home", "analysis", "result", "batch"]
    // Room below every page for a notice of up to two lines.
    readonly property int noticeBand: 60

    header: ToolBar {
        background: Rectangle { color: theme.surface; border.color: theme.border }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            IconButton {
                theme: theme
                tip: "Início"
                enabled: !app.busy
                icon.source: "image://icons/home/" + theme.text.replace("#", "")
                onClicked: app.goHome()
            }
            Label { text: "Skarvelin"; font.bold: true; font.pixelSize: 16; color: theme.text }
            Label { text: app.version; color: theme.muted }
            Item { Layout.fillWidth: true }
            Label { text: "Processado 100% localmente"; color: theme.muted }
            IconButton {
                theme: theme
                tip: app.isDark ? "Usar tema claro" : "Usar tema escuro"
                icon.source: "image://icons/" + (app.isDark ? "sun" : "moon") + "/" + theme.text.replace("#", "")
                onClicked: app.toggleTheme()
            }
        }
    }

    StackLayout {
        id: stack
        // On a wide screen the pages keep a width a reader can follow: a
        // value stays near its copy button, centred in the window.
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, window.maxContentWidth)
        // The page ends above the error bar and a band kept for notices, so
        // neither covers the page's buttons and a notice moves nothing.
        anchors.bottomMargin: (errorBar.visible ? errorBar.height + 16 : 0) + window.noticeBand
        currentIndex: Math.max(0, window.pages.indexOf(app.page))
        HomePage { theme: theme; dropHover: drop.containsDrag }
        AnalysisPage { theme: theme }
        ResultPage { theme: theme }
        BatchPage { theme: theme }
    }

    DropArea {
        id: drop
        anchors.fill: parent
        onDropped: (event) => app.openUrls(event.urls)
    }

    // Esc goes back one page; Ctrl+O opens a file, as in every desktop program.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: !app.busy
        onActivated: app.goBack()
    }
    Shortcut {
        sequences: [StandardKey.Open]
        enabled: !app.busy && !app.batchRunning
        onActivated: app.pickFile()
    }

    // The error bar, dismissed by the user.
    Rectangle {
        id: errorBar
        objectName: "errorBar"
        visible: app.errorText.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: errorRow.implicitHeight + 20
        radius: theme.radius
        color: theme.surface
        border.color: theme.danger
        border.width: 2
        RowLayout {
            id: errorRow
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            Icon { name: "alert"; color: theme.danger; size: 20 }
            Label {
                text: app.errorText
                color: theme.text
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            ActionButton { theme: theme; iconName: "close"; text: "Fechar"; onClicked: app.dismissError() }
        }
    }

    // Busy overlay: the task's description while it runs.
    Rectangle {
        anchors.fill: parent
        visible: app.busy
        color: theme.dark ? "#B30B1220" : "#B3F8FAFC"
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 12
            // The style's own dark spinner would vanish on the dark theme.
            BusyIndicator { running: app.busy; palette.dark: theme.accent; Layout.alignment: Qt.AlignHCenter }
            Label { text: app.busyText; color: theme.text; font.pixelSize: 15; Layout.alignment: Qt.AlignHCenter }
        }
    }

    // Short confirmations, in the band below the page, two lines at most.
    Rectangle {
        id: toastBox
        objectName: "toast"
        property string message: ""
        opacity: 0
        visible: opacity > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: (errorBar.visible ? errorBar.height + 16 : 0) + 6
        width: Math.min(window.width - 40, toastLabel.implicitWidth + 32)
        height: Math.min(window.noticeBand - 10, toastLabel.implicitHeight + 16)
        radius: theme.radius
        color: theme.text
        Label {
            id: toastLabel
            anchors.centerIn: parent
            width: parent.width - 32
            text: toastBox.message
            color: theme.background
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
        Behavior on opacity { NumberAnimation { duration: 180 } }
        // Long enough to read where a file went.
        Timer { id: toastTimer; interval: 6000; onTriggered: toastBox.opacity = 0 }
    }

    Connections {
        target: app
        function onToast(text) {
            toastBox.message = text
            toastBox.opacity = 1
            toastTimer.restart()
        }
    }
}
