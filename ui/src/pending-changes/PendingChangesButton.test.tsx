import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { installFakeBridge } from "../test/fakeBridge";
import { SQLITE_DEMO, openWorkspace, resetQueue } from "../test/queueRecords";
import { connection } from "../test/records";
import { resetStores } from "../test/resetStores";
import { PendingChangesButton } from "./PendingChangesButton";

const store = () => changesStore.getState();
const effects = { closeTabsForTable: vi.fn(), reloadActiveTable: vi.fn(), refreshTree: vi.fn() };
const popover = () => screen.queryByRole("region", { name: "Pending Changes" });
const stageEdit = () => store().stageCellEdit("public", "users", { id: 1 }, { name: "ann" }, { name: "eve" });

beforeEach(() => {
  resetStores();
  resetQueue();
  catalogStore.setState({ connections: [connection({ id: "pg", name: "Shop PG" })] });
});

describe("PendingChangesButton", () => {
  it("opens only when the queue holds something, and shows the pending count", () => {
    store().toggleChangesPanel();
    render(<PendingChangesButton effects={effects} />);
    fireEvent.click(screen.getByRole("button", { name: "Changes queue" }));
    expect(popover()).toBeNull();
    act(() => void stageEdit());
    expect(screen.getByRole("button", { name: "Changes queue" })).toHaveTextContent("1");
    fireEvent.click(screen.getByRole("button", { name: "Changes queue" }));
    expect(popover()).not.toBeNull();
    expect(within(popover()!).getByText("public.users")).toBeInTheDocument();
    expect(popover()!.querySelector(".change-card__edit")).toHaveTextContent("name: ann → eve");
  });

  it("the SQL view lists the statements still to commit, the refused ones with why", () => {
    const done = store().addChange({ type: "ddl", sql: "CREATE TABLE done ()", description: "Create done" });
    const refused = store().addChange({ type: "ddl", sql: "CREATE TABLE refused ()", description: "Create refused" });
    store().addChange({ type: "ddl", sql: "CREATE TABLE waits ()", description: "Create waits" });
    store().markChangeCommitted(done);
    store().markChangeFailed(refused, 'relation "refused" already exists');
    render(<PendingChangesButton effects={effects} />);
    fireEvent.click(screen.getByRole("button", { name: "SQL" }));
    const shown = [...popover()!.querySelectorAll(".change-sql")].map((item) => item.textContent);
    expect(shown).toEqual([
      'CREATE TABLE refused ()Refused: relation "refused" already exists',
      "CREATE TABLE waits ()",
    ]);
    expect(screen.getByRole("button", { name: /Commit All/ })).toHaveTextContent("Commit All (1)");
    expect(screen.getByRole("button", { name: "Changes queue" })).toHaveTextContent("11");
    expect(screen.getByLabelText("1 refused")).toBeInTheDocument();
  });

  it("shows the deletes of one action as one card, which reverts them together", () => {
    store().addChange({ type: "ddl", sql: "CREATE TABLE a ()" });
    const rows = [1, 2, 3].map((id) => ({ type: "delete" as const, schema: "public", table: "users", primaryKey: { id } }));
    store().addChanges(rows);
    store().addChanges(rows.slice(0, 1));
    render(<PendingChangesButton effects={effects} />);
    const cards = () => [...popover()!.querySelectorAll(".change-card")];
    expect(cards().map((card) => card.querySelector(".change-card__subtitle")?.textContent)).toEqual([
      "DDL",
      "3 rows",
      "Row id = 1",
    ]);
    fireEvent.click(within(cards()[1] as HTMLElement).getByRole("button", { name: "Revert change" }));
    expect(store().changesQueue.map((c) => c.id)).toEqual(["ch-1", "ch-5"]);
  });

  it("a refused entry is sent again by Retry, with what waits after it, or discarded", async () => {
    const sent = installFakeBridge({ execute_change: () => null });
    const refused = store().addChange({ type: "ddl", sql: "CREATE TABLE a ()" });
    store().addChange({ type: "ddl", sql: "CREATE TABLE b ()" });
    store().markChangeFailed(refused, "refused");
    const gone = store().addChange({ type: "ddl", sql: "CREATE TABLE c ()" });
    render(<PendingChangesButton effects={effects} />);
    const cards = () => [...popover()!.querySelectorAll(".change-card")];
    expect(within(cards()[0] as HTMLElement).getByText("refused")).toBeInTheDocument();
    fireEvent.click(within(cards()[0] as HTMLElement).getByRole("button", { name: "Retry change" }));
    await vi.waitFor(() => expect(store().changesQueue.map((c) => c.status)).toEqual(["committed", "committed", "committed"]));
    expect(sent.map((s) => (s.args.change as { sql: string }).sql)).toEqual(["CREATE TABLE a ()", "CREATE TABLE b ()", "CREATE TABLE c ()"]);

    act(() => store().markChangeFailed(gone, "refused again"));
    fireEvent.click(within(cards()[2] as HTMLElement).getByRole("button", { name: "Discard change" }));
    expect(store().changesQueue.map((c) => c.id)).toEqual(["ch-1", "ch-2"]);
  });

  it("switches to the SQL previews", () => {
    stageEdit();
    render(<PendingChangesButton effects={effects} />);
    fireEvent.click(screen.getByRole("button", { name: "SQL" }));
    expect(screen.getByText(`UPDATE "public"."users" SET "name" = 'eve' WHERE "id" = 1`)).toBeInTheDocument();
  });

  it("commits on Ctrl+S whenever changes are pending, the popover open or closed", async () => {
    const sent = installFakeBridge({ execute_change: () => null });
    render(<PendingChangesButton effects={effects} />);
    const idle = new KeyboardEvent("keydown", { key: "s", ctrlKey: true, cancelable: true });
    window.dispatchEvent(idle);
    expect(idle.defaultPrevented).toBe(false);
    act(() => void stageEdit());
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(popover()).toBeNull();
    const event = new KeyboardEvent("keydown", { key: "S", ctrlKey: true, cancelable: true });
    await act(async () => void window.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(store().changesQueue[0]!.status).toBe("committed"));
    expect(sent).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Changes queue" }));
    expect(screen.getByRole("button", { name: /Commit All \(0\)/ })).toBeDisabled();
    expect(screen.getByLabelText("Committed")).toBeInTheDocument();
  });

  it("hints the commit key as Linux writes it", () => {
    stageEdit();
    render(<PendingChangesButton effects={effects} />);
    expect(screen.getByRole("button", { name: /Commit All \(1\)/ })).toHaveTextContent("Ctrl+S");
  });

  it("previews a MariaDB change quoted as MariaDB runs it", () => {
    catalogStore.setState({ connections: [connection({ id: "pg", name: "Maria", db_type: "mariadb" })] });
    store().addChange({ type: "insert", schema: "shop", table: "items", primaryKey: {}, newData: {} });
    render(<PendingChangesButton effects={effects} />);
    fireEvent.click(screen.getByRole("button", { name: "SQL" }));
    expect(screen.getByText("INSERT INTO `shop`.`items` () VALUES ()")).toBeInTheDocument();
  });

  it("reverts a pending entry and clears every entry", () => {
    stageEdit();
    store().addChange({ type: "ddl", sql: "CREATE TABLE x ()" });
    store().markChangeFailed("ch-2", "syntax error");
    render(<PendingChangesButton effects={effects} />);
    expect(screen.getByText("syntax error")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Revert change" }));
    expect(store().changesQueue.map((c) => c.id)).toEqual(["ch-2"]);
    fireEvent.click(screen.getByRole("button", { name: "Clear All" }));
    expect(store().changesQueue).toEqual([]);
    expect(popover()).toBeNull();
  });

  it("marks the entries of a connection that is not open as waiting for it", () => {
    stageEdit();
    openWorkspace(SQLITE_DEMO);
    render(<PendingChangesButton effects={effects} />);
    expect(screen.getByText("Waits for Shop PG (shop)")).toBeInTheDocument();
  });

  it("closes on a press outside", () => {
    stageEdit();
    render(<PendingChangesButton effects={effects} />);
    fireEvent.mouseDown(document.body);
    expect(popover()).toBeNull();
  });
});
