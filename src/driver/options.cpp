/*
 * Turns the command line and the environment into an Invocation that says what to run and how. One
 * table of options drives both the parser, which finds a row and calls its apply function, and the
 * help text. The order of calls matters: parseCommandLine first, then applyEnvironment, which
 * gives way to choices already made, then chooseNativeTier, which hands the result to the native
 * settings. A wrong command line does not throw: stop writes the message and leaves Action::Stop
 * with status 2 for the caller to act on.
 */
#include "driver/options.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "native/native.hpp"
#include "platform/platform.hpp"

namespace zarvex {

using Action = Invocation::Action;
using Source = Invocation::Source;

// Row order is the order of the help and of the search. A row whose value is REQUIRED or OPTIONAL
// needs a value name, since the help appends it. The functions run in command-line order, so a
// later option can override what an earlier one set.
const OptionRow OptionTable[] = {
    {"-h", "--help", OptionRow::OPTIONAL, "WORD", "show this help (or the entry of WORD: --help dup) and exit",
     false,
     [](Invocation& how, const std::string& word) {
         how.action = Action::Help;
         how.helpWord = word;
     }},
    {"-v", "--version", OptionRow::NO_VALUE, nullptr, "show the version and exit", false,
     [](Invocation& how, const std::string&) { how.action = Action::Version; }},
    {"-i", nullptr, OptionRow::NO_VALUE, nullptr, "interactive session (after running the program, if given)", false,
     [](Invocation& how, const std::string&) {
         // Takes effect only while the action is still Run, so -i does not override a --help or
         // --check before it.
         if (how.action == Action::Run) how.action = Action::Session;
     }},
    {"-e", nullptr, OptionRow::REQUIRED, "CODE", "run CODE as the program", true,
     [](Invocation& how, const std::string& code) {
         // Setting the source ends the option loop in parseCommandLine: what follows CODE belongs
         // to the program.
         how.source = Source::Code;
         how.program = code;
     }},
    {nullptr, "--diagnostics", OptionRow::NO_VALUE, nullptr,
     "explain failures on standard error (on by default when it is a terminal)", false,
     [](Invocation& how, const std::string&) {
         // --diagnostics and --exact each clear the other, so the last one given wins.
         how.diagnostics = true;
         how.exact = false;
     }},
    {nullptr, "--exact", OptionRow::NO_VALUE, nullptr,
     "only the language's own output: no line for people on standard error, statuses unchanged", false,
     [](Invocation& how, const std::string&) {
         how.exact = true;
         how.diagnostics = false;
     }},
    {nullptr, "--no-wait", OptionRow::NO_VALUE, nullptr, "do not wait for a key at the exit prompt", false,
     [](Invocation& how, const std::string&) { how.noWait = true; }},
    {"-q", "--no-prompt", OptionRow::NO_VALUE, nullptr, "leave out the exit prompt and its wait (for scripts)", false,
     [](Invocation& how, const std::string&) { how.noPrompt = true; }},
    {nullptr, "--words", OptionRow::NO_VALUE, nullptr, "list the predefined words and exit", false,
     [](Invocation& how, const std::string&) { how.action = Action::Words; }},
    {nullptr, "--check", OptionRow::NO_VALUE, nullptr,
     "check PROGRAM and the ARGUMENTS as more programs, without running them", false,
     [](Invocation& how, const std::string&) { how.action = Action::Check; }},
    {nullptr, "--lsp", OptionRow::NO_VALUE, nullptr,
     "serve the Language Server Protocol on standard input and output (for editors)", false,
     [](Invocation& how, const std::string&) { how.action = Action::Lsp; }},
    {nullptr, "--effects", OptionRow::NO_VALUE, nullptr, "with --check: show the stack effect of every user word",
     false, [](Invocation& how, const std::string&) { how.showEffects = true; }},
    {nullptr, "--trace", OptionRow::OPTIONAL, "WORDS",
     "show each item run with its place and the stack (only inside WORDS, a,b,...)",
     false,
     [](Invocation& how, const std::string& words) {
         how.trace = true;
         how.traceWords = words;
     }},
    {nullptr, "--dump", OptionRow::NO_VALUE, nullptr,
     "list the program's items as the loop runs them (operations, jumps) and exit", false,
     [](Invocation& how, const std::string&) { how.dump = true; }},
    {nullptr, "--profile", OptionRow::OPTIONAL, "OUT",
     "show the time of every word and the hottest lines at the end (samples to OUT)",
     false,
     [](Invocation& how, const std::string& out) {
         how.profile = true;
         how.profileOut = out;
     }},
    {nullptr, "--no-native", OptionRow::NO_VALUE, nullptr, "run every loop in the interpreter (no native code)", false,
     [](Invocation& how, const std::string&) { how.native = Invocation::Native::Off; }},
};
const size_t OptionCount = sizeof OptionTable / sizeof OptionTable[0];

// Text for the help only as far as applyEnvironment goes: it looks its variables up by name and
// not through this table, so a changed row needs a matching change there.
const EnvironmentRow EnvironmentTable[] = {
    {"ZARVEX_DIAGNOSTICS", "1: as --diagnostics; 0: as --exact"},
    {"ZARVEX_NO_WAIT", "1: as --no-wait"},
    {"ZARVEX_NATIVE", "0: as --no-native; all: compile every loop at once"},
    {"COMSPEC", "the command interpreter of \"cmd\" (default /bin/sh -c)"},
    {"TERM", "\"dumb\": no colour in the failure report"},
};
const size_t EnvironmentCount = sizeof EnvironmentTable / sizeof EnvironmentTable[0];

namespace {

// Returns false so that readOption can report and fail in one statement.
bool stop(Invocation& how, const std::string& message) {
    platform::err("zarvex: " + message + " (try --help)\n");
    how.action = Action::Stop;
    how.status = 2;
    return false;
}

const OptionRow* findShort(const std::string& arg) {
    for (size_t k = 0; k < OptionCount; ++k) {
        const char* s = OptionTable[k].shortName;
        // A row without a short name holds null here, which strlen must not be given.
        if (!s) continue;
        size_t n = std::strlen(s);
        if (arg.compare(0, n, s) != 0) continue;
        // Text may follow the short name directly only if the option requires a value: "-eCODE"
        // matches -e, while "-hdup" matches nothing and is reported as unknown.
        if (arg.size() == n || OptionTable[k].value == OptionRow::REQUIRED) return &OptionTable[k];
    }
    return nullptr;
}

const OptionRow* findLong(const std::string& name) {
    for (size_t k = 0; k < OptionCount; ++k)
        if (OptionTable[k].longName && name == OptionTable[k].longName) return &OptionTable[k];
    return nullptr;
}

// Reads the option at argv[k]; moves k past a value taken from the next
// argument. False when the command line is wrong (how says why).
bool readOption(Invocation& how, const std::vector<std::string>& argv, size_t& k) {
    const std::string& arg = argv[k];
    const OptionRow* row;
    std::string value;
    bool hasValue = false;
    std::string shown = arg;
    if (arg.compare(0, 2, "--") == 0) {
        size_t eq = arg.find('=');
        // Without "=", eq is npos and substr takes the whole argument. "--help=dup" gives shown
        // "--help" and value "dup"; "--help=" counts as having a value, an empty one.
        shown = arg.substr(0, eq);
        row = findLong(shown);
        if (row && eq != std::string::npos) {
            if (row->value == OptionRow::NO_VALUE) return stop(how, "option '" + shown + "' takes no value");
            value = arg.substr(eq + 1);
            hasValue = true;
        }
    } else {
        row = findShort(arg);
        if (row && arg.size() > std::strlen(row->shortName)) {
            shown = row->shortName;
            value = arg.substr(shown.size());
            hasValue = true;
        }
    }
    if (!row) return stop(how, "unknown option '" + shown + "'");
    // Only a REQUIRED value is taken from the next argument, even one that starts with "-". An
    // OPTIONAL value must be attached with "=", so in "--trace a.zvx" the name is left to be the
    // program.
    if (row->value == OptionRow::REQUIRED && !hasValue) {
        if (k + 1 >= argv.size()) return stop(how, "option '" + shown + "' needs " + row->valueName);
        value = argv[++k];
    }
    row->apply(how, value);
    return true;
}

// Unset, empty and "0" are off; any other text is on, even "no".
bool turnedOn(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

// Gives the interpreter, the program's file name or the "-e" or "-" that stands for it, and then
// the arguments. The code given to -e is left out: with one argument a, the line is the
// interpreter, "-e", "a".
std::vector<std::string> Invocation::programCommandLine(const std::string& interpreter) const {
    std::vector<std::string> line{interpreter};
    if (source == Source::File) line.push_back(program);
    else if (source == Source::Code) line.push_back("-e");
    else if (source == Source::Stdin) line.push_back("-");
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

Invocation parseCommandLine(const std::vector<std::string>& argv) {
    Invocation how;
    size_t k = 1;
    // Starts after the interpreter's name and ends as soon as an option or "-" has set the source.
    for (; k < argv.size() && how.source == Source::None; ++k) {
        const std::string& arg = argv[k];
        // The break skips the loop's own ++k, so k is moved past "--" by hand. The next argument
        // is then the program even if it starts with "-".
        if (arg == "--") {
            ++k;
            break;
        }
        if (arg == "-") {
            how.source = Source::Stdin;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Returns at once, so the checks below do not judge a line that was read only in part.
            if (!readOption(how, argv, k)) return how;
        } else {
            break;
        }
    }
    if (how.source == Source::None && k < argv.size()) {
        how.source = Source::File;
        how.program = argv[k++];
    }
    // k starts at 1, so for an empty argv it is past the end; min keeps the iterator within range.
    how.arguments.assign(argv.begin() + std::min(k, argv.size()), argv.end());
    // "--help dup" leaves dup as the program, because an optional value is not taken from the next
    // argument; here it becomes the word to look up.
    if (how.action == Action::Help && how.helpWord.empty() && how.source == Source::File) how.helpWord = how.program;
    if (how.action == Action::Check && how.source != Source::File) stop(how, "--check takes program files");
    if (how.action == Action::Lsp && how.source != Source::None) stop(how, "--lsp takes no program");
    if (how.showEffects && how.action != Action::Check) stop(how, "--effects goes with --check");
    if (how.trace && how.profile) stop(how, "--trace and --profile do not go together");
    if ((how.trace || how.profile) && how.action != Action::Run)
        stop(how, std::string(how.trace ? "--trace" : "--profile") + " runs a program: not with -i or --check");
    // The test for Stop keeps an earlier error from being followed by a second message about
    // --dump.
    if (how.dump && how.action != Action::Stop) {
        if (how.trace || how.profile) stop(how, "--dump runs nothing: not with --trace or --profile");
        else if (how.action != Action::Run) stop(how, "--dump lists a program: not with -i or --check");
    }
    return how;
}

void applyEnvironment(Invocation& how) {
    // The command line's --diagnostics or --exact goes before the variable.
    const char* d = std::getenv("ZARVEX_DIAGNOSTICS");
    // "0" turns exact on only if the command line chose neither mode. The next line then skips an
    // exact run, so --exact also wins over a variable set to "1".
    if (!how.diagnostics && !how.exact && d && std::strcmp(d, "0") == 0) how.exact = true;
    if (!how.exact && turnedOn("ZARVEX_DIAGNOSTICS")) how.diagnostics = true;
    if (turnedOn("ZARVEX_NO_WAIT")) how.noWait = true;
    const char* native = std::getenv("ZARVEX_NATIVE");
    if (native && std::strcmp(native, "0") == 0) how.native = Invocation::Native::Off;
    // Off stays Off: --no-native wins over "all".
    if (native && std::strcmp(native, "all") == 0 && how.native != Invocation::Native::Off)
        how.native = Invocation::Native::All;
}

void chooseNativeTier(const Invocation& how) {
    using Native = Invocation::Native;
    // Tracing, profiling and dumping force native code off, even with ZARVEX_NATIVE=all. Call this
    // after applyEnvironment, or the variable has no effect.
    native::settings.mode = how.native == Native::Off || how.trace || how.profile || how.dump ? native::Mode::Off
                            : how.native == Native::All                        ? native::Mode::All
                                                                                : native::Mode::On;
}

std::string helpText() {
    std::string t =
        "usage: zarvex [OPTIONS] PROGRAM.zvx [ARGUMENTS...]\n"
        "       zarvex [OPTIONS] -e CODE [ARGUMENTS...]\n"
        "       zarvex [OPTIONS] - [ARGUMENTS...]      (the program from standard input)\n"
        "       zarvex -i [OPTIONS] [PROGRAM.zvx | -e CODE | - [ARGUMENTS...]]\n"
        "       zarvex --check [--effects] PROGRAM.zvx...\n"
        "       zarvex --lsp                           (a language server, for editors)\n"
        "\n"
        "Runs a Zarvex program. The program's name and the arguments after it\n"
        "are available to the program through the word \"argument\"; arguments\n"
        "after the program are never read as options. With -i, runs the program\n"
        "first if one is given (a file, -e CODE or -), then reads entries at a\n"
        "prompt and runs each.\n"
        "\n"
        "options:\n";
    for (size_t k = 0; k < OptionCount; ++k) {
        const OptionRow& r = OptionTable[k];
        std::string names;
        if (r.shortName) names = r.shortName;
        if (r.shortName && r.longName) names += ", ";
        if (r.longName) names += r.longName;
        // A required value is shown as "--name=VALUE" if there is a long name and as "-e CODE" if
        // there is only a short one.
        if (r.value == OptionRow::REQUIRED) names += std::string(r.longName ? "=" : " ") + r.valueName;
        if (r.value == OptionRow::OPTIONAL) names += std::string("[=") + r.valueName + "]";
        names = "  " + names;
        // The help starts at column 24. "  -h, --help[=WORD]" has 19 characters and gets 5 blanks;
        // names of 24 or more stand on a line of their own, with the help below.
        if (names.size() < 24) names.resize(24, ' ');
        else names += "\n" + std::string(24, ' ');
        t += names + r.help + "\n";
    }
    t += "  --                    end of the options: the next argument is the program\n"
         "\n"
         "environment:\n";
    for (size_t k = 0; k < EnvironmentCount; ++k) {
        std::string name = std::string("  ") + EnvironmentTable[k].name;
        if (name.size() < 24) name.resize(24, ' ');
        else name += "\n" + std::string(24, ' ');
        t += name + EnvironmentTable[k].help + "\n";
    }
    return t;
}

}  // namespace zarvex
