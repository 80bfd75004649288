#pragma once

#include <string>

#include "util/result.hpp"

namespace marovent::db {

// The one option file a MySQL/MariaDB tool reads (it is given as --defaults-file, first): the
// password, and nothing of the user's own option files, whose password or [mysqldump] options
// would otherwise win. Private (0600 in a 0700 folder under $XDG_RUNTIME_DIR, else the
// temporary folder) and removed with the object.
class MySqlOptionFile {
 public:
  static Result<MySqlOptionFile> create(const std::string& password);

  MySqlOptionFile(MySqlOptionFile&& other) noexcept;
  MySqlOptionFile& operator=(MySqlOptionFile&&) = delete;
  MySqlOptionFile(const MySqlOptionFile&) = delete;
  MySqlOptionFile& operator=(const MySqlOptionFile&) = delete;
  ~MySqlOptionFile();

  const std::string& path() const { return file_; }
  std::string argument() const { return "--defaults-file=" + file_; }

 private:
  MySqlOptionFile(std::string folder, std::string file)
      : folder_(std::move(folder)), file_(std::move(file)) {}
  std::string folder_;
  std::string file_;
};

// The file's text: "[client]" and the password quoted, with \ and " escaped and line breaks
// written as \n and \r.
std::string mysql_option_file_text(const std::string& password);

}  // namespace marovent::db
