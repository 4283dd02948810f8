// Why a source file could not be opened, in plain words.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/state.hpp"
#include "frontend/open_notes.hpp"

using namespace zarvex;

TEST(OpenNotes, ReasonOfEachRefusal) {
    resetState();
    struct { int error; const char* reason; } cases[] = {
        {ENOENT, "there is no such file"},
        {EISDIR, "it is a directory"},
        {EACCES, "permission denied"},  // not reachable from a test run as root
        {ENOTDIR, "a name on its path is a file, not a directory"},
    };
    // An including file of -1 means there is none, so the note is a single line.
    for (auto& c : cases)
        EXPECT_EQ(openFailureNote("a/b.zvx", c.error, -1, 0), std::string("zarvex: cannot open \"a/b.zvx\": ") + c.reason + "\n")
            << c.error;
}

TEST(OpenNotes, IncludeChainOutward) {
    resetState();
    // Each entry holds a name, the index of the file that included it and the line of that
    // include; -1 ends the chain.
    sourceFiles.push_back(SourceFile{"main.zvx", -1, 0});
    sourceFiles.push_back(SourceFile{"lib/one.zvx", 0, 4});
    EXPECT_EQ(openFailureNote("two.zvx", EACCES, 1, 7),
              "zarvex: cannot open \"two.zvx\": permission denied\n"
              "  included from lib/one.zvx:7\n"
              "  included from main.zvx:4\n");
    resetState();
}
