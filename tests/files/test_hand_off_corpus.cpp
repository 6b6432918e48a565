// Replays the fuzz corpus of the hand-off reader through the fuzz target's own checks, so
// every build of the unit tests (the sanitizer build included) runs the kept inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/hand_off_check.h"

namespace {

const std::filesystem::path CORPUS =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz/corpus/hand_off";

TEST(HandOffCorpus, EveryKeptFuzzInputPassesTheFuzzChecks) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(CORPUS))
        if (entry.is_regular_file()) files.push_back(entry.path());
    ASSERT_FALSE(files.empty()) << "no corpus in " << CORPUS;
    std::sort(files.begin(), files.end());

    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_LE(data.size(), hand_off_check::INPUT_LIMIT) << file;
        EXPECT_EQ(hand_off_check::check_hand_off_input(
                      reinterpret_cast<const uint8_t*>(data.data()), data.size()),
                  "")
            << file.filename();
    }
}

}  // namespace
