/*
 * Hands reveal and open to the platform functions and puts text on the application's clipboard.
 */
#include "ui/viewmodels/system_actions.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include "infra/platform/platform.hpp"

namespace skarvelin::ui {

void NativeSystemActions::reveal(const std::filesystem::path& path) { skarvelin::reveal(path); }

void NativeSystemActions::open(const std::filesystem::path& path) { skarvelin::open_file(path); }

void NativeSystemActions::copy_text(const QString& text) {
    // The cast is null without a GUI application, and the text is then dropped.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->clipboard()->setText(text);
}

}  // namespace skarvelin::ui
