// The jukebox's manual page against the settings it documents: every key of the commented sample
// jukebox.ini, with the sample's value, and the options of the command line.
#include "platform/files/WholeFile.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Source(const std::string& path) {
    const char* root = std::getenv("KJ_SOURCE_DIR");
    return kj::files::ReadWholeFile(std::string(root ? root : ".") + "/" + path).value_or("");
}

// The page's text with troff's escaped dashes as plain ones.
std::string Manual() {
    std::string text = Source("package/man/kestrivane-jukebox.1");
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

TEST(Manual, NamesEveryKeyOfTheSampleWithItsValue) {
    const std::string manual = Manual();
    const std::string sample = Source("assets/settings/jukebox.ini.in");
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(sample.empty());
    int keys = 0;
    for (std::size_t at = 0; at < sample.size();) {
        auto end = sample.find('\n', at);
        if (end == std::string::npos)
            end = sample.size();
        std::string line = sample.substr(at, end - at);
        at = end + 1;
        const auto equals = line.find('=');
        if (line.empty() || line[0] == ';' || line[0] == '[' || equals == std::string::npos)
            continue;
        // A value the first start fills in is named without it.
        if (line.find('@') != std::string::npos)
            line.erase(equals + 1);
        ++keys;
        EXPECT_NE(manual.find(line), std::string::npos) << line;
    }
    EXPECT_GT(keys, 30);
}

TEST(Manual, NamesTheOptionsAndTheVenueSettings) {
    const std::string manual = Manual();
    for (const char* text : {"--help", "--version", "Venue settings", "escape/cancel"})
        EXPECT_NE(manual.find(text), std::string::npos) << text;
}

} // namespace
