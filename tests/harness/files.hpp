#pragma once
// Files for the tests that read and write the game's files: whole-file bytes in and
// out, the names in the current directory, and a fixture that runs each test in a
// directory of its own, as the game works in its current one.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

inline std::set<std::string> directory_names(const std::string& path = ".") {
    std::set<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return names;
    }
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

// Someone other than the suite's user, for the files a player may not write: a child
// becomes them when the suite runs as root (the kernel needs no entry in the user
// database for a uid or a group). Otherwise the child stays the suite's user.
struct Player {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // supplementary
};
inline const Player NOBODY{65534, 65534, {}};

inline void become(const Player& player) {
    if (geteuid() != 0) {
        return;
    }
    if (setgroups(player.groups.size(), player.groups.data()) != 0 || setgid(player.gid) != 0 ||
        setuid(player.uid) != 0) {
        _exit(120);
    }
}

// Runs body in a forked child, as the player when one is given, and returns the
// child's exit status: what body returns, or 128 + the signal that ended it. A child
// still running after 20 seconds (an open or a read that blocks) ends by SIGALRM.
inline int run_in_child(const std::function<int()>& body, const Player* player = nullptr) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        if (player != nullptr) {
            become(*player);
        }
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
