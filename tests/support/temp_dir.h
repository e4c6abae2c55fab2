#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tamsu::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    ~TempDir();

    std::filesystem::path const& path() const { return m_path; }
    std::filesystem::path operator/(std::filesystem::path const& relative) const { return m_path / relative; }

  private:
    std::filesystem::path m_path;
};

// Writes `content` to `path`, creating parent folders; fails the test on error.
void write_text(std::filesystem::path const& path, std::string_view content);

// The file's content; fails the test on error.
std::string read_text(std::filesystem::path const& path);

// The file's content once it ends with a line feed, for a record a child writes while the test
// goes on (a shell makes the file before it writes the line); after a minute, what is there.
std::string wait_for_line(std::filesystem::path const& path);

} // namespace tamsu::testing
