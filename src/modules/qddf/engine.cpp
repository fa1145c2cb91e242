#include "modules/qddf/engine.h"

#include "modules/qddf/engine_postgresql_p.h"
#include "modules/qddf/engine_sqlite_p.h"
#include "modules/qddf/installation.h"

namespace qddf {

std::string_view SchemaSql();
std::string_view PostgresqlSchemaSql();

std::string DescribeDatabase(const DatabaseSettings& settings) {
  if (settings.driver == Driver::kSqlite) {
    return settings.file;
  }
  std::string text = "PostgreSQL database";
  if (!settings.service.empty()) {
    text += " of service " + settings.service;
  }
  if (!settings.name.empty()) {
    text += " " + settings.name;
  }
  if (!settings.host.empty()) {
    text += " on " + settings.host;
    if (!settings.port.empty()) {
      text += ":" + settings.port;
    }
  } else if (!settings.port.empty()) {
    text += " on port " + settings.port;
  }
  return text;
}

std::string DatabaseIniLines(const DatabaseSettings& settings) {
  if (settings.driver == Driver::kSqlite) {
    return "Driver=sqlite\nFile=" + settings.file + "\n";
  }
  std::string lines = "Driver=postgresql\n";
  const std::pair<const char*, const std::string*> keys[] = {
      {"Service", &settings.service}, {"Host", &settings.host}, {"Port", &settings.port},
      {"Name", &settings.name},       {"User", &settings.user}, {"SslMode", &settings.sslMode},
      {"SslRootCert", &settings.sslRootCert}};
  for (const auto& [key, value] : keys) {
    if (!value->empty()) {
      lines += std::string(key) + "=" + *value + "\n";
    }
  }
  return lines;
}

std::int32_t Engine::Open(const DatabaseSettings& settings, std::unique_ptr<Engine>& out, std::string& errorText) {
  std::int32_t result = kOk;
  if (settings.driver == Driver::kPostgresql) {
    result = OpenPostgresql(settings, out, errorText);
  } else if (settings.file.empty()) {
    errorText = "no database file is set for this installation";
    return kNoDatabase;
  } else {
    result = OpenSqlite(settings.file, out, errorText);
  }
  if (result == kOk) {
    out->SetBusyTimeout(BusyTimeout());
  }
  return result;
}

std::int32_t Engine::CreateSchema(const DatabaseSettings& settings, std::string& errorText) {
  if (settings.driver == Driver::kPostgresql) {
    return CreatePostgresqlSchema(settings, PostgresqlSchemaSql(), errorText);
  }
  return CreateSqliteSchema(settings.file, SchemaSql(), errorText);
}

}  // namespace qddf
