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

#include "core/state.hpp"
#include "driver/run.hpp"
#include "platform/platform.hpp"

using namespace zarvex;

namespace {

// Runs every test program twice, each time in a forked child, and compares the two results with
// each other, so no expected output is written down here. A TEST hands program texts to
// expectSame, which calls run once with the general paths off and once with them on. The child
// sends its streams to files in a fresh folder; the parent waits, reads those files back and
// gathers them with the exit status in one of these structs. The switch and all interpreter state
// change only in the child, so runs do not influence each other and their order does not matter.
struct Outcome {
    std::string out, err, log;
    // Stays -1 when no folder could be made and nothing ran; a finished child gives 0 to 255, one
    // ended by a signal 1000 or more.
    int status = -1;
};

// Gives an empty string for a file that cannot be opened. A run that writes no ex.err therefore
// has an empty log, equal to that of another run without one and different from any log with text
// in it. Binary mode keeps the bytes as they were written.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the program in a child process, in a folder of its own.
Outcome run(const std::string& program, bool general) {
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // picked.
    char dir[] = "/tmp/zarvex-paths-XXXXXX";
    if (!mkdtemp(dir)) return {};
    std::string folder = dir;
    // The fork gives the program a copy of the interpreter's global state, such as its stack and
    // variables, and the copy ends with the child. A crash or a "quit" in the program also ends
    // just the child, and the parent sees it as a status.
    pid_t child = fork();
    if (child == 0) {
        // The names opened below are relative, so the change of folder has to come first; it also
        // makes files that the program writes under relative names land there. The child leaves
        // through _exit at every point, since returning would let a second copy of the test run
        // carry on.
        if (chdir(dir) != 0) _exit(120);
        // With /dev/null as standard input, a program that reads meets the end of input at once
        // instead of waiting for the terminal.
        int in = open("/dev/null", O_RDONLY);
        int out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(121);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Set after the fork, so the parent's value is untouched, and before runText, so that the
        // whole program runs under one setting.
        generalPathsOnly = general;
        int status = runText(program, {"zarvex", "prog.zvx"});
        // _exit runs no exit handlers and flushes no buffers, so output still held by the platform
        // layer has to be written here or it would be absent from the file "out".
        platform::flushOut();
        _exit(status);
    }
    int wstatus = 0;
    // The files are complete only once the child has ended, so the wait must come before they are
    // read.
    waitpid(child, &wstatus, 0);
    Outcome o;
    // Keeps an exit and a signal apart in one number: an exit status of 11 stays 11, while an end
    // by signal 11 becomes 1011.
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
    o.out = readFile(folder + "/out");
    o.err = readFile(folder + "/err");
    o.log = readFile(folder + "/ex.err");
    // Comes after the last read, since it deletes the files too. The name consists of a fixed
    // prefix and the characters chosen by mkdtemp, so the shell needs no quoting.
    std::system(("rm -rf " + folder).c_str());
    return o;
}

// Compares the runs only with each other: a result that is the same on both sides passes, whatever
// it is. The checks are EXPECT and not ASSERT, so one program can report several differences and
// the programs after it still run. The program text is added to each message because all programs
// of a test share these lines.
void expectSame(const std::string& program) {
    Outcome fast = run(program, false);
    Outcome general = run(program, true);
    EXPECT_EQ(fast.out, general.out) << program;
    EXPECT_EQ(fast.err, general.err) << program;
    EXPECT_EQ(fast.log, general.log) << program;
    EXPECT_EQ(fast.status, general.status) << program;
    // Equal statuses are not enough: if both runs died of the same signal, say with 1011, the
    // check above would pass. As the statuses are compared there, testing one of them covers both.
    EXPECT_LT(fast.status, 1000) << program;
}

}  // namespace

// Results are taken just past 1073741823 and -1073741824, where integer results leave their range;
// 65536 times itself, 4294967296, lies far beyond. Both operand orders and mixed kinds appear
// because a fused item may treat its left and right operand differently.
TEST(FastPaths, ArithmeticAndComparisons) {
    // Each string is a complete program with a run of its own. One that ends in a failure has to
    // stay separate, since words placed after the failure would never run and so would compare
    // nothing.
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

// Words that need one or two values are also tried with one too few, where a cached top could hide
// that the stack is empty. The last program pushes a counter and its copy in each of 100000
// passes, so the words after it work on top of about 200000 values.
TEST(FastPaths, StackWords) {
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

// Besides well-nested blocks there are crossing ones, and blocks opened in a word but closed by
// its caller, as in "def f 1 if enddef f 2 endif". Such a pair cannot be matched from the nesting
// of the text alone. In the loop that counts i up to 5, the comparison before "while" sees 0 and
// the one before "endwhile" sees 1 to 5; the last, 5 < 5, ends it.
TEST(FastPaths, Blocks) {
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

// The long sums start near a limit so that they cross it inside the loop. From -1073741000 with
// counters -1, -2 and so on, 40 passes give -1073741820 and the 41st gives -1073741861, beyond
// -1073741824. Strings and lists under the "+" make the same body fail, and exitfor leaves it
// early.
TEST(FastPaths, CountingLoops) {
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

// An element taken out of a list that a variable still holds must not share later changes with it.
// In the program that keeps {{1,2},{3}} in t, the element {1,2} becomes {9,2} while t still has to
// show {1,2}. Positions are tried on both sides of the bounds, such as 5 and 6, or -1 and -6, in a
// list of five.
TEST(FastPaths, Sequences) {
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
    // Fills t with three rows of four zeros. The space at the end is needed, because the programs
    // below are appended directly and their first word would otherwise merge with "t".
    const std::string table = "{} 3 for drop 0 4 repeat 0 put endfor var t ";
    // The loop variable is a std::string, and the programs that do not use the table are wrapped
    // in one, because the elements of a braced list must share a type. In the second program i and
    // j are 2, so row 1 is taken, 9 goes to its position 1 and the row is put back at 1. Failures
    // are placed at different steps: with i at 3, taking row 4 of 3 fails, while "9 5 set" fails
    // after a row of four was already taken.
    for (std::string p : {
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

// After "a var b" both names stand for the same list, and changing b to {9,2} must leave a at
// {1,2}, so an update in place is only right when no other holder is left. The loop that rotates
// a, b and c starts from 0 and 1 and adds modulo 7; ten passes end with a at 6 and b and c at 5,
// which a move in the wrong order would change.
TEST(FastPaths, Variables) {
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

// Calls must return to the right place at any depth: 20 fib branches into two calls per level and
// gives 6765, and deep nests 100000 calls. A failure two words down compares the report from
// inside nested calls, and "quit" inside h ends the run with the 3 still waiting in the caller.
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
