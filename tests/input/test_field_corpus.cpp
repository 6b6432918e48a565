// Replays the fuzz corpus of the field validation through the fuzz target's own checks, so
// every build of the unit tests (the sanitizer build included) runs the kept inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory.h"
#include "fuzz/field_validation_check.h"
#include "support/message_boxes.h"
#include "values/rt_string.h"

namespace {

const std::filesystem::path CORPUS =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz/corpus/field_validation";

TEST(FieldCorpus, EveryKeptFuzzInputPassesTheFuzzChecks) {
    use_scripted_boxes();
    init_string_system();
    clear_conventional_memory();
    init_permanent_area();

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(CORPUS))
        if (entry.is_regular_file()) files.push_back(entry.path());
    ASSERT_FALSE(files.empty()) << "no corpus in " << CORPUS;

    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_LE(data.size(), field_check::INPUT_LIMIT) << file;
        EXPECT_EQ(field_check::check_field_input(reinterpret_cast<const uint8_t*>(data.data()),
                                                 data.size()),
                  "")
            << file.filename();
    }
}

}  // namespace
