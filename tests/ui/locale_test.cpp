// The core's numbers and caseless patterns under the locales a desktop user
// may have: Q(Core)Application adopts the environment's locale at start-up.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/display.hpp"
#include "core/regex.hpp"
#include "core/reports.hpp"
#include "infra/exiftool/child_process.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

// Compiles the locale into a private folder (no root needed) and makes the
// process use it, as the application does with the environment's; restores
// the classic locale afterwards.
class UnderLocale {
public:
    explicit UnderLocale(const std::string& name) {
        std::string source = name.substr(0, name.find('.'));
        ChildResult r = run_child({"localedef", "-i", source, "-f", "UTF-8", (dir_ / name).string()}, {}, 120);
        setenv("LOCPATH", dir_.path().c_str(), 1);
        setenv("LC_ALL", name.c_str(), 1);
        active_ = std::setlocale(LC_ALL, "") != nullptr;
        if (!active_) error_ = r.err;
    }
    ~UnderLocale() {
        unsetenv("LC_ALL");
        unsetenv("LOCPATH");
        std::setlocale(LC_ALL, "C");
    }
    bool active() const { return active_; }
    const std::string& error() const { return error_; }

private:
    testing::TempDir dir_;
    bool active_ = false;
    std::string error_;
};

TEST(Locale, NumbersKeepTheirPointUnderABrazilianLocale) {
    UnderLocale pt("pt_BR.UTF-8");
    ASSERT_TRUE(pt.active()) << pt.error();
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");  // the fault this guards against is live
    EXPECT_EQ(size_text(16793), "16,4 KB");
    EXPECT_EQ(size_text(512), "512 B");
    EXPECT_EQ(format_gps(std::string("22 deg 54' 30.00\" S, 43 deg 11' 47.00\" W")), "-22.908333, -43.196389");
    EXPECT_EQ(format_real(0.5), "0.5");
    EXPECT_EQ(display(RawValue(1234.0)), "1234");
}

TEST(Locale, CaselessPatternsStayAsciiUnderATurkishLocale) {
    UnderLocale tr("tr_TR.UTF-8");
    ASSERT_TRUE(tr.active()) << tr.error();
    Regex re("file", Regex::Options{true});
    EXPECT_TRUE(re.search("FILE"));
    EXPECT_TRUE(re.search("file"));
    EXPECT_EQ(ascii_caseless_pattern("fi"), "[fF][iI]");
}

}  // namespace
}  // namespace skarvelin
