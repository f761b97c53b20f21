/*
 * Loads Theme.qml in a QML engine and requires a contrast of at least 4.5 for four pairs of
 * colours, in the light theme and the dark one.
 */
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace skarvelin::ui {
namespace {

// WCAG contrast ratio of two "#RRGGBB" colours.
double contrast(const QString& a, const QString& b) {
    // Undoes the sRGB curve per channel, then weights the channels. The weights add up to 1, so
    // black gives 0 and white 1.
    auto luminance = [](const QString& hex) {
        QColor c(hex);
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so argument order is irrelevant: black and white give 1.05 /
    // 0.05 = 21, equal colours 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ThemeColours, TextIsReadableInBothThemes) {
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(QString(SKARVELIN_DEV_ROOT) + "/skarvelin/ui/qml/Theme.qml"));
    std::unique_ptr<QObject> theme(component.create());
    ASSERT_TRUE(theme) << component.errorString().toStdString();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        theme->setProperty("dark", dark);
        // Read at each call, after `dark` is set, so the values follow the theme under test.
        auto colour = [&](const char* name) { return theme->property(name).toString(); };
        EXPECT_GE(contrast(colour("accentText"), colour("accent")), 4.5);  // primary buttons
        EXPECT_GE(contrast(colour("text"), colour("surface")), 4.5);
        EXPECT_GE(contrast(colour("muted"), colour("surface")), 4.5);
        EXPECT_GE(contrast(colour("danger"), colour("surface")), 4.5);
    }
}

}  // namespace
}  // namespace skarvelin::ui
