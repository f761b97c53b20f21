/*
 * Checks the two texts made from an exception and the class relations that handlers rely on. The
 * function user_message gives a fixed sentence chosen by the class, while technical_detail names
 * the class, masks paths in the message and follows the chain of causes. Both take an
 * exception_ptr, so the cases are built without throwing.
 */
#include "core/errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace skarvelin {
namespace {

// E cannot be deduced and must be named by the caller. It needs a constructor taking a message and
// a cause, and a null cause ends the chain.
template <typename E>
std::exception_ptr make(const std::string& message, std::exception_ptr cause = nullptr) {
    return std::make_exception_ptr(E(message, cause));
}

// The message "x" never shows up in the result. InvalidValueError has no sentence of its own and
// gets the general one, as do exceptions from the standard library.
TEST(Errors, UserMessagesAreFixedPerClass) {
    struct Case {
        std::exception_ptr error;
        const char* message;
    } cases[] = {
        {make<FileAccessError>("x"), "Não foi possível acessar este arquivo."},
        {make<FileTooLargeError>("x"),
         "O arquivo passa de 2 GiB, o maior tamanho que o Skarvelin abre. O arquivo original não foi alterado."},
        {make<VerificationFailedError>("x"),
         "A verificação pós-limpeza encontrou metadados remanescentes. O arquivo original não foi alterado."},
        {make<SanitizeFailedError>("x"), "Não foi possível concluir a limpeza. O arquivo original não foi alterado."},
        {make<ExifToolError>("x"), "O motor de metadados falhou ao processar o arquivo."},
        {make<PasswordProtectedError>("x"),
         "O documento está protegido por senha. Retire a senha no aplicativo que o criou e tente de novo. O arquivo "
         "original não foi alterado."},
        {make<InvalidValueError>("Nenhuma alteração solicitada."), "Ocorreu um erro inesperado."},
        {std::make_exception_ptr(std::system_error(ENOENT, std::generic_category())), "Ocorreu um erro inesperado."},
        {std::make_exception_ptr(std::runtime_error("boom")), "Ocorreu um erro inesperado."},
    };
    for (const auto& c : cases) EXPECT_EQ(user_message(c.error), c.message);
}

// A handler for a base class also catches these derived errors, so the order of catch clauses
// matters. A locked destination is deliberately no FileAccessError.
TEST(Errors, HierarchyRelations) {
    VerificationFailedError v("x");
    EXPECT_NE(dynamic_cast<SanitizeFailedError*>(&v), nullptr);
    PasswordProtectedError p("x");
    EXPECT_NE(dynamic_cast<ProtectedOrCorruptError*>(&p), nullptr);
    DestinationLockedError d("x");
    SkarvelinError& base = d;
    EXPECT_EQ(dynamic_cast<FileAccessError*>(&base), nullptr);
}

TEST(Errors, TechnicalDetail) {
    EXPECT_EQ(technical_detail(make<UnsupportedFormatError>("Formato não suportado: .txt")),
              "UnsupportedFormatError: Formato não suportado: .txt");
    // The mask runs to the next space, so it swallows the colon after the path too.
    EXPECT_EQ(technical_detail(
                  make<FileAccessError>("Não foi possível criar cópia de trabalho em /home/usuario/docs: falha")),
              "FileAccessError: Não foi possível criar cópia de trabalho em … falha");
    EXPECT_EQ(technical_detail(make<FileAccessError>("Arquivo C:\\Users\\usuario\\x.pdf sumiu")),
              "FileAccessError: Arquivo … sumiu");
    // A path holding bytes that are not UTF-8 is masked whole.
    EXPECT_EQ(technical_detail(make<FileAccessError>("Arquivo /home/jo\xe3o/x.pdf sumiu")),
              "FileAccessError: Arquivo … sumiu");
    EXPECT_EQ(technical_detail(make<ExifToolError>("")), "ExifToolError: ");
    // A depth of 0 allows no error at all, not even the outermost.
    EXPECT_EQ(technical_detail(make<ExifToolError>("x"), 0), "");
}

// The chain holds four errors and the default depth shows three, so the innermost appears only
// when 4 is asked for.
TEST(Errors, TechnicalDetailFollowsCausesUpToDepth) {
    auto os = std::make_exception_ptr(std::filesystem::filesystem_error(
        "copy", "/home/a/segredo.pdf", std::error_code(EACCES, std::generic_category())));
    auto chain = make<SanitizeFailedError>("a", make<FileAccessError>("b", make<ExifToolError>("c", os)));
    EXPECT_EQ(technical_detail(chain), "SanitizeFailedError: a <- FileAccessError: b <- ExifToolError: c");
    std::string deep = technical_detail(chain, 4);
    // The system's wording differs between platforms, so the expected text takes it from the same
    // error code.
    EXPECT_EQ(deep, "SanitizeFailedError: a <- FileAccessError: b <- ExifToolError: c <- FileSystemError: errno=13 " +
                        std::error_code(EACCES, std::generic_category()).message());
    // A filesystem_error carries its path in what(), so only its number and the system's message
    // may be shown.
    EXPECT_EQ(deep.find("segredo"), std::string::npos);
}

}  // namespace
}  // namespace skarvelin
