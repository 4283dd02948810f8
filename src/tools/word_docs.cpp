/*
 * Splits the embedded Markdown reference into one entry for each "### " heading outside a code
 * fence, and serves the entries for lookup and as terminal text. The first call of wordDocs()
 * parses the reference and keeps the result, which findWordDoc() then searches in order. The
 * fields of an entry are views into the embedded bytes, so no reference text is copied until
 * wordHelpText() builds its string.
 */
#include "tools/word_docs.hpp"

#include "values/fold.hpp"

namespace zarvex::embedded {
extern const unsigned char word_reference[];
extern const unsigned long word_reference_size;
}  // namespace zarvex::embedded

namespace zarvex::tools {

namespace {

std::string_view referenceText() {
    return {reinterpret_cast<const char*>(embedded::word_reference), embedded::word_reference_size};
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The lines of text, each without its line feed.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(0, end));
        // A last line without a line feed is taken whole, and a final line feed adds no empty
        // line: "a\nb\n" gives "a" and "b".
        text.remove_prefix(end < text.size() ? end + 1 : end);
    }
    return lines;
}

// From the first line to the end of the last, within the same text.
std::string_view span(std::string_view first, std::string_view last) {
    // Both views must point into one buffer, first not after last, since the length is the
    // distance between their pointers.
    return {first.data(), size_t(last.data() + last.size() - first.data())};
}

// The paragraph that starts at lines[k] (no blank line within it).
std::string_view paragraphAt(const std::vector<std::string_view>& lines, size_t k, size_t end) {
    size_t last = k;
    while (last + 1 < end && !lines[last + 1].empty()) ++last;
    return span(lines[k], lines[last]);
}

// One entry: lines [first, end) of the reference, lines[first] its heading.
WordDoc readEntry(const std::vector<std::string_view>& lines, size_t first, size_t end) {
    WordDoc d;
    std::string_view heading = lines[first].substr(4);  // after "### "
    if (heading.size() >= 2 && heading.front() == '`' && heading.back() == '`')
        heading = heading.substr(1, heading.size() - 2);
    d.name = heading;
    while (end > first + 1 && lines[end - 1].empty()) --end;
    d.entry = span(lines[first], lines[end - 1]);
    size_t k = first + 1;
    while (k < end && lines[k].empty()) ++k;
    std::string_view line = k < end ? lines[k] : std::string_view();
    // Only a line wholly in backticks that contains "--" counts as the stack effect; otherwise the
    // line stays part of the description.
    if (line.size() >= 2 && line.front() == '`' && line.back() == '`' && line.find("--") != std::string_view::npos) {
        d.stackEffect = line.substr(1, line.size() - 2);
        ++k;
        while (k < end && lines[k].empty()) ++k;
    }
    // An entry whose description opens with a code fence keeps an empty summary.
    if (k < end && !startsWith(lines[k], "```")) d.summary = paragraphAt(lines, k, end);
    return d;
}

std::vector<WordDoc> readReference() {
    std::vector<std::string_view> lines = linesOf(referenceText());
    std::vector<WordDoc> docs;
    size_t open = lines.size();  // the heading of the entry being read
    bool inFence = false;
    // Runs one step past the last line so that the entry still open at the end is stored too.
    for (size_t k = 0; k <= lines.size(); ++k) {
        bool atEnd = k == lines.size();
        // The fence state must change before the heading test, or a "## " line inside an example
        // would end the entry.
        if (!atEnd && startsWith(lines[k], "```")) inFence = !inFence;
        bool heading = !atEnd && !inFence && (startsWith(lines[k], "## ") || startsWith(lines[k], "### "));
        // Either heading level closes the open entry, but only "### " opens the next one.
        if ((heading || atEnd) && open < lines.size()) {
            docs.push_back(readEntry(lines, open, k));
            open = lines.size();
        }
        if (heading && startsWith(lines[k], "### ")) open = k;
    }
    return docs;
}

}  // namespace

const std::vector<WordDoc>& wordDocs() {
    static const std::vector<WordDoc> docs = readReference();
    return docs;
}

const WordDoc* findWordDoc(std::string_view word) {
    // Only the word asked for is folded, so a heading with capitals would not be found.
    std::string folded = foldText(std::string(word));
    for (const WordDoc& d : wordDocs())
        if (d.name == folded) return &d;
    return nullptr;
}

std::string wordHelpText(const WordDoc& doc) {
    std::string s(doc.name);
    if (!doc.stackEffect.empty()) s += "    " + std::string(doc.stackEffect);
    s += "\n";
    std::vector<std::string_view> lines = linesOf(doc.entry);
    size_t k = 1;
    while (k < lines.size() && lines[k].empty()) ++k;
    // Lands on the stack effect because readEntry() skipped the same blank lines after the
    // heading.
    if (!doc.stackEffect.empty() && k < lines.size()) ++k;  // shown on the first line
    bool inFence = false;
    for (; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        if (startsWith(line, "```")) {
            if (!inFence) {
                // A fence of another kind gets no label, but its lines are still indented.
                std::string_view kind = line.substr(3);
                if (kind == "zarvex") s += "example:\n";
                else if (kind == "output") s += "output:\n";
                else if (kind == "failures") s += "failures:\n";
                else if (startsWith(kind, "file ")) s += "the file " + std::string(kind.substr(5)) + ":\n";
            }
            inFence = !inFence;
            continue;
        }
        s += (inFence ? "    " : "") + std::string(line) + "\n";
    }
    return s;
}

}  // namespace zarvex::tools
