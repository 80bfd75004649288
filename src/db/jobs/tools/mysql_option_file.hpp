#pragma once

#include <string>

#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace marovent::db {

// The one option file a MySQL/MariaDB tool reads (it is given as --defaults-file, first): the
// password, and nothing of the user's own option files, whose password or [mysqldump] options
// would otherwise win. It is the read end of a pipe that the tool inherits, named
// /dev/fd/{n}: the password is never in a file, so nothing is left behind however the program
// ends, and it is read once, by the tool it was made for.
class MySqlOptionFile {
 public:
  static Result<MySqlOptionFile> create(const std::string& password);

  // The descriptor the tool keeps (ChildCommand::kept_fds).
  int fd() const { return read_end_.get(); }
  std::string argument() const;

 private:
  explicit MySqlOptionFile(net::UniqueFd read_end) : read_end_(std::move(read_end)) {}
  net::UniqueFd read_end_;
};

// The file's text: "[client]" and the password quoted, with \ and " escaped and line breaks
// written as \n and \r.
std::string mysql_option_file_text(const std::string& password);

}  // namespace marovent::db
