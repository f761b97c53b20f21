#include "app/qt_text.hpp"

#include <gtest/gtest.h>

namespace skarvelin::ui {
namespace {

TEST(Helpers, PathsCrossToQtInTheSystemsOwnForm) {
    for (const char* name : {"/tmp/relatório ação.pdf", "/tmp/日本語/文書.docx", "/tmp/emoji 😀.png"}) {
        SCOPED_TRACE(name);
        QString shown = app::from_path(name);
        EXPECT_EQ(shown, QString::fromUtf8(name));
        EXPECT_EQ(app::to_path(shown), std::filesystem::path(name));
    }
    // A Latin-1 name is a valid name here: it is shown, not refused.
    QString latin1;
    EXPECT_NO_THROW(latin1 = app::from_path("/tmp/caf\xe9.pdf"));
    EXPECT_TRUE(latin1.startsWith("/tmp/caf")) << latin1.toStdString();
    EXPECT_TRUE(latin1.endsWith(".pdf")) << latin1.toStdString();
}

}  // namespace
}  // namespace skarvelin::ui
