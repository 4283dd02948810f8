// The command line: options before the program, the program (a file, the
// text of -e, or standard input with "-"), and the program's arguments.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zarvex {

struct Invocation {
    enum class Action { Run, Session, Help, Version, Words, Check, Lsp, Stop };
    enum class Source { None, File, Code, Stdin };
    Action action = Action::Run;
    Source source = Source::None;
    std::string program;                 // the path, or the text given to -e
    std::vector<std::string> arguments;  // everything after the program
    bool diagnostics = false;            // --diagnostics or ZARVEX_DIAGNOSTICS=1
    bool exact = false;                  // --exact or ZARVEX_DIAGNOSTICS=0
    bool noWait = false;                 // --no-wait or ZARVEX_NO_WAIT
    bool noPrompt = false;               // --no-prompt, -q
    bool showEffects = false;            // --effects (with --check)
    bool trace = false;                  // --trace[=WORDS]
    std::string traceWords;
    bool profile = false;                // --profile[=OUT]
    std::string profileOut;
    std::string helpWord;                // --help WORD
    bool dump = false;                   // --dump
    // The native tier: --no-native or ZARVEX_NATIVE=0 turn it off,
    // ZARVEX_NATIVE=all compiles every loop at once (the test mode).
    enum class Native { On, Off, All } native = Native::On;
    int status = 0;                      // Stop: the exit status

    // The command line the program sees through "argument": the
    // interpreter, the program's name ("-e" and "-" for the other two
    // sources), the arguments.
    std::vector<std::string> programCommandLine(const std::string& interpreter) const;
};

// One row of the option table. An option with a value takes it after "="
// (--name=VALUE) or, when the value is required, also as the next argument
// (-e CODE, --name VALUE); a short option also takes it joined (-eCODE).
struct OptionRow {
    const char* shortName;  // "-e", or nullptr
    const char* longName;   // "--diagnostics", or nullptr
    enum ValueKind { NO_VALUE, REQUIRED, OPTIONAL } value;
    const char* valueName;  // "CODE", shown by --help
    const char* help;       // one line for --help
    bool endsOptions;       // the option names the program (-e)
    void (*apply)(Invocation& how, const std::string& value);
};
extern const OptionRow OptionTable[];
extern const size_t OptionCount;

// The environment variables the interpreter reads, for --help.
struct EnvironmentRow {
    const char* name;
    const char* help;
};
extern const EnvironmentRow EnvironmentTable[];
extern const size_t EnvironmentCount;

// Reads the options and the program out of argv (argv[0] is the
// interpreter). An unknown option, a missing or unexpected value, or
// options that cannot go together give Action::Stop with status 2 and
// the message written on standard error.
Invocation parseCommandLine(const std::vector<std::string>& argv);

// Applies ZARVEX_DIAGNOSTICS and ZARVEX_NO_WAIT ("1", or any value but
// "" and "0", turns them on).
void applyEnvironment(Invocation& how);
// Sets the native tier's mode from the invocation (off under --trace and
// --profile, which watch every item, and --dump, which lists the items'
// own operations).
void chooseNativeTier(const Invocation& how);

// The text of --help.
std::string helpText();

}  // namespace zarvex
