import { configure, act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { queryHistoryStore } from "../stores/queryHistoryStore";
import { installFakeBridge } from "../test/fakeBridge";
import { historyEntry, savedQuery } from "../test/queryRecords";
import { HistoryPopover } from "./HistoryPopover";
import { QueriesPanel, SEARCH_CLOSE_DELAY_MS } from "./QueriesPanel";
import { emptyHistoryText, filterHistory, filterSaved, historyStatusParts, popoverEntries } from "./queryLists";

// These draw whole views in jsdom; on a busy machine that takes a while, which is no failure.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const initial = queryHistoryStore.getState();
beforeEach(() => queryHistoryStore.setState(initial, true));

const entries = [
  historyEntry({ id: "a", query_text: "SELECT * FROM users", favorite: true }),
  historyEntry({ id: "b", query_text: "select 1" }),
  historyEntry({ id: "c", query_text: "DELETE FROM users", favorite: false }),
  historyEntry({ id: "d", query_text: "UPDATE orders SET x = 1", favorite: true }),
];

describe("filterHistory", () => {
  it.each([
    ["nothing set", "", false, ["a", "b", "c", "d"]],
    ["favourites only", "", true, ["a", "d"]],
    ["text, any case", "USERS", false, ["a", "c"]],
    ["favourite and text", "users", true, ["a"]],
    ["no match", "zzz", true, []],
  ])("%s", (_name, search, favoritesOnly, ids) => {
    expect(filterHistory(entries, search, favoritesOnly).map((e) => e.id)).toEqual(ids);
  });
});

it.each([
  ["", false, "No queries yet"],
  ["x", false, "No matching queries"],
  ["", true, "No matching queries"],
])("empty history with filter %j, favourites %s: %s", (search, favoritesOnly, text) => {
  expect(emptyHistoryText(search, favoritesOnly)).toBe(text);
});

describe("filterSaved", () => {
  const saved = [
    savedQuery({ id: "s1", name: "Top users", folder: "reports" }),
    savedQuery({ id: "s2", name: "Cleanup", folder: "", query_text: "DELETE FROM logs" }),
  ];
  it.each([
    ["by folder", "REPORTS", ["s1"]],
    ["by name", "clean", ["s2"]],
    ["by text", "from logs", ["s2"]],
    ["across the joined blanks", "users reports", ["s1"]],
    ["nothing", "", ["s1", "s2"]],
  ])("%s", (_name, search, ids) => {
    expect(filterSaved(saved, search).map((q) => q.id)).toEqual(ids);
  });
});

it.each([
  [{ status: "error" as const }, ["Error"]],
  [{ execution_time_ms: 12, row_count: 3 }, ["12ms", "3 rows"]],
  [{ execution_time_ms: null, row_count: 7 }, ["7 rows"]],
  [{ execution_time_ms: null, row_count: null }, []],
])("status line of %j", (fields, parts) => {
  expect(historyStatusParts(historyEntry({ id: "x", ...fields }))).toEqual(parts);
});

const many = Array.from({ length: 200 }, (_, i) => historyEntry({ id: `h${i}`, query_text: `SELECT ${i}` }));

it("keeps 50 of 200 entries for the popover", () => {
  expect(popoverEntries(many).map((e) => e.id)).toEqual(many.slice(0, 50).map((e) => e.id));
});

describe("HistoryPopover", () => {
  it("loads when stale on opening, lists 50 of 200, and runs an entry", async () => {
    const sent = installFakeBridge({ get_query_history: () => many });
    queryHistoryStore.setState({ historyScope: "c1" });
    const onRun = vi.fn();
    render(<HistoryPopover connectionId="c1" onLoad={() => {}} onRun={onRun} />);
    fireEvent.click(screen.getByRole("button", { name: "Query history" }));
    expect(await screen.findAllByRole("button", { name: "Run query from history" })).toHaveLength(50);
    expect(sent.filter((s) => s.cmd === "get_query_history")).toHaveLength(1);
    fireEvent.click(screen.getAllByRole("button", { name: "Run query from history" })[2]!);
    expect(onRun).toHaveBeenCalledWith("SELECT 2");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("closes on Escape and on a press outside, and clears the history", async () => {
    const sent = installFakeBridge({ clear_query_history: () => null });
    queryHistoryStore.setState({ history: entries, historyStale: false, historyScope: "c1" });
    render(<HistoryPopover connectionId="c1" onLoad={() => {}} onRun={() => {}} />);
    const button = screen.getByRole("button", { name: "Query history" });
    fireEvent.click(button);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(button);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(button);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Clear History" })));
    expect(sent).toEqual([{ cmd: "clear_query_history", args: { connectionId: "c1" } }]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("QueriesPanel", () => {
  it("lists every loaded entry, loads one on click and on Enter, and its star does not open it", async () => {
    installFakeBridge({ get_query_history: () => many, get_saved_queries: () => [], set_history_favorite: () => null });
    queryHistoryStore.setState({ historyScope: "c1" });
    const onLoad = vi.fn();
    render(<QueriesPanel connectionId="c1" onLoad={onLoad} />);
    const list = await screen.findByRole("list", { name: "Query history" });
    expect(within(list).getAllByRole("listitem")).toHaveLength(200);
    fireEvent.click(within(list).getByText("SELECT 5"));
    fireEvent.keyDown(within(list).getByText("SELECT 6").closest("li")!, { key: "Enter" });
    fireEvent.click(within(list).getAllByRole("button", { name: "Favorite" })[0]!);
    expect(onLoad.mock.calls).toEqual([["SELECT 5"], ["SELECT 6"]]);
  });

  it("shows a failed load with Retry", async () => {
    let fail = true;
    installFakeBridge({
      get_query_history: () => {
        if (fail) throw "catalog locked";
        return [historyEntry({ id: "ok", query_text: "SELECT ok" })];
      },
      get_saved_queries: () => [],
    });
    queryHistoryStore.setState({ historyScope: "c1" });
    render(<QueriesPanel connectionId="c1" onLoad={() => {}} />);
    expect(await screen.findByText("catalog locked")).toBeInTheDocument();
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByText("SELECT ok")).toBeInTheDocument();
  });

  it("finds saved queries by folder and deletes one without opening it", async () => {
    const sent = installFakeBridge({
      get_query_history: () => [],
      get_saved_queries: () => [savedQuery({ id: "s1", name: "x", folder: "reports" }), savedQuery({ id: "s2", name: "y" })],
      delete_saved_query: () => null,
    });
    const onLoad = vi.fn();
    render(<QueriesPanel connectionId="c1" onLoad={onLoad} />);
    fireEvent.change(screen.getByRole("combobox", { name: "History/Saved" }), { target: { value: "saved" } });
    fireEvent.click(screen.getByRole("button", { name: "Search queries" }));
    const field = screen.getByPlaceholderText("Filter queries…");
    expect(field).toHaveFocus();
    fireEvent.change(field, { target: { value: "report" } });
    const list = await screen.findByRole("list", { name: "Saved queries" });
    expect(within(list).getAllByRole("listitem").map((li) => li.textContent)).toEqual([expect.stringContaining("reports")]);
    await act(async () => fireEvent.click(within(list).getByRole("button", { name: "Delete saved query" })));
    expect(sent.at(-1)).toEqual({ cmd: "delete_saved_query", args: { id: "s1" } });
    expect(onLoad).not.toHaveBeenCalled();
    expect(screen.queryByText("No saved queries yet")).toBeNull();
  });

  it("closes a blank search 150 ms after it loses the focus", () => {
    vi.useFakeTimers();
    installFakeBridge({ get_query_history: () => [], get_saved_queries: () => [] });
    render(<QueriesPanel connectionId="c1" onLoad={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Search queries" }));
    fireEvent.blur(screen.getByPlaceholderText("Filter queries…"));
    act(() => vi.advanceTimersByTime(SEARCH_CLOSE_DELAY_MS - 1));
    expect(screen.getByPlaceholderText("Filter queries…")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByPlaceholderText("Filter queries…")).toBeNull();
  });
});
