/*
 * Temporary folders and small text file helpers for tests. Reading and writing report trouble as
 * failures of the running test, while the folder's constructor throws and its destructor stays
 * silent.
 */
#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace tamsu::testing {

TempDir::TempDir() {
    // `mkdtemp` replaces the six X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tamsu-test-XXXXXX").string();
    char const* made = ::mkdtemp(pattern.data());
    if (made == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken away permissions on the folder itself; without them its entries could
    // not be listed or removed.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void write_text(std::filesystem::path const& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << "could not write " << path;
}

std::string read_text(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    // `ASSERT_TRUE` returns without a value, which a function returning a string cannot do, so a
    // failed read is recorded and execution goes on.
    EXPECT_TRUE(in.good()) << "could not read " << path;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string wait_for_line(std::filesystem::path const& path) {
    std::string text;
    for (auto const deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        // A missing file counts as empty here, because `read_text` would fail the test while the
        // child has yet to create it.
        text = std::filesystem::exists(path) ? read_text(path) : "";
        if (text.ends_with('\n'))
            break;
    }
    return text;
}

} // namespace tamsu::testing
