/*
 * Turns comma-separated text into a table whose records all have as many fields as its header.
 * Load reads the whole file into memory and passes it to Parse, which has SplitRecords cut the
 * text into records, takes the first as the header and checks the others against it. A failure at
 * any step fills `error` and gives no table, so callers never see part of one. Field relies on
 * these checks when it looks up a value by column name.
 */
#include "tools/csv_table.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace korvadmin {
namespace {

// Splits the text into records of fields. A quoted field may span lines.
bool SplitRecords(std::string_view text, std::vector<CsvTable::Record>& out, std::string& error) {
  // `line` counts the newlines passed, those inside quoted fields too, so a message names the line
  // where a record starts even after records spanning several lines.
  std::size_t line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t startLine = line;
    const std::size_t lineEnd = std::min(text.find('\n', i), text.size());
    std::string_view whole = text.substr(i, lineEnd - i);
    if (!whole.empty() && whole.back() == '\r') {
      whole.remove_suffix(1);
    }
    // Tested only where a record starts, so a blank line or a '#' inside a quoted field stays part
    // of its text. The blank test comes first because front() needs a non-empty view.
    if (whole.find_first_not_of(" \t") == std::string_view::npos || whole.front() == '#') {
      i = lineEnd + 1;
      ++line;
      continue;
    }
    CsvTable::Record record;
    record.line = startLine;
    std::string field;
    bool quoted = false;
    bool done = false;
    while (!done) {
      if (i >= text.size()) {
        // The text may end without a newline: the last record then ends here, unless a quote is
        // still open.
        if (quoted) {
          error = "line " + std::to_string(startLine) + ": a quoted field is not closed";
          return false;
        }
        done = true;
        break;
      }
      const char c = text[i++];
      if (quoted) {
        if (c == '"') {
          // Two quotes inside a quoted field stand for one: "a ""b"" c" gives a "b" c. A single
          // one ends the quoting, and the field runs on to the next comma or newline.
          if (i < text.size() && text[i] == '"') {
            field.push_back('"');
            ++i;
          } else {
            quoted = false;
          }
        } else {
          if (c == '\n') {
            ++line;
          }
          field.push_back(c);
        }
      } else if (c == '"' && field.empty()) {
        // A quote opens quoting only while the field is empty; in 5"x it is an ordinary character.
        quoted = true;
      } else if (c == ',') {
        record.fields.push_back(std::move(field));
        field.clear();
      } else if (c == '\n') {
        ++line;
        done = true;
      } else if (c != '\r') {
        field.push_back(c);
      }
    }
    // The last field has no comma after it, so it is added here: "a," gives two fields, the second
    // empty.
    record.fields.push_back(std::move(field));
    out.push_back(std::move(record));
  }
  return true;
}

}  // namespace

std::optional<CsvTable> CsvTable::Load(const std::filesystem::path& path,
                                       const std::vector<std::string_view>& required, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path.string(), required, error);
}

std::optional<CsvTable> CsvTable::Parse(std::string_view text, const std::string& fileName,
                                        const std::vector<std::string_view>& required, std::string& error) {
  std::vector<Record> records;
  if (!SplitRecords(text, records, error)) {
    error = fileName + ", " + error;
    return std::nullopt;
  }
  if (records.empty()) {
    error = fileName + ": the file has no header line";
    return std::nullopt;
  }
  CsvTable table;
  table.fileName_ = fileName;
  table.columns_ = std::move(records.front().fields);
  for (std::string_view column : required) {
    if (!table.HasColumn(column)) {
      error = fileName + ": the header has no column \"" + std::string(column) + "\"";
      return std::nullopt;
    }
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    // Field indexes a record by the header's position without a check of its own, so a record of
    // another length must not get into the table.
    if (records[r].fields.size() != table.columns_.size()) {
      error = fileName + ", line " + std::to_string(records[r].line) + ": " +
              std::to_string(records[r].fields.size()) + " fields where the header has " +
              std::to_string(table.columns_.size());
      return std::nullopt;
    }
    table.records_.push_back(std::move(records[r]));
  }
  return table;
}

bool CsvTable::HasColumn(std::string_view column) const {
  return std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

std::string CsvTable::Field(const Record& record, std::string_view column) const {
  // Where the header names a column twice, the first one is found.
  const auto found = std::find(columns_.begin(), columns_.end(), column);
  if (found == columns_.end()) {
    return {};
  }
  return record.fields[static_cast<std::size_t>(found - columns_.begin())];
}

}  // namespace korvadmin
