// A fresh temporary directory that is the working directory for the life of the
// object; the former working directory is restored and the directory removed after.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace kavlo::test {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag) : saved_(std::filesystem::current_path()) {
        static unsigned serial = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("kavlo-" + tag + "-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        std::filesystem::current_path(root_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Writes the bytes exactly as given (binary), creating parent directories.
    static void write(const std::filesystem::path& name, const std::string& bytes) {
        if (name.has_parent_path()) std::filesystem::create_directories(name.parent_path());
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::filesystem::path& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path saved_;
    std::filesystem::path root_;
};

}  // namespace kavlo::test
