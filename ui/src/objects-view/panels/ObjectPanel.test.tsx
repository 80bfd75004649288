import { configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { tabStore, type ObjectTab } from "../../stores/tabStore";
import { installFakeBridge, type SentCommand } from "../../test/fakeBridge";
import { PG_SHOP, resetQueue } from "../../test/queueRecords";
import ObjectPanel from "./ObjectPanel";

configure({ asyncUtilTimeout: 10_000 });
let sent: SentCommand[];

beforeEach(() => {
  resetQueue(PG_SHOP);
  tabStore.getState().reset();
  sent = installFakeBridge({ get_role_privileges: () => [] });
});

const tab = (objectType: string, item: Record<string, unknown>): ObjectTab => ({
  id: "tab-x",
  schema: typeof item.schema === "string" ? item.schema : "",
  table: String(item.name),
  target: PG_SHOP,
  page: 1,
  pageSize: 50,
  loading: false,
  error: null,
  data: null,
  filterRules: [],
  sortRules: [],
  hiddenColumns: [],
  tabType: "object",
  objectType,
  objectItem: item,
  identity: String(item.name),
});

// Label and value of every row, in order.
const rows = () =>
  [...document.querySelectorAll(".object-panel__row")].map((row) =>
    [...row.children].map((c) => c.textContent).join(" | "),
  );

const ROLE = {
  name: "Alice Smith",
  superuser: false,
  inherit: true,
  create_db: false,
  create_role: false,
  can_login: true,
  replication: false,
  bypass_rls: false,
  connection_limit: -1,
  valid_until: null,
  memberships: [
    { role: '"Group A"', member: "Alice Smith", grantor: "postgres", admin_option: true },
    { role: "readers", member: "Alice Smith", grantor: "postgres", admin_option: false },
  ],
};

describe("role detail", () => {
  it("shows the attributes, Never for no expiry, -1 kept, and the memberships with their admin marks", async () => {
    render(<ObjectPanel tab={tab("roles", ROLE)} />);
    expect(rows()).toEqual([
      "Name | Alice Smith",
      "Can login | Yes",
      "Superuser | No",
      "Create databases | No",
      "Create roles | No",
      "Inherit privileges | Yes",
      "Replication | No",
      "Bypass RLS | No",
      "Connection limit | -1",
      "Valid until | Never",
      'Role | Alice Smith of "Group A"admin',
      "Role | Alice Smith of readers",
    ]);
    expect(screen.getByText("Member of").parentElement).toHaveTextContent("Member of2");
    await waitFor(() => expect(sent.filter((c) => c.cmd === "get_role_privileges")[0]?.args).toEqual({ connectionId: "pg", role: "Alice Smith" }));
  });

  it("says when the role belongs to no other", () => {
    render(<ObjectPanel tab={tab("roles", { ...ROLE, memberships: [], valid_until: "2030-01-01 00:00:00+00" })} />);
    expect(screen.getByText("Not a member of any role.")).toBeInTheDocument();
    expect(rows()).toContain("Valid until | 2030-01-01 00:00:00+00");
  });
});

describe("detail panels", () => {
  it("shows a routine's arguments with their modes and a folded source", () => {
    const source = Array.from({ length: 61 }, (_, i) => `-- line ${i + 1}`).join("\n");
    render(
      <ObjectPanel
        tab={tab("functions", {
          name: "f",
          schema: "audit",
          return_type: "",
          language: "plpgsql",
          kind: "f",
          argument_types: ["integer"],
          argument_names: ["a", "b"],
          argument_modes: ["i", "o"],
          source,
        })}
      />,
    );
    expect(rows()).toEqual([
      "Returns | void",
      "Language | plpgsql",
      "Kind | Function",
      "Schema | audit",
      "#1 | a: integer",
      "OUT | #2 | b: unknown",
    ]);
    expect(screen.getByText("2 total")).toBeInTheDocument();
    expect(document.querySelectorAll(".source-viewer__line")).toHaveLength(60);
    expect(document.querySelector(".source-viewer__number")!.textContent).toBe(" 1");
    fireEvent.click(screen.getByRole("button", { name: "Show all 61 lines…" }));
    expect(document.querySelectorAll(".source-viewer__line")).toHaveLength(61);
    fireEvent.click(screen.getByRole("button", { name: "Collapse" }));
    expect(document.querySelectorAll(".source-viewer__line")).toHaveLength(60);
  });

  it.each([
    ["O", "Enabled", "object-panel__value--success"],
    ["D", "Disabled", "object-panel__value--error"],
    ["R", "R", "object-panel__value--error"],
  ])("a trigger with status %s reads %s", (enabled, text, tone) => {
    render(
      <ObjectPanel
        tab={tab("triggers", {
          name: "audit",
          schema: "audit",
          table_schema: "audit",
          table_name: "t",
          event_manipulation: "INSERT",
          action_timing: "AFTER",
          action_orientation: "ROW",
          action_statement: "",
          enabled,
        })}
      />,
    );
    expect(rows()).toContain(`Status | ${text}`);
    expect(screen.getByText(text)).toHaveClass(tone);
    expect(rows()).toContain("Table | audit.t");
  });

  it.each([
    ["sequences", { name: "s", schema: "a", current_value: "0", increment: "1", start_value: "1", min_value: "1", max_value: "9", cycle: true }, ["Current Value | 0", "Increment | 1", "Start | 1", "Min / Max | 1 / 9", "Cycle | Yes"]],
    ["enums", { name: "mood", schema: "a", labels: ["sad", "ok"] }, ["Schema | a", "#1 | sad", "#2 | ok"]],
    ["indexes", { name: "i", schema: "a", table: "t", method: "btree", is_unique: false, size_bytes: null, columns: ["id"], definition: "" }, ["Table | t", "Method | btree", "Unique | No", "Size | -", "#1 | id"]],
    ["constraints", { name: "c", schema: "a", table: "t", contype: "CHECK", deferrable: true, validated: false, columns: [], definition: "" }, ["Type | CHECK", "Table | t", "Deferrable | Yes", "Validated | No"]],
    ["extensions", { name: "x", schema: "public", version: "1.0", comment: null }, ["Version | 1.0", "Schema | public"]],
    ["hypertables", { name: "Sensor Data", schema: "public", num_dimensions: 1, num_chunks: 3, compression_enabled: false, total_size_bytes: 8192 }, ["Schema | public", "Dimensions | 1", "Chunks | 3", "Compression | No", "Size | 8192"]],
  ])("the %s panel", (type, item, expected) => {
    render(<ObjectPanel tab={tab(type, item)} />);
    expect(rows()).toEqual(expected);
  });
});
