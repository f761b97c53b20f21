// The Windows primitives, run for real: built with MinGW-w64 and run under
// Wine by tests/windows/run.sh. With no argument it checks; with one of the
// words below it is the child the checks start.
//
// What Wine cannot show: access control lists (a private folder is only as
// private as Wine makes it), ShellExecuteW opening a document with the
// user's chosen program and Explorer selecting a file (no desktop here:
// only the failure path and the command line are checked).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "infra/platform/os.hpp"
#include "infra/platform/platform.hpp"

namespace os = skarvelin::os;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int failures = 0;

void check(bool ok, const std::string& what, const std::string& detail = "") {
    std::cout << (ok ? "ok: " : "FALHA: ") << what << (ok || detail.empty() ? "" : " (" + detail + ")") << "\n";
    if (!ok) ++failures;
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

fs::path u8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }
std::string name_of(const fs::path& p) {
    std::u8string s = p.filename().u8string();
    return std::string(s.begin(), s.end());
}

// The child's arguments as Windows gives them, in UTF-16: the C runtime's
// argv is in the ANSI code page.
std::vector<std::string> wide_arguments() {
    int n = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(utf8(wide[i]));
    ::LocalFree(wide);
    return out;
}

int child(const std::vector<std::string>& args) {
    const std::string& mode = args[1];
    if (mode == "ecoar") {
        // One argument per record, so empty ones show too.
        for (std::size_t i = 2; i < args.size(); ++i) std::cout << args[i] << '\x1e';
        return 0;
    }
    if (mode == "sair") {
        std::cerr << "saída de erro";
        return std::stoi(args[2]);
    }
    if (mode == "esperar") {
        ::Sleep(60000);
        return 0;
    }
    if (mode == "neto") {
        // A grandchild started the plain way stays in the job of its parent.
        std::wstring line = L"\"" + fs::path(os::executable_path().value()).native() + L"\" esperar";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return 9;
        std::cout << info.dwProcessId << "\n" << std::flush;
        ::Sleep(60000);
        return 0;
    }
    return 2;
}

struct Ran {
    std::string out, err;
    int status = -1;
};

// Reads until both streams end or `limit` passes, then ends the child.
Ran run(os::Child& c, std::chrono::milliseconds limit = 20s) {
    Ran r;
    auto until = std::chrono::steady_clock::now() + limit;
    while ((c.stream_open(os::Stream::Out) || c.stream_open(os::Stream::Err)) &&
           std::chrono::steady_clock::now() < until)
        for (auto& chunk : c.read(100ms)) (chunk.stream == os::Stream::Out ? r.out : r.err) += chunk.bytes;
    while (!c.exited() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    r.status = c.end();
    return r;
}

std::vector<std::string> records(const std::string& out) {
    std::vector<std::string> items;
    std::string current;
    for (char ch : out) {
        if (ch == '\x1e') {
            items.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    return items;
}

std::string joined(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items) s += "[" + i + "]";
    return s;
}

}  // namespace

int main() {
    std::vector<std::string> args = wide_arguments();
    if (args.size() > 1) return child(args);
    std::ios::sync_with_stdio(false);

    auto self = os::executable_path();
    check(self && name_of(*self) == "os_windows_check.exe", "o caminho do próprio programa",
          self ? self->string() : "nenhum");
    if (!self) return 1;
    std::string exe = utf8(self->native());

    // Arguments reach the child as they were given, whatever they hold.
    const std::vector<std::string> tricky = {
        "a b", "aspas \"dentro\"", "barra no fim\\", "\\\\servidor\\pasta\\", "", "ação", "😀 fora do plano básico"};
    {
        std::vector<std::string> argv = {exe, "ecoar"};
        argv.insert(argv.end(), tricky.begin(), tricky.end());
        os::Child c(argv, {}, false);
        Ran r = run(c);
        check(records(r.out) == tricky && r.status == 0, "argumentos passam intactos ao filho",
              joined(records(r.out)) + " status " + std::to_string(r.status));
    }
    // The command line that shows a file in Explorer keeps its path whole.
    {
        fs::path document = u8("C:/Users/ana/Documentos/relatório final 😀.pdf");
        std::vector<std::string> reveal = skarvelin::reveal_command(skarvelin::Platform::Windows, document);
        check(
            reveal == std::vector<std::string>{"explorer", "/select,C:\\Users\\ana\\Documentos\\relatório final 😀.pdf"},
            "o comando que mostra o arquivo no Explorador", joined(reveal));
        std::vector<std::string> argv = {exe, "ecoar"};
        argv.insert(argv.end(), reveal.begin(), reveal.end());
        os::Child c(argv, {}, false);
        check(records(run(c).out) == reveal, "a linha de comando do Explorador chega inteira");
        check(skarvelin::open_command(skarvelin::Platform::Windows, document).empty(),
              "abrir usa a ação padrão do shell");
    }
    // Pipes and the exit status.
    {
        os::Child c({exe, "sair", "3"}, {}, true);
        check(c.write_input("ignorado"), "escreve na entrada do filho");
        c.close_input();
        Ran r = run(c);
        check(r.status == 3 && r.err == "saída de erro" && r.out.empty(), "saída, erro e status do filho",
              "status " + std::to_string(r.status) + ", erro '" + r.err + "'");
    }
    // Ending a child ends what it started: its job object.
    {
        os::Child c({exe, "neto"}, {}, false);
        std::string out;
        auto until = std::chrono::steady_clock::now() + 20s;
        while (out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
            for (auto& chunk : c.read(100ms)) out += chunk.bytes;
        int grandchild = std::atoi(out.c_str());
        check(grandchild > 0 && !os::process_gone(grandchild), "o neto está rodando", out);
        auto started = std::chrono::steady_clock::now();
        c.end();
        bool gone = false;
        while (!(gone = os::process_gone(grandchild)) && std::chrono::steady_clock::now() - started < 10s)
            std::this_thread::sleep_for(20ms);
        check(c.exited() && gone, "encerrar o filho encerra o neto (objeto de trabalho)");
    }
    // A program that does not exist.
    try {
        os::Child c({"programa-que-nao-existe-skarvelin"}, {}, false);
        check(false, "programa inexistente é recusado");
    } catch (const os::ChildNotFound&) {
        check(true, "programa inexistente é recusado");
    }

    // The private temporary folder.
    std::error_code ec;
    fs::path folder = os::make_private_temp_folder("skarvelin-teste-", ec);
    check(!ec && fs::is_directory(folder) && name_of(folder).rfind("skarvelin-teste-", 0) == 0 &&
              name_of(folder).size() == std::string("skarvelin-teste-").size() + 6,
          "pasta temporária privada", folder.string() + " " + ec.message());
    check(folder.parent_path() == os::temp_folder().lexically_normal().parent_path() ||
              folder.parent_path() == os::temp_folder(),
          "na pasta temporária do usuário", folder.parent_path().string() + " / " + os::temp_folder().string());

    // Exclusive creation refuses a name that exists.
    {
        fs::path p = folder / "exclusivo.txt";
        os::File f = os::open_for_writing(p, os::Creation::NewOnly, ec);
        if (!ec) f.write_all("primeiro", ec);
        if (!ec) f.close(ec);
        check(!ec, "cria um arquivo novo", ec.message());
        os::File again = os::open_for_writing(p, os::Creation::NewOnly, ec);
        check(ec && !again, "criação exclusiva recusa um nome que existe");
        char buffer[64];
        os::File in = os::open_for_reading(p, ec);
        std::size_t n = in.read(buffer, sizeof buffer, ec);
        check(std::string(buffer, n) == "primeiro", "o arquivo existente fica como estava");
    }
    // Replacing a file by renaming another over it.
    {
        fs::path a = folder / "novo.txt", b = folder / "velho.txt";
        for (auto [p, text] : {std::pair{a, "novo"}, {b, "velho"}}) {
            os::File f = os::open_for_writing(p, os::Creation::Truncate, ec);
            f.write_all(text, ec);
            f.close(ec);
        }
        os::rename_over(a, b, ec);
        char buffer[16];
        os::File in = os::open_for_reading(b, ec);
        std::size_t n = in.read(buffer, sizeof buffer, ec);
        check(!fs::exists(a) && std::string(buffer, n) == "novo", "renomear substitui o arquivo de destino");
    }
    // Names with accents and characters beyond the basic plane.
    {
        std::string name = "ação 😀 relatório.txt";
        fs::path p = folder / u8(name);
        os::File f = os::open_for_writing(p, os::Creation::NewOnly, ec);
        if (!ec) f.write_all("conteúdo", ec);
        if (!ec) f.close(ec);
        bool listed = false;
        for (const auto& entry : fs::directory_iterator(folder)) listed = listed || name_of(entry.path()) == name;
        char buffer[32];
        os::File in = os::open_for_reading(p, ec);
        std::size_t n = ec ? 0 : in.read(buffer, sizeof buffer, ec);
        check(listed && std::string(buffer, n) == "conteúdo", "nomes com acentos e fora do plano básico", ec.message());
    }
    // The shell's open action reports a file that is not there.
    try {
        os::shell_open(folder / "nao-existe.pdf");
        check(false, "abrir um arquivo inexistente falha");
    } catch (const std::system_error&) {
        check(true, "abrir um arquivo inexistente falha");
    }
    try {
        os::start_detached({});
        check(false, "comando vazio é recusado");
    } catch (const std::system_error&) {
        check(true, "comando vazio é recusado");
    }

    fs::remove_all(folder, ec);
    std::cout << (failures ? std::to_string(failures) + " falha(s)" : "tudo certo") << "\n";
    return failures ? 1 : 0;
}
