// The PostgreSQL engine (engine_postgresql.cpp). Private to the data module;
// everything else reaches it through Engine.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "modules/qddf/engine.h"
#include "modules/qddf/installation.h"

namespace qddf {

std::int32_t OpenPostgresql(const DatabaseSettings& settings, std::unique_ptr<Engine>& out, std::string& errorText);
std::int32_t CreatePostgresqlSchema(const DatabaseSettings& settings, std::string_view schema, std::string& errorText);

}  // namespace qddf
