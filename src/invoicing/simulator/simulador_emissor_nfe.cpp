// SIMULADOR do emissor de NFe, for the demo installation only: it transmits nothing and its protocols
// have no fiscal value. Started as the emitter ("KEY#1", or "MESSAGE#6%KEY" to send again) it answers
// in nfe/Retorno/KEY.ret: status "0" with a protocol when the invoice's movement file is in
// nfe/Entrada, status "9" with a message when it is not. Started as the DANFE program
// (".../NFeKEY._assinado.xml#1") it only says so on standard output.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string fit(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// The key of the argument: after "#6%" when sending again, else before the final "#1".
std::string keyOf(const std::string& argument) {
    const auto resend = argument.find("#6%");
    if (resend != std::string::npos) return trim(argument.substr(resend + 3));
    std::string key = argument;
    if (key.size() >= 2 && key.compare(key.size() - 2, 2, "#1") == 0) key.resize(key.size() - 2);
    return trim(key);
}

std::string timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", std::localtime(&now));
    return text;
}

// Written beside and renamed, so the system never reads half a line.
bool writeReturn(const fs::path& file, const std::string& line) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << line << "\r\n";
        if (!out.flush()) return false;
    }
    fs::rename(temporary, file, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "SIMULADOR do emissor de NFe: informe a chave da nota (CHAVE#1)\n");
        return 2;
    }
    const std::string argument = argv[1];
    if (argument.find("._assinado.xml#") != std::string::npos) {
        std::printf("SIMULADOR: DANFE de contingência de %s (sem valor fiscal)\n", argument.c_str());
        return 0;
    }
    const std::string key = keyOf(argument);
    if (key.empty()) {
        std::fprintf(stderr, "SIMULADOR do emissor de NFe: chave vazia em \"%s\"\n", argument.c_str());
        return 2;
    }
    const fs::path returnFile = fs::path("nfe") / "Retorno" / (key + ".ret");
    std::string line;
    if (fs::exists(fs::path("nfe") / "Entrada" / ("mv" + key)))
        line = "0" + fit("SIMULADOR-" + timestamp() + "-" + key, 44) +
               fit("SIMULADOR: NFe autorizada sem valor fiscal", 120);
    else
        line = "9" + fit("", 44) +
               fit("SIMULADOR: arquivo de movimento nfe/Entrada/mv" + key + " nao encontrado", 120);
    return writeReturn(returnFile, line) ? 0 : 1;
}
