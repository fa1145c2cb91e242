// How a file's record buffer maps to its table: every stored field with its
// column, offset, width and kind, and the keys as lists of fields. Private
// to the data module; the tables themselves are in tables.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/qddf/file.h"

namespace qddf {

enum class ColumnKind : std::uint8_t {
  kText,  // FixedText of `width` bytes
  kUInt8,
  kInt16,
  kInt32,
  kDecimal,  // PackedDecimal of `width` bytes and `places` places
};

struct ColumnInfo {
  const char* column;  // SQL column name, quoted where it is a keyword
  std::size_t offset;
  std::size_t width;
  ColumnKind kind;
  std::size_t places = 0;
};

struct KeyInfo {
  const char* name;
  std::vector<std::size_t> columns;  // indices into TableInfo::columns
  bool unique;
};

struct TableInfo {
  FileId id;
  const char* fileName;  // as the modules name the file: "SYSCONF"
  const char* table;     // SQL table name
  std::size_t recordSize;
  std::vector<ColumnInfo> columns;
  std::vector<KeyInfo> keys;
};

// The files' tables, in FileId order.
extern const TableInfo kSysconfTable;
extern const TableInfo kSysdefTable;
extern const TableInfo kUserComTable;

}  // namespace qddf
