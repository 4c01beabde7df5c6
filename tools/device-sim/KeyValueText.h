#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The device's key=value text: one pair per line, each line ended by a line feed.
// The device splits a line at its first "=", so a value may itself hold "=", and it
// skips lines without any. Nothing is trimmed.
namespace KeyValueText {

using Map = std::map<std::string, std::string>;

std::vector<std::pair<std::string, std::string>> parse(std::string_view text);

// Ascending key order, every line ended by a line feed.
std::string format(const Map& map);

// The simulator's own files (--config, --status-script) may come from an editor that
// writes CR LF; a carriage return at a line's end is dropped there. A status script
// is made of maps separated by blank lines, with # comment lines.
std::vector<std::pair<std::string, std::string>> parseFile(std::string_view text);
std::vector<Map> parseStatusScript(std::string_view text);

} // namespace KeyValueText
