// The guide's code samples are the worked example's code: each ```cpp block of docs/guide.md
// appears verbatim in a source of docs/example, and each ```json and ```text block in a file of
// its content, so that the guide cannot drift from what the tests build and run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Block {
    std::string language;
    std::size_t line = 0;  // of the opening fence, from 1
    std::string text;      // the lines between the fences, each ending in a line feed
};

// The fenced blocks of a Markdown text; an unclosed fence ends the text.
std::vector<Block> FencedBlocks(const std::string& markdown) {
    std::vector<Block> blocks;
    std::istringstream lines(markdown);
    std::string line;
    std::size_t number = 0;
    Block* open = nullptr;
    while (std::getline(lines, line)) {
        ++number;
        if (line.starts_with("```")) {
            if (open == nullptr) {
                blocks.push_back({line.substr(3), number, ""});
                open = &blocks.back();
            } else {
                open = nullptr;
            }
        } else if (open != nullptr) {
            open->text += line + "\n";
        }
    }
    EXPECT_EQ(open, nullptr) << "a fence opened and never closed";
    return blocks;
}

// The text of every file under folder whose extension is one of extensions.
std::vector<std::string> Sources(const fs::path& folder,
                                 const std::vector<std::string>& extensions) {
    std::vector<std::string> texts;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && std::find(extensions.begin(), extensions.end(),
                                                 entry.path().extension()) != extensions.end()) {
            texts.push_back(ReadText(entry.path()));
        }
    }
    return texts;
}

TEST(GuideSnippetsTest, EveryCodeBlockIsTheExamplesCode) {
    const fs::path docs = test_paths::SourceDir() / "docs";
    const std::vector<std::string> code = Sources(docs / "example", {".h", ".cpp"});
    const std::vector<std::string> templates = Sources(docs / "example/content", {".json"});
    const std::vector<std::string> tables = Sources(docs / "example/content", {".txt"});
    ASSERT_FALSE(code.empty());
    ASSERT_FALSE(templates.empty());
    ASSERT_FALSE(tables.empty());

    std::size_t checked = 0;
    for (const Block& block : FencedBlocks(ReadText(docs / "guide.md"))) {
        const std::vector<std::string>* sources = block.language == "cpp"    ? &code
                                                  : block.language == "json" ? &templates
                                                  : block.language == "text" ? &tables
                                                                             : nullptr;
        if (sources == nullptr) {
            continue;
        }
        ++checked;
        bool found = false;
        for (const std::string& source : *sources) {
            found = found || source.find(block.text) != std::string::npos;
        }
        EXPECT_TRUE(found) << "docs/guide.md:" << block.line << ": this " << block.language
                           << " block is in no file of docs/example:\n"
                           << block.text;
    }
    EXPECT_GT(checked, 0u) << "the guide shows no code of its example";
}

}  // namespace
