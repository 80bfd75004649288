import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { changesStore } from "../../stores/changesStore";
import { changeTitle } from "../../stores/changeTitle";
import { installFakeBridge, type SentCommand } from "../../test/fakeBridge";
import { PG_SHOP, resetQueue } from "../../test/queueRecords";
import { groupPrivileges, privilegeDescription, type HeldPrivilege } from "./privileges";
import { RolePrivilegesPanel } from "./RolePrivilegesPanel";

configure({ asyncUtilTimeout: 10_000 });
beforeEach(() => resetQueue(PG_SHOP));

const held = (object_class: string, name: string, schema: string | null = "public"): HeldPrivilege => ({
  object_class,
  schema,
  name,
  privileges: ["SELECT", "UPDATE"],
});

describe("privilege helpers", () => {
  it.each([
    [["grant", ["SELECT", "INSERT"], "table", "public", "t"], "GRANT SELECT,INSERT on table public.t to r"],
    [["revoke", ["EXECUTE"], "routine", "", "f"], "REVOKE EXECUTE on routine f to r"],
  ] as const)("%j is described %s", ([op, privileges, cls, schema, name], text) => {
    expect(privilegeDescription(op, privileges, cls, schema, name, "r")).toBe(text);
  });

  it("groups entries by class in the order of their first entry", () => {
    const groups = groupPrivileges([held("sequence", "s1"), held("table", "t1"), held("sequence", "s2")]);
    expect(groups.map((g) => [g.label, g.entries.map((e) => e.name)])).toEqual([
      ["Sequence", ["s1", "s2"]],
      ["Table", ["t1"]],
    ]);
  });
});

describe("role privileges panel", () => {
  let sent: SentCommand[];
  const seven = Array.from({ length: 7 }, (_, i) => held("table", `t${i + 1}`));

  it("shows five of seven entries until expanded, and the database entries without a schema", async () => {
    sent = installFakeBridge({ get_role_privileges: () => [...seven, held("database", "shop", null)] });
    render(<RolePrivilegesPanel connectionId="pg" role="r" />);
    expect(screen.getByText("Loading...")).toBeInTheDocument();
    const more = await screen.findByRole("button", { name: "Show 2 more" });
    expect(screen.getAllByText(/^public\.t\d$/)).toHaveLength(5);
    expect(screen.getByText("shop")).toBeInTheDocument();
    fireEvent.click(more);
    expect(screen.getAllByText(/^public\.t\d$/)).toHaveLength(7);
    fireEvent.click(screen.getByRole("button", { name: "Toggle Table privileges" }));
    expect(screen.getAllByText(/^public\.t\d$/)).toHaveLength(5);
    expect(sent[0]).toEqual({ cmd: "get_role_privileges", args: { connectionId: "pg", role: "r" } });
  });

  it("stages a grant described by its choice, then clears the ticks; a class change clears them too", async () => {
    sent = installFakeBridge({ get_role_privileges: () => [], build_object_ddl: () => ['GRANT SELECT, INSERT ON TABLE "public"."t" TO "r"'] });
    render(<RolePrivilegesPanel connectionId="pg" role="r" />);
    expect(await screen.findByText("No privileges found for this role.")).toBeInTheDocument();
    const grant = screen.getByRole("button", { name: "Grant" });
    const checks = within(screen.getByRole("group", { name: "Privileges" }));
    expect(checks.getAllByRole("checkbox").map((c) => c.parentElement!.textContent)).toEqual([
      "SELECT", "INSERT", "UPDATE", "TRUNCATE", "REFERENCES", "TRIGGER",
    ]);
    fireEvent.click(checks.getByLabelText("SELECT"));
    fireEvent.click(checks.getByLabelText("INSERT"));
    expect(grant).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Schema"), { target: { value: "public" } });
    fireEvent.change(screen.getByLabelText("Object name"), { target: { value: "t" } });
    fireEvent.click(grant);
    await waitFor(() => expect(changesStore.getState().changesQueue).toHaveLength(1));
    expect(changesStore.getState().changesQueue[0]).toMatchObject({ type: "ddl", description: "GRANT SELECT,INSERT on table public.t to r" });
    expect(changeTitle(changesStore.getState().changesQueue[0]!)).toBe("public.t");
    expect(sent.at(-1)!.args.params).toEqual({
      schema: "",
      name: "",
      action: { op: "grant", object_class: "table", object_schema: "public", object_name: "t", privileges: ["SELECT", "INSERT"], grantee: "r", grant_option: false },
    });
    await waitFor(() => expect(checks.getByLabelText("SELECT")).not.toBeChecked());
    fireEvent.click(checks.getByLabelText("UPDATE"));
    fireEvent.change(screen.getByLabelText("Object class"), { target: { value: "sequence" } });
    expect(within(screen.getByRole("group", { name: "Privileges" })).getAllByRole("checkbox").every((c) => !(c as HTMLInputElement).checked)).toBe(true);
  });

  it("shows a failed fetch in red", async () => {
    installFakeBridge({ get_role_privileges: () => { throw "permission denied"; } });
    render(<RolePrivilegesPanel connectionId="pg" role="r" />);
    expect(await screen.findByRole("alert")).toHaveTextContent("permission denied");
  });

  it("chevrons only a group of more than five; twelve tables and three schemas show five and all three", async () => {
    const tables = Array.from({ length: 12 }, (_, i) => held("table", `t${i + 1}`));
    const schemas = ["a", "b", "c"].map((n) => held("schema", n, null));
    installFakeBridge({ get_role_privileges: () => [...tables, ...schemas] });
    const { container } = render(<RolePrivilegesPanel connectionId="pg" role="r" />);
    const tableHead = await screen.findByRole("button", { name: "Toggle Table privileges" });
    const schemaHead = screen.getByRole("button", { name: "Toggle Schema privileges" });
    expect(screen.getByRole("button", { name: "Show 7 more" })).toBeInTheDocument();
    expect(screen.getAllByText(/^public\.t\d+$/)).toHaveLength(5);
    expect(["a", "b", "c"].map((n) => screen.getByText(n))).toHaveLength(3);
    expect(tableHead.querySelector(".role-privileges__chevron")).not.toBeNull();
    expect(schemaHead.querySelector(".role-privileges__chevron")).toBeNull();
    fireEvent.click(tableHead);
    expect(tableHead.querySelector(".role-privileges__chevron--open")).not.toBeNull();
    expect(container.querySelectorAll(".role-privileges__chevron")).toHaveLength(1);
  });

  it.each([
    ["the ticking order, with no schema as null", ["SELECT", "INSERT", "SELECT", "SELECT"], ["INSERT", "SELECT"]],
    ["one keyword", ["TRIGGER"], ["TRIGGER"]],
  ])("sends %s", async (_case, clicks, privileges) => {
    sent = installFakeBridge({ get_role_privileges: () => [], build_object_ddl: () => "GRANT ..." });
    render(<RolePrivilegesPanel connectionId="pg" role="Alice" />);
    await screen.findByText("No privileges found for this role.");
    expect(screen.getByPlaceholderText("Schema")).toBe(screen.getByLabelText("Schema"));
    fireEvent.change(screen.getByPlaceholderText("Object name"), { target: { value: "t" } });
    const checks = within(screen.getByRole("group", { name: "Privileges" }));
    for (const keyword of clicks) fireEvent.click(checks.getByLabelText(keyword));
    fireEvent.click(screen.getByRole("button", { name: "Grant" }));
    await waitFor(() => expect(changesStore.getState().changesQueue).toHaveLength(1));
    const { action } = sent.at(-1)!.args.params as { action: Record<string, unknown> };
    expect(action).toMatchObject({ object_schema: null, object_name: "t", privileges, grantee: "Alice" });
    // A single statement text is staged as a list of one.
    expect(changesStore.getState().changesQueue[0]).toMatchObject({
      sql: "GRANT ...",
      description: `GRANT ${privileges.join(",")} on table t to Alice`,
    });
    expect(changeTitle(changesStore.getState().changesQueue[0]!)).toBe("t");
  });

  it.each([
    ["a blank name", "   ", "table", "SELECT"],
    ["a class switched from Table to Schema", "t", "schema", null],
  ])("keeps both buttons disabled with %s", async (_case, name, cls, keyword) => {
    installFakeBridge({ get_role_privileges: () => [] });
    render(<RolePrivilegesPanel connectionId="pg" role="r" />);
    await screen.findByText("No privileges found for this role.");
    fireEvent.change(screen.getByLabelText("Object name"), { target: { value: name } });
    fireEvent.click(within(screen.getByRole("group", { name: "Privileges" })).getByLabelText("SELECT"));
    fireEvent.change(screen.getByRole("combobox", { name: "Object class" }), { target: { value: cls } });
    if (keyword) fireEvent.click(within(screen.getByRole("group", { name: "Privileges" })).getByLabelText(keyword));
    expect(screen.getByRole("button", { name: "Grant" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Revoke" })).toBeDisabled();
  });

  it("drops a privileges reply or a staged statement answered for the role shown before", async () => {
    const answers: Partial<Record<string, (v: unknown) => void>> = {};
    let building: ((v: unknown) => void) | null = null;
    installFakeBridge({
      get_role_privileges: (args) => new Promise((resolve) => (answers[String(args.role)] = resolve)),
      build_object_ddl: () => new Promise((resolve) => (building = resolve)),
    });
    const { rerender } = render(<RolePrivilegesPanel connectionId="pg" role="r" />);
    await waitFor(() => expect(answers.r).toBeDefined());
    fireEvent.change(screen.getByLabelText("Object name"), { target: { value: "t" } });
    fireEvent.click(within(screen.getByRole("group", { name: "Privileges" })).getByLabelText("SELECT"));
    fireEvent.click(screen.getByRole("button", { name: "Grant" }));
    await waitFor(() => expect(building).not.toBeNull());
    rerender(<RolePrivilegesPanel connectionId="pg" role="s" />);
    await waitFor(() => expect(answers.s).toBeDefined());
    answers.s!([held("schema", "for_s", null)]);
    expect(await screen.findByText("for_s")).toBeInTheDocument();
    answers.r!([held("schema", "for_r", null)]);
    await act(async () => building!(["GRANT SELECT ON TABLE t TO r"]));
    expect(screen.getByText("for_s")).toBeInTheDocument();
    expect(screen.queryByText("for_r")).toBeNull();
    expect(changesStore.getState().changesQueue).toEqual([]);
  });
});
