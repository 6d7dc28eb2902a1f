#pragma once
// Files for the tests on every system: temporary directories, whole-file bytes in and
// out, the names in a directory, and a fixture that runs each test in a directory of
// its own, as the game works in its current one. Each system's harness defines
// make_temp_dir and TempDir.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

// A fresh directory under the temporary folder.
std::string make_temp_dir();

// Owns a fresh temporary directory and removes it with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void put_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Empty for a directory that is missing or cannot be read.
inline std::set<std::string> directory_names(const std::string& path = ".") {
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        names.insert(entry->path().filename().string());
    }
    return names;
}

class InTempDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(old_cwd_); }

    TempDir dir_;
    std::filesystem::path old_cwd_;
};
