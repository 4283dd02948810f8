// The loop's fast paths (inline words, fused items, the cached top of the
// stack, static blocks, variable moves) against its general paths (every
// word through its handler, frames for every block): the same programs must
// print the same output, report the same failure, write the same crash log
// and end with the same status either way.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/operation_table.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "driver/run.hpp"
#include "platform/platform.hpp"

using namespace zarvex;

namespace {

// What one run leaves behind for comparison. A program may print, report a failure, write a crash
// log or be killed, so a difference between the two paths can show in any one of these while the
// others agree. dispatched is the exception: it differs by design between the two paths, so it is
// used to check coverage and not compared.
struct Outcome {
    // out and err are what the child wrote to descriptors 1 and 2. log is the content of the file
    // ex.err in the run's folder, and it stays empty when the program ended without writing one.
    std::string out, err, log;
    // Keeps -1 when no run took place. A finished run gives 0 to 255 for an exit and 1000 plus the
    // signal number for a kill, so the three cases cannot be mistaken for one another.
    int status = -1;
    std::string dispatched;  // with counting: the operations run, a name a line
};

// Returns the whole file byte for byte, or an empty string when it cannot be opened. The callers
// rely on the second case: a program that ends normally may leave no ex.err, and a child killed
// early leaves no ops file, and both then read as empty text instead of stopping the test.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    // Copying the stream buffer keeps blanks, line ends and zero bytes as they are, which
    // formatted reading would not. An empty or missing file merely sets the fail bit of s, and
    // s.str() is still the empty string.
    s << f.rdbuf();
    return s.str();
}

// Runs the program in a child process, in a folder of its own; with
// counting, through the watched loop, which counts the operations it runs.
Outcome run(const std::string& program, bool general, bool counting = false) {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal. The child, forked afterwards, has the same name in its own
    // copy.
    char dir[] = "/tmp/zarvex-paths-XXXXXX";
    if (!mkdtemp(dir)) return {};
    std::string folder = dir;
    // The run happens in a child because it changes global state (generalPathsOnly, loopWatch, the
    // interpreter's stack and variables) and may crash or end the process. All of that disappears
    // with the child, so the next run starts from the parent's untouched state.
    pid_t child = fork();
    if (child == 0) {
        // The child leaves by _exit and not by exit or return: it is a copy of the test runner,
        // and a normal exit would run the runner's exit handlers and write out buffered text it
        // had inherited. 120 and 121 tell a failed chdir from a failed open.
        if (chdir(dir) != 0) _exit(120);
        // Input comes from /dev/null, so a program that reads meets the end of input at once and
        // cannot wait for a terminal. The two output files have relative names and must be opened
        // after the chdir, or they would land in the folder the tests were started from.
        int in = open("/dev/null", O_RDONLY);
        int out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(121);
        // From here on anything written to descriptors 1 and 2 goes to the files, including output
        // that bypasses the C++ streams. These calls must come before runText, since whatever is
        // printed earlier would mix with the test runner's own output.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Chooses the path for this child alone and has to be set before the program runs. The
        // parent's copy keeps its value, so the order in which fast and general runs are made does
        // not matter.
        generalPathsOnly = general;
        // One counter for each operation, indexed by the operation's number. Static storage starts
        // at zero, and since the parent does not count, each child begins with zeros. Without
        // counting nothing is added here, the ops file comes out empty, and dispatched is an empty
        // string.
        static uint64_t counts[OP_COUNT];
        if (counting) {
            // Only the counters are wanted from the watched loop, so both callbacks do nothing.
            // They are set together with the counters before runText is handed processWatched, the
            // loop that uses them.
            loopWatch.call = [](int32_t) {};
            loopWatch.ending = [] {};
            loopWatch.dispatched = counts;
        }
        // The run's end comes back as a status, also after "quit" or a failure, which lets the
        // child go on to flush the output and write the counts. With a null last argument runText
        // uses its ordinary loop.
        int status = runText(program, {"zarvex", "prog.zvx"}, counting ? processWatched : nullptr);
        // _exit flushes nothing, so output still held in a buffer would be missing from the file
        // out. That could look like a difference between the paths when there is none.
        platform::flushOut();
        // Written into the run's folder, which is still the current one, because the counters live
        // in the child's memory and the parent can see them only through a file.
        std::ofstream ops("ops");
        // Lists an operation once however often it ran: a count of 37 and a count of 1 both give a
        // single line. The order is that of the operation numbers and not the order of execution,
        // so the list can answer whether an operation ran but not when.
        for (int op = 0; op < OP_COUNT; ++op)
            if (counts[op] != 0) ops << opName(Op(op)) << "\n";
        // Closing writes the stream's buffer to the file. The _exit below runs no destructors, so
        // without this line the list of operations could be lost.
        ops.close();
        _exit(status);
    }
    int wstatus = 0;
    // The files are read after the child has ended, so they are complete. Waiting also collects
    // the child, which matters here because the tests start two processes for each program.
    waitpid(child, &wstatus, 0);
    Outcome o;
    // Keeps an exit and a kill apart in one number. A program ending in "7 quit" gives 7, and a
    // child killed by signal 11 gives 1011. The offset of 1000 lies above the largest exit status,
    // 255, and expectSame relies on that boundary.
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
    // The parent has stayed in its own folder, so it needs the full path for the files the child
    // created by relative name.
    o.out = readFile(folder + "/out");
    o.err = readFile(folder + "/err");
    o.log = readFile(folder + "/ex.err");
    o.dispatched = readFile(folder + "/ops");
    // Must stay after the last readFile, since it deletes the files just read. The name is a fixed
    // prefix followed by letters and digits, so the shell has nothing in it to split or expand.
    std::system(("rm -rf " + folder).c_str());
    return o;
}

// The operations the fast run dispatched, with counting.
Outcome expectSame(const std::string& program, bool counting = false) {
    // Counting applies to the fast run alone. The question asked of the counts is whether a fused
    // or inline operation was taken, and the general run sends every word through its handler, so
    // its list would say nothing about that.
    Outcome fast = run(program, false, counting);
    Outcome general = run(program, true);
    // Expectations and not assertions: one difference does not hide the next, so a report shows at
    // once whether output, error text, log and status all differ or just one of them. Each carries
    // the program text, without which a failure inside a long table could not be traced to its
    // row.
    EXPECT_EQ(fast.out, general.out) << program;
    EXPECT_EQ(fast.err, general.err) << program;
    EXPECT_EQ(fast.log, general.log) << program;
    EXPECT_EQ(fast.status, general.status) << program;
    // Equality is not enough, because a crash by the same signal on both paths gives, say, 1011
    // twice and compares equal. Checking the fast status suffices, as the line above has already
    // tied the general one to it.
    EXPECT_LT(fast.status, 1000) << program;
    return fast;
}

}  // namespace

// No expected results are written down: for each program the general run is the reference. The
// numbers sit at the edges of the interpreter's integer range, -1073741824 to 1073741823, so that
// 1073741823 1 + and -1073741824 1 - have to leave the integer path, and 65536 65536 * gives
// 4294967296, which does not even fit in 32 bits. Programs that stop with a failure stand alone,
// because the words after a failure would not run.
TEST(FastPaths, ArithmeticAndComparisons) {
    // Each program gets two fresh processes, so values left on the stack or variables set by one
    // row cannot reach the next, and rows can be added, removed or reordered freely. Most rows end
    // in pstack to show the whole stack, not just its top.
    for (const char* p : {
             "1 2 + 7 3 - 6 7 * 1073741823 1 + -1073741824 1 - 65536 65536 * pstack",
             "0.5 1 + 2 0.25 - 1.5 1.5 * 0.5 0.5 + 1e300 1e300 * pstack",
             "1 2 < 2 1 < 3 3 <= 4 3 >= 5 5 == 5 6 <> 1.5 2 < pstack",
             // Orderings with a float, and a NaN (less than anything, either way).
             "1.5 2 < 2 1.5 < 1.5 1.5 <= 2.5 3 >= 0.5 0.25 > 1e400 1e308 > -1e400 0 < 2.5 2.5 == 2.5 2 <> pstack",
             "1e400 1e400 - var n n 1 < 1 n < n 1 > 1 n > n 1 <= n 1 >= n n < n n >= n 0.5 == pstack",
             "0.5 \"a\" <",
             "{1} 0.5 >=",
             "0.5 <",
             "7 3 mod -7 3 mod 7 -3 mod 1 not 0 not 0.5 not pstack",
             "5 1000003 mod -5 1000003 mod 10 3 + 10 3 - 10 3 * 10 3 < 10 3 == pstack",
             "1073741823 1 + 5 dup 1 - dup 1 > 1073741823 dup 1 + pstack",
             "1 2 \"a\" +",
             "1 \"a\" <",
             "{1} 2 *",
             "5 0 mod",
             "\"x\" 3 mod",
             "\"x\" 1 +",
             "\"x\" dup 1 -",
             "1.5 not \"s\" not",
             "3 5 max 5 3 max -1 -7 min 7 -1 min 2 2 max 1.5 2 max 2 1.5 min {3,1,2} max {3,1,2} min pstack",
             "1 max",
             "max",
             "7 \"a\" max",
             "{1} 2 min",
             "1.5 2 * 2.5 1 - 0.5 3 + 1e308 10 * -1e308 10 * 1e9 2 * 3 - 2.5e9 2 - pstack",
             // "/" and float literals with "+", "-", "*" and "/".
             "7 2 / 6 3 / -7 2 / -6 3 / 1 0.5 / 0.5 0.25 / 1e308 0.1 / -1073741824 -1 / 0 5 / pstack",
             "7 var x 2 var y x y / x 0.5 * x 2.5 - x 0.5 + 0.5 0.5 + 1 0.25 / 2 / 3 2 * 4 / pstack",
             "1.0 0 / 0 0.0 / -1 0.0 / 1e400 1e400 / 0.1 0.2 + 1e308 1e308 * pstack",
             "1 0 /",
             "1 var z z 0 /",
             "\"a\" 2 /",
             "2 \"a\" /",
             "{1} 2.5 +",
             "\"s\" 0.5 *",
             "2 /",
             "/",
             "0.5 -",
         })
        expectSame(p);
}

// These words move values without computing, so the risk lies in the cached top of the stack: it
// must agree with memory after every word, also when the stack holds too few values. "1 swap" has
// one value where two are needed, and "dup" alone has none.
TEST(FastPaths, StackWords) {
    // The last program leaves two values on the stack in each of 100000 passes, the counter and
    // its copy, so the stack grows to 200000 values while a loop is running. The second loop then
    // works on the top of that deep stack.
    for (const char* p : {
             "1 2 swap 3 over nip dup drop pstack",
             "\"a\" {1,2} swap over nip dup drop dup pstack",
             "dup",
             "1 swap",
             "1 over",
             "nip",
             "drop",
             "1 nip",
             "100000 for dup endfor 99999 for + 1000003 mod endfor print",
         })
        expectSame(p);
}

// Besides conditions of every kind (numbers, empty and non-empty sequences), many rows have blocks
// that do not nest: an "endif" before its "endwhile", two "else" in one "if", or an "if" opened in
// a definition and closed by its caller. Such programs cannot use blocks resolved in advance and
// must behave as the frames do, down to the failure reported for a word without its partner.
TEST(FastPaths, Blocks) {
    // In the first row that compares a variable with a literal, n starts at 5 and the test n 0 >
    // stands before both "while" and "endwhile". The loop runs until n is 0, which is what gets
    // printed, so an error of one pass in the fused test would be visible.
    for (const char* p : {
             "1 if 10 else 20 endif 0 if 10 else 20 endif 0 if 30 endif 2 if 40 endif pstack",
             "5 dup 0 > if 1 else 2 endif 0 dup 0 > if 1 else 2 endif pstack",
             "{} if 1 endif \"\" if 2 endif 0.5 if 3 endif pstack",
             "10 while dup 1 - dup endwhile pstack",
             "0 var i i 5 < while i 1 + var i i 5 < endwhile i print",
             "3 while 1 - dup 0 > endwhile print",
             "if",
             "1 if endif endif",
             "while",
             "1 while 0 endwhile endwhile",
             "1 if 2 while 3 endif 0 endwhile pstack",
             "def f 1 if enddef f 2 endif pstack",
             "def f endif enddef 1 if f 2 pstack",
             "1 if def f 3 endif enddef 4 pstack",
             "1 if 2 else 3 else 4 endif pstack",
             "0 if 2 else 3 else 4 endif pstack",
             "3 for 1 if endfor 7 endif pstack",
             "1 if 3 for endif 2 endfor pstack",
             // A variable compared with a literal right before "if" or "endwhile".
             "5 var n n 0 > while n 1 - var n n 0 > endwhile n print 3 var k k 3 == if 1 else 2 endif k 9 > if 3 endif pstack",
             "0.5 var x x 1 < if 7 endif x 1 > if 8 else 9 endif 2.5 var n n 0 > while n 1 - var n n 0 > endwhile n pstack",
             "\"s\" var x x 1 < if 7 endif",
             "{1} var x 0 x 3 != while drop 3 var x 1 x 3 != endwhile pstack",
             "def w n 0 > while n 1 - var n n 0 > endwhile enddef 4 var n w n print",
         })
        expectSame(p);
}

// The loop counter is pushed for each pass, and the body often uses it up at once, which is where
// the fused forms apply. Rows vary what the counter meets: integers, floats, sequences, an empty
// stack, a variable of the same name, an early "exitfor" and a nested loop. Ranges written as
// lists also run downwards or in fractional steps.
TEST(FastPaths, CountingLoops) {
    // The rows that start near 1073741000 are chosen so that the sum leaves the integer range in
    // the middle of the loop. Adding 1 to 40 gives 820 and reaches 1073741820, still inside;
    // adding 41 gives 1073741861, beyond 1073741823. The row counting down from -1 crosses the
    // lower end at the same step. A loop that checks the range just at its start would go wrong
    // here.
    for (const char* p : {
             "0 10 for + endfor 0 1000 for + 1000003 mod endfor pstack",
             "0 1000000 for + endfor print",
             "{5,1} for endfor {10,1,-3} for endfor {0,1,0.25} for endfor pstack",
             "0 var j 5 for var j j print endfor j print",
             "10 for var j j 3 == if exitfor endif j print endfor",
             "3 for 2 for endfor endfor pstack",
             "def f endfor enddef 3 for f 9 pstack",
             "{\"a\",3} for endfor",
             "endfor",
             "{1,2,3,4} for endfor",
             "\"x\" var j 3 for var j endfor j print",
             "3 for var j j \"a\" + endfor",
             // Bodies that begin with "+" or "drop": the endfor does that item.
             "1073741000 2000 for + endfor pstack",
             "-1073741000 {-1,-3000,-1} for + endfor pstack",
             "0.5 {10,1,-2} for + endfor 1e300 3 for + endfor pstack",
             "0 10 for + dup 20 > if exitfor endif endfor pstack",
             "\"s\" 3 for + endfor",
             "{1} 3 for + endfor",
             "2 for + endfor",
             "1 for + endfor pstack",
             "0 {1,5,0.5} for + endfor {1.5,4} for + endfor pstack",
             // A float sum that runs in one item, back to an integer on the way.
             "-1e10 200000 for + endfor 0.25 {5,100000,7} for + endfor pstack",
             "2e9 {-1,-200000,-1} for + endfor 1e300 10 for + endfor pstack",
             "0 3 for 0 4 for + endfor + endfor pstack",
             "def s 0 swap for + endfor enddef 10 s 100 s pstack",
             "7 10 for drop 1 + endfor {10,1,-1} for drop dup 2 * endfor pstack",
             "5 for drop \"a\" 1 + endfor",
             "0 var n 1000 for drop n 1 + var n endfor n print",
             // The same in a list with an unstructured block (no static endfor).
             "0.5 10 for + endfor 1073741000 2000 for + endfor def f 1 if enddef f 2 endif pstack \"s\" 2 for + endfor",
             "0 {1,10,3} for var j j + endfor {5,1,-2} for var j j + endfor 3 for var j 2 for var k j k * + endfor endfor pstack",
             "0 var j 4 for var j j 2 == if \"s\" var j endif endfor j print",
         })
        expectSame(p);
}

// Three things vary together: how the sequence is held (string, packed integers, general list),
// where the position comes from (literal, variable, variable plus or minus a literal) and whether
// it is valid. With s of two elements and i = 2, the position i 1 + is 3 and lies outside; with i
// = 1073741823 the sum itself leaves the integer range. A position may also be a string, and the
// thing indexed may be a number.
TEST(FastPaths, Sequences) {
    // Rows that take an element and then change it print the variable afterwards, as in "t 1 get
    // nip 9 1 set t pstack". If the fast path handed out the inner list while t still held it and
    // wrote to it in place, the change would show up in t.
    for (const char* p : {
             "{1,2,3} 2 get \"abc\" 0 get {1,2,3} 9 3 set \"abc\" 65 1 set pstack",
             "0 5 repeat 7 2 set 1 get {} 1 chain 2 chain {3} chain \"a\" 98 chain \"c\" chain pstack",
             "{1,2,3} 4 get",
             "{1,2,3} 5 9 set",
             "\"abc\" 300 1 set",
             "5 1 get",
             "{1,2} dup chain pstack",
             "\"ab\" dup chain pstack",
             "{1,2} \"x\" chain pstack",
             "{1,2} 9 swap 1 swap set pstack",
             "{1,2,3} 9 swap set",
             "3 \"x\" chain",
             // «get nip»: the element alone, the sequence let go after it.
             "{{1,2},{3}} 1 get nip 2 get nip \"abc\" 0 get nip {1.5,\"s\"} 2 get nip {7,8} -1 get nip pstack",
             "{{1,2},{3}} var t t 1 get nip 9 1 set t pstack",
             "{1,2} 3 get nip",
             "5 1 get nip",
             "1 get nip",
             "{1} \"x\" get nip",
             // Lists of integers held packed (made by repeat and chain).
             "0 5 repeat 7 2 set 2 get swap 0 get swap -1 get swap 5 get nip pstack",
             "0 5 repeat 6 get",
             "0 5 repeat -6 get nip",
             "{} 3 chain 4 chain 0 del 1 get nip {} 1 get",
             // Lists of other values: the element gets a holder of its own.
             "{{1,2},\"s\",2.5} 1 get swap 2 get nip 3 get nip {{7}} 1 get nip 1 get nip pstack",
             "{{1,2},{3}} var t 1 var i t i get nip 5 1 set t i 1 + get nip 2 var i t i 1 - get nip pstack t pstack",
             // «s i get nip» with s and i variables.
             "{5,{6},7} var s 2 var i s i get nip 0 5 repeat var z z i get nip \"abc\" var t t i get nip pstack",
             "{5,6} var s -1 var i s i get nip 0 var i s i get nip 0 3 repeat var z z i get nip pstack",
             "{5,6} var s 3 var i s i get nip",
             "{5,6} var s \"x\" var i s i get nip",
             "7 var s 1 var i s i get nip",
             "{{1,2}} var s 1 var i s i get nip 9 1 set s pstack",
             "2 var i {5,{6},7} i get nip 0 5 repeat i get nip {{1,2},3} 1 get nip i get nip -1 var i {4,5} i get nip pstack",
             "{{1,2}} var s 1 var i s i get nip i get nip s pstack",
             "3 var i {5,6} i get nip",
             "{5,{6},7} var s 1 var i s i 1 + get nip s i 2 + get nip 3 var i s i 1 - get nip s i 3 - get nip pstack",
             "{5,6} var s 2 var i s i 1 + get nip",
             "{5,6} var s 1073741823 var i s i 1 + get nip",
             "0 4 repeat var s 1 var i s i 1 + get nip s i -2 - get nip \"x\" var i s i 1 + get nip",
             "1 var i \"ab\" i get nip 7 i get nip",
             // «i 1 + get nip» with a list on top.
             "{5,{6},7} var s 1 var i s i 1 + get nip s i 2 + get nip 0 3 repeat i 2 + get nip pstack",
             "{5,6,7} var s 1 var i s i 1 - get nip s i 2 - get nip s i -1 - get nip pstack",
             "{5,6} var s 2 var i s i 1 + get nip",
             "1073741823 var i {5,6} i 1 + get nip",
             "\"x\" var i {5,6} i 1 + get nip",
             "1 var i \"abc\" i 1 + get nip 7 i 1 + get nip",
         })
        expectSame(p);
}

// A position «i 1 +» or «i 1 -» that goes straight into the take, the set
// and the refill of an update in place: the table of a program updated
// row by row, and the updates that fail half-way (the report shows the
// variables as they were).
TEST(FastPaths, UpdatePositions) {
    // Builds a table of three rows with four zeros each: every pass drops the loop counter, makes
    // a fresh row with repeat and puts it into the list. The trailing blank separates this text
    // from the program appended to it.
    const std::string table = "{} 3 for drop 0 4 repeat 0 put endfor var t ";
    // The loop variable is a std::string because the rows are built by appending to table. The
    // rows that bring their own table are wrapped in std::string explicitly, since the elements of
    // a braced list in a range-for must share one type.
    for (std::string p : {
             // Row and column are both one more than the loop variables. With i = 1 and j = 2, the
             // value i j * = 2 goes into row 2, column 3. Every pass reads the table that the pass
             // before it stored, so a lost update would show in the final print.
             table + "0 2 for var i 0 3 for var j t i 1 + get i j * j 1 + set i 1 + set var t endfor endfor t print",
             table + "2 var i 2 var j t i 1 - get 9 j 1 - set i 1 - set var t t print",
             table + "1 var i t i 1 + get 9 5 set i 1 + set var t",
             table + "1 var i t i 1 + get \"s\" 2 set i 1 + set var t t print",
             table + "1 var i t i 1 + get 9 i 1 + set 7 i 1 + set var t",
             table + "3 var i t i 1 + get 9 1 set i 1 + set var t",
             table + "1073741823 var i t i 1 + get 9 1 set i 1 + set var t",
             table + "\"x\" var i t i 1 + get 9 1 set i 1 + set var t",
             table + "1 var i t i 1 + get 9 1 set i 1 + set var t t i 1 + get 1 get nip 1 + 2 set i 1 + set var t t print",
             table + "1 var i t i 1 + get dup 2 get nip 1 + 1 swap set i 1 + set var t t print",
             std::string("{\"ab\",\"cd\"} var t 0 var i t i 1 + get 90 i 1 + set i 1 + set var t t print"),
             std::string("{{1,2},{3,4}} var t 1 var i t i 1 + get {9} i 1 + set i 1 + set var t t print"),
             std::string("{{1,2},{3,4}} var t 1 var i t i 1 + get 9 i 2 + set i 1 + set var t"),
         })
        expectSame(p);
}

// Variables are read, changed and stored in one step where possible, and two rules are at stake.
// Numbers may leave the integer range: with m = 1073741823, m 1 + is 1073741824 and m 2 * is
// 2147483646. Sequences may be held by two names: after "a var b", setting an element of b must
// leave a alone. The rows also cover names that were not defined, a "var" without a name, and
// variables changing from one kind of value to another.
TEST(FastPaths, Variables) {
    // A failing row leaves its variables in the crash log, so comparing the log also checks that a
    // store which did not complete has left the old value in place, as in "{1,2} var v v 1 9 set
    // var v".
    for (const char* p : {
             "0 var x x 1 + var x x 2 * var x x print",
             // A variable and a literal operation in one step.
             "7 var x x 1 + x 2 - x 3 * x 4 < x 5 > x 6 <= x 7 >= x 7 == x 8 != x 3 mod pstack",
             "1073741823 var m m 1 + -1073741824 var n n 1 - m 2 * pstack",
             "0.5 var h h 1 + h 2 * h 1 < h 3 mod \"s\" var z z 1 < pstack",
             "\"s\" var z z 1 +",
             "{1,2} var z z 2 mod",
             "0 var i 0 var s 100 for drop i 1 + var i s i + 97 mod var s endfor i s pstack",
             "3 var t 0.5 var h 1073741823 var m \"s\" var z 5 t + 5 t - 5 t * 5 t < 5 t <> 5 h + 5 h < 1 m + pstack",
             "1 var t 2 t * t * 1073741823 t * pstack",
             // «s i +» with floats, or integers whose result leaves the range.
             "0.5 var h 3 var t 65536 var b 2.5 h + 2.5 h - 2.5 h * 1 h - 0.5 t * 65536 b * -1073741824 t - 0.5 h + pstack",
             "1e308 var h 1e308 h * -0.0 var z 0 z * 0.1 var a 0.2 a + pstack",
             "\"s\" var z 0.5 z +",
             "0.5 var h {1} h *",
             "0.5 var h h *",
             "5 var t 5 t == 5 t >= 6 t > 4 t <= pstack",
             "\"s\" var z 1 z +",
             "{1} var z 1 z <",
             "{1,2,3} var v v 9 2 set var v v print v 10 get",
             "{1,2,3} var v 5 var k v 7 k set var v v print",
             "\"abc\" var s s 66 1 set var s s print s 999 1 set var s",
             "0 10 repeat var f 10 for var j f 1 j set var f endfor f print",
             "{} var l 5 for var j l j chain var l endfor l print",
             "{1} var l l \"x\" swap 1 swap set var l l print",
             "var",
             "{1,2} var v v 1 9 set var v",
             // «x var y»: numbers straight across, other values through the stack.
             "1 var a 2.5 var b a var c b var a c var b a b c pstack",
             "\"s\" var a {1,2} var b 0 var c a var c b var a c var b a b c pstack",
             "{1,2} var a a var b b 9 1 set var b a b pstack",
             "3 var a a var a a print",
             "{1} var a 0 var n 5 for drop a var b b n chain var a n 1 + var n endfor a b pstack",
             "1 var a a var b b \"x\" + var c",
             "1 var a b var a",
             "0 var a 1 var b 10 for drop a b + 7 mod var c b var a c var b endfor a b c pstack",
             // «i 1 + var j»: the sum straight into the variable.
             "5 var i i 1 + var i i 2 - var j {1,2} var l i 3 + var l \"s\" var t j 1 - var t i j l t pstack",
             "1073741823 var i i 1 + var i -1073741824 var j j 1 - var j 0.5 var h h 1 + var h i j h pstack",
             "\"s\" var i i 1 + var j",
             "{1} var i i 1 - var i",
             "0 var n 10 var k k 0 > while n k + var n k 1 - var k k 0 > endwhile n k pstack",
         })
        expectSame(p);
}

// Calls nest in different ways here: fib calls itself twice per level, and 20 fib gives 6765; sq
// runs directly, from inside f, and through exec; deep goes 100000 calls down before it returns.
// The others end inside a call, by a failure two definitions deep or by "quit" with status 7 while
// 1 and 2 still lie on the stack.
TEST(FastPaths, UserWords) {
    for (const char* p : {
             "def fib dup 1 > if dup 1 - fib swap 2 - fib + endif enddef 20 fib print",
             "def sq dup * enddef def f sq sq enddef 3 f print getid sq 5 swap exec print",
             "def deep dup 0 > if 1 - deep endif enddef 100000 deep print",
             "def g 1 \"a\" + enddef def f g enddef f",
             "def h 7 quit enddef 1 2 h 3",
             "undefinedword 5 print",
             "def w enddef getid w exec 1 print",
             "def f 1 + enddef f",
         })
        expectSame(p);
}

// Every operation of the loop is dispatched by a program here, each
// compared with the general path: the first programs of a row take the
// fast path, the others fail its guards (another kind of value, a result
// out of range, a position outside the list, too few values), so that the
// fallback runs too. A row of core/operations.hpp with no programs here,
// or whose programs do not dispatch it, fails.
TEST(FastPaths, EveryOperationIsReached) {
    // A definition whose block crosses it leaves every list unstructured:
    // the blocks keep their frames.
    const std::string framed = " def unstructured 1 if enddef endif";
    // The same table of three rows with four zeros as in the test of update positions, needed here
    // by the operations that take a row and refill it.
    const std::string table = "{} 3 for drop 0 4 repeat 0 put endfor var t ";
    // One row of the coverage table. Every program listed must dispatch the operation, including
    // those that are meant to fail, so a failing program has to reach the operation before it
    // stops.
    struct Reach {
        // Spelled exactly as opName gives it, because the rows are found by comparing these names.
        const char* op;
        std::vector<std::string> programs;
    };
    // The programs are shaped by what the loop fuses. "2 a +" would become var_add and "3 +" would
    // become lit_add, so the row for plain add puts a swap in between: "2 a 3 swap +". Likewise
    // the rows for blocks with frames append framed, and without it the same text would run the
    // static forms. When a new fusion is added, rows that happen to contain its pattern may stop
    // reaching their operation and need rewording.
    const Reach reaches[] = {
        {"call", {"3 neg print"}},
        {"push", {"\"a b\" print"}},
        {"pushvar", {"5 var x x print"}},
        {"user", {"def f 1 enddef f print"}},
        {"bad", {"def f def g 1 enddef f"}},
        {"add", {"1 var a 2 a 3 swap + print", "\"a\" 1 var b b swap +"}},
        {"sub", {"1 var a 2 a 3 swap - print", "1 var a {1} a -"}},
        {"mul", {"2 var a a a a * * print", "2 var a \"s\" a swap *"}},
        {"lt", {"1 var a 2 a swap < print", "1 var a {} a <"}},
        {"gt", {"1 var a 2 a swap > print", "0.5 var a 2 a swap > print"}},
        {"le", {"1 var a 2 a swap <= print", "1 var a \"s\" a <="}},
        {"ge", {"1 var a 2 a swap >= print"}},
        {"eq", {"1 var a 2 a swap == print", "1.5 var a 2 a swap == print"}},
        {"ne", {"1 var a 2 a swap != print"}},
        {"dup", {"3 dup pstack", "dup"}},
        {"drop", {"3 4 drop pstack", "drop"}},
        {"swap", {"3 4 swap pstack", "1 swap"}},
        {"over", {"3 4 over pstack", "1 over"}},
        {"if", {"1 if 2 else 3 endif 0 if 4 endif pstack" + framed}},
        {"else", {"1 if 2 else 3 endif pstack" + framed}},
        {"endif", {"1 if 2 endif pstack" + framed}},
        {"endfor", {"0 3 for + endfor print" + framed, "0 {1,3,0.5} for + endfor print" + framed}},
        {"takevar", {"{1} var v v 2 chain var v v print", "\"ab\" var v v \"c\" chain var v v print"}},
        {"mod", {"7 var d 30 d mod print", "0 var d 30 d mod", "0.5 var d 3 d mod print"}},
        {"not", {"0 not 5 not 0.5 not pstack", "\"s\" not"}},
        {"nip", {"1 2 nip pstack", "1 nip"}},
        {"get", {"{1,2,3} 2 get \"abc\" 0 get pstack", "{1} 5 get"}},
        {"set", {"{1,2,3} 9 2 set \"abc\" 66 1 set pstack", "{1} 9 5 set"}},
        {"chain", {"{1} 2 chain \"a\" \"b\" chain pstack", "3 4 chain",
                   // Codes onto a string the stack alone holds, onto a shared one, and what is no code.
                   "\"ab\" reverse 99 chain 0 chain 255 chain \"x\" dup 100 chain pstack",
                   "\"ab\" reverse 256 chain -1 chain pstack", "\"ab\" reverse 2.5 chain pstack"}},
        {"lit_add", {"5 1 + 0.5 1 + 1073741823 1 + pstack", "\"a\" 1 +", "1 +"}},
        {"lit_sub", {"5 1 - 0.5 1 - -1073741824 1 - pstack", "{} 1 -"}},
        {"lit_mul", {"5 3 * 0.5 3 * 65536 65536 * pstack", "\"s\" 3 *"}},
        {"lit_lt", {"5 3 < 1.5 3 < pstack", "\"s\" 3 <"}},
        {"lit_gt", {"5 3 > 1.5 3 > pstack"}},
        {"lit_le", {"5 3 <= 1.5 3 <= pstack"}},
        {"lit_ge", {"5 3 >= 1.5 3 >= pstack"}},
        {"lit_eq", {"5 5 == 1.5 3 == pstack"}},
        {"lit_ne", {"5 5 != 1.5 3 != pstack", "3 !="}},
        {"lit_mod", {"7 3 mod -7 3 mod 7.5 2 mod pstack", "\"s\" 3 mod", "3 mod"}},
        {"lit_cmp_if", {"5 3 > if 1 endif 5 3 < if 2 else 3 endif 0.5 1 < if 4 endif pstack" + framed}},
        {"dup_lit_add", {"5 dup 1 + 1073741823 dup 1 + pstack", "\"s\" dup 1 +"}},
        {"dup_lit_sub", {"5 dup 1 - pstack", "0.5 dup 1 - pstack"}},
        {"dup_lit_mul", {"5 dup 3 * 65536 dup 65536 * pstack"}},
        {"dup_lit_lt", {"5 dup 3 < pstack", "\"s\" dup 3 <"}},
        {"dup_lit_gt", {"5 dup 3 > pstack"}},
        {"dup_lit_le", {"5 dup 3 <= 0.5 dup 1 <= pstack"}},
        {"dup_lit_ge", {"5 dup 3 >= pstack"}},
        {"dup_lit_eq", {"5 dup 5 == 0.5 dup 1 == pstack"}},
        {"dup_lit_ne", {"5 dup 5 != {} dup 1 != pstack"}},
        {"dup_lit_mod", {"7 dup 3 mod -7 dup 3 mod pstack", "\"s\" dup 3 mod"}},
        {"dup_lit_cmp_if", {"5 dup 3 > if 1 endif 2 dup 3 > if 1 else 0 endif pstack" + framed,
                            "\"s\" dup 3 > if 1 endif" + framed}},
        {"var_update", {"{1,2,3} var v v 9 2 set var v v print", "\"abc\" var v v 66 1 set var v v print",
                        "{1,2} var v v 9 5 set var v",
                        // Numbers over numbers in a list of values; over a list, and past the end.
                        "{1.5,2,\"s\"} var v v 0.25 1 set var v v 7 2 set var v v print",
                        "{{1},2.5} var v v 0.5 1 set var v v print", "{1.5} var v v 0.5 0 set var v v 0.5 2 set var v"}},
        {"range_for", {"0 3 5 2 tolist for + endfor 0 10 1 -3 3 tolist for + endfor pstack",
                       "2 5 2 tolist for var j j print endfor 0.5 2 2 tolist for print endfor 1 3 0.5 3 tolist for print endfor",
                       "4 1 2 tolist for print endfor 1 3 2 tolist for dup 2 == if exitfor endif print endfor",
                       // Not numbers, another count, too few values, a failure in the body.
                       "\"a\" 3 2 tolist for print endfor", "1 2 3 4 4 tolist for print endfor", "5 2 tolist for",
                       "1 3 2 tolist for 0 / endfor", "2 tolist for"}},
        {"var_takevar", {"{1.5,2} var a a a 1 get nip 2 * 1 set var a a print",
                         "\"ab\" var s s s 1 get nip 1 + 1 set var s s print",
                         // Held elsewhere too, a number, a failure before and after the change.
                         "{1.5,2} var a a var b a a 1 get nip 2 * 1 set var a a b pstack",
                         "0 var a a a drop var a a print",
                         "{1.5,2} var a a a 9 get nip 1 set var a",
                         "{1.5,2} var a a a 1 get nip 2 * 1 set 1 0 / var a",
                         "{1.5,2} var a 3 for drop a a 1 get nip 2 * 1 set var a endfor a print"}},
        {"lit_swap_set", {"{1,2,3} 2 0 swap set \"abc\" 1 66 swap set pstack", "{1,2} 5 0 swap set"}},
        {"setvar", {"2 3 + var x x print", "var x"}},
        {"endwhile", {"3 1 while 1 - dup endwhile pstack" + framed}},
        {"lit_cmp_endwhile", {"5 1 while 1 - dup 2 > endwhile pstack" + framed,
                              "2.5 1 while 1 - dup 0 > endwhile pstack" + framed}},
        {"put", {"{1,2} 3 1 put \"ab\" 67 0 put pstack", "{1,2} 3 9 put"}},
        {"del", {"{1,2,3} 1 del \"abc\" 0 del pstack", "{1} 5 del"}},
        {"take_get", {table + "1 var i t i get 9 1 set i set var t t print"}},
        {"refill_set", {table + "1 var i t i get 9 1 set i set var t t print",
                        table + "1 var i t i get 9 1 set 2 set var t t print"}},
        {"end", {"1 print"}},
        {"pushnum", {"1 2.5 pstack"}},
        {"if_static", {"1 if 2 endif 0 if 3 endif {} if 4 endif pstack", "1 drop if 2 endif"}},
        {"else_static", {"1 if 2 else 3 endif pstack"}},
        {"while_static", {"3 dup while 1 - dup endwhile pstack", "1 drop while 1 endwhile"}},
        {"endwhile_static", {"3 dup while 1 - dup endwhile pstack"}},
        {"lit_cmp_if_static", {"5 3 > if 1 endif 5 3 < if 2 else 3 endif pstack", "0.5 1 < if 4 endif pstack"}},
        {"dup_lit_cmp_if_static", {"5 dup 3 > if 1 endif 2 dup 3 > if 1 else 0 endif pstack",
                                   "\"s\" dup 3 > if 1 endif"}},
        {"lit_cmp_endwhile_static", {"5 1 while 1 - dup 2 > endwhile pstack", "2.5 1 while 1 - dup 0 > endwhile pstack"}},
        {"nop", {"1 if 2 endif pstack"}},
        {"endfor_static", {"3 for print endfor", "{1,3,0.5} for print endfor"}},
        {"var_add", {"7 var x 10 x + 0.5 x + pstack", "\"s\" var x 1 x +"}},
        {"var_sub", {"7 var x 10 x - pstack", "-1073741824 var x 10 x - pstack"}},
        {"var_mul", {"7 var x 10 x * 65536 var y y y * pstack"}},
        {"var_lt", {"7 var x 10 x < 0.5 x < pstack", "{} var x 1 x <"}},
        {"var_gt", {"7 var x 10 x > pstack"}},
        {"var_le", {"7 var x 10 x <= pstack"}},
        {"var_ge", {"7 var x 10 x >= pstack"}},
        {"var_eq", {"7 var x 7 x == 0.5 x == pstack"}},
        {"var_ne", {"7 var x 7 x != pstack"}},
        {"endfor_added_static", {"0 10 for + endfor 0.5 10 for + endfor 1073741800 100 for + endfor pstack",
                                 "0 {10,1,-2} for + endfor 0 {1,3,0.5} for + endfor pstack"}},
        {"var_copy", {"1 var a a var b b print", "{1} var a a var b b print"}},
        {"takevar_copy", {"1 var a 2 var b b var a 3 var b a b pstack", "{1} var b b var a {2} var b a b pstack"}},
        {"var_lit_cmp_if_static", {"5 var n n 0 > if 1 else 2 endif print", "0.5 var n n 0 > if 1 endif pstack",
                                   "\"s\" var n n 0 > if 1 endif"}},
        {"var_lit_cmp_endwhile_static", {"3 var n 1 while n 1 - var n n 0 > endwhile n print",
                                         "2.5 var n 1 while n 1 - var n n 0 > endwhile n print"}},
        {"var_lit_add", {"7 var i i 1 + pstack", "0.5 var i i 1 + pstack", "\"s\" var i i 1 +"}},
        {"var_lit_sub", {"7 var i i 1 - -1073741824 var j j 1 - pstack"}},
        {"var_lit_mul", {"7 var i i 3 * 0.5 var h h 3 * pstack"}},
        {"var_lit_lt", {"7 var i i 3 < pstack"}},
        {"var_lit_gt", {"7 var i i 3 > pstack"}},
        {"var_lit_le", {"7 var i i 3 <= 0.5 var h h 1 <= pstack"}},
        {"var_lit_ge", {"7 var i i 3 >= pstack"}},
        {"var_lit_eq", {"7 var i i 7 == pstack"}},
        {"var_lit_ne", {"7 var i i 7 != pstack"}},
        {"var_lit_mod", {"7 var i i 3 mod -7 var j j 3 mod pstack", "{} var i i 3 mod"}},
        {"get_nip", {"{1,2,3} 2 get nip print", "\"abc\" 2 get nip print", "{1,2} 5 get nip"}},
        {"max", {"3 5 max 5 3 max pstack", "{3,1,2} max print", "1 max"}},
        {"min", {"3 5 min 5 3 min pstack", "{3,1,2} min print", "\"a\" 1 min"}},
        {"var_var_get_nip", {"{5,6,7} var s 2 var i s i get nip print", "\"abc\" var s 2 var i s i get nip print",
                             "{5,6} var s 3 var i s i get nip"}},
        {"endfor_slot_static", {"0 var s 10 for var j s j + var s endfor s print", "5 for var j \"s\" var j endfor j print"}},
        {"var_get_nip", {"2 var i {1,2,3} i get nip print", "2 var i \"abc\" i get nip print", "5 var i {1,2} i get nip"}},
        {"var_offset_get_nip", {"{5,6,7} var s 1 var i s i 1 + get nip s i 1 - get nip pstack",
                                "{5,6} var s 2 var i s i 1 + get nip"}},
        {"endfor_dropped_static", {"0 5 for drop 1 + endfor print", "{5,1,-1} for drop endfor 1 print"}},
        {"offset_get_nip", {"1 var i {5,6,7} i 1 + get nip print", "\"x\" var i {5,6} i 1 + get nip"}},
        {"offset_take_get", {table + "1 var i t i 1 + get 9 1 set i 1 + set var t t print",
                             table + "3 var i t i 1 + get 9 1 set i 1 + set var t"}},
        {"offset_set", {"1 var i {5,6,7} 9 i 1 + set print", "1 var i {5,6} 9 i 2 + set"}},
        {"offset_refill_set", {table + "1 var i t i 1 + get 9 1 set i 1 + set var t t print",
                               table + "1 var i t i 1 + get 9 1 set i 2 + set var t t print"}},
        {"var_lit_add_store", {"7 var i i 1 + var j j print", "1073741823 var i i 1 + var j j print",
                               "\"s\" var i i 1 + var j"}},
        {"var_lit_sub_store", {"7 var i i 1 - var j j print", "0.5 var i i 1 - var j j print"}},
        {"div", {"7 var d 14 d / 7 d / pstack", "0 var d 1 d /", "\"a\" var d 2 d /"}},
        {"num_lit_add", {"1 0.5 + pstack", "\"a\" 0.5 +"}},
        {"num_lit_sub", {"1 0.5 - pstack"}},
        {"num_lit_mul", {"2 0.5 * pstack", "{} 0.5 *"}},
        {"num_lit_div", {"7 2 / 6 3 / 1 0.5 / pstack", "1 0 /", "\"a\" 2 /"}},
        {"and", {"1 2 and 0 2 and 0.5 1 and 1 0 and pstack", "0 \"s\" and print", "1 \"s\" and", "1 and"}},
        {"or", {"0 0 or 0 2 or 0.5 0 or pstack", "1 \"s\" or print", "0 {} or", "or"}},
        {"native", {"3 dup while 1 - dup endwhile pstack", "0 3 for + endfor print"}},
        {"slice", {"{1,2,3,4} 2 2 slice \"hello\" 2 3 slice {1.5,\"a\",{2}} 1 2 slice 0 4 repeat 5 0 slice pstack",
                   // Positions from the end, a float bound, past the end, not a sequence.
                   "{1,2,3} -2 2 slice {1,2,3} 1.5 1 slice pstack", "{1,2,3} 3 5 slice", "5 1 1 slice",
                   "{1,2} 1 -1 slice", "1 1 slice"}},
        {"slice_nip", {// Held by the stack alone (cut in place), by a variable, twice.
                       "0 6 repeat 1 2 set 2 3 slice nip {1.5,\"a\",{2}} reverse 2 2 slice nip \"hello\" reverse 2 3 slice nip pstack",
                       "{1,2,3} var l l 2 2 slice nip l pstack 0 5 repeat dup 1 4 slice nip pstack",
                       "0 8 repeat 3 for drop 7 1 set 1 4 slice nip endfor pstack",
                       "{1,2,3} 2 5 slice nip", "0 3 repeat 0 1 slice nip", "\"ab\" -1 1 slice nip print",
                       "0 3 repeat 4 0 slice nip pstack"}},
        {"slice_nip_chain", {// Onto a packed list the stack alone holds, from another; then the ways it does not apply.
                             "0 3 repeat 1 1 set {4,5,6} reverse 2 2 slice nip chain pstack",
                             "0 3 repeat var p 0 2 repeat p 2 2 slice nip chain p pstack",
                             "0 2 repeat dup 0 3 repeat 1 2 slice nip chain pstack",
                             "0 2 repeat dup 1 1 slice nip chain pstack",
                             "{} 0 3 repeat 1 2 slice nip chain {1.5} {2,3} 1 1 slice nip chain \"ab\" \"cd\" 1 1 slice nip chain pstack",
                             "0 2 repeat 0 3 repeat 2 5 slice nip chain", "0 2 repeat 0 3 repeat -2 2 slice nip chain pstack"}},
        {"var_set", {"2 var i {1,2,3} 9 i set \"abc\" 66 i set 0 3 repeat 1.5 i set pstack",
                     "0 var i {1,2,3} 9 i set pstack", "9 var i {1,2} 5 i set", "2.5 var i {1,2} 5 i set",
                     "2 var i 5 7 i set", "{1,2} var l 2 var i l 9 i set l pstack"}},
        {"reverse", {"0 5 repeat 1 1 set reverse {1,2,3} reverse \"abc\" reverse reverse {1.5,{2}} dup reverse pstack",
                     "5 reverse", "reverse"}},
        {"lit_tolist", {"1 2 2 tolist \"a\" {3} 2.5 3 tolist 9 1 tolist 1 2 3 4 4 tolist pstack",
                        // More than four, more than the stack holds, a failure after.
                        "1 2 3 4 5 5 tolist pstack", "1 2 3 tolist", "{1} 5 1 tolist 1 get nip 0 /"}},
        {"len", {"{1,2} len \"abc\" len {} len 0 5 repeat len pstack", "5 len", "len"}},
        {"len_nip", {"{1,2} len nip \"abc\" len nip {} len nip 0 5 repeat len nip pstack", "2.5 len nip", "len nip"}},
        {"var_var_add", {"7 var a 5 var b a b + 0.5 var h h a + h h + pstack",
                         "1073741823 var a a a + -1073741824 var m m m + pstack", "\"s\" var a 1 var b a b +",
                         "{1} var a a a +"}},
        {"var_var_sub", {"7 var a 5 var b a b - b a - 0.5 var h a h - pstack", "-1073741824 var a 1 var b a b - pstack",
                         "1 var a \"s\" var b a b -"}},
        {"var_var_mul", {"7 var a 5 var b a b * 0.5 var h h h * a h * pstack",
                         "65536 var a a a * 1073741823 var m m m * -65536 var n a n * pstack", "{} var a 2 var b a b *"}},
        {"var_var_lt", {"7 var a 5 var b a b < b a < a a < 0.5 var h h a < a h < h h < pstack",
                        "\"s\" var a 1 var b a b <", "1 var a {} var b a b <"}},
        {"var_var_gt", {"7 var a 5 var b a b > b a > a a > 7.5 var h h a > a h > pstack", "{} var a 1 var b a b >"}},
        {"var_var_le", {"7 var a 5 var b a b <= b a <= a a <= 7.0 var h h a <= a h <= pstack", "\"s\" var a a a <="}},
        {"var_var_ge", {"7 var a 5 var b a b >= b a >= a a >= -0.5 var h h a >= a h >= pstack",
                        "1 var a \"s\" var b a b >="}},
        {"var_var_eq", {"7 var a 5 var b a b == a a == 7.5 var h h a == h h == pstack",
                        "\"s\" var a \"s\" var b a b == pstack", "{1} var a 1 var b a b == print"}},
        {"var_var_ne", {"7 var a 5 var b a b != a a != 0.5 var h h a != pstack", "\"s\" var a \"t\" var b a b != pstack"}},
        {"num_store", {"1 var k 2.5 var h {1} var l 3 var l k h l pstack", "5 for 0 var k k + endfor pstack",
                       "\"s\" var s s 7 var s s pstack"}},
        {"var_head_nip", {"{5,6} var l l head nip {{1},2} var m m head nip l m pstack",
                          "\"ab\" var s s head nip print", "{} var l l head nip", "3 var l l head nip"}},
        {"var_len_nip", {"{5,6} var l l len nip \"abc\" var s s len nip {} var e e len nip l pstack",
                         "0 5 repeat var p p len nip print", "3 var l l len nip"}},
        {"head", {"{5,6} head \"ab\" head {} 3 chain head {{1},2} head pstack", "{} head", "5 head", "head"}},
        {"head_nip", {"{5,6} head nip {{1},2} head nip \"ab\" head nip {} 3 chain head nip pstack", "{} head nip",
                      "2.5 head nip"}},
    };
    // Walks the operations and not the rows, so an operation added to the table without a program
    // shows up here by itself.
    for (int op = 0; op < OP_COUNT; ++op) {
        const char* name = opName(Op(op));
        const Reach* reach = nullptr;
        // The names are compared as strings because two equal literals may have different
        // addresses. If two rows carried the same name, the later one would be used and the
        // programs of the earlier one would not run.
        for (const Reach& r : reaches)
            if (std::string(r.op) == name) reach = &r;
        if (!reach) {
            // Records the failure and goes on, so one run lists every operation that lacks a row.
            // The continue is also needed because reach is null here and is dereferenced below.
            ADD_FAILURE() << "no program here reaches the operation " << name;
            continue;
        }
        for (const std::string& p : reach->programs) {
            // One call does both jobs: it compares the fast and general runs of the program and
            // returns the fast one, whose dispatched list is searched below.
            Outcome fast = expectSame(p, true);
            // Built by appending: g++ 12 warns falsely (-Wrestrict) on "\n" + std::string.
            std::string listed = "\n", line = "\n";
            // With a line end before and after each name, the search matches whole lines. The name
            // add is looked up as a full line and so is not found inside lit_add or var_add, and
            // the line end put in front lets the first name in the list match as well.
            listed += fast.dispatched;
            line.append(name).append("\n");
            EXPECT_NE(listed.find(line), std::string::npos) << name << " is not dispatched by: " << p;
        }
    }
    // The check in the other direction. A row whose name is misspelt, or whose operation was
    // renamed or removed, is not picked up by the loop above, and its programs would silently stop
    // running.
    for (const Reach& r : reaches) {
        bool named = false;
        for (int op = 0; op < OP_COUNT; ++op) named |= std::string(r.op) == opName(Op(op));
        EXPECT_TRUE(named) << r.op << " is no operation";
    }
}
