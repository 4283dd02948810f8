/*
 * Builds the messages for a source file that cannot be loaded. An errno value becomes a short
 * reason, and the chain of includes is followed outward through sourceFiles, one indented line for
 * each step. When the file is simply missing, the disk is also asked whether a likely intended
 * file exists. Nothing is printed here: the results are returned as strings.
 */
#include "frontend/open_notes.hpp"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/state.hpp"

namespace zarvex {

namespace {

std::string reasonOf(int error) {
    switch (error) {
        case ENOENT: return "there is no such file";
        case EISDIR: return "it is a directory";
        case EACCES:
        case EPERM: return "permission denied";
        case ENOTDIR: return "a name on its path is a file, not a directory";
        case ENAMETOOLONG: return "the name is too long";
        case ELOOP: return "its symbolic links go round in a loop";
        default: {
            std::string s = std::strerror(error);
            // Lowered because the reason follows a colon in the middle of a line. The cast is
            // needed as tolower is undefined for a negative char.
            if (!s.empty()) s[0] = char(std::tolower((unsigned char)s[0]));
            return s;
        }
    }
}

// A directory counts as absent, so that a hint never names one.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // The slash is kept so that a name can be appended directly: "lib/a.zvx" gives "lib/", and
    // "a.zvx" gives "".
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// "  included from a.zvx:2" lines for the file at index file, outward.
std::string includeLines(int32_t file, int32_t line) {
    std::string s;
    for (; file >= 0 && size_t(file) < sourceFiles.size(); file = sourceFiles[file].includedFrom) {
        s += "  included from " + sourceFiles[file].path + ":" + std::to_string(line) + "\n";
        // Taken before the loop steps outward, because includedAtLine is a line of the including
        // file, the next one printed.
        line = sourceFiles[file].includedAtLine;
    }
    return s;
}

}  // namespace

std::string refusalReason(int error) { return reasonOf(error); }

std::string openFailureNote(const std::string& path, int error, int32_t parent, int32_t line) {
    std::string s = "zarvex: cannot open \"" + path + "\": " + reasonOf(error) + "\n";
    s += includeLines(parent, line);
    // The hints below suit a missing file only; another error means that the path led to
    // something.
    if (error != ENOENT) return s;
    if (parent >= 0 && !path.empty() && path[0] != '/') {
        std::string beside = folderOf(sourceFiles[parent].path) + path;
        // An includer without a folder part gives back path itself, the name that has just failed.
        if (beside != path && exists(beside))
            s += "  include names are taken from the current directory, not from the including file's; \"" +
                 beside + "\" exists\n";
    } else if (parent < 0 && exists(path + ".zvx")) {
        s += "  did you mean \"" + path + ".zvx\"?\n";
    }
    return s;
}

std::string includeCycleNote(const std::string& path, int32_t parent, int32_t line) {
    return "zarvex: \"" + path + "\" is already being loaded: the includes below go round in a circle\n" +
           includeLines(parent, line);
}

}  // namespace zarvex
