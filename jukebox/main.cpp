#include "jukebox/Form1.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>

namespace {

// The fonts the settings name ("Century Gothic", "MS Sans Serif") resolve through the alias file
// installed beside the program, on top of the machine's own font configuration.
void UseFontAliases() {
    std::error_code ec;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const auto aliases = folder / "fonts.conf";
    if (!ec && std::getenv("FONTCONFIG_FILE") == nullptr && std::filesystem::exists(aliases, ec))
        ::setenv("FONTCONFIG_FILE", aliases.c_str(), 1);
}

} // namespace

int main(int argc, char* argv[]) {
    UseFontAliases();
    QApplication app(argc, argv);
    kj::Form1 form;
    if (form.Ending())
        return 1; // the player folder check failed; its message has been shown
    form.ShowFullScreen();
    return app.exec();
}
