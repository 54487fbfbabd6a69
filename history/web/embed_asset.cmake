# Writes a text file into a header as one raw string, so the program carries its page script
# and styles and serves them from memory.
file(READ "${INPUT}" text)
string(FIND "${text}" ")tazel_asset\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw string's end marker")
endif()
file(WRITE "${OUTPUT}.new" "inline constexpr std::string_view ${NAME} = R\"tazel_asset(${text})tazel_asset\";\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
