#pragma once

#include <string>
#include <string_view>

namespace marovent::db {

// Error texts from drivers and tools can carry URLs, user names and passwords. Every text that
// reaches the user passes one of two rules first.

// Database commands: masks the authority of postgres:// and postgresql:// URLs and the values
// of password=. MariaDB's "(using password: NO)" and "(using password: YES)" stay, in both
// rules: they say only whether a password was sent.
std::string redact_secrets(std::string_view text);
// Cuts a text longer than 400 bytes to at most 397 bytes (on a character boundary) plus "...".
std::string truncate_error(std::string_view text);
// The database-command rule: redact_secrets, then truncate_error.
std::string sanitize_error(std::string_view text);

// The connection test and the dump/restore/sync tools: masks the authority of every URL with a
// scheme and the values of password=, user= and secret, then cuts at 300 bytes to 297 plus "...".
std::string sanitize_tool_error(std::string_view text);

// Replaces every invalid UTF-8 sequence by U+FFFD, so a driver's text can always be sent as JSON.
std::string valid_utf8(std::string_view text);

}  // namespace marovent::db
