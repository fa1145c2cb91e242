// The PostgreSQL engine (engine_postgresql.cpp). Private to the data module;
// everything else reaches it through Engine.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "modules/qddf/engine.h"
#include "modules/qddf/installation.h"

namespace qddf {

std::int32_t OpenPostgresql(const DatabaseSettings& settings, std::unique_ptr<Engine>& out,
                            std::string& errorText);
std::int32_t CreatePostgresqlSchema(const DatabaseSettings& settings, std::string_view schema,
                                    std::string& errorText);

// What the data module calls in the engine's library (libqddf_postgresql),
// which it loads the first time a server is opened.
struct PostgresqlEntries {
  decltype(&OpenPostgresql) open;
  decltype(&CreatePostgresqlSchema) createSchema;
};

}  // namespace qddf

// The library's one export the data module looks up by name.
extern "C" const qddf::PostgresqlEntries* qddf_postgresql_entries();
inline constexpr const char* kPostgresqlEntriesSymbol = "qddf_postgresql_entries";
inline constexpr const char* kPostgresqlLibrary = "libqddf_postgresql.so";
