/*
 * Reads and writes key=value text. forEachLine cuts the text at line feeds, and each line holding
 * an "=" is split at its first "=". parse keeps every byte of the line, including a trailing
 * carriage return. parseFile also drops that carriage return and skips lines that start with #.
 * parseStatusScript groups the pairs into one map per block, with blank lines between blocks.
 * format writes a map back out.
 */
#include "KeyValueText.h"

namespace KeyValueText {

namespace {

template <typename Visit>
void forEachLine(std::string_view text, Visit visit)
{
    // The text ends with no empty last line: both "a=1\n" and "a=1" yield the single line "a=1".
    while (!text.empty()) {
        const auto end = text.find('\n');
        // When there is no line feed left, end is npos and substr takes the rest of the text.
        visit(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

std::string_view withoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::vector<std::pair<std::string, std::string>> parse(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    forEachLine(text, [&](std::string_view line) {
        const auto equals = line.find('=');
        // A line with no "=" is skipped. "a=b=c" gives key "a" and value "b=c", and "=x" gives an
        // empty key.
        if (equals != std::string_view::npos)
            pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    });
    return pairs;
}

std::string format(const Map& map)
{
    std::string text;
    // A std::map iterates in ascending key order, which gives the sorted output.
    for (const auto& [key, value] : map) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    return text;
}

std::vector<std::pair<std::string, std::string>> parseFile(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    forEachLine(text, [&](std::string_view line) {
        line = withoutCarriageReturn(line);
        // The carriage return is removed before the # test, so a line holding only "#\r" is still
        // a comment.
        if (!line.empty() && line.front() == '#')
            return;
        const auto equals = line.find('=');
        if (equals != std::string_view::npos)
            pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    });
    return pairs;
}

std::vector<Map> parseStatusScript(std::string_view text)
{
    std::vector<Map> maps;
    Map current;
    bool open = false;
    forEachLine(text, [&](std::string_view line) {
        line = withoutCarriageReturn(line);
        // A blank line, or one holding only a carriage return, closes the current map if it has
        // any pair. Several blank lines in a row add no empty maps.
        if (line.empty()) {
            if (open)
                maps.push_back(std::move(current));
            current.clear();
            open = false;
            return;
        }
        // A comment line neither adds a pair nor ends the map.
        if (line.front() == '#')
            return;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return;
        // Within one map, a repeated key keeps its last value.
        current[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        open = true;
    });
    // The last block is kept even when the text does not end with a blank line.
    if (open)
        maps.push_back(std::move(current));
    return maps;
}

} // namespace KeyValueText
