#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a metadata value names a place in a file system.
namespace skarvelin {

struct ValueRisk {
    std::string kind;  // filesystem_path, network_share, file_url, cloud_path, path_tag
    std::string label() const;
};

inline constexpr const char* CRITICAL_DESCRIPTION =
    "Pode revelar o usuário da máquina, e-mail, estrutura de pastas ou referências internas "
    "(projetos, clientes, servidores) de onde o arquivo veio.";

std::string_view risk_label(std::string_view kind);
std::optional<ValueRisk> analyze_value(std::string_view raw_tag, std::string_view value);
bool is_path_tag(std::string_view raw_tag);

// True when the value, percent-encoded or not, holds a user's own folder
// ("/Users/ana/", "/home/ana/", "C:\Users\ana\", "Documents and Settings/ana"):
// in a link to a web address too, where the rest of the address is harmless.
bool reveals_user_folder(std::string_view value);

// True for a text naming a place on this machine or a network share; in a web
// address only a user's folder counts, as the rest of the address is public.
// For texts found inside documents, where "https://site/a.pdf" is a link.
bool reveals_local_place(std::string_view text);

// The e-mail addresses in a text, in order, each once.
std::vector<std::string> email_addresses(std::string_view text);

}  // namespace skarvelin
