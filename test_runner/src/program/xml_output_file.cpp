// The JUnit document for CI that a test driver asks for with XML_OUTPUT_FILE.
#include "program/xml_output_file.hpp"

#include <optional>
#include <utility>

#include "program/driver_files.hpp"

namespace test_runner {

// Opens the file that the setting names and pairs it with the document writer, whose suite is
// named after the program.
std::string program_name_of(std::string_view program_path) {
    const std::size_t slash = program_path.rfind('/');
    const std::string_view base =
        slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
    // A path ending in a slash, such as "build/", leaves an empty base and so gives "test".
    return base.empty() ? "test" : std::string(base);
}

IoResult<std::unique_ptr<XmlOutputFile>> open_xml_output_file(const Environment& env,
                                                              std::string_view program_path) {
    const std::optional<std::string> path = file_setting(env, XML_OUTPUT_FILE_SETTING);
    // Unset is a success holding null, so callers check the pointer as well as the result.
    if (!path)
        return std::unique_ptr<XmlOutputFile>();
    auto file = create_buffered_file(*path);
    if (!file)
        return file.error();
    return std::make_unique<XmlOutputFile>(std::move(file.value()), program_name_of(program_path));
}

}  // namespace test_runner
