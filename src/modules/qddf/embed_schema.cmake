# Writes schema.sql into a C++ source as one raw string, so the module can
# create a database without finding the file at run time.
file(READ ${INPUT} QDDF_SCHEMA_TEXT)
file(WRITE ${OUTPUT}
  "// Made at build time from schema.sql; edit that file instead.\n"
  "#include \"modules/qddf/installation.h\"\n"
  "namespace qddf {\n"
  "std::string_view SchemaSql() {\n"
  "  static constexpr char kSchema[] = R\"korvschema(${QDDF_SCHEMA_TEXT})korvschema\";\n"
  "  return std::string_view(kSchema, sizeof(kSchema) - 1);\n"
  "}\n"
  "}  // namespace qddf\n")
