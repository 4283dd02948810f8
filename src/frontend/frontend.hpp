// The front end: source text to item list, in four passes that all finish
// before anything runs.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/item.hpp"

namespace zarvex {

// The program text of a file with its includes spliced in: every line
// contributes a space and the line, carriage returns dropped. Prints
// "couldn't open <path>" and ends the process with status 2 on a file that
// cannot be opened. skipShebang drops a first line that starts with "#!".
std::string loadCode(const std::string& path, bool skipShebang = false);
// When set, a file that cannot be opened (or that includes itself) goes to
// it and adds no text, instead of ending the process: the errno value of
// the refusal (0 for an include cycle), the index of the including file in
// sourceFiles and the line of the directive, or -1 and 0 for the file
// given to loadCode.
extern void (*unreadableFile)(const std::string& path, int error, int32_t includingFile, int32_t line);
// When set, asked first for the bytes of every file loadCode loads: true
// with the bytes filled in when it has them (an editor's text not yet
// saved), false to read the file. Such a file need not exist on disk.
extern bool (*fileOverride)(const std::string& path, std::string& data);
// The same for the bytes of a file already read.
// name stands for the file in the crash log.
std::string expandText(const std::string& data, bool skipShebang = false, const std::string& name = "<input>");
// The same for the whole of standard input, named "<stdin>".
std::string loadStandardInput(bool skipShebang = true);

// Appends the tokens of a text (cut at spaces, tabs and line feeds) to
// tokens, and where each starts to offsets when given.
void splitText(const std::string& text, std::vector<std::string>& tokens, std::vector<size_t>* offsets = nullptr);

// Splits the text into tokens (kept in oitems) and classifies them into items.
std::vector<Item> preprocess1(const std::string& text);
// The same for more text of a program whose tokens, variables and user
// words are kept (the interactive mode feeds it one entry at a time).
std::vector<Item> preprocessMore(const std::string& text);
// The slot of every variable name in varTable: the position of its value,
// one past the name. The map is kept between calls and brought up to date
// with the names added since, so a run fed one entry at a time pays only
// for each entry's new names.
std::unordered_map<std::string, int32_t>& variableSlots();
// Resolves variable names to their slots in varTable.
std::vector<Item> preprocess1_5(std::vector<Item> list);
// Cuts definitions out into the bodies of user words.
std::vector<Item> preprocess2(std::vector<Item> list);

// The literal reader: the value a token begins with, if any.
std::optional<Value> readLiteral(const std::string& token);

}  // namespace zarvex
