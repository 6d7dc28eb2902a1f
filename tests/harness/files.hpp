#pragma once
// Files for the tests that read and write the game's files: whole-file bytes in and
// out, the names in the current directory, and a fixture that runs each test in a
// directory of its own, as the game works in its current one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "harness/pty.hpp"
#include "harness/texts.hpp"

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

inline std::set<std::string> directory_names() {
    std::set<std::string> names;
    DIR* dir = opendir(".");
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.insert(name);
        }
    }
    closedir(dir);
    return names;
}

// The disk seen as full past the limit: a write beyond it fails with EFBIG.
inline void limit_file_size(rlim_t limit) {
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
}

class InTempDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }

    TempDir dir_;
    char old_cwd_[PATH_MAX] = {};
};
