#pragma once

#include <QString>

#include <filesystem>

namespace skarvelin::ui {

// What the desktop asks of the rest of the system: show a file in the file
// manager, open a file or folder, put text on the clipboard. reveal and open
// throw std::exception when the system has no program for it. Tests replace it.
class SystemActions {
public:
    virtual ~SystemActions() = default;
    virtual void reveal(const std::filesystem::path& path) = 0;
    virtual void open(const std::filesystem::path& path) = 0;
    virtual void copy_text(const QString& text) = 0;
};

// The platform's file manager and opener, and the application's clipboard.
class NativeSystemActions : public SystemActions {
public:
    void reveal(const std::filesystem::path& path) override;
    void open(const std::filesystem::path& path) override;
    void copy_text(const QString& text) override;
};

}  // namespace skarvelin::ui
