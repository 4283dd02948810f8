// The console and file words: reading a line from the keyboard, line ends,
// clearing the screen, and files by number.
#pragma once

namespace zarvex {

void input();        // "input"   [prompt] -- line
void newLine();      // "nl"      --
void clearscreen();  // "cls"     --
void fopen();        // "fopen"   name mode -- fn
void fgets();        // "fgets"   fn -- line
void fputs();        // "fputs"   text fn --
void fclose();       // "fclose"  fn --

}  // namespace zarvex
