import { describe, expect, it } from "vitest";
import type { FormKind } from "../stores/tabStore";
import {
  createFormOpening,
  defaultFormParams,
  dropParams,
  dropWord,
  formDescription,
  formTitle,
  objectFormOpening,
  splitEvents,
  splitList,
} from "./formParams";
import { numbered, previewText } from "./staging";

const SEQUENCE = { name: "ids", schema: "app", start_value: "5", min_value: "2", max_value: "99", increment: "3", cycle: true };
const ROLE = {
  name: "writer",
  can_login: true,
  superuser: true,
  create_db: false,
  create_role: true,
  inherit: false,
  replication: false,
  bypass_rls: true,
  connection_limit: 4,
  valid_until: null,
  memberships: [
    { role: "readers", member: "writer", grantor: "postgres", admin_option: false },
    { role: "staff", member: "writer", grantor: "postgres", admin_option: true },
  ],
};

describe("initial params", () => {
  it.each<[FormKind, Record<string, unknown> | null, "create" | "edit", Record<string, unknown>]>([
    [
      "sequence",
      null,
      "create",
      { schema: "app", name: "", action: { op: "create", increment: "1", min_value: "1", max_value: "9223372036854775807", start: "1", cycle: false } },
    ],
    [
      "sequence",
      SEQUENCE,
      "edit",
      { schema: "app", name: "ids", action: { op: "create", increment: "3", min_value: "2", max_value: "99", start: "5", cycle: true } },
    ],
    [
      "sequence",
      { name: "bare", schema: "app" },
      "edit",
      { schema: "app", name: "bare", action: { op: "create", increment: "1", min_value: "1", max_value: "9223372036854775807", start: "1", cycle: false } },
    ],
    ["enum", null, "create", { schema: "app", name: "", action: { op: "create", labels: [] } }],
    ["enum", { name: "mood", schema: "app", labels: ["sad", "ok"] }, "edit", { schema: "app", name: "mood", action: { op: "create", labels: ["sad", "ok"] } }],
    ["extension", null, "create", { schema: "app", name: "", action: { op: "create", version: null } }],
    ["extension", { name: "hstore", schema: "app", version: "1.8" }, "edit", { schema: "app", name: "hstore", action: { op: "create", version: "1.8" } }],
    ["index", null, "create", { schema: "app", table: "", name: "", action: { op: "create", unique: false, method: "", columns: [], predicate: null } }],
    [
      "index",
      { name: "i", schema: "app", table: "t", is_unique: true, method: "gin", columns: ["a", "b"] },
      "edit",
      { schema: "app", table: "t", name: "i", action: { op: "create", unique: true, method: "gin", columns: ["a", "b"], predicate: null } },
    ],
    ["constraint", null, "create", { schema: "app", table: "", name: "", action: { op: "check", expression: "" } }],
    [
      "constraint",
      { name: "u", schema: "app", table: "t", contype: "UNIQUE", columns: ["a"], definition: "UNIQUE (a)" },
      "edit",
      { schema: "app", table: "t", name: "u", action: { op: "unique", columns: ["a"] } },
    ],
    [
      "constraint",
      { name: "c", schema: "app", table: "t", contype: "CHECK", columns: [], definition: "CHECK ((a > 0))" },
      "edit",
      { schema: "app", table: "t", name: "c", action: { op: "check", expression: "CHECK ((a > 0))" } },
    ],
    [
      "function",
      null,
      "create",
      { schema: "app", name: "", is_procedure: false, action: { op: "create_or_replace", args: [], return_type: null, language: "plpgsql", body: "", volatility: null, strict: false } },
    ],
    [
      "procedure",
      null,
      "create",
      { schema: "app", name: "", is_procedure: true, action: { op: "create_or_replace", args: [], return_type: null, language: "plpgsql", body: "", volatility: null, strict: false } },
    ],
    [
      "trigger",
      null,
      "create",
      { schema: "app", name: "", action: { op: "create", table: "", timing: "BEFORE", events: ["INSERT"], orientation: "ROW", function_schema: "app", function_name: "", function_args: [], when: null } },
    ],
    [
      "trigger",
      { name: "audit", schema: "app", table_name: "lines", action_timing: "AFTER", event_manipulation: "INSERT OR update| DELETE,", action_orientation: "statement" },
      "edit",
      { schema: "app", name: "audit", action: { op: "create", table: "lines", timing: "AFTER", events: ["INSERT", "update", "DELETE"], orientation: "STATEMENT", function_schema: "app", function_name: "", function_args: [], when: null } },
    ],
    ["table", null, "create", { schema: "app", name: "", action: { op: "create", columns: [] } }],
    ["table", { name: "ht", schema: "app" }, "edit", { schema: "app", name: "ht", action: { op: "edit", columns: [], old_columns: [] } }],
    [
      "role",
      null,
      "create",
      { schema: "app", name: "", action: { op: "create", login: false, superuser: false, createdb: false, createrole: false, inherit: true, replication: false, bypassrls: false, connection_limit: -1, valid_until: "", members: [], admin_members: [], password: "" } },
    ],
  ])("%s in %s mode from %j", (kind, item, mode, expected) => {
    expect(defaultFormParams(kind, item, mode, "app")).toEqual(expected);
  });

  it("starts a role edit from the role, its memberships ticked and known as they were", () => {
    const state = {
      login: true,
      superuser: true,
      createdb: false,
      createrole: true,
      inherit: false,
      replication: false,
      bypassrls: true,
      connection_limit: 4,
      valid_until: "",
      members: ["readers", "staff"],
      admin_members: ["staff"],
    };
    expect(defaultFormParams("role", ROLE, "edit", "")).toEqual({
      schema: "",
      name: "writer",
      action: { op: "edit", ...state, password: "", previous: state },
    });
  });

  it("uses the object's schema when the tab gives none", () => {
    expect(defaultFormParams("enum", { name: "e", schema: "s", labels: [] }, "edit").schema).toBe("s");
    expect(defaultFormParams("enum", null, "create").schema).toBe("public");
  });
});

describe("drop params", () => {
  it.each<[FormKind, Record<string, unknown>, Record<string, unknown>]>([
    ["table", { schema: "s", name: "t" }, { schema: "s", name: "t", action: { op: "drop" } }],
    ["role", { name: "r" }, { schema: "", name: "r", action: { op: "drop" } }],
    ["sequence", { schema: "s", name: "q" }, { schema: "s", name: "q", action: { op: "drop" } }],
    ["trigger", { schema: "s", name: "g", table: "t1", table_name: "t2" }, { schema: "s", name: "g", action: { op: "drop", table: "t1" } }],
    ["trigger", { schema: "s", name: "g", table_name: "t2" }, { schema: "s", name: "g", action: { op: "drop", table: "t2" } }],
    ["trigger", { schema: "s", name: "g" }, { schema: "s", name: "g", action: { op: "drop", table: "" } }],
    ["index", { schema: "s", name: "i", table: "t" }, { schema: "s", table: "t", name: "i", action: { op: "drop" } }],
    ["constraint", { schema: "s", name: "c" }, { schema: "s", table: "", name: "c", action: { op: "drop" } }],
    [
      "function",
      { schema: "s", name: "f", argument_types: ["integer", "text"] },
      { schema: "s", name: "f", is_procedure: false, action: { op: "drop", arg_types: ["integer", "text"] } },
    ],
    ["procedure", { schema: "s", name: "p" }, { schema: "s", name: "p", is_procedure: true, action: { op: "drop", arg_types: [] } }],
  ])("%s from %j", (kind, item, expected) => {
    expect(dropParams(kind, item)).toEqual(expected);
  });

  it.each<[FormKind, string]>([
    ["enum", "type"],
    ["sequence", "sequence"],
    ["function", "function"],
  ])("a drop of a %s is described with the word %s", (kind, word) => {
    expect(dropWord(kind)).toBe(word);
  });
});

describe("words of a form", () => {
  it.each([
    ["create", "sequence", "", "Create sequence", "Create sequence"],
    ["create", "index", "idx", "Create index", "Create idx"],
    ["edit", "role", "writer", "Edit role", "Edit writer"],
    ["edit", "hypertable", "", "Edit hypertable", "Edit hypertable"],
  ] as const)("%s %s named %j: %s / %s", (mode, word, name, title, description) => {
    expect(formTitle(mode, word)).toBe(title);
    expect(formDescription(mode, word, name)).toBe(description);
  });

  it("opens the object menu's forms in the right schema, a hypertable as a table", () => {
    expect(objectFormOpening("sequence", SEQUENCE, "edit", "public")).toMatchObject({ kind: "sequence", schema: "app", name: "ids", title: "Edit sequence", description: "Edit ids" });
    expect(objectFormOpening("sequence", SEQUENCE, "create", "cur")).toMatchObject({ schema: "cur", name: "", title: "Create sequence", description: "Create sequence" });
    expect(objectFormOpening("sequence", SEQUENCE, "create", null).schema).toBe("app");
    expect(objectFormOpening("sequence", null, "create", null).schema).toBe("public");
    expect(objectFormOpening("hypertable", { name: "m", schema: "ts" }, "edit", null)).toMatchObject({
      kind: "table",
      params: { schema: "ts", name: "m", action: { op: "edit", columns: [], old_columns: [] } },
    });
    expect(createFormOpening("trigger", null)).toMatchObject({ kind: "trigger", schema: "public", title: "Create trigger", description: "Create trigger" });
  });

  it.each([
    [3, ["Add (1/3)", "Add (2/3)", "Add (3/3)"]],
    [1, ["Add"]],
  ])("%i statements are described %j", (count, descriptions) => {
    expect(Array.from({ length: count }, (_, i) => numbered("Add", i, count))).toEqual(descriptions);
  });

  it("joins statements for the preview with a line holding a semicolon", () => {
    expect(previewText(["CREATE TABLE a ()", "CREATE INDEX i ON a (x)"])).toBe("CREATE TABLE a ()\n;\nCREATE INDEX i ON a (x)");
  });

  it.each([
    ["a, b ,,c", ["a", "b", "c"]],
    ["", []],
  ])("splits the list %j", (value, list) => expect(splitList(value)).toEqual(list));

  it("splits trigger events at OR only as a word", () => {
    expect(splitEvents("INSERT OR UPDATE")).toEqual(["INSERT", "UPDATE"]);
    expect(splitEvents("ORDER")).toEqual(["ORDER"]);
  });
});
