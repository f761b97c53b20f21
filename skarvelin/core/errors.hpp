#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace skarvelin {

// Base of every error the system raises itself. Carries the technical message
// (what()) and optionally the failure it wraps.
class ChainedError : public std::runtime_error {
public:
    explicit ChainedError(const std::string& technical = "", std::exception_ptr cause = nullptr)
        : std::runtime_error(technical), cause_(std::move(cause)) {}
    virtual const char* kind() const noexcept = 0;
    const std::exception_ptr& cause() const noexcept { return cause_; }

private:
    std::exception_ptr cause_;
};

class SkarvelinError : public ChainedError {
public:
    using ChainedError::ChainedError;
    const char* kind() const noexcept override { return "SkarvelinError"; }
    virtual const char* fixed_user_message() const noexcept { return "Ocorreu um erro inesperado."; }
    // What front ends show: the fixed message, and what a class adds to it.
    virtual std::string user_text() const { return fixed_user_message(); }
};

#define SKARVELIN_ERROR_CLASS(Name, Base, Message)                                   \
    class Name : public Base {                                                       \
    public:                                                                          \
        using Base::Base;                                                            \
        const char* kind() const noexcept override { return #Name; }                 \
        const char* fixed_user_message() const noexcept override { return Message; } \
    };

SKARVELIN_ERROR_CLASS(FileAccessError, SkarvelinError, "Não foi possível acessar este arquivo.")
// The one limit a person may meet; said with its number.
SKARVELIN_ERROR_CLASS(FileTooLargeError, FileAccessError,
                      "O arquivo passa de 2 GiB, o maior tamanho que o Skarvelin abre. "
                      "O arquivo original não foi alterado.")
// Writing to the place the user chose failed; each cause says what to change.
SKARVELIN_ERROR_CLASS(DestinationError, FileAccessError, "Não foi possível gravar na pasta de destino.")
SKARVELIN_ERROR_CLASS(DestinationPermissionError, DestinationError, "Sem permissão para gravar na pasta de destino.")
SKARVELIN_ERROR_CLASS(DestinationFullError, DestinationError, "Não há espaço livre na pasta de destino.")
SKARVELIN_ERROR_CLASS(DestinationReadOnlyError, DestinationError,
                      "A pasta de destino está em um disco ou mídia somente leitura.")
SKARVELIN_ERROR_CLASS(DestinationMissingError, DestinationError, "A pasta de destino não existe.")
SKARVELIN_ERROR_CLASS(DestinationIsFileError, DestinationError,
                      "O destino indicado é um arquivo, não uma pasta. Escolha uma pasta para as cópias limpas.")
SKARVELIN_ERROR_CLASS(DestinationLockedError, SkarvelinError,
                      "O arquivo de destino está bloqueado pelo sistema (somente leitura). "
                      "Desbloqueie o arquivo ou escolha outro nome.")
SKARVELIN_ERROR_CLASS(UnsupportedFormatError, SkarvelinError, "Este formato ainda não é suportado.")
SKARVELIN_ERROR_CLASS(UnsupportedOperationError, SkarvelinError,
                      "Esta operação não está disponível para este campo neste formato.")
SKARVELIN_ERROR_CLASS(ProtectedOrCorruptError, SkarvelinError, "O documento parece estar protegido ou corrompido.")
// Said apart from damage, as soon as a reader sees the password: nothing
// can be read or cleaned without it.
SKARVELIN_ERROR_CLASS(PasswordProtectedError, ProtectedOrCorruptError,
                      "O documento está protegido por senha. Retire a senha no aplicativo que o criou e tente "
                      "de novo. O arquivo original não foi alterado.")
SKARVELIN_ERROR_CLASS(DamagedFileError, ProtectedOrCorruptError,
                      "O arquivo parece danificado ou incompleto e não pode ser lido por inteiro. "
                      "O arquivo original não foi alterado.")
SKARVELIN_ERROR_CLASS(TruncatedImageError, ProtectedOrCorruptError,
                      "A imagem está incompleta: o arquivo termina antes do fim da imagem. "
                      "O arquivo original não foi alterado.")
SKARVELIN_ERROR_CLASS(ExifToolError, SkarvelinError, "O motor de metadados falhou ao processar o arquivo.")
SKARVELIN_ERROR_CLASS(SanitizeFailedError, SkarvelinError,
                      "Não foi possível concluir a limpeza. O arquivo original não foi alterado.")

#undef SKARVELIN_ERROR_CLASS

// The copy kept what cleaning should have removed. Carries what remained, as
// labels and places the person can act on, never the values themselves.
class VerificationFailedError : public SanitizeFailedError {
public:
    explicit VerificationFailedError(const std::string& technical = "", std::exception_ptr cause = nullptr,
                                     std::vector<std::string> remnants = {})
        : SanitizeFailedError(technical, std::move(cause)), remnants_(std::move(remnants)) {}
    const char* kind() const noexcept override { return "VerificationFailedError"; }
    const char* fixed_user_message() const noexcept override {
        return "A verificação pós-limpeza encontrou metadados remanescentes. O arquivo original não foi alterado.";
    }
    // "Autor de comentário (em word/people.xml)", each once.
    const std::vector<std::string>& remnants() const noexcept { return remnants_; }
    // "… Permanecem: Empresa (em docProps/app.xml)."
    std::string user_text() const override;

private:
    std::vector<std::string> remnants_;
};

// Outside the hierarchy: their own message is written for the user.
class InvalidValueError : public ChainedError {
public:
    using ChainedError::ChainedError;
    const char* kind() const noexcept override { return "InvalidValueError"; }
};

class NotAFolderError : public ChainedError {
public:
    using ChainedError::ChainedError;
    const char* kind() const noexcept override { return "NotAFolderError"; }
};

// The sentence front ends show for any failure (the error's user_text), never
// the technical text.
std::string user_message(const std::exception_ptr& error);
std::string user_message(const std::exception& error);

// One diagnostic line for the chain of causes, outermost first, paths masked.
std::string technical_detail(const std::exception_ptr& error, int depth = 3);

// Class name shown in logs and details; platform errors get stable names.
std::string error_kind(const std::exception_ptr& error);

}  // namespace skarvelin
