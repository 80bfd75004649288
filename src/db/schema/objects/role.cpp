/*
 * Writes the statements that create, change or drop a role and adjust its memberships, and passes
 * grants and revokes on. role_ddl picks the path from the action held in the parameters. The plain
 * name goes to the checks and the password encoder, while its quoted form, called `role` in the
 * helpers, goes into the SQL. An edit is written as a difference when the earlier state is known
 * and as an attribute list otherwise. A failed check or encoding returns an error and no
 * statements.
 */
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/kinds.hpp"

namespace marovent::db::object_crud {
namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::ranges::find(names, name) != names.end();
}

// The member pointer lets one loop read the same flag from the edited state and from the previous
// one.
struct Flag {
  const char* keyword;
  bool RoleState::*member;
};

// The order here is the order of the keywords in the statement. Both role_options and
// changed_items walk this table, so an added entry takes effect in both.
constexpr Flag kFlags[] = {
    {"LOGIN", &RoleState::login},         {"SUPERUSER", &RoleState::superuser},
    {"CREATEDB", &RoleState::createdb},   {"CREATEROLE", &RoleState::createrole},
    {"INHERIT", &RoleState::inherit},     {"REPLICATION", &RoleState::replication},
    {"BYPASSRLS", &RoleState::bypassrls},
};

// The password as the server's verifier: what the statement, the queue and the server's log
// then hold is never the password itself.
Result<std::string> password_item(const RoleAttributes& attributes, const std::string& role,
                                  const PasswordEncoder& encode_password) {
  auto verifier = encode_password(role, attributes.password);
  if (!verifier) return verifier;
  return "PASSWORD " + sql_string_literal(*verifier);
}

std::string joined(const std::vector<std::string>& items) {
  return fmt::format("{}", fmt::join(items, " "));
}

// An edit that knows the role as the form found it names only what changed: PostgreSQL wants
// a superuser for any statement that names SUPERUSER, REPLICATION or BYPASSRLS, so a CREATEROLE
// administrator can still change the other attributes. A false flag is written as its NO form.
Result<std::vector<std::string>> changed_items(const RoleEdit& edit, const RolePrevious& previous,
                                               const std::string& role,
                                               const PasswordEncoder& encode_password) {
  // If LOGIN goes from on to off and CREATEDB from off to on, the items are "NOLOGIN" and
  // "CREATEDB". With no difference the list stays empty.
  std::vector<std::string> items;
  for (const Flag& flag : kFlags)
    if (edit.*flag.member != previous.*flag.member)
      items.push_back(fmt::format("{}{}", edit.*flag.member ? "" : "NO", flag.keyword));
  if (edit.connection_limit != previous.connection_limit)
    items.push_back(fmt::format("CONNECTION LIMIT {}", edit.connection_limit));
  // There is no earlier password to compare with, so an empty one means that it stays as it is.
  if (!edit.password.empty()) {
    auto item = password_item(edit, role, encode_password);
    if (!item) return fail(std::move(item.error()));
    items.push_back(std::move(*item));
  }
  // A cleared expiry has to be written as "infinity", because leaving the clause out would keep
  // the old limit.
  if (edit.valid_until != previous.valid_until)
    items.push_back("VALID UNTIL " +
                    sql_string_literal(edit.valid_until.empty() ? "infinity" : edit.valid_until));
  return items;
}

Result<void> check_role_names(const std::vector<std::string>& names) {
  for (const auto& name : names)
    if (auto ok = validate_object_name(name, sql::Dialect::Postgres); !ok) return ok;
  return {};
}

// `member` is the role being granted and `role` the one that receives it, so `role` joins
// `member`. `role` arrives already quoted, `member` does not.
std::string grant_membership(const std::string& member, const std::string& role, bool admin) {
  return fmt::format("GRANT {} TO {}{}", quote_ident(member), role,
                     admin ? " WITH ADMIN OPTION" : "");
}

// The memberships an edit adds, the admin options it gives or takes, and the memberships it
// ends, against the role as the form found it.
Result<Statements> membership_changes(const RoleState& now, const RoleState& before,
                                      const std::string& role) {
  if (auto ok = check_role_names(now.members); !ok) return fail(std::move(ok.error()));
  // The earlier names are checked too, since the revokes below write them into SQL.
  if (auto ok = check_role_names(before.members); !ok) return fail(std::move(ok.error()));
  Statements out;
  // Say the role had a (with admin) and b, and now has a (without) and c (with admin). The result
  // is REVOKE ADMIN OPTION FOR a, GRANT c WITH ADMIN OPTION, then REVOKE b.
  for (const auto& member : now.members) {
    // Admin entries are looked up only for listed members, so one that is missing from `members`
    // has no effect.
    const bool admin = contains(now.admin_members, member);
    if (!contains(before.members, member)) {
      out.push_back(grant_membership(member, role, admin));
      continue;
    }
    const bool was_admin = contains(before.admin_members, member);
    // Granting a membership again WITH ADMIN OPTION adds the option to the existing one; the
    // opposite case below takes away only the option and keeps the membership.
    if (admin && !was_admin) out.push_back(grant_membership(member, role, true));
    if (!admin && was_admin)
      out.push_back(fmt::format("REVOKE ADMIN OPTION FOR {} FROM {}", quote_ident(member), role));
  }
  for (const auto& member : before.members)
    if (!contains(now.members, member))
      out.push_back(fmt::format("REVOKE {} FROM {}", quote_ident(member), role));
  return out;
}

Result<Statements> edit_role(const RoleEdit& edit, const std::string& name, const std::string& role,
                             const PasswordEncoder& encode_password) {
  // With nothing to compare against, only attributes are written and memberships stay untouched.
  if (!edit.previous) {
    auto options = role_options(edit, name, encode_password);
    if (!options) return fail(std::move(options.error()));
    return Statements{fmt::format("ALTER ROLE {} {}", role, *options)};
  }
  auto items = changed_items(edit, *edit.previous, name, encode_password);
  if (!items) return fail(std::move(items.error()));
  auto memberships = membership_changes(edit, *edit.previous, role);
  if (!memberships) return memberships;
  Statements out;
  // ALTER ROLE is left out when no attribute changed, so an edit that changes nothing yields an
  // empty list.
  if (!items->empty()) out.push_back(fmt::format("ALTER ROLE {} {}", role, joined(*items)));
  out.insert(out.end(), memberships->begin(), memberships->end());
  return out;
}

Result<Statements> create_role(const RoleCreate& create, const std::string& name,
                               const std::string& role, const PasswordEncoder& encode_password) {
  if (auto ok = check_role_names(create.members); !ok) return fail(std::move(ok.error()));
  auto options = role_options(create, name, encode_password);
  if (!options) return fail(std::move(options.error()));
  // The role has to exist before it can receive memberships, so CREATE ROLE comes first.
  Statements out{fmt::format("CREATE ROLE {} {}", role, *options)};
  for (const auto& member : create.members)
    out.push_back(grant_membership(member, role, contains(create.admin_members, member)));
  return out;
}

}  // namespace

Result<std::string> role_options(const RoleAttributes& attributes, const std::string& role,
                                 const PasswordEncoder& encode_password) {
  std::vector<std::string> items;
  // CREATE ROLE turns INHERIT on by default and the other flags off, so INHERIT is the one flag
  // whose false value has to be spelled out.
  for (const Flag& flag : kFlags) {
    if (attributes.*flag.member)
      items.push_back(flag.keyword);
    else if (flag.member == &RoleState::inherit)
      items.push_back("NOINHERIT");
  }
  // Written unconditionally, so the attribute list is never empty; -1 is PostgreSQL's value for no
  // limit.
  items.push_back(fmt::format("CONNECTION LIMIT {}", attributes.connection_limit));
  if (!attributes.password.empty()) {
    auto item = password_item(attributes, role, encode_password);
    if (!item) return fail(std::move(item.error()));
    items.push_back(std::move(*item));
  }
  if (!attributes.valid_until.empty())
    items.push_back("VALID UNTIL " + sql_string_literal(attributes.valid_until));
  return joined(items);
}

Result<Statements> role_ddl(const RoleParams& params, const PasswordEncoder& encode_password) {
  // Grants and revokes send no role name: an empty one is not checked.
  if (!params.name.empty())
    if (auto ok = validate_object_name(params.name, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
  const std::string role = quote_ident(params.name);
  return std::visit(
      [&](const auto& action) -> Result<Statements> {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, RoleCreate>) {
          return create_role(action, params.name, role, encode_password);
        } else if constexpr (std::is_same_v<A, RoleEdit>) {
          return edit_role(action, params.name, role, encode_password);
        } else if constexpr (std::is_same_v<A, RoleDrop>) {
          return Statements{"DROP ROLE " + role};
        } else {
          // Whatever is not a create, edit or drop lands here: RoleGrant passes true, anything
          // else is written as a revoke. A new action type needs its own branch above.
          return grant_ddl(action, std::is_same_v<A, RoleGrant>);
        }
      },
      params.action.value);
}

}  // namespace marovent::db::object_crud
