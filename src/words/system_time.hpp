// The constants, the clock and calendar words, "sleep", "cmd" and the two
// type tests.
#pragma once

namespace zarvex {

void consTrue();     // "true"      -- 1
void consFalse();    // "false"     -- 0
void consINF();      // "inf"       -- inf
void consNAN();      // "nan"       -- nan
void version();      // "_version"  -- 1.3
void thePlatform();  // "_platform" -- "linux"
void mytime();       // "time"      -- [hour, minute, second]
void mydate();       // "date"      -- [year, month, day, weekday, day of year]
void millisec();     // "msec"      -- seconds since start-up
void mysleep();      // "sleep"     s --
void sysCommand();   // "cmd"       command -- code
void isANumber();    // "number?"   x -- x f
void isAString();    // "string?"   x -- x f

}  // namespace zarvex
