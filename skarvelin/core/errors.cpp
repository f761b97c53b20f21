/*
 * Turns exceptions into two kinds of text: a sentence for the user and a diagnostic line for logs.
 * Both start from an exception_ptr, which is rethrown so that the catch clauses can sort it by
 * type. Only ChainedError carries a cause, so a chain ends at the first exception of another type.
 */
#include "core/errors.hpp"

#include <filesystem>
#include <system_error>

#include "core/regex.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

// Matches a slash or a drive prefix with the run after it, up to white space or a quote: "open
// /tmp/a.txt failed" is masked as "open … failed".
const Regex& pathlike() {
    static const Regex re(R"((/[^\s'"]+|[A-Za-z]:\\[^\s'"]+))");
    return re;
}

struct Entry {
    std::string text;
    std::exception_ptr next;
};

// Invalid bytes become U+FFFD first, so a path holding them is masked whole.
std::string masked(const char* text) { return pathlike().replace_all(text::sanitize_utf8(text), "…"); }

// The order of the clauses matters: filesystem_error derives from system_error, which derives from
// std::exception, so a base placed earlier would take the errors meant for the later ones.
Entry describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ChainedError& e) {
        return {std::string(e.kind()) + ": " + masked(e.what()), e.cause()};
    } catch (const std::filesystem::filesystem_error& e) {
        // Only the code and the system's text: the error's own text holds paths.
        return {"FileSystemError: errno=" + std::to_string(e.code().value()) + " " + e.code().message(), nullptr};
    } catch (const std::system_error& e) {
        return {"OSError: errno=" + std::to_string(e.code().value()) + " " + e.code().message(), nullptr};
    } catch (const std::exception& e) {
        return {error_kind(error) + ": " + masked(e.what()), nullptr};
    } catch (...) {
        return {"UnknownError: ", nullptr};
    }
}

}  // namespace

// The pointer must not be null, since rethrow_exception requires an exception to throw.
std::string error_kind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ChainedError& e) {
        return e.kind();
    } catch (const std::filesystem::filesystem_error&) {
        return "FileSystemError";
    } catch (const std::system_error&) {
        return "OSError";
    } catch (const std::bad_alloc&) {
        return "MemoryError";
    } catch (const std::logic_error&) {
        return "LogicError";
    } catch (const std::exception&) {
        return "RuntimeError";
    } catch (...) {
        return "UnknownError";
    }
}

std::string VerificationFailedError::user_text() const {
    std::string shown = fixed_user_message();
    if (!remnants_.empty()) shown += " Permanecem: " + text::join(remnants_, "; ") + ".";
    return shown;
}

std::string user_message(const std::exception& error) {
    if (auto* own = dynamic_cast<const SkarvelinError*>(&error)) return own->user_text();
    return "Ocorreu um erro inesperado.";
}

std::string user_message(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return user_message(e);
    } catch (...) {
        return "Ocorreu um erro inesperado.";
    }
}

std::string technical_detail(const std::exception_ptr& error, int depth) {
    std::string out;
    std::exception_ptr current = error;
    int count = 0;
    // Ends at the last cause or after depth entries: with depth 3, a chain of five shows its
    // outermost three, joined by " <- ". A null error gives an empty string.
    while (current && count < depth) {
        Entry entry = describe(current);
        if (count > 0) out += " <- ";
        out += entry.text;
        current = entry.next;
        ++count;
    }
    return out;
}

}  // namespace skarvelin
