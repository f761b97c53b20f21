#pragma once

#include <QString>

#include <optional>

namespace skarvelin::ui {

// Every question that needs a file or folder dialog. Each returns the chosen
// path, or nothing when the user cancels. Tests replace it.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual std::optional<QString> open_file(const QString& title) = 0;
    virtual std::optional<QString> open_folder(const QString& title) = 0;
    virtual std::optional<QString> save_file(const QString& title, const QString& suggested_name) = 0;
    virtual std::optional<QString> save_clean_file(const QString& title, const QString& suggested_path,
                                                   const QString& extension) = 0;
    // A yes-or-no question; true when the user accepts `accept`.
    virtual bool confirm(const QString& title, const QString& text, const QString& accept) = 0;
};

// The platform's native dialogs, without a parent window.
class NativeDialogs : public Dialogs {
public:
    std::optional<QString> open_file(const QString& title) override;
    std::optional<QString> open_folder(const QString& title) override;
    std::optional<QString> save_file(const QString& title, const QString& suggested_name) override;
    std::optional<QString> save_clean_file(const QString& title, const QString& suggested_path,
                                           const QString& extension) override;
    bool confirm(const QString& title, const QString& text, const QString& accept) override;
};

// "{EXT} (*.{ext})" for an extension such as ".pdf".
QString clean_file_filter(const QString& extension);

}  // namespace skarvelin::ui
