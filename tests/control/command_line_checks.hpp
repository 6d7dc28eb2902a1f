#pragma once
// The command line of a dukalo binary, as a user calls it: shared by the run tests
// of the build tree and the tests of the installed package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_options.hpp"
#include "harness/process.hpp"

// Every argument list but the two options: the usage on standard error, status 2,
// nothing on standard output; --help gives the same usage on standard output.
inline void check_command_line(const std::string& binary) {
    const Finished help = run_to_end({binary, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: dukalo [--help | --version]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("dukalo [--reader] [--record FILE]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("dukalo(6)"), std::string::npos) << help.out;

    const Finished version = run_to_end({binary, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    // The version is CMake's project version; the second line the licence.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1),
              std::string("dukalo (Dukalo i Ventir) ") + DUKALO_VERSION + "\n");
    EXPECT_NE(version.out.find("\nLicence: "), std::string::npos) << version.out;

    const std::vector<std::vector<std::string>> refused = {{"-h"},
                                                           {"--HELP"},
                                                           {"--help="},
                                                           {"--versions"},
                                                           {"help"},
                                                           {""},
                                                           {"-"},
                                                           {"--"},
                                                           {"--help", "--version"},
                                                           {"--version", "x"},
                                                           {"--help", "--help"},
                                                           {"--reader", "x"},
                                                           {"--reader", "--reader"},
                                                           {"--READER"},
                                                           {"--reader", "--replay", "games.txt"},
                                                           {"--reader", "--verify", "games.txt"}};
    for (const std::vector<std::string>& args : refused) {
        std::vector<std::string> argv = {binary};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE("arguments: " + ::testing::PrintToString(args));
        const Finished run = run_to_end(argv);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, help.out);
    }
}

// --help and --version whose output cannot be written: a file error.
inline void check_unwritable_output(const std::string& binary) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const std::string command = "'" + binary + "' " + option + " > /dev/full";
        const Finished run = run_to_end({"/bin/sh", "-c", command});
        EXPECT_EQ(run.status, 1);
    }
}
