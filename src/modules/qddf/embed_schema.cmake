# Writes a schema file into a C++ source as one raw string, so the module can
# create a database without finding the file at run time. FUNCTION names the
# function that hands the text out.
file(READ ${INPUT} QDDF_SCHEMA_TEXT)
get_filename_component(QDDF_SCHEMA_NAME ${INPUT} NAME)
file(WRITE ${OUTPUT}
  "// Made at build time from ${QDDF_SCHEMA_NAME}; edit that file instead.\n"
  "#include <string_view>\n"
  "namespace qddf {\n"
  "std::string_view ${FUNCTION}();\n"
  "std::string_view ${FUNCTION}() {\n"
  "  static constexpr char kSchema[] = R\"korvschema(${QDDF_SCHEMA_TEXT})korvschema\";\n"
  "  return std::string_view(kSchema, sizeof(kSchema) - 1);\n"
  "}\n"
  "}  // namespace qddf\n")
