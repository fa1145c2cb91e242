// The seed tables of data/demo/: comma-separated text, one record a line,
// the first line naming the columns. A field holding a comma or a double
// quote is enclosed in double quotes, with a quote inside doubled (as
// spreadsheets write them). Blank lines and lines starting with '#' are
// notes for the person editing the file and are skipped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvadmin {

// Whether a field of a record may be left empty, for the checks that read
// the fields of a table.
enum class Empty { Allowed, Refused };

class CsvTable {
 public:
  struct Record {
    std::size_t line = 0;  // line number in the file, for messages
    std::vector<std::string> fields;
  };

  // Reads `path`; nullopt with `error` naming the file and line when it
  // cannot be read, a quote is left open, or a record has more or fewer
  // fields than the header, or a column in `required` is missing.
  static std::optional<CsvTable> Load(const std::filesystem::path& path,
                                      const std::vector<std::string_view>& required, std::string& error);
  static std::optional<CsvTable> Parse(std::string_view text, const std::string& fileName,
                                       const std::vector<std::string_view>& required, std::string& error);

  const std::vector<Record>& Records() const { return records_; }
  // The field of column `column` (a name from the header); "" for a column
  // the file does not have.
  std::string Field(const Record& record, std::string_view column) const;
  bool HasColumn(std::string_view column) const;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  std::vector<std::string> columns_;
  std::vector<Record> records_;
};

}  // namespace korvadmin
