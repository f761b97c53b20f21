import QtQuick

// Colours of the light and dark themes; `dark` follows the view model.
QtObject {
    property bool dark: false
    readonly property string background: dark ? "#0B1220" : "#F8FAFC"
    readonly property string surface: dark ? "#111A2E" : "#FFFFFF"
    readonly property string surfaceAlt: dark ? "#17223A" : "#F1F5F9"
    readonly property string border: dark ? "#26324D" : "#E2E8F0"
    readonly property string text: dark ? "#E2E8F0" : "#0F172A"
    readonly property string muted: dark ? "#94A3B8" : "#475569"
    readonly property string accent: dark ? "#2DD4BF" : "#0F766E"  // 5.5:1 under white text
    readonly property string accentText: dark ? "#042F2E" : "#FFFFFF"
    readonly property string danger: dark ? "#F87171" : "#DC2626"
    readonly property string warning: dark ? "#FBBF24" : "#B45309"
    readonly property string success: dark ? "#4ADE80" : "#15803D"
    readonly property int radius: 10
}
