import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { tabStore } from "../stores/tabStore";
import { workspaceStore } from "../stores/workspaceStore";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../test/fakeBridge";
import { PG_SHOP, resetQueue } from "../test/queueRecords";
import ObjectSearchPalette, { SEARCH_DELAY_MS } from "./ObjectSearchPalette";
import { groupHits, hitTarget, stepSelection } from "./searchHits";

const HITS = [
  { name: "audit_log", schema: "audit", object_type: "TABLE" },
  { name: "audit", schema: "audit", object_type: "TRIGGER" },
  { name: "audit_view", schema: "audit", object_type: "VIEW" },
  { name: "audit_2", schema: "audit", object_type: "TABLE" },
];

describe("hits", () => {
  it("groups by first occurrence, counting rows in the shown order", () => {
    expect(groupHits(HITS).map((g) => [g.type, g.hits.map((h) => [h.hit.name, h.index])])).toEqual([
      ["TABLE", [["audit_log", 0], ["audit_2", 1]]],
      ["TRIGGER", [["audit", 2]]],
      ["VIEW", [["audit_view", 3]]],
    ]);
  });

  it.each([
    [0, 3, -1, 2],
    [2, 3, 1, 0],
    [1, 3, 1, 2],
    [0, 0, 1, 0],
  ] as const)("from %i of %i, a step of %i selects %i", (from, count, step, to) =>
    expect(stepSelection(from, count, step)).toBe(to),
  );

  it.each([
    ["TABLE", { view: "db-viewer", schema: "s", table: "x" }],
    ["MATERIALIZED VIEW", { view: "db-viewer", schema: "s", table: "x" }],
    ["FUNCTION", { view: "objects", schema: "s", type: "functions" }],
    ["PROCEDURE", { view: "objects", schema: "s", type: "procedures" }],
    ["TRIGGER", { view: "objects", schema: "s", type: "triggers" }],
    ["SEQUENCE", { view: "objects", schema: "s", type: "sequences" }],
    ["ENUM", { view: "objects", schema: "s", type: "enums" }],
    ["EXTENSION", { view: "objects", schema: "s", type: "extensions" }],
    ["INDEX", { view: "objects", schema: "s", type: "indexes" }],
    ["CONSTRAINT", { view: "objects", schema: "s", type: "constraints" }],
    ["AGGREGATE", { view: "objects", schema: "s", type: "functions" }],
  ])("a %s hit leads to %j", (type, target) => expect(hitTarget({ name: "x", schema: "s", object_type: type })).toEqual(target));
});

let sent: SentCommand[];
const server = (search: FakeHandler = () => HITS) => (sent = installFakeBridge({ search_objects: search }));
const searches = () => sent.filter((c) => c.cmd === "search_objects");
const type = (text: string) => fireEvent.change(screen.getByRole("textbox", { name: "Search objects" }), { target: { value: text } });
const wait = async (ms: number) => act(async () => void vi.advanceTimersByTime(ms));
const selected = () => screen.getAllByRole("option").find((o) => o.getAttribute("aria-selected") === "true")?.textContent;

describe("the object search palette", () => {
  beforeEach(() => {
    resetQueue(PG_SHOP);
    tabStore.getState().reset();
    workspaceStore.setState({ currentSchema: null });
    tabStore.getState().setObjectSearchOpen(true);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  });

  it("sends one search 150 ms after the last letter, the query as typed, in public without a schema", async () => {
    server();
    render(<ObjectSearchPalette connectionId="pg" />);
    expect(screen.getByRole("dialog", { name: "Search objects" })).toBeInTheDocument();
    type(" a");
    await wait(100);
    type(" au");
    await wait(100);
    type(" aud");
    await wait(SEARCH_DELAY_MS - 1);
    expect(searches()).toHaveLength(0);
    await wait(1);
    expect(searches().map((c) => c.args)).toEqual([{ connectionId: "pg", schema: "public", query: " aud" }]);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual([
      "audit_logaudit", "audit_2audit", "auditaudit", "audit_viewaudit",
    ]);
    type("");
    expect(screen.queryAllByRole("option")).toHaveLength(0);
    await wait(SEARCH_DELAY_MS);
    expect(searches()).toHaveLength(1);
  });

  it("wraps the selection and opens a trigger hit on the objects view of its schema", async () => {
    server();
    render(<ObjectSearchPalette connectionId="pg" />);
    type("aud");
    await wait(SEARCH_DELAY_MS);
    expect(selected()).toBe("audit_logaudit");
    fireEvent.keyDown(window, { key: "ArrowUp" });
    expect(selected()).toBe("audit_viewaudit");
    fireEvent.keyDown(window, { key: "ArrowDown" });
    expect(selected()).toBe("audit_logaudit");
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "Enter" });
    const state = tabStore.getState();
    expect([state.requestedView, state.selectedObjectType, state.objectSearchOpen]).toEqual(["objects", "triggers", false]);
    expect(workspaceStore.getState().currentSchema).toBe("audit");
  });

  it("Enter on a trigger hit also opens the trigger's own tab, once its list names it", async () => {
    const trigger = { name: "audit", schema: "audit", table_name: "log", table_schema: "audit" };
    sent = installFakeBridge({ search_objects: () => HITS, get_triggers: () => [{ ...trigger, name: "other" }, trigger] });
    render(<ObjectSearchPalette connectionId="pg" />);
    type("aud");
    await wait(SEARCH_DELAY_MS);
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "Enter" });
    await vi.waitFor(() => expect(tabStore.getState().tabs).toHaveLength(1));
    expect(tabStore.getState().tabs[0]).toMatchObject({ tabType: "object", objectType: "triggers", schema: "audit", table: "audit", objectItem: trigger });
    expect(sent.filter((c) => c.cmd === "get_triggers").map((c) => c.args)).toEqual([{ connectionId: "pg", schema: "audit" }]);
  });

  it("opens a view hit's tab in the explorer, leaving the schema", async () => {
    server();
    workspaceStore.setState({ currentSchema: "public" });
    render(<ObjectSearchPalette connectionId="pg" />);
    type("aud");
    await wait(SEARCH_DELAY_MS);
    fireEvent.click(screen.getByRole("option", { name: /audit_view/ }));
    const state = tabStore.getState();
    expect(state.requestedView).toBe("db-viewer");
    expect(state.tabs.map((t) => [t.tabType, t.schema, t.table])).toEqual([["table", "audit", "audit_view"]]);
    expect(workspaceStore.getState().currentSchema).toBe("public");
  });

  it("keeps the newest query's hits when an older reply comes late, and shows No matches on failure", async () => {
    const answers: ((value: unknown) => void)[] = [];
    server(() => new Promise((resolve) => answers.push(resolve)));
    render(<ObjectSearchPalette connectionId="pg" />);
    type("a");
    await wait(SEARCH_DELAY_MS);
    type("au");
    await wait(SEARCH_DELAY_MS);
    await act(async () => answers[1]!([HITS[1]]));
    await act(async () => answers[0]!(HITS));
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["auditaudit"]);
    server(() => Promise.reject("boom"));
    type("zz");
    await wait(SEARCH_DELAY_MS);
    expect(screen.getByText("No matches")).toBeInTheDocument();
  });

  it("closes on Escape and forgets the query", async () => {
    server();
    const view = render(<ObjectSearchPalette connectionId="pg" />);
    type("aud");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(tabStore.getState().objectSearchOpen).toBe(false);
    view.rerender(<ObjectSearchPalette connectionId="pg" />);
    act(() => tabStore.getState().setObjectSearchOpen(true));
    expect(screen.getByRole("textbox", { name: "Search objects" })).toHaveValue("");
  });
});
