#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "container/services.hpp"

class QApplication;
class QCoreApplication;
class QQmlApplicationEngine;

namespace skarvelin::ui {

class AppViewModel;

// Runs the desktop interface and returns its exit status. Without services
// it builds the default set.
int run_desktop(const std::vector<std::string>& args, std::unique_ptr<Services> services = nullptr);

// Registers resources/fonts/*.ttf and makes "Geist" at 14 px the default font when present.
void load_fonts();
// The engine with the "icons" provider, the ui/qml import path, `app`, and "Main.qml" loaded.
std::unique_ptr<QQmlApplicationEngine> create_engine(AppViewModel* app_vm);
// Keeps the application running with its window closed, showing it again on activation.
void install_macos_persistence(QApplication& app, QQmlApplicationEngine& engine);

// The window icon file: Skarvelin.png, Skarvelin-1024.png, then Skarvelin.icns.
QString window_icon_path(const QString& icon_dir);

}  // namespace skarvelin::ui
