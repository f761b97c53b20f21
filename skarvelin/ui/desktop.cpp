#include "ui/desktop.hpp"

#include <iostream>

namespace skarvelin::ui {

int run_desktop(const std::vector<std::string>&) {
    std::cerr << "A interface gráfica ainda não está disponível nesta versão; use os comandos "
                 "analyze, clean, batch ou edit.\n";
    return 1;
}

}  // namespace skarvelin::ui
