#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace skarvelin
