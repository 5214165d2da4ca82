#include "jukebox/Form1.h"
#include "jukebox/core/CommandLine.h"
#include "platform/userfolder/FirstStart.h"
#include "platform/userfolder/UserFolder.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

// The fonts the settings name ("Century Gothic", "MS Sans Serif") resolve through the alias file
// installed beside the program, on top of the machine's own font configuration.
void UseFontAliases(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto aliases = folder / "fonts.conf";
    if (std::getenv("FONTCONFIG_FILE") == nullptr && std::filesystem::exists(aliases, ec))
        ::setenv("FONTCONFIG_FILE", aliases.c_str(), 1);
}

} // namespace

int main(int argc, char* argv[]) {
    // --help and --version answer before Qt, which would want a display.
    const auto command = kj::ReadCommandLine({argv + std::min(argc, 1), argv + argc});
    if (command.action != kj::CommandLine::Action::Run) {
        std::FILE* out = command.action == kj::CommandLine::Action::Print ? stdout : stderr;
        std::fputs(command.text.c_str(), out);
        return std::fflush(out) == 0 ? command.status : 1;
    }

    const auto folder = ExecutableFolder();
    UseFontAliases(folder);
    QApplication app(argc, argv);

    // A system install keeps each user's files, pictures included, in the user's own folder.
    kj::Form1Options options;
    if (kj::userfolder::IsSystemInstall(folder)) {
        const auto env = kj::userfolder::XdgEnvironment::FromProcess();
        const auto user = kj::userfolder::UserFolder(env);
        std::string error = kj::userfolder::HomeProblem(env);
        if (!error.empty() || !kj::userfolder::MakeUserFolder(
                                  folder, user, kj::userfolder::MusicFolder(env), &error)) {
            const std::string text = "Cannot make your jukebox folder: " + error;
            std::fprintf(stderr, "kestrivane-jukebox: %s\n", text.c_str());
            QMessageBox::critical(nullptr, kj::Form1::kCaption, QString::fromStdString(text));
            return 1;
        }
        options.programFolder = options.pictureFolder = user;
    }
    kj::Form1 form(std::move(options));
    if (form.Ending())
        return 1; // the player folder check failed; its message has been shown
    form.ShowFullScreen();
    return app.exec();
}
