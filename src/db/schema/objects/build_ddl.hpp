#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db::object_crud {

using Statements = std::vector<std::string>;

// Turns a typed password into what a role statement carries instead of it (a verifier):
// (role name, password) -> verifier text, or the reason it could not be made.
using PasswordEncoder =
    std::function<Result<std::string>(const std::string& role, const std::string& password)>;

// The PostgreSQL statements of one object request, in running order and without trailing
// semicolons: `params` is read as the record of `kind` ("table", "view", "index", "constraint",
// "sequence", "function", "procedure", "trigger", "enum", "extension", "role", compared byte for
// byte), then that kind's builder writes them. Pure: the same request gives the same answer,
// apart from the encoder, which is called only for a password the request carries.
Result<Statements> build_ddl(std::string_view kind, const Json& params,
                             const PasswordEncoder& encode_password);

}  // namespace marovent::db::object_crud
