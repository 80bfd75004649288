import { describe, expect, it } from "vitest";
import { statementScope, tableAliased } from "./statementScope";

/** The scope at the "|" of `text`. */
const at = (text: string) => statementScope(text.replace("|", ""), text.indexOf("|"));
const t = (table: string, alias: string | null = null, schema: string | null = null) => ({ schema, table, alias });

describe("statementScope", () => {
  it.each([
    ["select pri| from products", [t("products")], true],
    ["SELECT p.name, | FROM products p", [t("products", "p")], true],
    ["select * from orders o join customers AS c on o.customer_id = |", [t("orders", "o"), t("customers", "c")], true],
    ["select * from sales.orders, public.users u where |", [t("orders", null, "sales"), t("users", "u", "public")], true],
    ["select * from items order by |", [t("items")], true],
    ["select count(*) from items group by | having", [t("items")], true],
    ["update items set | = 1", [t("items")], true],
    ["select * from |", [], false],
    ["select * from items join |", [t("items")], false],
    ["insert into items (|", [t("items")], false],
    ['select * from "Mixed Case" m where |', [t("Mixed Case", "m")], true],
    // Only the statement around the cursor counts.
    ["select a from one; select | from two; select c from three", [t("two")], true],
    ["select 'from nowhere' -- from comments\n, | from real", [t("real")], true],
  ])("%j", (text, tables, wantsColumns) => {
    expect(at(text)).toEqual({ tables, wantsColumns });
  });

  it("finds the table an alias stands for, without regard to case", () => {
    const scope = at("select * from orders O join users u on | ");
    expect(tableAliased(scope, "o")).toEqual(t("orders", "O"));
    expect(tableAliased(scope, "U")).toEqual(t("users", "u"));
    expect(tableAliased(scope, "orders")).toBeNull();
  });
});
