/*
 * Checks when a file counts as locked on each platform, and which message a failed write to the
 * destination folder gives the user. The lock rules are pure functions of a platform and status
 * bits, so one machine can test all three systems; a real file then goes through is_locked and
 * unlock.
 */
#include "infra/filesystem/file_protection.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(Protection, LockRulesPerPlatform) {
    FileStatusBits writable{true, 0644, 0};
    FileStatusBits read_only{true, 0444, 0};
    FileStatusBits finder_locked{true, 0644, UF_IMMUTABLE_FLAG};
    // On macOS either immutable flag locks the file although mode 0644 allows writing, while mode
    // 0444 alone does not. Windows goes by the mode.
    FileStatusBits system_locked{true, 0644, SF_IMMUTABLE_FLAG};
    EXPECT_FALSE(is_locked(Platform::Linux, read_only));
    EXPECT_TRUE(is_locked(Platform::Windows, read_only));
    EXPECT_FALSE(is_locked(Platform::Windows, writable));
    EXPECT_TRUE(is_locked(Platform::MacOS, finder_locked));
    EXPECT_TRUE(is_locked(Platform::MacOS, system_locked));
    EXPECT_FALSE(is_locked(Platform::MacOS, read_only));
    EXPECT_FALSE(is_locked(Platform::Windows, FileStatusBits{}));

    TempDir dir;
    testing::write_file(dir / "ro", "x");
    fs::permissions(dir / "ro", fs::perms::owner_read);
    EXPECT_FALSE(is_locked(dir / "ro"));
    unlock(dir / "ro");
    EXPECT_NE(fs::status(dir / "ro").permissions() & fs::perms::owner_write, fs::perms::none);
    // A missing file is no error for unlock.
    EXPECT_NO_THROW(unlock(dir / "missing"));
}

TEST(Protection, DestinationFailuresSayTheirCause) {
    // Several system errors may share a message: a file too large reads as lack of space, and
    // io_error gets the general text.
    struct Case {
        std::errc error;
        const char* message;
    } cases[] = {
        {std::errc::permission_denied, "Sem permissão para gravar na pasta de destino."},
        {std::errc::operation_not_permitted, "Sem permissão para gravar na pasta de destino."},
        {std::errc::no_space_on_device, "Não há espaço livre na pasta de destino."},
        {std::errc::file_too_large, "Não há espaço livre na pasta de destino."},
        {std::errc::read_only_file_system, "A pasta de destino está em um disco ou mídia somente leitura."},
        {std::errc::no_such_file_or_directory, "A pasta de destino não existe."},
        {std::errc::io_error, "Não foi possível gravar na pasta de destino."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The error comes back as an exception_ptr and is not thrown, so the same object can be
        // checked for its message and then its type.
        std::exception_ptr e = destination_error("/media/pendrive/x.pdf", std::make_error_code(c.error), nullptr);
        EXPECT_EQ(user_message(e), c.message);
        EXPECT_THROW(std::rethrow_exception(e), FileAccessError);
    }
}

}  // namespace
}  // namespace skarvelin
