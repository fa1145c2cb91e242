// The SQLite engine (engine_sqlite.cpp). Private to the data module;
// everything else reaches it through Engine.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "modules/qddf/engine.h"
#include "modules/qddf/installation.h"

namespace qddf {

std::int32_t OpenSqlite(const std::string& path, std::unique_ptr<Engine>& out, std::string& errorText);
std::int32_t CreateSqliteSchema(const std::string& path, std::string_view schema, std::string& errorText);

}  // namespace qddf
